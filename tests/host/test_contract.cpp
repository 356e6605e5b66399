// The range gauge's records as the bench reads them. The exported records themselves, byte by
// byte as the panel system reads them, are checked against their declared values in tests/declared.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/gauge_bench.h"

namespace {

TEST(RangeGaugeRecords, FrameAndTextAsDeclared) {
    testing_support::GaugeBench bench("tovrel", testing_support::tovrelElementNames());
    bench.pass();
    const bench::Frame& frame = bench.gauge().lastFrame();
    ASSERT_EQ(frame.elements.size(), 2u);
    const bench::ElementFrame& rangeFrame = frame.elements[0];
    EXPECT_EQ(rangeFrame.kind, 0);
    EXPECT_EQ(rangeFrame.bitmapId, 0x2200);
    EXPECT_EQ(rangeFrame.imageFlags, 1u);
    EXPECT_TRUE(rangeFrame.failureKeys.empty());
    const bench::ElementFrame& text = frame.elements[1];
    EXPECT_EQ(text.kind, 2);
    EXPECT_EQ(text.bitmapId, -1);
    EXPECT_EQ(text.x, 9);
    EXPECT_EQ(text.y, 7);
    EXPECT_EQ(text.boxWidth, 32);
    EXPECT_EQ(text.boxHeight, 9);
    EXPECT_EQ(text.maxChars, 6);
    EXPECT_EQ(text.backgroundColor, 0x000000u);
    EXPECT_EQ(text.highlightColor, 0x5C5C5Cu);
    EXPECT_EQ(text.fontFace, "Courier New");
    EXPECT_EQ(text.fontWeight, 400);
    EXPECT_EQ(text.charset, 1);
    EXPECT_EQ(text.drawTextFlags, 37u);
    EXPECT_EQ(text.imageFlags, 6u);
    EXPECT_EQ(text.failureKeys, (std::vector<int32_t>{21, 20}));
}

}  // namespace
