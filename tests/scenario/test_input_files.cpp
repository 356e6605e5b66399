// Every reader of an input file (scenario, panel.cfg, nav.dat plain or gzip, tracks, bitmaps)
// refuses what is not a regular file, and a file larger than its kind may be, naming the file
// and the limit, without waiting on a pipe or reading a device without end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "bench/files/input_file.h"
#include "bench/render/bmp_reader.h"
#include "bench/render/rgb_bmp.h"
#include "bench/scenario/panel_cfg.h"
#include "bench/scenario/scenario.h"
#include "bench/sim/navdata.h"
#include "bench/sim/track.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Reader {
    const char* what;
    const char* fileName;  // the name its kind has (a track's reader goes by the extension)
    bench::InputKind kind;
    std::function<void(const fs::path&)> read;
};

const std::vector<Reader>& readers() {
    static const std::vector<Reader> all = {
        {"scenario", "scenario.json", bench::kScenarioFile, [](const fs::path& p) { bench::scenario::readScenario(p); }},
        {"panel.cfg", "panel.cfg", bench::kPanelConfigFile, [](const fs::path& p) { bench::scenario::readPanelConfig(p); }},
        {"nav.dat", "nav.dat", bench::kNavDataFile, [](const fs::path& p) { bench::sim::NavDatabase().readNavaids(p); }},
        {"fix.dat", "fix.dat", bench::kNavDataFile, [](const fs::path& p) { bench::sim::NavDatabase().readFixes(p); }},
        {"GPX track", "track.gpx", bench::kTrackFile, [](const fs::path& p) { bench::sim::readTrack(p); }},
        {"IGC track", "track.igc", bench::kTrackFile, [](const fs::path& p) { bench::sim::readTrack(p); }},
        {"8-bit bitmap", "0001.bmp", bench::kBitmapFile, [](const fs::path& p) { bench::readBmp(p); }},
        {"background bitmap", "back.bmp", bench::kBitmapFile, [](const fs::path& p) { bench::readRgbBmp(p); }},
    };
    return all;
}

class InputFiles : public test_support::TestFolder {
protected:

    // The reader's error for `file`, within a few seconds: a reader that waits on a pipe is
    // released by opening its other end, and the wait reported.
    std::string errorOf(const Reader& r, const fs::path& file) {
        auto reading = std::async(std::launch::async, [&]() -> std::string {
            try {
                r.read(file);
            } catch (const std::exception& e) {
                return e.what();
            }
            return "(read without an error)";
        });
        if (reading.wait_for(20s) == std::future_status::timeout) {
            const int writer = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            return "(still reading after 20 s) " + reading.get();
        }
        return reading.get();
    }
};

TEST_F(InputFiles, WhatIsNotARegularFileIsRefusedNamingIt) {
    for (const Reader& r : readers()) {
        SCOPED_TRACE(r.what);
        const fs::path fifo = root_ / r.fileName;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        EXPECT_EQ(errorOf(r, fifo), fifo.string() + ": cannot be read: not a regular file (a pipe)");
        fs::remove(fifo);
        // A device read as a file of this kind (by a link with the kind's name).
        const fs::path zero = root_ / r.fileName;
        fs::create_symlink("/dev/zero", zero);
        EXPECT_EQ(errorOf(r, zero), zero.string() + ": cannot be read: not a regular file (a device)");
        fs::remove(zero);
    }
}

TEST_F(InputFiles, AFileLargerThanItsKindMayBeIsRefusedBeforeItIsRead) {
    for (const Reader& r : readers()) {
        SCOPED_TRACE(r.what);
        const fs::path file = root_ / r.fileName;
        // Sparse: as large as that on disk without the bytes being written.
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate64(fd, static_cast<off64_t>(r.kind.maxBytes + 1)), 0);
        ::close(fd);
        EXPECT_EQ(errorOf(r, file), bench::tooLargeMessage(file, r.kind));
        fs::remove(file);
    }
    EXPECT_EQ(bench::tooLargeMessage("x/panel.cfg", bench::kPanelConfigFile), "x/panel.cfg: larger than the 1 MiB a panel.cfg may be");
}

// A small gzip file that expands past the limit is refused when it reaches it, naming the file.
TEST_F(InputFiles, AGzipStreamIsHeldToTheLimitOnWhatItExpandsTo) {
    const fs::path bomb = root_ / "nav.dat.gz";
    gzFile out = gzopen(bomb.c_str(), "wb9");
    ASSERT_NE(out, nullptr);
    ASSERT_GT(gzputs(out, "I\n1100 Version\n"), 0);
    std::string block(1 << 20, ' ');  // blank lines, which the reader passes over
    for (size_t at = 79; at < block.size(); at += 80) block[at] = '\n';
    for (uint64_t written = 0; written <= bench::kNavDataFile.maxBytes; written += block.size())
        ASSERT_EQ(gzwrite(out, block.data(), static_cast<unsigned>(block.size())), static_cast<int>(block.size()));
    ASSERT_EQ(gzclose(out), Z_OK);
    ASSERT_LT(fs::file_size(bomb), bench::kNavDataFile.maxBytes / 100);
    EXPECT_EQ(errorOf(readers()[2], bomb), bench::tooLargeMessage(bomb, bench::kNavDataFile) + " (expanded from gzip)");
}

// A file of one line without an end (a sparse file's zeros, within the size limit) is refused
// at the line's limit rather than held whole.
TEST_F(InputFiles, ANavDataLineWithoutAnEndIsRefusedAtItsLimit) {
    const fs::path file = root_ / "nav.dat";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate64(fd, static_cast<off64_t>(bench::kNavDataFile.maxBytes)), 0);
    ::close(fd);
    const std::string error = errorOf(readers()[2], file);
    EXPECT_EQ(error.rfind(file.string() + ":1: a line longer than ", 0), 0u) << error;
}

}  // namespace
