// The GPS link: which unit the EHSI listens to, decided before every drawing pass from the two
// named blocks. The link flags are seen through the indications that test them in GPS mode:
// the TO/FROM triangle (add-on word: FROM, simulator token: TO, neither: none) and the LNAV-lost
// annunciator.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ehsi_panel.h"
#include "contract/tokens.h"

namespace {

using testing_support::GaugeBench;
using testing_support::ehsiElementNames;

constexpr double kTriangleFromAddOn = 1;  // the add-on unit's toFromWord is 0: FROM
constexpr double kTriangleFromSim   = 0;  // token 853 at 1.0: TO
constexpr double kTriangleNone      = -1;
constexpr double kShown = 0, kBlank = -1;

struct Link {
    double triangle;  // which unit the indications use
    double gpsLost;
    bool operator==(const Link&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Link& link) {
    return out << "{triangle " << link.triangle << ", lost " << link.gpsLost << "}";
}

const Link kAddOn = {kTriangleFromAddOn, kBlank};
const Link kSimWithData = {kTriangleFromSim, kBlank};
const Link kSimNoData = {kTriangleFromSim, kShown};
const Link kNoGps = {kTriangleNone, kShown};

// A panel in GPS mode whose units' blocks live as long as it does.
struct Panel {
    bench::RxpGpsDataBlock rxp = ehsi_test::activeRxpUnit();
    bench::FsGpsDataBlock fs = ehsi_test::usableFsGps();
    GaugeBench bench{"orvane_ehsi", ehsiElementNames()};

    Panel() {
        ehsi_test::selectNavSource(bench, 3);
        rxp.toFromWord = 0;
        bench.vars().setFloat(HSI_TF_FLAG, 1.0);
    }

    // The flags of the link pass are seen by the next update.
    Link look() {
        bench.pass();
        return {bench.element("toFromIndicator").iconValue, bench.element("gpsLostAnnunciator").iconValue};
    }
};

}  // namespace

TEST(GpsLink, ChoosesTheUnitFromTheBlocksWords) {
    struct Case {
        const char* what;
        std::optional<std::pair<uint32_t, uint32_t>> rxp;  // version, active
        std::optional<std::pair<uint32_t, uint32_t>> fs;   // format, data valid
        Link link;
    };
    const Case cases[] = {
        {"no blocks", {}, {}, kNoGps},
        {"simulator format 176 with data", {}, {{176, 1}}, kSimWithData},
        {"simulator format 175 is too old", {}, {{175, 1}}, kNoGps},
        {"simulator format compared unsigned", {}, {{0xFFFFFFFF, 1}}, kSimWithData},
        {"simulator without valid data", {}, {{176, 0}}, kSimNoData},
        {"simulator any valid word but 0", {}, {{200, 0x80000000}}, kSimWithData},
        {"add-on active wins over the simulator", {{0x12000, 1}}, {{176, 1}}, kAddOn},
        {"add-on any active word but 0", {{0x12000, 0x80000000}}, {{176, 1}}, kAddOn},
        {"add-on alone", {{0x12000, 1}}, {}, kAddOn},
        {"idle add-on shuts the simulator out", {{0x12000, 0}}, {{176, 1}}, kNoGps},
        {"add-on of another version is ignored", {{0x12001, 1}}, {{176, 1}}, kSimWithData},
        {"add-on version 0 is ignored", {{0, 1}}, {}, kNoGps},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Panel panel;
        if (c.rxp) {
            panel.rxp.versionWord = c.rxp->first;
            panel.rxp.activeWord = c.rxp->second;
            ehsi_test::registerRxp(panel.bench, panel.rxp);
        }
        if (c.fs) {
            panel.fs.formatWord = c.fs->first;
            panel.fs.dataValidWord = c.fs->second;
            ehsi_test::registerFs(panel.bench, panel.fs);
        }
        EXPECT_EQ(panel.look(), kNoGps) << "the first update runs before the first link pass";
        EXPECT_EQ(panel.look(), c.link);
        EXPECT_EQ(panel.look(), c.link);
    }
}

TEST(GpsLink, FlagsFollowTheBlocksFromPassToPass) {
    Panel panel;
    panel.rxp.activeWord = 0;
    ehsi_test::registerRxp(panel.bench, panel.rxp);
    ehsi_test::registerFs(panel.bench, panel.fs);
    panel.look();
    struct Step {
        const char* what;
        uint32_t version, active, format, valid;
        Link link;
    };
    const Step steps[] = {
        {"idle add-on", 0x12000, 0, 176, 1, kNoGps},
        {"the add-on becomes active", 0x12000, 1, 176, 1, kAddOn},
        {"and idle again", 0x12000, 0, 176, 1, kNoGps},
        {"its version changes: the simulator is used", 0x13000, 0, 176, 1, kSimWithData},
        {"the simulator loses its data", 0x13000, 0, 176, 0, kSimNoData},
        {"the simulator's format drops", 0x13000, 0, 100, 1, kNoGps},
        {"it comes back without data", 0x13000, 0, 176, 0, kSimNoData},
        {"the add-on is recognised again: valid data of the simulator is not used", 0x12000, 0, 176, 1, kNoGps},
        {"active add-on", 0x12000, 1, 176, 1, kAddOn},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        panel.rxp.versionWord = s.version;
        panel.rxp.activeWord = s.active;
        panel.fs.formatWord = s.format;
        panel.fs.dataValidWord = s.valid;
        panel.look();  // the link pass of this one sees the change
        EXPECT_EQ(panel.look(), s.link);
    }
}

TEST(GpsLink, BindsABlockThatIsRegisteredLate) {
    Panel panel;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(panel.look(), kNoGps);
    ehsi_test::registerFs(panel.bench, panel.fs);
    panel.look();
    EXPECT_EQ(panel.look(), kSimWithData);
    ehsi_test::registerRxp(panel.bench, panel.rxp);
    panel.look();
    EXPECT_EQ(panel.look(), kAddOn);
}

TEST(GpsLink, KeepsABoundBlockForTheLifeOfTheModule) {
    bench::RxpGpsDataBlock replacement = ehsi_test::activeRxpUnit();
    replacement.activeWord = 0;
    Panel panel;
    ehsi_test::registerRxp(panel.bench, panel.rxp);
    panel.look();
    EXPECT_EQ(panel.look(), kAddOn);
    // Another unit registers under the same name: the first one's block is still the one read.
    panel.bench.host().unregisterBlock(bench::kRxpGpsBlockName);
    panel.bench.host().registerBlock(bench::kRxpGpsBlockName, &replacement);
    panel.look();
    EXPECT_EQ(panel.look(), kAddOn);
    panel.rxp.activeWord = 0;
    panel.look();
    EXPECT_EQ(panel.look(), kNoGps);
}

TEST(GpsLink, ActsOnlyBeforeDrawing) {
    Panel panel;
    ehsi_test::registerRxp(panel.bench, panel.rxp);
    ehsi_test::registerFs(panel.bench, panel.fs);
    GAUGEHDR* gauge = panel.bench.gauge().descriptor();
    ASSERT_NE(gauge->serviceCallback, nullptr);
    for (int32_t code = -1; code <= 64; ++code) {
        if (code != PANEL_SERVICE_PRE_DRAW) gauge->serviceCallback(gauge, code, 0xFFFFFFFF);
    }
    EXPECT_EQ(panel.look(), kNoGps) << "no other service code binds or tests the blocks";
    EXPECT_EQ(panel.look(), kAddOn);
}

TEST(GpsLink, ReadsAnUnalignedBlockInPlace) {
    // Nothing promises the other gauge aligns its block; every field is read without assuming it.
    alignas(8) unsigned char storage[sizeof(bench::RxpGpsDataBlock) + 1] = {};
    unsigned char* unaligned = storage + 1;
    Panel panel;
    panel.rxp.waypointBearingDeg = 45;
    panel.rxp.crossTrackErrorNm = 0.1;
    panel.rxp.toFromWord = 1;
    std::memcpy(unaligned, &panel.rxp, sizeof panel.rxp);
    panel.bench.host().registerBlock(bench::kRxpGpsBlockName, unaligned);
    ehsi_test::selectBearingSource1(panel.bench, 3);
    panel.look();
    EXPECT_EQ(panel.look(), (Link{0, kBlank}));
    EXPECT_EQ(panel.bench.element("bearingPointer1").angleDeg, 45 - 89.5);
    EXPECT_EQ(panel.bench.element("cdiBar").valueX, -2);
}
