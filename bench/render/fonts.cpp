#include "bench/render/fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <algorithm>
#include <memory>

#include "bench/render/image.h"

namespace bench {

namespace {

constexpr int32_t kRegularWeight = 400;
constexpr int32_t kBoldWeight = 700;

struct StandIn {
    const char* face;
    const char* family;
    int32_t weight;  // 0: the declared weight
};

constexpr StandIn kStandIns[] = {
    {"GLASS GAUGE", "DejaVu Sans Mono", kBoldWeight},
    {"Courier New", "DejaVu Sans Mono", 0},
};
constexpr const char* kDefaultStandIn = "DejaVu Sans";

struct FcPatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using FcPatternHandle = std::unique_ptr<FcPattern, FcPatternDeleter>;

// The string belongs to the pattern, so it is copied; a missing property gives an empty text.
std::string patternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

// A font can carry several family names, so each is tried. fontconfig returns the nearest font
// even when the one asked for is absent, and comparing names is how entry() notices.
bool hasFamily(FcPattern* pattern, const std::string& family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        if (value && strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0) return true;
    }
    return false;
}

// The best font of this family and weight, rendered the same way on every machine: greyscale
// antialiasing, slight hinting, no subpixel colours.
FcPatternHandle match(const std::string& family, int32_t weight) {
    FcPatternHandle pattern(FcPatternCreate());
    if (!pattern) throw RenderError("fontconfig cannot make a pattern");
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    // The machine's configuration, applied just above, may have set these already. Adding alone
    // would leave that value in front, so each is deleted first.
    FcPatternDel(pattern.get(), FC_ANTIALIAS);
    FcPatternAddBool(pattern.get(), FC_ANTIALIAS, FcTrue);
    FcPatternDel(pattern.get(), FC_HINTING);
    FcPatternAddBool(pattern.get(), FC_HINTING, FcTrue);
    FcPatternDel(pattern.get(), FC_HINT_STYLE);
    FcPatternAddInteger(pattern.get(), FC_HINT_STYLE, FC_HINT_SLIGHT);
    FcPatternDel(pattern.get(), FC_RGBA);
    FcPatternAddInteger(pattern.get(), FC_RGBA, FC_RGBA_NONE);
    FcPatternDel(pattern.get(), FC_EMBOLDEN);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    FcPatternHandle found(FcFontMatch(nullptr, pattern.get(), &result));
    if (!found || result != FcResultMatch) throw RenderError("fontconfig finds no font for '" + family + "'");
    return found;
}

}  // namespace

// 0 and below mean no preference and give 400; 50 rises to 100 and 950 falls to 900.
int32_t effectiveWeight(int32_t windowsWeight) {
    if (windowsWeight <= 0) return kRegularWeight;
    return std::clamp(windowsWeight, 100, 900);
}

FontBook::FontBook() {
    if (!FcInit()) throw RenderError("fontconfig cannot be initialised");
}

FontBook::~FontBook() {
    for (auto& [key, entry] : entries_) cairo_font_face_destroy(entry.face);
}

FontBook& FontBook::shared() {
    static FontBook book;
    return book;
}

FontBook::Entry& FontBook::entry(const std::string& face, int32_t weight) {
    std::lock_guard lock(mutex_);
    // The key holds the weight as asked for, so 0 and 400 make two entries though
    // effectiveWeight() gives 400 for both.
    const auto key = std::make_pair(face, weight);
    auto found = entries_.find(key);
    if (found != entries_.end()) return found->second;

    Entry entry;
    // The count before insertion numbers the entries 0, 1, 2 in the order of first request, for
    // choices() to sort by.
    entry.order = static_cast<int>(entries_.size());
    entry.choice.requestedFace = face;
    entry.choice.requestedWeight = weight;
    FcPatternHandle font;
    if (!face.empty()) {
        font = match(face, effectiveWeight(weight));
        entry.choice.substituted = !hasFamily(font.get(), face);
    } else {
        entry.choice.substituted = true;
    }
    if (entry.choice.substituted) {
        std::string family = kDefaultStandIn;
        int32_t standInWeight = effectiveWeight(weight);
        for (const StandIn& standIn : kStandIns) {
            if (strcasecmp(standIn.face, face.c_str()) == 0) {
                family = standIn.family;
                if (standIn.weight != 0) standInWeight = standIn.weight;
            }
        }
        font = match(family, standInWeight);
    }
    entry.choice.family = patternString(font.get(), FC_FAMILY);
    entry.choice.style = patternString(font.get(), FC_STYLE);
    entry.choice.file = patternString(font.get(), FC_FILE);
    entry.face = cairo_ft_font_face_create_for_pattern(font.get());
    if (cairo_font_face_status(entry.face) != CAIRO_STATUS_SUCCESS) {
        const std::string status = cairo_status_to_string(cairo_font_face_status(entry.face));
        cairo_font_face_destroy(entry.face);
        throw RenderError("cannot use the font " + entry.choice.file + " for '" + face + "': " + status);
    }
    return entries_.emplace(key, std::move(entry)).first->second;
}

const FontChoice& FontBook::choose(const std::string& face, int32_t weight) { return entry(face, weight).choice; }

cairo_font_face_t* FontBook::cairoFace(const std::string& face, int32_t weight) { return entry(face, weight).face; }

std::vector<FontChoice> FontBook::choices() const {
    std::lock_guard lock(mutex_);
    std::vector<const Entry*> ordered;
    for (const auto& [key, entry] : entries_) ordered.push_back(&entry);
    std::sort(ordered.begin(), ordered.end(), [](const Entry* a, const Entry* b) { return a->order < b->order; });
    std::vector<FontChoice> out;
    for (const Entry* entry : ordered) out.push_back(entry->choice);
    return out;
}

const TextMeasure& FontBook::measure(cairo_t* context, const std::string& face, int32_t weight,
                                     const std::vector<std::string>& lines, double size) {
    // Comes before the lock because cairoFace() takes mutex_ itself. The face and size are set
    // even when the measure is already kept, so the context is left ready to draw.
    cairo_set_font_face(context, cairoFace(face, weight));
    cairo_set_font_size(context, size);
    cairo_matrix_t m;
    cairo_get_matrix(context, &m);
    // Hinted sizes depend on the scale and rotation of the context, so those parts of the matrix
    // are in the key. Its shift is left out, as it does not change an advance.
    MeasureKey key{face, weight, size, m.xx, m.yx, m.xy, m.yy, lines};
    std::lock_guard lock(mutex_);
    auto found = measures_.find(key);
    if (found != measures_.end()) return found->second;
    TextMeasure made;
    cairo_font_extents_t font;
    cairo_font_extents(context, &font);
    made.ascent = font.ascent;
    made.descent = font.descent;
    for (const std::string& line : lines) {
        cairo_text_extents_t extents;
        cairo_text_extents(context, line.c_str(), &extents);
        made.advances.push_back(extents.x_advance);
    }
    made.lines = lines;
    return measures_.emplace(std::move(key), std::move(made)).first->second;
}

std::string describe(const FontChoice& choice) {
    return "\"" + choice.requestedFace + "\" " + std::to_string(choice.requestedWeight) + " -> " + choice.family + " " +
           choice.style + (choice.substituted ? " (stand-in)" : "") + " " + choice.file;
}

}  // namespace bench

// Fontconfig 2.14 loses a few bytes of its own configuration while it parses it (FcInit, on the
// first font asked for); nothing of ours can free them. Leak checking ignores that one place.
// Weak, so that a program with suppressions of its own keeps them.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
