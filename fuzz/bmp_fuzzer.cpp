// The BMP reader on any bytes: a refusal names the bitmap; an accepted bitmap is whole.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "bench/render/bmp_reader.h"
#include "fuzz/fuzz_check.h"

// A refused input passes like an accepted one; a failed check aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = "fuzz.bmp";
    try {
        const bench::IndexedBitmap b = bench::parseBmp(std::span<const uint8_t>(data, size), name);
        fuzz::expect(b.width > 0 && b.height > 0, "an accepted bitmap without pixels");
        // Both factors are widened first, so the product is not formed in a narrower type.
        fuzz::expect(b.pixels.size() == static_cast<size_t>(b.width) * static_cast<size_t>(b.height),
                     "an accepted bitmap whose pixels do not fill it");
        // Indices count from zero: with 16 palette entries, 15 passes and 16 is a finding.
        for (uint8_t index : b.pixels) fuzz::expect(index < b.palette.size(), "a pixel beyond the palette");
        (void)b.rgb(0, 0);
        (void)b.rgb(b.width - 1, b.height - 1);
    } catch (const std::out_of_range& e) {
        // std::out_of_range is a logic_error, so the runtime_error handler below would not take it
        // for a refusal.
        fuzz::finding(std::string("a pixel of an accepted bitmap is out of range: ") + e.what());
    } catch (const std::runtime_error& e) {
        fuzz::expectRefusal(e.what(), name);
    }
    return 0;
}
