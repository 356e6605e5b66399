// Modules whose routines misbehave once loaded: the bench names module, gauge and routine (with
// the element or mouse area), stops calling the module, and lives on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "bench/host/panel_host.h"

namespace {

std::string faulty(const std::string& defect) { return std::string(BROKEN_DIR) + "/faulty_" + defect + ".so"; }

struct FaultCase {
    const char* defect;
    const char* routine;   // what the message names after the module
    bool byClick;          // the fault comes with a click, else with a pass
};

TEST(FaultyModules, ARoutineThatCrashesIsNamedAndTheModuleIsCalledNoMore) {
    const FaultCase cases[] = {
        {"callback", ": gauge faulty, element 1, string callback: crashed: it touched memory it may not (SIGSEGV", false},
        {"recurses", ": gauge faulty, element 1, string callback: crashed", false},  // the stack ran out
        {"service", ": gauge faulty, gauge callback (PANEL_SERVICE_PRE_DRAW): crashed", false},
        {"mouse", ": gauge faulty, mouse area 1, mouse handler: crashed", true},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.defect);
        bench::PanelHost host;
        bench::ModuleFile& module = host.load(faulty(c.defect));
        bench::GaugeInstance& gauge = host.place(module);
        try {
            if (c.byClick) {
                host.pass(gauge);
                host.click(gauge, 5, 5, MOUSE_LEFTSINGLE);
            } else {
                host.pass(gauge);
            }
            ADD_FAILURE() << "no fault reported";
        } catch (const bench::ModuleFault& e) {
            EXPECT_EQ(std::string(e.what()).rfind(faulty(c.defect) + c.routine, 0), 0u) << e.what();
        }
        EXPECT_TRUE(host.faulted());
        EXPECT_THROW(host.pass(gauge), bench::ModuleFault) << "a faulted module is not called again";
    }  // the host goes without calling kill or deinit
}

TEST(FaultyModules, ARoutineThatDoesNotReturnIsStoppedAfterTheLimit) {
    bench::PanelHost host;
    host.setCallbackTimeout(0.3);
    bench::ModuleFile& module = host.load(faulty("hangs"));
    bench::GaugeInstance& gauge = host.place(module);
    const auto start = std::chrono::steady_clock::now();
    try {
        host.pass(gauge);
        ADD_FAILURE() << "a hanging callback returned";
    } catch (const bench::ModuleFault& e) {
        EXPECT_NE(std::string(e.what()).find(": gauge faulty, element 1, string callback: did not return within 0.3 s"),
                  std::string::npos)
            << e.what();
    }
    const double waitedS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waitedS, 0.3);
    EXPECT_LT(waitedS, 3.0);
}

// A kill or deinit routine that crashes as the panel closes is reported by close(), so that a
// command can fail with it; a panel that faulted before calls neither and reports nothing more.
TEST(FaultyModules, ARoutineThatCrashesAsThePanelClosesIsReportedByClose) {
    const struct {
        const char* defect;
        const char* expected;
    } cases[] = {
        {"kill", ": gauge faulty, kill routine: crashed: it touched memory it may not (SIGSEGV"},
        {"deinit", ": deinit routine: crashed: it touched memory it may not (SIGSEGV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defect);
        {
            bench::PanelHost host;
            bench::GaugeInstance& gauge = host.place(host.load(faulty(c.defect)));
            host.pass(gauge);
            try {
                host.close();
                ADD_FAILURE() << "closing the panel reported nothing";
            } catch (const bench::ModuleFault& e) {
                EXPECT_EQ(std::string(e.what()).rfind(faulty(c.defect) + c.expected, 0), 0u) << e.what();
            }
            EXPECT_NO_THROW(host.close()) << "closed once";
            EXPECT_THROW(host.load(faulty(c.defect)), std::logic_error);
        }
        {
            bench::PanelHost host;
            host.place(host.load(faulty(c.defect)));
        }  // left open: the destructor closes it without a word
    }
    bench::PanelHost earlier;
    bench::GaugeInstance& gauge = earlier.place(earlier.load(faulty("callback")));
    EXPECT_THROW(earlier.pass(gauge), bench::ModuleFault);
    EXPECT_NO_THROW(earlier.close());
}

TEST(FaultyModules, RecordsThatPointOutsideTheModuleAreRefusedBeforeTheyAreFollowed) {
    const struct {
        const char* defect;
        const char* expected;
    } cases[] = {
        {"linkage", ": gauge 0 (Linkage's gauge list) points outside the module"},
        {"gauge_name", ": gauge 0's name points outside the module"},
    };
    for (const auto& c : cases) {
        bench::PanelHost host;
        try {
            host.load(faulty(c.defect));
            ADD_FAILURE() << c.defect << " was loaded";
        } catch (const bench::ModuleError& e) {
            EXPECT_NE(std::string(e.what()).find(faulty(c.defect) + c.expected), std::string::npos) << e.what();
        }
    }
}

}  // namespace

#include <dlfcn.h>

namespace {

TEST(FaultyModules, ATextWrittenPastItsCountIsCaughtAtAnyLength) {
    // 0: exactly its six characters and the NUL. Then overruns short and long, up to far past a page.
    for (int overrun : {0, 1, 2, 9, 16, 17, 100, 4095, 4096, 4097, 100000}) {
        SCOPED_TRACE(overrun);
        bench::PanelHost host;
        bench::ModuleFile& module = host.load(faulty("overrun"));
        auto setOverrun = reinterpret_cast<void (*)(int)>(dlsym(module.nativeHandle(), "setOverrun"));
        ASSERT_NE(setOverrun, nullptr);
        setOverrun(overrun);
        bench::GaugeInstance& gauge = host.place(module);
        if (overrun == 0) {
            const bench::Frame& frame = host.pass(gauge);
            EXPECT_EQ(frame.elements.at(1).text, "xxxxxx");
            EXPECT_TRUE(host.problems().empty());
            continue;
        }
        try {
            host.pass(gauge);
            ADD_FAILURE() << "an overrun of " << overrun << " went unnoticed";
        } catch (const bench::ModuleFault& e) {
            EXPECT_NE(std::string(e.what()).find(": gauge faulty, element 1, string callback: wrote past its 6 characters"),
                      std::string::npos)
                << e.what();
        }
    }
}

}  // namespace
