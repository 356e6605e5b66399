// The instrument state as a whole: what a freshly loaded module shows, that every instance of
// the gauge shares one state, and that the capability flags keep what their receiver last said.
#include <gtest/gtest.h>

#include <string>

#include "ehsi_panel.h"
#include "contract/tokens.h"

namespace {

using testing_support::GaugeBench;
using testing_support::ehsiElementNames;

const bench::ElementFrame& of(const bench::Frame& frame, const std::string& name) {
    return frame.elements.at(ehsi_test::layerIndex(name));
}

}  // namespace

TEST(ModuleState, RightAfterLoadingInNav1) {
    GaugeBench bench("orvane_ehsi", ehsiElementNames());
    bench.pass();
    EXPECT_EQ(bench.element("navSourceAnnunciator").iconValue, 0) << "NAV1, a VOR";
    EXPECT_TRUE(bench.element("bearingPointer1").hidden) << "bearing pointer 1 off";
    EXPECT_TRUE(bench.element("bearingPointer2").hidden) << "bearing pointer 2 off";
    EXPECT_EQ(bench.element("shiftAnnunciator").iconValue, -1) << "SHFT clear";
    EXPECT_EQ(bench.element("autoCourseAnnunciator").iconValue, -1) << "not in GPS mode";
    EXPECT_EQ(bench.element("gpsLostAnnunciator").iconValue, -1);
    EXPECT_EQ(bench.element("compassCard").valueRotation, 0);
    EXPECT_TRUE(bench.host().keyEvents().empty());
}

TEST(ModuleState, RightAfterLoadingInGpsMode) {
    // Both units offered from the start: the link stays clear until the first link pass.
    bench::RxpGpsDataBlock rxp = ehsi_test::activeRxpUnit();
    bench::FsGpsDataBlock fs = ehsi_test::usableFsGps();
    rxp.desiredCourseDeg = 77.2;
    rxp.crossTrackErrorNm = 1.0;
    GaugeBench bench("orvane_ehsi", ehsiElementNames());
    ehsi_test::registerRxp(bench, rxp);
    ehsi_test::registerFs(bench, fs);
    ehsi_test::selectNavSource(bench, 3);
    EXPECT_TRUE(bench.host().keyEvents().empty()) << "no GPS known yet on entering GPS mode";
    bench.vars().setFloat(GPS_WP_CROSS_TRK, 1852);
    bench.pass();
    EXPECT_EQ(bench.element("autoCourseAnnunciator").iconValue, 0) << "automatic course on";
    EXPECT_EQ(bench.element("gpsLostAnnunciator").iconValue, 0) << "link flags clear";
    EXPECT_EQ(bench.element("toFromIndicator").iconValue, -1);
    EXPECT_EQ(bench.element("cdiBar").valueX, 25) << "scale factor 1.0 on the simulator's 1852 m";
    EXPECT_TRUE(bench.element("lateralDeviationBar").hidden);
    EXPECT_TRUE(bench.host().keyEvents().empty());

    bench.pass();
    EXPECT_EQ(bench.element("gpsLostAnnunciator").iconValue, -1);
    EXPECT_EQ(bench.element("cdiBar").valueX, -25) << "the add-on unit now";
    ASSERT_EQ(bench.host().keyEvents().size(), 1u);
    EXPECT_EQ(bench.host().keyEvents()[0].value, 77u);
}

TEST(ModuleState, EveryInstanceShowsTheSameState) {
    bench::FsGpsDataBlock fs = ehsi_test::usableFsGps();
    GaugeBench bench("orvane_ehsi", ehsiElementNames());
    bench::PanelHost& host = bench.host();
    bench::GaugeInstance& first = bench.gauge();
    bench::GaugeInstance& second = host.place(bench.module());
    auto click = [&](bench::GaugeInstance& instance, const char* control) {
        const PIXPOINT p = bench.controlPoint(control);
        host.click(instance, p.x, p.y, MOUSE_LEFTSINGLE);
    };
    host.variables().setWord(VOR2_CODE, 0x80);
    host.variables().setFloat(VOR1_BEARING_DEGREES, 30);

    // A click on the second changes the first.
    click(second, "NAV");
    click(second, "BRG");
    const bench::Frame firstFrame = host.pass(first);
    EXPECT_EQ(of(firstFrame, "navSourceAnnunciator").iconValue, 4) << "NAV2 on a localizer";
    EXPECT_FALSE(of(firstFrame, "bearingPointer1").hidden);
    EXPECT_EQ(of(firstFrame, "bearingPointer1").angleDeg, -60);

    // And a click on the first changes the second.
    click(first, "SHFT");
    click(first, "NAV");  // auto course off
    click(first, "SHFT");
    click(first, "NAV");  // GPS
    const bench::Frame secondFrame = host.pass(second);
    EXPECT_EQ(of(secondFrame, "navSourceAnnunciator").iconValue, 6);
    EXPECT_EQ(of(secondFrame, "autoCourseAnnunciator").iconValue, -1);

    // The link pass of one instance is what the other's update sees.
    ehsi_test::registerFs(bench, fs);
    host.pass(first);
    const bench::Frame linked = host.pass(second);
    EXPECT_EQ(of(linked, "gpsLostAnnunciator").iconValue, -1);
    EXPECT_TRUE(host.problems().empty());
}

TEST(ModuleState, CapabilityFlagsKeepWhatTheirReceiverLastSaid) {
    GaugeBench bench("orvane_ehsi", ehsiElementNames());
    auto& vars = bench.vars();
    vars.setFloat(PLANE_HEADING_DEGREES_MAGNETIC, 100.2);
    vars.setFloat(VOR2_BEARING_DEGREES, 50);     // a direct course to NAV2: 151
    vars.setFloat(VOR1_BEARING_DEGREES, 20);     // to NAV1: 121
    auto syncWithShift = [&] {
        bench.host().clearKeyEvents();
        bench.press("SHFT");
        bench.press("SYNC");
        bench.press("SHFT");
        const auto& events = bench.host().keyEvents();
        return events.size() == 1 ? events[0] : bench::KeyEvent{};
    };

    auto pressNav = [&] { bench.press("NAV"); };

    // NAV2 with a glideslope, seen by one update.
    vars.setWord(VOR2_CODE, 0x40);
    pressNav();  // NAV2
    bench.pass();
    // Over GPS back to NAV1, a VOR there, while NAV2 loses its glideslope unseen.
    pressNav();  // GPS
    bench.pass();
    pressNav();  // NAV1
    vars.setWord(VOR1_CODE, 0x00);
    vars.setWord(VOR2_CODE, 0x00);
    bench.pass();
    pressNav();  // NAV2, no update yet
    bench::KeyEvent event = syncWithShift();
    EXPECT_EQ(event.id, KEY_VOR2_SET);
    EXPECT_EQ(event.value, 100u) << "NAV2's glideslope as last seen: synchronised to the heading";
    bench.pass();
    event = syncWithShift();
    EXPECT_EQ(event.value, 151u) << "seen as a VOR now: a direct course";

    // The localizer flag is left alone in GPS mode.
    vars.setWord(VOR2_CODE, 0x80);
    bench.pass();
    pressNav();  // GPS
    vars.setWord(VOR2_CODE, 0x00);
    vars.setWord(VOR1_CODE, 0x00);
    bench.pass();
    pressNav();  // NAV1, no update yet
    event = syncWithShift();
    EXPECT_EQ(event.id, KEY_VOR1_SET);
    EXPECT_EQ(event.value, 100u) << "the localizer NAV2 had before GPS mode";
    bench.pass();
    EXPECT_EQ(syncWithShift().value, 121u);
}
