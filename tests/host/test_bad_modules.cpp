// The bench refuses files that are not gauge modules, with a message naming the file and the fault,
// and runs nothing of them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bench/host/module_file.h"
#include "bench/host/panel_host.h"

namespace {

// One refused file. Both strings are looked for inside the message as substrings, so the wording
// around them may change without breaking the test.
struct BadModule {
    std::string file;
    std::string expected;  // part of the message
};

// Writes the text file anew at each call and returns its path. The unnamed stream is destroyed at
// the end of its statement, so the text is on disk before the path is handed to the loader.
std::string textFile() {
    const auto path = std::filesystem::temp_directory_path() / "bench_not_a_module.gau";
    std::ofstream(path) << "panel.cfg is not a module\n";
    return path.string();
}

// A pipe named as a module: refused, not waited on for a writer.
std::string pipeFile() {
    const auto path = std::filesystem::temp_directory_path() / ("bench_pipe_module_" + std::to_string(::getpid()) + ".so");
    std::filesystem::remove(path);
    ::mkfifo(path.c_str(), 0600);
    return path.string();
}

TEST(BadModules, AreRefusedWithAClearMessage) {
    const std::string broken = BROKEN_DIR;
    const std::string pipe = pipeFile();
    const BadModule cases[] = {
        {"/nonexistent/gauges/missing.so", "no such file"},
        {"/tmp", "not a regular file"},
        {pipe, "not a regular file"},
        {textFile(), "not a shared object"},
        {broken + "/no_records.so", "exports no 'Linkage' record"},
        {broken + "/no_import_table.so", "exports no 'ImportTable' record"},
        {broken + "/wrong_module_id.so", "module id 7"},
        {broken + "/no_gauges.so", "lists no gauge"},
    };
    for (const BadModule& c : cases) {
        bench::PanelHost host;
        try {
            host.load(c.file);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const bench::ModuleError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.file), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }
    std::filesystem::remove(pipe);
}

TEST(BadModules, AnUnknownGaugeNameIsRefused) {
    bench::PanelHost host;
    bench::ModuleFile& module = host.load(std::string(GAUGES_DIR) + "/tovrel.so");
    EXPECT_THROW(host.place(module, "Altimeter"), bench::ModuleError);
    // Placed after the refusal on the same host and module, which shows that a wrong name leaves
    // the module usable.
    EXPECT_NO_THROW(host.place(module, "Tovrel"));
}

}  // namespace

namespace {

std::vector<uint8_t> fileBytes(const std::string& file) { return bench::readModuleBytes(file); }

// Binary mode keeps the bytes as they are, and opening truncates a file left by an earlier run.
// The stream closes at the end of its statement, so the file is complete when the path is
// returned.
std::string writeBytes(const std::string& name, std::span<const uint8_t> bytes) {
    const auto path = std::filesystem::temp_directory_path() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path.string();
}

// Stores v least significant byte first, as these formats do: 0x7FFFFFF0 becomes F0 FF FF 7F.
// Nothing checks the range, so at + 4 must not exceed the size of b.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The inverse of put32, with the same need for four bytes from at. The top byte is widened to
// unsigned before its shift, since a byte of 0x80 or more moved up by 24 would not fit a signed
// int.
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Cut-short copies of a sound module: every length from the header to the whole file less one,
// stepped so that each segment and the section headers are cut at least once.
std::vector<size_t> cutLengths(size_t whole) {
    // The fixed lengths sit at edges: 4 is just the ELF magic, 51 is one byte short of the 52-byte
    // ELF32 header. They are not compared with whole, which must therefore be more than 100 for
    // each to be a true cut within the buffer.
    std::vector<size_t> lengths{0, 1, 3, 4, 20, 51, 52, 100};
    // For a file of 3000 bytes this gives 128, 225 and so on up to 2941, and the line after the
    // loop adds 2999.
    for (size_t n = 128; n < whole; n += 97) lengths.push_back(n);
    lengths.push_back(whole - 1);
    return lengths;
}

TEST(ModuleFileChecks, SoundModulesAndSystemLibrariesPass) {
    for (const char* module : {"orvane_ehsi.so", "tovrel.so"}) {
        const auto fault = bench::elfImageFault(fileBytes(std::string(GAUGES_DIR) + "/" + module));
        // The streamed part is evaluated only when the expectation fails, that is when fault holds
        // a message, so *fault is never read from an empty optional.
        EXPECT_FALSE(fault) << module << ": " << *fault;
    }
    // Shared objects built by others (glibc, libstdc++, zlib) pass too: the checks are the format's.
    int checked = 0;
    for (const char* library : {"/lib/i386-linux-gnu/libc.so.6", "/lib/i386-linux-gnu/libm.so.6",
                                "/usr/lib/i386-linux-gnu/libstdc++.so.6", "/lib/i386-linux-gnu/libz.so.1"}) {
        // Libraries that are not installed are passed over; the count checked after the loop keeps
        // the test from passing with none examined.
        if (!std::filesystem::exists(library)) continue;
        ++checked;
        const auto fault = bench::elfImageFault(fileBytes(library));
        EXPECT_FALSE(fault) << library << ": " << *fault;
    }
    EXPECT_GT(checked, 0);
}

TEST(ModuleFileChecks, ACutShortSharedObjectIsRefusedBeforeTheLoaderSeesIt) {
    const auto whole = fileBytes(std::string(GAUGES_DIR) + "/orvane_ehsi.so");
    for (size_t length : cutLengths(whole.size())) {
        // A view of the first bytes, without a copy. The check has only the span's length to tell
        // it where the file ends.
        const std::span<const uint8_t> cut(whole.data(), length);
        const auto fault = bench::elfImageFault(cut);
        ASSERT_TRUE(fault) << "cut to " << length << " bytes passed";
    }
    // Through the loader: the message names the file and the fault, and the bench lives on.
    const std::string file = writeBytes("bench_cut_short.so", std::span<const uint8_t>(whole.data(), 3000));
    bench::PanelHost host;
    try {
        host.load(file);
        ADD_FAILURE() << "a module cut to 3000 bytes was loaded";
    } catch (const bench::ModuleError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(file + " is not a gauge module: segment "), std::string::npos) << message;
        EXPECT_NE(message.find("cut short"), std::string::npos) << message;
    }
}

// Damages one field at a time in a sound module and asks for the fault that belongs to it, so a
// refusal for some other reason fails too. The fixed offsets are those of the ELF32 header: class
// at 4, byte order at 5, type at 16, machine at 18, program header offset at 28, section header
// offset at 32.
TEST(ModuleFileChecks, DamagedElfHeadersAreNamed) {
    const auto whole = fileBytes(std::string(GAUGES_DIR) + "/tovrel.so");
    const uint32_t phOffset = get32(whole, 28), shOffset = get32(whole, 32);
    struct Damage {
        const char* what;
        // A std::function because some of the lambdas capture the table offsets, which a plain
        // function pointer could not hold.
        std::function<void(std::vector<uint8_t>&)> apply;
        const char* expected;
    };
    // The wrapping case sets the first segment's file offset to 0xFFFFFF00: adding a size of 0x200
    // in 32 bits gives 0x100, which would seem to lie inside the file. The last case reaches
    // section 3 by skipping three 40-byte headers, then 16 bytes to its file offset field, 136
    // bytes past shOffset.
    const Damage cases[] = {
        {"64-bit class", [](auto& b) { b[4] = 2; }, "64-bit"},
        {"big-endian", [](auto& b) { b[5] = 2; }, "big-endian"},
        {"an executable", [](auto& b) { b[16] = 2; }, "ELF type is 2"},
        {"x86-64 machine", [](auto& b) { b[18] = 62; }, "machine 62"},
        {"program headers far away", [](auto& b) { put32(b, 28, 0x7FFFFFF0); }, "program headers lie beyond"},
        {"a segment's offset wraps", [&](auto& b) { put32(b, phOffset + 4, 0xFFFFFF00); }, "beyond the end of the file"},
        {"section headers far away", [](auto& b) { put32(b, 32, 0x10000000); }, "section headers lie beyond"},
        {"a section beyond the end", [&](auto& b) { put32(b, shOffset + 40 * 3 + 16, 0x0FFFFFFF); }, "section 3 lies beyond"},
    };
    for (const Damage& c : cases) {
        // A new copy for each case, so that damage does not pile up and hide which field was
        // caught.
        auto damaged = whole;
        c.apply(damaged);
        const auto fault = bench::elfImageFault(damaged);
        ASSERT_TRUE(fault) << c.what << " passed";
        EXPECT_NE(fault->find(c.expected), std::string::npos) << c.what << ": " << *fault;
    }
}

TEST(ModuleFileChecks, WindowsModulesAreCheckedToTheSameDepth) {
    const std::string gau = std::string(WIN32_GAUGES_DIR) + "/tovrel.gau";
    if (!std::filesystem::exists(gau)) GTEST_SKIP() << "the win32 preset is not built";
    const auto whole = fileBytes(gau);
    const auto fault = bench::peImageFault(whole);
    // The undamaged file has to pass first; otherwise the refusals below would prove nothing about
    // the cuts and the damage.
    ASSERT_FALSE(fault) << *fault;
    for (size_t length : cutLengths(whole.size())) {
        EXPECT_TRUE(bench::peImageFault(std::span<const uint8_t>(whole.data(), length))) << "cut to " << length;
    }
    // The 32-bit field at 0x3C of the DOS header gives the offset of the PE signature, from which
    // the other offsets are counted.
    const uint32_t pe = get32(whole, 0x3C);
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        // How many bytes of value to write. A 16-bit field takes 2, so 0x8664 goes in as 64 86 and
        // the field after it stays whole.
        int bytes;
        const char* expected;
    };
    // The file header follows the 4-byte signature and the optional header starts at pe + 24.
    // 0x0102 lacks the DLL bit 0x2000, and adding 1 to the signature turns its first letter from P
    // to Q.
    const Damage cases[] = {
        {"amd64 machine", pe + 4, 0x8664, 2, "64-bit"},
        {"an executable", pe + 4 + 18, 0x0102, 2, "executable"},
        {"PE32+", pe + 24, 0x20B, 2, "PE32+"},
        {"image smaller than its headers", pe + 24 + 56, 0x200, 4, "image"},
        {"no signature", pe, 0x00004550 + 1, 4, "no PE signature"},
    };
    for (const Damage& c : cases) {
        auto damaged = whole;
        for (int i = 0; i < c.bytes; ++i) damaged[c.at + i] = static_cast<uint8_t>(c.value >> (8 * i));
        const auto damage = bench::peImageFault(damaged);
        ASSERT_TRUE(damage) << c.what << " passed";
        EXPECT_NE(damage->find(c.expected), std::string::npos) << c.what << ": " << *damage;
    }
    // A section whose raw data runs past the end of the file (the first section's offset moved).
    auto damaged = whole;
    // The section table follows the optional header, whose 16-bit size is at pe + 20. With a size
    // of 0xE0 the table starts at pe + 248.
    const uint32_t sectionTable = pe + 24 + (whole[pe + 20] | whole[pe + 21] << 8);
    // Offset 20 of a section header is where its raw data starts. Set to the file's size, it
    // leaves no room for even one byte.
    put32(damaged, sectionTable + 20, static_cast<uint32_t>(whole.size()));
    const auto damage = bench::peImageFault(damaged);
    ASSERT_TRUE(damage);
    EXPECT_NE(damage->find("section 0 (.text) ("), std::string::npos) << *damage;
    EXPECT_NE(damage->find("cut short"), std::string::npos) << *damage;
}

}  // namespace
