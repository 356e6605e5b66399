// What a newcomer's first mistakes are answered with: each refusal says what is wrong, where the
// bench looked and what to do, and a command with nothing to show says so rather than nothing
// (exit status 0 when it did what was asked, as for a gauge without mouse areas).
// (bench compare's refusals are in test_compare.cpp.)
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cli/bench_command.h"
#include "support/test_folder.h"

namespace {

namespace fs = std::filesystem;
using cli_test::Result;
using cli_test::bench;

class Refusals : public test_support::TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        // The modules copied without their <module>.bitmaps/ folders.
        fs::create_directories(root_ / "bare");
        for (const char* module : {"orvane_ehsi.so", "tovrel.so"})
            fs::copy_file(fs::path(GAUGES_DIR) / module, root_ / "bare" / module);
        // A module beside a bitmaps folder that holds none.
        fs::create_directories(root_ / "empty" / "tovrel.bitmaps");
        fs::copy_file(fs::path(GAUGES_DIR) / "tovrel.so", root_ / "empty" / "tovrel.so");
        // A build tree one level above its gauges folder.
        fs::create_directories(root_ / "tree");
        fs::create_directory_symlink(GAUGES_DIR, root_ / "tree" / "gauges");
        std::ofstream(root_ / "notes.txt") << "not a picture\n";
    }

    std::string at(const std::string& relative) const { return (root_ / relative).string(); }
};

TEST_F(Refusals, EachNamesWhatIsWrongWhereItLookedAndWhatToDo) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> said;  // each part of the message, in any order
    };
    const std::string ehsiFolder = at("bare/orvane_ehsi.bitmaps") + "/";
    const Case cases[] = {
        {{"resources", at("bare/orvane_ehsi.so")}, 1, {"its bitmaps are not there", ehsiFolder, "Copy that folder"}},
        {{"render", at("bare/orvane_ehsi.so"), "-o", at("ehsi.png")}, 1, {"looked for the folder " + ehsiFolder}},
        {{"resources", at("empty/tovrel.so")}, 1, {at("empty/tovrel.bitmaps") + "/ holds no bitmaps", "nothing to list"}},
        {{"run", "--gauges", at("bare"), "--out", at("out")}, 1,
         {"cannot be drawn from the start (0:00)", "nothing was flown", ehsiFolder, "--no-images"}},
        {{"serve", "--gauges", at("nowhere"), "--port", "0"}, 1, {"the gauges folder " + at("nowhere") + " is not there"}},
        {{"serve", "--gauges", at("tree"), "--port", "0"}, 1,
         {"places none of the gauges in " + at("tree"), "--gauges " + at("tree/gauges")}},
        {{"areas", GAUGES_DIR "/tovrel.so"}, 0, {"gauge Tovrel declares no mouse areas", "nothing to list"}},
        {{"areas", GAUGES_DIR "/orvane_ehsi.so", "nope"}, 2, {"no gauge named 'nope'", "(its gauges: ehsi)"}},
        {{"frame", GAUGES_DIR "/orvane_ehsi.so", "--gauge", "nope"}, 1, {"no gauge named 'nope'", "(its gauges: ehsi)"}},
        {{"run", "--gauges", at("nowhere"), "--out", at("out")}, 1,
         {"the gauges folder " + at("nowhere") + " is not there", "build/linux32/gauges"}},
        {{"run", "--gauges", at("notes.txt"), "--out", at("out")}, 1, {at("notes.txt") + " is not a folder"}},
        {{"run", "--gauges", at("tree"), "--out", at("out")}, 1,
         {"places none of the gauges in " + at("tree"), "--gauges " + at("tree/gauges")}},
        {{"run", "--gauges", "so:" + at("tree"), "--out", at("out")}, 1, {"--gauges so:" + at("tree/gauges")}},
    };
    for (const Case& c : cases) {
        std::string command;
        for (const std::string& a : c.args) command += a + " ";
        SCOPED_TRACE(command);
        const Result r = bench(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const std::string& part : c.said) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\nin: " << r.err;
        EXPECT_EQ(r.out.find("{"), std::string::npos) << "nothing listed: " << r.out;
    }
    EXPECT_FALSE(fs::exists(root_ / "out")) << "nothing was written for a run that could not begin";
    EXPECT_FALSE(fs::exists(root_ / "ehsi.png"));
}

}  // namespace
