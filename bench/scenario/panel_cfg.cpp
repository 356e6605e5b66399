/*
 * Turns panel.cfg text into a PanelConfig, one line at a time. parsePanelConfig strips the byte
 * order mark, cuts the text into lines and feeds them in order to a Parser, whose current section
 * decides what a key=value line means. Malformed lines throw PanelConfigError with source and line
 * number, while some skipped gauge lines leave a warning instead. Titles and gauge order are
 * settled in finish(), after the last line. readPanelConfig wraps this for a file on disk and
 * records the folder that file= names are relative to.
 */
#include "bench/scenario/panel_cfg.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "bench/files/input_file.h"

namespace bench::scenario {

namespace {

// Bounds the number in a gaugeNN key: gauge9999 is accepted, gauge10000 is refused with an error.
constexpr int kMaxGaugeNumber = 9999;

std::string trim(std::string_view s) {
    size_t begin = 0, end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1]))) --end;
    return std::string(s.substr(begin, end - begin));
}

// The cast to unsigned char matters because tolower is undefined for negative values, which plain
// char can hold for bytes above 0x7F.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Empty text does not count as digits, so a bare "gauge" or "window" with no number is not taken
// for a numbered key or section.
bool allDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Cuts at whichever marker comes first, wherever it stands; there is no quoting, so a value can
// hold neither ';' nor "//". For "x=1 ; a // b" the cut falls at the ';'.
std::string withoutComment(const std::string& line) {
    size_t cut = line.size();
    if (size_t p = line.find("//"); p != std::string::npos) cut = std::min(cut, p);
    if (size_t p = line.find(';'); p != std::string::npos) cut = std::min(cut, p);
    return line.substr(0, cut);
}

std::vector<std::string> splitFields(const std::string& value) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(value);
    while (std::getline(in, field, ',')) fields.push_back(trim(field));
    // getline yields no last field after a trailing comma, so it is added here: "325," becomes
    // "325" and "", and the empty field is then refused by the number checks instead of passing
    // unnoticed. An empty value gives no fields at all.
    if (!value.empty() && value.back() == ',') fields.push_back("");
    return fields;
}

// Expects a name already in lower case and sets the number only on success. One to four digits may
// follow "window", which keeps stoi from overflowing; "window titles" fails the digit test.
bool windowSection(const std::string& lowerName, int& number) {
    if (lowerName.rfind("window", 0) != 0 || !allDigits(lowerName.substr(6)) || lowerName.size() > 6 + 4) return false;
    number = std::stoi(lowerName.substr(6));
    return true;
}

// Holds the state carried from line to line. Call line() for each line in file order, then
// finish() once; finish() moves the result out, so the parser is spent afterwards.
class Parser {
public:
    explicit Parser(std::string source) { config_.source = std::move(source); }

    void line(const std::string& raw, int number) {
        // Set before anything can fail, since fail() and warn() take their line number from here.
        line_ = number;
        const std::string text = trim(withoutComment(raw));
        if (text.empty()) return;
        if (text.front() == '[') return section(text);
        const size_t eq = text.find('=');
        if (eq == std::string::npos) fail("expected [Section] or key=value, found '" + text + "'");
        const std::string key = trim(std::string_view(text).substr(0, eq));
        const std::string value = trim(std::string_view(text).substr(eq + 1));
        if (key.empty()) fail("a key is missing before '='");
        if (!inSection_) fail("'" + key + "' stands outside any [Section]");
        const std::string k = lower(key);
        // Must come before the window_ test: window_ is null inside [Window Titles] too, so the
        // titles would otherwise be dropped as keys of an unused section.
        if (inTitles_) return title(k, value);
        if (window_ == nullptr) {  // a section the bench does not use
            // The insert stands last in the condition so that a section is remembered only when a
            // gauge line is found in it. Its second gauge finds the name already there, which
            // limits the warning to one per section.
            if (k.rfind("gauge", 0) == 0 && allDigits(k.substr(5)) && lower(sectionName_).rfind("vcockpit", 0) == 0 &&
                skippedSections_.insert(lower(sectionName_)).second)
                warn("[" + sectionName_ + "] places gauges in the virtual cockpit; they are skipped (the bench draws "
                     "the panel's [WindowNN] windows only)");
            return;
        }
        if (k == "size_mm") return size(value);
        if (k == "file") {
            window_->file = value;
            window_->fileLine = line_;
            return;
        }
        if (k == "position") {
            window_->position = integer(value, "position", 0, kMaxPosition);
            return;
        }
        if (k == "visible") {
            window_->visible = integer(value, "visible", 0, 1) == 1;
            return;
        }
        if (k == "ident") {
            window_->ident = value;
            return;
        }
        if (k == "window_size") {
            window_->windowSize = pair(value, "window_size", true);
            return;
        }
        if (k == "window_pos") {
            window_->windowPos = pair(value, "window_pos", false);
            return;
        }
        // A key that matches nothing here falls through and is ignored without a warning.
        if (k.rfind("gauge", 0) == 0 && allDigits(k.substr(5))) return gauge(key, value);
    }

    PanelConfig finish() {
        for (PanelWindow& w : config_.windows) {
            // Sorting is by number, not by text, so gauge2 comes before gauge10. It has to be
            // stable because gauge1 and gauge01 are distinct keys with the same number; they keep
            // their file order.
            std::stable_sort(w.gauges.begin(), w.gauges.end(), [](const GaugePlacement& a, const GaugePlacement& b) {
                return a.keyNumber < b.keyNumber;
            });
            // Titles are joined here rather than while reading, so [Window Titles] may stand
            // before or after the windows it names. The match is by number: Window0=... also names
            // [Window00].
            if (const auto t = titles_.find(w.number); t != titles_.end()) w.title = t->second;
        }
        return std::move(config_);
    }

private:
    static constexpr int kMaxPosition = 8;  // the nine places on the screen, 0 top left .. 8 bottom right

    [[noreturn]] void fail(const std::string& what) const {
        throw PanelConfigError(config_.source + ":" + std::to_string(line_) + ": " + what);
    }

    void warn(const std::string& what) {
        config_.warnings.push_back(config_.source + ":" + std::to_string(line_) + ": " + what);
    }

    // Takes the whole field or fails: from_chars skips no blanks and accepts no leading '+',
    // leftover characters as in "12px" leave ptr short of the end, and a value too large for int
    // sets ec. The range includes both ends.
    int integer(const std::string& field, const char* what, int low, int high) const {
        int value = 0;
        const char* begin = field.data();
        const char* end = begin + field.size();
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (field.empty() || ec != std::errc() || ptr != end)
            fail(std::string(what) + " must be a whole number, not '" + field + "'");
        if (value < low || value > high)
            fail(std::string(what) + " " + field + " is outside " + std::to_string(low) + " .. " + std::to_string(high));
        return value;
    }

    double decimal(const std::string& field, const std::string& what) const {
        char* end = nullptr;
        const double value = std::strtod(field.c_str(), &end);
        // strtod also accepts "inf" and "nan" and returns infinity on overflow; isfinite turns
        // these away.
        if (field.empty() || *end != '\0' || !std::isfinite(value)) fail(what + " must be a number, not '" + field + "'");
        return value;
    }

    std::pair<double, double> pair(const std::string& value, const char* key, bool positive) const {
        const std::vector<std::string> f = splitFields(value);
        if (f.size() != 2) fail(std::string(key) + " takes two numbers, not '" + value + "'");
        const double a = decimal(f[0], key), b = decimal(f[1], key);
        if (positive && (a <= 0 || b <= 0)) fail(std::string(key) + " takes two numbers above 0, not '" + value + "'");
        return {a, b};
    }

    void section(const std::string& text) {
        // line() passes only non-empty text, so back() is valid. A lone "[" fails here, which also
        // guarantees the two characters that the substr below removes.
        if (text.back() != ']') fail("section header '" + text + "' lacks its closing ']'");
        const std::string name = trim(std::string_view(text).substr(1, text.size() - 2));
        if (name.empty()) fail("empty section name");
        const std::string n = lower(name);
        // Compared in lower case, so [WINDOW00] after [Window00] is a duplicate. [Window0] and
        // [Window00] differ as text and become two windows with the same number.
        if (!sections_.insert(n).second) fail("section [" + name + "] appears twice");
        inSection_ = true;
        sectionName_ = name;
        // Cleared for every header, so that keys of an unused section cannot land in the window
        // before it.
        window_ = nullptr;
        inTitles_ = n == "window titles";
        int number = 0;
        if (windowSection(n, number)) {
            PanelWindow w;
            w.section = name;
            w.number = number;
            w.line = line_;
            config_.windows.push_back(std::move(w));
            // A pointer into a vector that may reallocate on push_back. It stays valid because
            // windows are added only here, and it is taken again right after each addition.
            window_ = &config_.windows.back();
            // Gauge keys need to be unique only within one window; gauge00 may appear again in the
            // next.
            gaugeKeys_.clear();
        }
    }

    void title(const std::string& key, const std::string& value) {
        int number = 0;
        // The key arrives in lower case from line(). Keys not of the form WindowNN are ignored,
        // and a later title for the same number replaces the earlier one.
        if (windowSection(key, number)) titles_[number] = value;
    }

    void size(const std::string& value) {
        const std::vector<std::string> f = splitFields(value);
        // An empty value gives no fields, so "size_mm=" is refused here, before f[0] is read.
        if (f.empty() || f.size() > 2) fail("size_mm takes width[,height], not '" + value + "'");
        window_->widthPx = integer(f[0], "size_mm width", 1, kMaxPanelSidePx);
        if (f.size() == 2) window_->heightPx = integer(f[1], "size_mm height", 1, kMaxPanelSidePx);
    }

    void gauge(const std::string& key, const std::string& value) {
        // The key is recorded before the value is looked at, so an empty gauge00= followed by a
        // filled gauge00= still counts as a repeat.
        if (!gaugeKeys_.insert(lower(key)).second) fail(key + " appears twice in [" + window_->section + "]");
        if (value.empty()) {
            warn(key + " places nothing (no module!gauge); skipped");
            return;
        }
        const std::vector<std::string> f = splitFields(value);
        if (f.size() < 3 || f.size() > 5)
            fail(key + " takes module!gauge, x, y[, width[, height]], not '" + value + "'");
        // The first '!' divides the names; a further one would stay in the gauge name.
        const size_t bang = f[0].find('!');
        if (bang == std::string::npos) fail(key + ": '" + f[0] + "' is not module!gauge");
        GaugePlacement g;
        g.module = trim(std::string_view(f[0]).substr(0, bang));
        g.gauge = trim(std::string_view(f[0]).substr(bang + 1));
        if (g.module.empty()) fail(key + ": the module name is missing before '!'");
        if (g.gauge.empty()) fail(key + ": the gauge name is missing after '!'");
        if (g.module.find_first_of("/\\") != std::string::npos) fail(key + ": module '" + g.module + "' must be a plain name");
        // Positions may be negative, which lets a gauge start left of or above the window's
        // corner; width and height must be at least 1.
        g.x = integer(f[1], "x", -kMaxPanelSidePx, kMaxPanelSidePx);
        g.y = integer(f[2], "y", -kMaxPanelSidePx, kMaxPanelSidePx);
        // The optional sizes stay unset when their fields are absent. "a!b, 0, 0, 100" has four
        // fields, so width is 100 and height is left open.
        if (f.size() > 3) g.width = integer(f[3], "width", 1, kMaxPanelSidePx);
        if (f.size() > 4) g.height = integer(f[4], "height", 1, kMaxPanelSidePx);
        g.key = key;
        // Skips the five letters of "gauge"; line() has checked that only digits follow. "gauge01"
        // gives 1, and a number too large for int fails in integer().
        g.keyNumber = integer(key.substr(5), "gauge number", 0, kMaxGaugeNumber);
        g.line = line_;
        window_->gauges.push_back(std::move(g));
    }

    PanelConfig config_;
    // The window that keys go to, null outside a [WindowNN] section. It points into
    // config_.windows.
    PanelWindow* window_ = nullptr;
    bool inSection_ = false;
    bool inTitles_ = false;
    // Names of all sections seen so far, in lower case.
    std::set<std::string> sections_;
    std::string sectionName_;                 // the section being read, as written
    std::set<std::string> skippedSections_;   // [VcockpitNN] sections whose gauges were skipped
    std::set<std::string> gaugeKeys_;
    // By window number; titles for windows that never appear are simply not used.
    std::map<int, std::string> titles_;
    int line_ = 0;
};

}  // namespace

PanelConfig parsePanelConfig(const std::string& text, const std::string& source) {
    constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
    std::string_view rest(text);
    // Without this the mark would stick to the first line, and a leading "[Window00]" would not be
    // recognised as a header.
    if (rest.substr(0, kUtf8Bom.size()) == kUtf8Bom) rest.remove_prefix(kUtf8Bom.size());
    Parser parser(source);
    int number = 0;
    // Lines end in CR LF, LF, or CR alone.
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("\r\n");
        parser.line(std::string(rest.substr(0, end)), ++number);
        // The last line may lack an ending; it has been handed over already, since substr with
        // npos takes all that remains.
        if (end == std::string_view::npos) break;
        // CR LF counts as one ending, so line numbers stay right. In "a\r\nb" the ending is at 1
        // and the next line starts at 3; with LF or CR alone it starts one past the ending.
        const size_t next = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? end + 2 : end + 1;
        rest.remove_prefix(next);
    }
    PanelConfig config = parser.finish();
    size_t placed = 0;
    for (const PanelWindow& w : config.windows) placed += w.gauges.size();
    // A panel without gauges is an error even if every line was well formed. Virtual cockpit
    // warnings are picked out by the phrase that Parser::line puts in them, so the two wordings
    // must change together.
    if (placed == 0) {
        std::string skipped;  // the virtual cockpit's gauges, which the bench does not draw
        for (const std::string& w : config.warnings)
            if (w.find("virtual cockpit") != std::string::npos) skipped += "; " + w;
        throw PanelConfigError(source + ": places no gauge (no gaugeNN= line in a [WindowNN] section" + skipped + ")");
    }
    return config;
}

PanelConfig readPanelConfig(const std::filesystem::path& file) {
    std::error_code ec;
    // With an error code is_directory does not throw; if the path cannot be examined it returns
    // false and the read below is tried.
    if (std::filesystem::is_directory(file, ec))
        throw PanelConfigError(file.string() + ": is a folder, not a panel file (name the panel.cfg inside it)");
    std::string text;
    try {
        text = readInputFile(file, kPanelConfigFile);
    } catch (const InputFileError& e) {
        // Rethrown as the panel's own error type, so callers catch one type for unreadable and
        // malformed files alike.
        throw PanelConfigError(e.what());
    }
    PanelConfig config = parsePanelConfig(text, file.string());
    // A bare "panel.cfg" has an empty parent path, which becomes "." for the current folder.
    config.folder = file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path();
    return config;
}

}  // namespace bench::scenario

#include "bench/scenario/built_in_files.h"

namespace bench::scenario {

// The string is built on the first call and lives until the program ends, so the returned
// reference can be kept.
const std::string& builtInPanelConfigText() {
    static const std::string text = kBuiltInPanelCfg;
    return text;
}

}  // namespace bench::scenario
