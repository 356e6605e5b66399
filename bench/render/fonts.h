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
#include <mutex>
#include <string>
#include <tuple>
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

// A text measured in a font: its lines, each line's advance and the font's ascent and descent,
// all at the size it was measured at.
struct TextMeasure {
    std::vector<std::string> lines;
    std::vector<double> advances;
    double ascent = 0.0, descent = 0.0;
};

// Fonts found once and kept; safe to use from several threads at once.
class FontBook {
public:
    FontBook();
    ~FontBook();
    FontBook(const FontBook&) = delete;
    FontBook& operator=(const FontBook&) = delete;

    // The book every picture draws with, made on first use.
    static FontBook& shared();

    const FontChoice& choose(const std::string& face, int32_t weight);
    // The cairo face for it, owned by the book. Throws RenderError when no font can be had.
    cairo_font_face_t* cairoFace(const std::string& face, int32_t weight);
    // Every choice made so far, in the order first asked for.
    std::vector<FontChoice> choices() const;

    // The text's lines measured in the face at `size` on this context (its transformation and font
    // options), measured once for each face, text, size and transformation and then kept. Leaves
    // the context's font face and size set to these.
    const TextMeasure& measure(cairo_t* context, const std::string& face, int32_t weight,
                               const std::vector<std::string>& lines, double size);

private:
    struct Entry {
        FontChoice choice;
        cairo_font_face_t* face = nullptr;
        int order = 0;
    };
    Entry& entry(const std::string& face, int32_t weight);
    // Face, weight, size, the transformation's four factors, and the lines.
    using MeasureKey = std::tuple<std::string, int32_t, double, double, double, double, double, std::vector<std::string>>;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int32_t>, Entry> entries_;
    std::map<MeasureKey, TextMeasure> measures_;
};

// One line per choice: `"GLASS GAUGE" 400 -> DejaVu Sans Mono Bold (stand-in)`.
std::string describe(const FontChoice& choice);

}  // namespace bench
