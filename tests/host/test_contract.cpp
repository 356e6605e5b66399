// The records both modules export, read the way the panel system reads them: by byte offset from
// the exported symbols, not through our own declarations.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/gauge_bench.h"

namespace {

template <typename T>
T at(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(base) + offset, sizeof value);
    return value;
}

struct Expected {
    const char* module;
    uint32_t linkVersion;
    const char* gauge;
    uint32_t headerVersion;
    uint32_t sizeMm;
    bool mouseAreas;
    bool gaugeCallback;
    bool separateDeinit;
};

class ExportedRecords : public ::testing::TestWithParam<Expected> {};

TEST_P(ExportedRecords, SitWhereThePanelSystemLooks) {
    const Expected& e = GetParam();
    void* handle = dlopen(testing_support::modulePath(e.module).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const void* linkage = dlsym(handle, "Linkage");
    const void* imports = dlsym(handle, "ImportTable");
    ASSERT_NE(linkage, nullptr);
    ASSERT_NE(imports, nullptr);

    // ImportTable: entry 0x0F with a null pointer for the host to fill, then the end entry.
    EXPECT_EQ(at<int32_t>(imports, 0), 0x0F);
    EXPECT_EQ(at<uint32_t>(imports, 4), 0u);
    EXPECT_EQ(at<int32_t>(imports, 8), 0);
    EXPECT_EQ(at<uint32_t>(imports, 12), 0u);

    // Linkage: id, init, deinit, flags, priority, version, gauge list.
    EXPECT_EQ(at<int32_t>(linkage, 0), 0x13);
    const uint32_t init = at<uint32_t>(linkage, 4);
    const uint32_t deinit = at<uint32_t>(linkage, 8);
    EXPECT_NE(init, 0u);
    EXPECT_NE(deinit, 0u);
    EXPECT_EQ(init != deinit, e.separateDeinit);
    EXPECT_EQ(at<uint32_t>(linkage, 12), 0u);
    EXPECT_EQ(at<uint32_t>(linkage, 16), 0u);
    EXPECT_EQ(at<uint32_t>(linkage, 20), e.linkVersion);
    const auto* gauge = reinterpret_cast<const void*>(at<uintptr_t>(linkage, 24));
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(at<uintptr_t>(linkage, 28), 0u) << "exactly one gauge";

    // GAUGEHDR.
    EXPECT_EQ(at<uint32_t>(gauge, 0), e.headerVersion);
    EXPECT_STREQ(reinterpret_cast<const char*>(at<uintptr_t>(gauge, 4)), e.gauge);
    const auto* elementList = reinterpret_cast<const uintptr_t*>(at<uintptr_t>(gauge, 8));
    ASSERT_NE(elementList, nullptr);
    EXPECT_NE(elementList[0], 0u);
    EXPECT_EQ(elementList[1], 0u) << "one root element";
    for (size_t offset = 12; offset <= 36; offset += 4) EXPECT_NE(at<uint32_t>(gauge, offset), 0u) << offset;
    EXPECT_EQ(at<uint32_t>(gauge, 44), e.sizeMm);
    EXPECT_EQ(at<uint32_t>(gauge, 48), 0u);
    EXPECT_EQ(at<uint32_t>(gauge, 80) != 0, e.mouseAreas);
    EXPECT_EQ(at<uint32_t>(gauge, 84) != 0, e.gaugeCallback);
    EXPECT_EQ(at<uint32_t>(gauge, 88), 0u);
    dlclose(handle);
}

INSTANTIATE_TEST_SUITE_P(BothModules, ExportedRecords,
                         ::testing::Values(Expected{"tovrel", 0, "Tovrel", 700, 100, false, false, false},
                                           Expected{"orvane_ehsi", 0x0800, "ehsi", 800, 325, true, true, true}),
                         [](const auto& info) { return std::string(info.param.module); });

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
