// The display model: what the panel system would draw of one gauge after an update pass, one
// record per element in drawing order (bottom layer first).
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace bench {

struct ElementFrame {
    int index = 0;              // position in the chain, 0 = root (bottom layer)
    int32_t kind = 0;           // ELEMENT_KIND_*
    int32_t bitmapId = -1;      // the element's first bitmap
    int32_t x = 0, y = 0;       // position (a needle's pivot on the face)
    int32_t offsetX = 0, offsetY = 0;  // needle: pivot in the bitmap; sprite: texture centre
    uint32_t imageFlags = 0;
    bool hidden = false;        // hidden bit set by the element's callback
    bool failed = false;        // a failure of its list with action 3 is in effect
    bool drawn = false;         // neither hidden nor failed (an icon may still show no image)
    int lookups = 0;            // lookup_var calls its callbacks made in the last update

    // needle
    double angleDeg = 0.0;      // clockwise
    // slider and sprite axes
    double valueX = 0.0, valueY = 0.0, valueRotation = 0.0;
    double scaleX = 0.0, scaleY = 0.0, scaleRotation = 0.0;
    float textureScaleX = 1.0f, textureScaleY = 1.0f;
    // icon
    double iconValue = -1.0;    // what the callback returned
    int imageCount = 0;
    int imageIndex = -1;        // image shown, -1 for none
    // string
    std::string text;
    double stringValue = 0.0;   // what the callback returned
    int boxWidth = 0, boxHeight = 0;
    int maxChars = 0;
    uint32_t textColor = 0, backgroundColor = 0, highlightColor = 0;
    std::string fontFace;
    int32_t fontWeight = 0;
    int charset = 0;
    uint32_t drawTextFlags = 0;
    bool textOverrun = false;   // the callback wrote past its character count or left no NUL

    std::vector<int32_t> failureKeys;  // keys of its failure list with action 3

    // The bitmap this element shows now, or -1 (icons: bitmapId + imageIndex).
    int32_t shownBitmap() const;
    bool operator==(const ElementFrame&) const = default;
};

struct Frame {
    std::string gauge;
    std::vector<ElementFrame> elements;
};

std::string kindName(int32_t kind);
void writeJsonLines(std::ostream& out, const Frame& frame);
std::string jsonQuote(const std::string& text);

}  // namespace bench
