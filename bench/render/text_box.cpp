/*
 * Paints one string element on a cairo context: background first, then text at the largest size
 * that fits. drawTextBox passes the raw bytes through textLines for UTF-8 lines, has the FontBook
 * measure them at one fixed size, and derives a single scale factor from the result. Font size,
 * ascent, descent and advances are all multiplied by that factor, so nothing is measured twice.
 * Clip, colours and font size are undone by the closing cairo_restore.
 */
#include "bench/render/text_box.h"

#include <algorithm>
#include <cmath>

namespace bench {

namespace {

// Boxes beyond this are taken as this: nothing on a gauge face is larger.
constexpr int kMaxBoxSidePx = 100000;
// Text is measured at this size and scaled; the metrics scale linearly with hinting of metrics off.
constexpr double kMeasureSize = 100.0;
// Stands in for the five bytes the table leaves at 0: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
constexpr char32_t kReplacement = U'?';

// Code page 1252 from 0x80 to 0x9F; 0 where the code page defines nothing.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Writes at most three bytes, enough because the callers' code points stay below 0x10000. 0x20AC
// becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Passing x as 0 is enough while the context only scales and translates, since device y then does
// not depend on x.
double snapToDevicePixel(cairo_t* context, double userY) {
    double x = 0.0, y = userY;
    cairo_user_to_device(context, &x, &y);
    y = std::round(y);
    cairo_device_to_user(context, &x, &y);
    return y;
}

}  // namespace

std::vector<std::string> textLines(const std::string& windowsText, bool singleLine) {
    // Starts with one line, so the result is never empty; "A\n" gives "A" and an empty second
    // line.
    std::vector<std::string> lines(1);
    for (unsigned char byte : windowsText) {
        if (byte == '\n' && !singleLine) {
            lines.emplace_back();
            continue;
        }
        if (byte == '\t') {
            lines.back() += ' ';
            continue;
        }
        // A carriage return goes here, so CR LF makes one break. With singleLine a line feed is
        // dropped too: "A\nB" becomes "AB".
        if (byte < 0x20 || byte == 0x7F) continue;
        char32_t c = byte;
        if (byte >= 0x80 && byte < 0xA0) c = kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : kReplacement;
        appendUtf8(lines.back(), c);
    }
    return lines;
}

Rgb fromColorref(uint32_t colorref) {
    return {(colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0, ((colorref >> 16) & 0xFF) / 255.0};
}

void drawTextBox(cairo_t* context, const ElementFrame& element, FontBook& fonts) {
    const double left = element.x, top = element.y;
    const double width = std::min(element.boxWidth, kMaxBoxSidePx);
    const double height = std::min(element.boxHeight, kMaxBoxSidePx);
    // Returns before cairo_save, which keeps save and restore paired.
    if (width <= 0 || height <= 0) return;

    cairo_save(context);
    cairo_rectangle(context, left, top, width, height);
    const Rgb background = fromColorref(element.backgroundColor);
    cairo_set_source_rgb(context, background.red, background.green, background.blue);
    // Both branches use up the rectangle path. The clip also stays in force for the text until the
    // restore.
    if (element.drawTextFlags & kDrawTextNoClip) {
        cairo_fill(context);
    } else {
        cairo_clip(context);
        cairo_paint(context);
    }

    const bool singleLine = element.drawTextFlags & kDrawTextSingleLine;
    const TextMeasure& measured =
        fonts.measure(context, element.fontFace, element.fontWeight, textLines(element.text, singleLine), kMeasureSize);
    // Lines are taken from the measurement, so that advances[i] belongs to lines[i].
    const std::vector<std::string>& lines = measured.lines;
    const std::vector<double>& advances = measured.advances;
    const double lineHeight = measured.ascent + measured.descent;
    double widest = 0.0;
    for (double advance : advances) widest = std::max(widest, advance);
    const bool anyText = widest > 0.0;
    // Guards the divisions below; an empty text leaves just the background.
    if (anyText && lineHeight > 0.0) {
        // The largest size at which every line fits across and all lines fit down.
        const double byHeight = height / (lineHeight * static_cast<double>(lines.size()));
        const double byWidth = width / widest;
        const double factor = std::min(byHeight, byWidth);
        cairo_set_font_size(context, kMeasureSize * factor);
        const double ascent = measured.ascent * factor, descent = measured.descent * factor;
        const double step = lineHeight * factor;
        const double blockHeight = step * static_cast<double>(lines.size());

        double firstBaseline = top + ascent;
        if (singleLine && (element.drawTextFlags & kDrawTextVCenter)) {
            firstBaseline = top + (height - blockHeight) / 2.0 + ascent;
        } else if (singleLine && (element.drawTextFlags & kDrawTextBottom)) {
            firstBaseline = top + height - descent;
        }
        const Rgb ink = fromColorref(element.textColor);
        cairo_set_source_rgb(context, ink.red, ink.green, ink.blue);
        for (size_t i = 0; i < lines.size(); ++i) {
            const double advance = advances[i] * factor;
            double x = left;
            if (element.drawTextFlags & kDrawTextCenter) {
                x = left + (width - advance) / 2.0;
            } else if (element.drawTextFlags & kDrawTextRight) {
                x = left + width - advance;
            }
            // Each baseline is snapped from its exact position, so rounding does not add up from
            // line to line.
            cairo_move_to(context, x, snapToDevicePixel(context, firstBaseline + step * static_cast<double>(i)));
            cairo_show_text(context, lines[i].c_str());
        }
    }
    cairo_restore(context);
}

}  // namespace bench
