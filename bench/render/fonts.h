// Fonts for the string elements: the declared face and weight looked up through fontconfig, with
// a fixed stand-in when the face is not on this system.
//
//   "GLASS GAUGE" (the avionics face of the EHSI) -> DejaVu Sans Mono, bold
//   "Courier New" (the range gauge)               -> DejaVu Sans Mono, the declared weight
//   any other missing face                        -> DejaVu Sans, the declared weight
//
// The stand-ins are fixed rather than left to fontconfig's preferences so that a picture does
// not change with what else a machine has installed.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct FontChoice {
    std::string requestedFace;
    int32_t requestedWeight = 0;  // Windows weight, 400 regular, 700 bold
    std::string family;           // what draws the text
    std::string style;
    std::string file;
    bool substituted = false;     // the requested face is not on this system
};

// Windows weights (0 = don't care, 100 to 900) as the ones the lookup uses.
int32_t effectiveWeight(int32_t windowsWeight);

class FontBook {
public:
    FontBook();
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    const FontChoice& choose(const std::string& face, int32_t weight);
    // The cairo face for it, owned by the book. Throws RenderError when no font can be had.
    cairo_font_face_t* cairoFace(const std::string& face, int32_t weight);
    // Every choice made so far, in the order first asked for.
    std::vector<FontChoice> choices() const;

private:
    struct Entry {
        FontChoice choice;
        cairo_font_face_t* face = nullptr;
        int order = 0;
    };
    Entry& entry(const std::string& face, int32_t weight);
    std::map<std::pair<std::string, int32_t>, Entry> entries_;
};

// One line per choice: `"GLASS GAUGE" 400 -> DejaVu Sans Mono Bold (stand-in)`.
std::string describe(const FontChoice& choice);

}  // namespace bench
