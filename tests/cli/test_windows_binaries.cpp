// The .gau files as the simulator gets them: PE32 i386 DLLs exporting Linkage and ImportTable and
// importing only system DLLs; and the Windows bench loading them under Wine.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fstream>
#include <map>
#include <vector>
#include <cstdio>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "support/artwork_manifest.h"
#include "support/shell_command.h"

namespace {

using CommandResult = test_support::ShellResult;
const auto run = test_support::runShell;

std::string gau(const std::string& module) { return std::string(WIN32_GAUGES_DIR) + "/" + module + ".gau"; }

// The variables stand before the program as shell assignments, so a caller that puts another
// program in front needs env between them. WINEDEBUG=-all keeps Wine's own messages out of the
// merged output, which the tests compare byte for byte. The empty override for mscoree and mshtml
// disables both DLLs, so that Wine does not ask to install Mono or Gecko while it sets up the
// prefix.
std::string wine(const std::string& args) {
    return std::string("WINEPREFIX='") + WINE_PREFIX_DIR + "' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' '" +
           WINE_PROGRAM + "' '" + WIN32_BENCH_EXE + "' " + args;
}

// Takes the first match on the line, either a quoted string or a bare value up to the next comma
// or brace: "text":"32.92" gives 32.92 and "width":64 gives 64. A string ends at its first quote,
// escaped or not. A missing name gives the same empty string as an empty value.
std::string field(const std::string& line, const std::string& name) {
    const std::regex pattern("\"" + name + "\":(\"[^\"]*\"|[^,}]*)");
    std::smatch match;
    if (!std::regex_search(line, match, pattern)) return "";
    std::string value = match[1];
    if (!value.empty() && value.front() == '"') value = value.substr(1, value.size() - 2);
    return value;
}

class WindowsModule : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowsModule, IsAPe32DllExportingTheTwoRecordsAndImportingSystemDllsOnly) {
    const CommandResult dump = run(std::string("'") + MINGW_OBJDUMP + "' -p '" + gau(GetParam()) + "'");
    ASSERT_EQ(dump.status, 0) << dump.output;
    EXPECT_NE(dump.output.find("file format pei-i386"), std::string::npos);
    EXPECT_NE(dump.output.find("Characteristics"), std::string::npos);
    EXPECT_NE(dump.output.find("DLL"), std::string::npos);

    std::set<std::string> exports;
    std::set<std::string> imports;
    std::istringstream lines(dump.output);
    std::string line;
    // Anchored at both ends, so that it takes only lines holding a bracketed number and one word,
    // the form of objdump's export name table. Address table lines carry more text after the
    // bracket and do not match.
    const std::regex exportLine(R"(^\s*\[\s*\d+\]\s+(\w+)\s*$)");
    const std::regex importLine(R"(DLL Name:\s*(\S+))");
    std::smatch m;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, m, exportLine)) exports.insert(m[1]);
        if (std::regex_search(line, m, importLine)) {
            std::string dll = m[1];
            // Windows ignores case in DLL names, and the list below is in lower case. The cast to
            // unsigned char is needed because tolower is undefined for negative values.
            for (char& c : dll) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            imports.insert(dll);
        }
    }
    // The sets must be equal, so an extra export fails the test just as a missing one does.
    EXPECT_EQ(exports, (std::set<std::string>{"ImportTable", "Linkage"}));
    const std::set<std::string> system = {"kernel32.dll", "msvcrt.dll", "user32.dll", "gdi32.dll"};
    // Without this check, a pattern that no longer fits objdump's output would leave the loop
    // below with nothing to test, and the test would pass.
    EXPECT_FALSE(imports.empty());
    for (const std::string& dll : imports) EXPECT_TRUE(system.count(dll)) << GetParam() << " imports " << dll;
}

INSTANTIATE_TEST_SUITE_P(Deliverables, WindowsModule, ::testing::Values("tovrel", "orvane_ehsi"));

TEST(WindowsBench, RunsTheRealTovrelGau) {
    struct Case {
        std::string inputs;
        std::string text;
        std::string color;
    };
    // Some cases differ in one input only. The second and third change just the sign of 65, and
    // 19.75 turns into dashes; the first and last change just 832, from 100 to 49.9, with the same
    // effect.
    const Case cases[] = {
        {"--set 73=0 --set 109=10000 --set 832=100 --set 65=1280", "32.92", "0xFFFFFF"},
        {"--set 73=3048 --set 109=5000 --set 832=120 --set 65=-1280", "19.75", "0xFFFFFF"},
        {"--set 73=3048 --set 109=5000 --set 832=120 --set 65=1280", "---.--", "0xFFFFFF"},
        {"--set 73=0 --set 109=30000 --set 832=250 --set 65=128", "999.99", "0x0000FF"},
        {"--set 73=0 --set 109=10000 --set 832=49.9 --set 65=1280", "---.--", "0xFFFFFF"},
    };
    for (const Case& c : cases) {
        const CommandResult result = run(wine("frame '" + gau("tovrel") + "' " + c.inputs));
        ASSERT_EQ(result.status, 0) << result.output;
        std::istringstream lines(result.output);
        std::string line, textLine;
        // If the frame has several string elements, the last one counts.
        while (std::getline(lines, line)) {
            if (line.find("\"kind\":\"string\"") != std::string::npos) textLine = line;
        }
        ASSERT_FALSE(textLine.empty()) << result.output;
        EXPECT_EQ(field(textLine, "text"), c.text) << c.inputs;
        EXPECT_EQ(field(textLine, "textColor"), c.color) << c.inputs;
    }
}

// The bench leaves Wine's server and session running for the next run, so they must hold none of
// its streams: a pipe that reads the bench's output would otherwise stay open until they end.
TEST(WindowsBench, TheWineItLeavesRunningHoldsNoneOfItsStreams) {
    const std::string prefix = std::string("WINEPREFIX='") + WINE_PREFIX_DIR + "' ";
    const std::string frame = prefix + "BENCH_WINE_LINGER_S=120 '" + LINUX_BENCH_EXE + "' frame '" + gau("tovrel") +
                              "' --set 73=0 --set 109=10000 --set 832=100 --set 65=1280";
    // Once first, so that the prefix is there (on a fresh machine making it takes a minute or so).
    ASSERT_EQ(run(frame).status, 0);
    run(prefix + "'" + WINESERVER_PROGRAM + "' -k");
    const auto started = std::chrono::steady_clock::now();
    const CommandResult result = run(frame);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("32.92"), std::string::npos) << result.output;
    EXPECT_LT(seconds, 60.0) << "the bench's output stayed open after it ended";
    // Still there, so a second server is refused.
    EXPECT_NE(run(prefix + "'" + WINESERVER_PROGRAM + "' -p1").status, 0);
}

// Every bitmap of a module's artwork list is among the .gau's resources, 8 bits deep, at its size.
TEST(WindowsBench, FindsEveryBitmapOfTheManifestInTheGauResources) {
    for (const artwork::ModuleArtwork& art : artwork::moduleArtwork()) {
        const std::string& module = art.module;
        std::map<std::string, std::string> expected;  // id -> "width x height"
        for (const artwork::ManifestEntry& e : art.entries)
            expected[artwork::hexId(e.id)] = std::to_string(e.width) + " x " + std::to_string(e.height);
        // Two empty maps would compare equal further down, so an empty artwork list has to fail
        // here.
        ASSERT_FALSE(expected.empty()) << module;

        const CommandResult result = run(wine("resources '" + gau(module) + "'"));
        ASSERT_EQ(result.status, 0) << result.output;
        std::map<std::string, std::string> found;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("\"bitmap\"") == std::string::npos) continue;
            EXPECT_EQ(field(line, "bitsPerPixel"), "8") << line;
            found[field(line, "bitmap")] = field(line, "width") + " x " + field(line, "height");
        }
        // Comparing the whole maps catches a missing bitmap, one that the list does not have and a
        // wrong size in one step.
        EXPECT_EQ(found, expected) << module;
    }
}

// The Windows module and the Linux module come from one source: for the same inputs the bench
// must see the same display model, texts, hidden bits and key events, to the last digit.
TEST(WindowsBench, TheGauAndTheSharedObjectShowTheSameForTheSameInputs) {
    // The fourth set feeds NaN, infinity and magnitudes beyond any 64-bit integer, where two C
    // runtimes can easily print or convert differently. Its 56=(null) is quoted because the shell
    // would otherwise interpret the parentheses.
    const std::string inputs[] = {
        "--set 81=0 --set 107=30 --set 46=192 --set 44=1 --set 41=30 --set 40=-50 --set 49=1 --set 47=ISNQ "
        "--set 550=12.5 --set 31=7.34 --set 45=163 --set 832=65 --set 354=2 --set 43=1 --set 10=1 --click 5,215",
        "--set 81=271.6 --set 45=90 --set 1=100 --rxp active=1,distance=12.3,bearing=45,course=123.4,xtk=0.1,tofrom=1,name=SEA "
        "--click 5,70 --click 5,70 --click 5,215 --click 5,215 --click 5,215 --click 250,317 --passes 3 --ticks-per-pass 6",
        "--set 81=359.6 --fsgps format=176,valid=1 --set 835=185200 --set 836=6.27 --set 837=-500 --set 839=KSEA "
        "--set 847=123.7 --set 853=0.95 --click 5,70 --click 5,70 --click 160,317 --click 85,317 --click 160,317",
        "--set 81=nan --set 832=1e12 --set 31=123456 --set 49=nan --set 58=1 --set '56=(null)' --set 35=-1 "
        "--set 59=1e300 --set 107=-1e20 --set 45=inf --click 5,70 --click 5,215 --click 5,215",
        "--fail 20 --set 81=90 --set 10=1",
        "--set 81=45 --click 20,275 --click 20,275,right --click 290,270,left,3 --click 290,270,right --click 300,70",
    };
    for (const std::string& in : inputs) {
        const CommandResult linux = run(std::string("'") + LINUX_BENCH_EXE + "' frame '" + GAUGES_DIR +
                                        "/orvane_ehsi.so' " + in);
        const CommandResult windows = run(wine("frame '" + gau("orvane_ehsi") + "' " + in));
        EXPECT_EQ(linux.status, 0) << linux.output;
        EXPECT_EQ(windows.status, linux.status) << in;
        // Two empty outputs would be equal, so the comparison below means something only once this
        // holds.
        ASSERT_FALSE(linux.output.empty());
        EXPECT_EQ(windows.output, linux.output) << in;
    }
}

// The declarations the panel system reads without running anything: gauges and mouse areas.
TEST(WindowsBench, TheGauDeclaresWhatTheSharedObjectDeclares) {
    for (const char* module : {"orvane_ehsi", "tovrel"}) {
        for (const char* command : {"gauges", "areas"}) {
            const CommandResult linux = run(std::string("'") + LINUX_BENCH_EXE + "' " + command + " '" + GAUGES_DIR +
                                            "/" + module + ".so'");
            const CommandResult windows = run(wine(std::string(command) + " '" + gau(module) + "'"));
            EXPECT_EQ(linux.status, 0) << linux.output;
            EXPECT_EQ(windows.output, linux.output) << module << " " << command;
        }
    }
    // The comparison above would still pass if both builds lost the same mouse area; the fixed
    // count of 11 catches that.
    const CommandResult areas = run(wine("areas '" + gau("orvane_ehsi") + "'"));
    size_t records = 0;
    for (size_t at = areas.output.find("\"area\""); at != std::string::npos; at = areas.output.find("\"area\"", at + 1)) {
        ++records;
    }
    EXPECT_EQ(records, 11u) << areas.output;
}

// A .gau whose routine misbehaves, hosted in bench.exe's own process: the bench names module,
// gauge, element or mouse area and routine, and ends with status 1 instead of going down with it.
// TICK18 (token 1) at 36 and on makes the faulty gauge misbehave in its second element's callback.
TEST(WindowsBench, NamesARoutineThatCrashesHangsOrWritesPastItsText) {
    const auto faulty = [](const std::string& fault) { return std::string(WIN32_TEST_GAUGES_DIR) + "/faulty_" + fault + ".gau"; };
    struct Case {
        std::string fault;
        std::string inputs;
        std::string message;  // what follows the module's path
    };
    const Case cases[] = {
        {"crash", "--set 1=100",
         ": gauge Faulty, element 1, string callback: crashed: it touched memory it may not (exception 0xC0000005 at 0x00000000)"},
        {"crash", "--click 5,5", ": gauge Faulty, mouse area 1, mouse handler: crashed: it touched memory it may not (exception 0xC0000005"},
        // A bad pointer handed to lookup_var: the bench's own service touches it, for the callback.
        {"service", "--set 1=100",
         ": gauge Faulty, element 1, string callback, in the service lookup_var: crashed: it touched memory it may not (exception 0xC0000005"},
        {"divide", "--set 1=100",
         ": gauge Faulty, element 1, string callback: crashed: an arithmetic fault such as a division by zero (exception 0xC0000094"},
        {"illegal", "--set 1=100", ": gauge Faulty, element 1, string callback: crashed: an illegal instruction (exception 0xC000001D"},
        {"recurse", "--set 1=100", ": gauge Faulty, element 1, string callback: crashed: it ran out of stack (exception 0xC00000FD"},
        {"hang", "--set 1=100 --callback-timeout 1",
         ": gauge Faulty, element 1, string callback: did not return within 1 s"},
        // One character too many and a hundred: the first byte past the text is the one caught.
        {"overrun", "--set 1=37", ": gauge Faulty, element 1, string callback: wrote past its 4 characters"},
        {"overrun", "--set 1=136", ": gauge Faulty, element 1, string callback: wrote past its 4 characters"},
        // As the panel closes, after the frame is printed.
        {"kill", "--set 1=10", ": gauge Faulty, kill routine: crashed: it touched memory it may not (exception 0xC0000005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault + " " + c.inputs);
        // A bench that fails to stop the hang is stopped here (status 124).
        const CommandResult r = run("timeout 60 env " + wine("frame '" + faulty(c.fault) + "' " + c.inputs));
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("bench frame: " + faulty(c.fault) + c.message), std::string::npos) << r.output;
    }
    // Before they misbehave they are ordinary gauges; a text of exactly its count is no overrun.
    const struct {
        std::string fault;
        std::string inputs;
        std::string text;
    } fine[] = {{"crash", "--set 1=10", "ok"}, {"hang", "--set 1=10", "ok"}, {"overrun", "--set 1=36", "xxxx"}};
    for (const auto& c : fine) {
        const CommandResult r = run(wine("frame '" + faulty(c.fault) + "' " + c.inputs));
        EXPECT_EQ(r.status, 0) << c.fault << "\n" << r.output;
        EXPECT_NE(r.output.find("\"text\":\"" + c.text + "\""), std::string::npos) << c.fault << "\n" << r.output;
    }
}

TEST(WindowsBench, RefusesAFileThatIsNotAModule) {
    // The README exists and can be read, so the refusal is about its content and not about a
    // missing file.
    const CommandResult result = run(wine("frame '" + std::string(SOURCE_DIR) + "/README.md'"));
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("is not a gauge module"), std::string::npos) << result.output;
}

}  // namespace
