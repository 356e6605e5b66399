// Both shared objects' declarations, read as the panel system reads them: by byte offset from the
// exported Linkage and ImportTable, against the table of declared values.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <ostream>
#include <string>
#include <vector>

#include "declared_check.h"
#include "support/gauge_bench.h"

namespace declared {
// Test names and messages show the module by name.
void PrintTo(const Module& module, std::ostream* out) { *out << module.file; }
}  // namespace declared

namespace {

// Runs the two tests below once for each entry of declared::kModules, with that entry as
// GetParam().
class DeclaredRecords : public ::testing::TestWithParam<declared::Module> {};

TEST_P(DeclaredRecords, ReadByteForByteAsTheTableDeclares) {
    const declared::Module& expected = GetParam();
    // RTLD_NOW resolves the module's symbols here, so an unresolved one shows up as a failed load
    // with its dlerror text and not later, in the middle of a test. RTLD_LOCAL keeps names such as
    // Linkage, which both modules export, out of the lookups of libraries loaded afterwards.
    void* handle = dlopen(testing_support::modulePath(expected.file).c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const void* linkage = dlsym(handle, "Linkage");
    const void* imports = dlsym(handle, "ImportTable");
    ASSERT_NE(linkage, nullptr);
    ASSERT_NE(imports, nullptr);

    // The findings are joined one to a line and compared with an empty string, so a single failure
    // prints every difference in the module.
    std::string report;
    for (const std::string& finding : declared::checkModule(expected, linkage, imports)) report += finding + "\n";
    EXPECT_EQ(report, "");
    dlclose(handle);
}

// The bench stands in for the panel system, so it must take each value from the same field.
TEST_P(DeclaredRecords, TheBenchReadsTheSameValues) {
    const declared::Module& expected = GetParam();
    const std::string module = expected.file;
    testing_support::GaugeBench bench(module, module == "tovrel" ? testing_support::tovrelElementNames()
                                                                 : testing_support::ehsiElementNames());
    const bench::Frame& frame = bench.pass();
    // Stops the test on a mismatch, because the loop indexes frame.elements up to chainLength and
    // would read past the end of a shorter frame.
    ASSERT_EQ(frame.elements.size(), expected.chainLength);
    constexpr uint32_t kHidden = 0x40000000;  // a callback's to set
    for (uint32_t i = 0; i < expected.chainLength; ++i) {
        const declared::Element& e = expected.chain[i];
        const bench::ElementFrame& f = frame.elements[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(f.kind, e.kind);
        EXPECT_EQ(f.bitmapId, e.bitmap);
        EXPECT_EQ(f.x, e.x);
        EXPECT_EQ(f.y, e.y);
        EXPECT_EQ(f.offsetX, e.offsetX);
        EXPECT_EQ(f.offsetY, e.offsetY);
        // The bit is masked out of the frame's flags but not out of the declared ones, so the
        // table must list flags without it: a frame value of 0x40000001 matches a declared 1.
        EXPECT_EQ(f.imageFlags & ~kHidden, e.imageFlags);
        std::vector<int32_t> keys;
        // A failure list ends at the entry whose key is 0. A null list gives no keys, the same as
        // one that starts with its terminator.
        for (const declared::FailureEntry* entry = e.failures; entry && entry->key != 0; ++entry) keys.push_back(entry->key);
        EXPECT_EQ(f.failureKeys, keys);
        // Compares the fields that belong to the element's own kind. Other kinds have just the
        // common fields above to check.
        switch (e.kind) {
        case declared::kIcon: EXPECT_EQ(f.imageCount, e.icon.imageCount); break;
        case declared::kSlider:
            EXPECT_EQ(f.scaleX, e.slider.x.scale);
            EXPECT_EQ(f.scaleY, e.slider.y.scale);
            break;
        case declared::kSprite:
            EXPECT_EQ(f.scaleX, e.sprite.x.scale);
            EXPECT_EQ(f.scaleY, e.sprite.y.scale);
            EXPECT_EQ(f.scaleRotation, e.sprite.rotation.scale);
            EXPECT_EQ(f.textureScaleX, e.sprite.textureScaleX);
            EXPECT_EQ(f.textureScaleY, e.sprite.textureScaleY);
            break;
        case declared::kString:
            EXPECT_EQ(f.boxWidth, e.text.boxWidth);
            EXPECT_EQ(f.boxHeight, e.text.boxHeight);
            EXPECT_EQ(f.maxChars, e.text.maxChars);
            EXPECT_EQ(f.textColor, e.text.textColor);
            EXPECT_EQ(f.backgroundColor, e.text.backgroundColor);
            EXPECT_EQ(f.highlightColor, e.text.highlightColor);
            EXPECT_EQ(f.fontFace, e.text.fontFace);
            EXPECT_EQ(f.fontWeight, e.text.fontWeight);
            EXPECT_EQ(f.charset, e.text.charset);
            EXPECT_EQ(f.drawTextFlags, e.text.drawTextFlags);
            break;
        default: break;
        }
    }
}

// The lambda makes the module's file name the suffix of the test name. GoogleTest accepts letters,
// digits and underscores there and needs the names to be unique.
INSTANTIATE_TEST_SUITE_P(BothModules, DeclaredRecords, ::testing::ValuesIn(declared::kModules),
                         [](const auto& info) { return std::string(info.param.file); });

}  // namespace
