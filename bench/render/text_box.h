// A string element drawn as the panel system draws it: the box filled with the background
// colour, the text over it in the text colour, laid out by the Windows DrawText flags, at the
// largest size at which the text fits the box.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "bench/host/frame.h"
#include "bench/render/fonts.h"

namespace bench {

// DrawText flags that the layout honours.
constexpr uint32_t kDrawTextCenter = 0x01;
constexpr uint32_t kDrawTextRight = 0x02;
constexpr uint32_t kDrawTextVCenter = 0x04;  // with kDrawTextSingleLine only, as in Windows
constexpr uint32_t kDrawTextBottom = 0x08;   // the same
constexpr uint32_t kDrawTextSingleLine = 0x20;
constexpr uint32_t kDrawTextNoClip = 0x100;

// A module's text (Windows code page 1252) as UTF-8 lines: one line when singleLine, else split
// at line feeds. Control characters are dropped, tabs become spaces.
std::vector<std::string> textLines(const std::string& windowsText, bool singleLine);

// Red, green and blue from 0..1 of a COLORREF (0x00BBGGRR).
struct Rgb {
    double red, green, blue;
};
Rgb fromColorref(uint32_t colorref);

// Draws the element in face coordinates on the context.
void drawTextBox(cairo_t* context, const ElementFrame& element, FontBook& fonts);

}  // namespace bench
