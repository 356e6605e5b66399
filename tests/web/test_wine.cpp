// The live bench with the deliverable .gau files, hosted under Wine through the gauge host: the
// same API, the same answers as with the shared objects.
#include "web_fixture.h"

namespace web_tests {
namespace {

TEST(LiveBenchWithGau, TheDeliverablesFlyAndAnswerAsTheSharedObjectsDo) {
    json soState, soInfo, soClick;
    {
        Served so(builtInSetup(true));
        soClick = so.post("/api/click", {{"control", "course-right"}, {"repeat", 2}});
        for (int i = 0; i < 7; ++i) so.post("/api/flight", {{"do", "step"}});
        soState = so.get("/api/state");
        soInfo = so.get("/api/info");
    }
    Served gau(builtInSetup(true, WIN32_GAUGES_DIR));
    const json info = gau.get("/api/info");
    EXPECT_EQ(info["panel"], soInfo["panel"]);  // layout and mouse areas, as the .gau declares them
    const json click = gau.post("/api/click", {{"control", "course-right"}, {"repeat", 2}});
    EXPECT_EQ(click["keyEvents"], soClick["keyEvents"]);
    for (int i = 0; i < 7; ++i) gau.post("/api/flight", {{"do", "step"}});
    const json st = gau.get("/api/state");
    EXPECT_EQ(st["gauges"], soState["gauges"]);
    EXPECT_EQ(st["gauges"]["ehsi"]["course"], "345");
    auto c = gau.client();
    auto png = c.Get("/api/panel.png");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->status, 200);
    EXPECT_EQ(png->body.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace web_tests
