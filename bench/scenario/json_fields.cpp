/*
 * Parses JSON text into a document and reads typed, range-checked values out of it, reporting what
 * is wrong as a ScenarioError that names the source and the place. parseJson() first measures the
 * nesting on the raw text, then lets CheckedReader build the document from the parser's events. A
 * Field stands for one value of that document with its path; operator[], find() and at() go down a
 * step and lengthen the path, which fail() puts in the message.
 */
#include "bench/scenario/json_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace bench::scenario {

namespace {

constexpr double kSecondsPerMinute = 60.0;
constexpr double kMinutesPerHour = 60.0;


// "12", "05", "07.5": digits with an optional fraction.
std::optional<double> clockPart(const std::string& part, bool fraction) {
    if (part.empty()) return std::nullopt;
    size_t digits = 0;
    while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
    // At least one digit must come first, so ".5" is refused, as are signs and spaces.
    if (digits == 0) return std::nullopt;
    if (digits < part.size()) {
        // The point needs a digit after it: "7." is refused, "07.5" is read as 7.5.
        if (!fraction || part[digits] != '.' || digits + 1 == part.size()) return std::nullopt;
        for (size_t i = digits + 1; i < part.size(); ++i)
            if (part[i] < '0' || part[i] > '9') return std::nullopt;
    }
    // strtod sees only digits and perhaps one point by now, so exponents, "inf" and hexadecimal
    // forms cannot get in through it.
    return std::strtod(part.c_str(), nullptr);
}

}  // namespace

// Does not return. Callers rely on that and go on after the call as if their check had passed.
void Field::fail(const std::string& what) const {
    // The scenario's own text may appear in `what`: its control characters are written as \xNN,
    // so that a NUL does not cut the message short.
    std::string shown;
    for (const char c : what) {
        // Where char is signed, the bytes of UTF-8 letters are negative and would count as below
        // 0x20; as unsigned they pass through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    throw ScenarioError(*source_ + ": " + (path_.empty() ? std::string("(top level)") : path_) + ": " + shown);
}

std::string Field::typeName() const {
    if (value_->is_null()) return "null";
    if (value_->is_boolean()) return "true/false";
    if (value_->is_number()) return "a number";
    if (value_->is_string()) return "text";
    if (value_->is_array()) return "a list";
    return "an object";
}

void Field::requireObject() const {
    if (!value_->is_object()) fail("must be an object { ... }, not " + typeName());
}

// A value that is not an object simply has no keys here, whereas operator[] and find() refuse it.
bool Field::has(const char* key) const { return value_->is_object() && value_->contains(key); }

Field Field::operator[](const char* key) const {
    requireObject();
    const std::string childPath = path_.empty() ? std::string(key) : path_ + "." + key;
    // Reported at this object's path, with the missing key named in the message.
    if (!value_->contains(key)) fail("the field '" + std::string(key) + "' is missing");
    return Field(value_->at(key), childPath, *source_);
}

std::optional<Field> Field::find(const char* key) const {
    requireObject();
    // Only an absent key gives nothing. A key written with null is found, and the typed readers
    // then refuse it as "not null".
    if (!value_->contains(key)) return std::nullopt;
    return (*this)[key];
}

void Field::allowOnly(std::initializer_list<const char*> keys) const {
    requireObject();
    for (const auto& [key, value] : value_->items()) {
        // Compares contents, not pointers, since `key` is a std::string. The first unknown key
        // ends the check.
        if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) {
            std::string known;
            for (const char* k : keys) known += (known.empty() ? "" : ", ") + std::string(k);
            fail("unknown field '" + key + "' (known here: " + known + ")");
        }
    }
}

size_t Field::size() const {
    if (!value_->is_array()) fail("must be a list [ ... ], not " + typeName());
    return value_->size();
}

Field Field::at(size_t index) const {
    // Called for its check alone: it fails unless the value is a list.
    size();
    return Field(value_->at(index), path_ + "[" + std::to_string(index) + "]", *source_);
}

double Field::number(double low, double high) const {
    if (!value_->is_number()) fail("must be a number, not " + typeName());
    const double v = value_->get<double>();
    // Must come before the range test, which a NaN would pass because both of its comparisons are
    // false.
    if (!std::isfinite(v)) fail("must be a finite number");
    // Both limits are themselves allowed.
    if (v < low || v > high) fail(numberText(v) + " is outside " + numberText(low) + " .. " + numberText(high));
    return v;
}

int Field::integer(int low, int high) const {
    // The limits are ints, so once the range check has passed the cast below cannot overflow. 3.0
    // is taken as 3, while 3.5 is refused.
    const double v = number(low, high);
    if (v != std::trunc(v)) fail("must be a whole number, not " + numberText(v));
    return static_cast<int>(v);
}

uint32_t Field::word() const {
    constexpr double kMaxWord = std::numeric_limits<uint32_t>::max();
    if (value_->is_string()) {
        const std::string s = value_->get<std::string>();
        // At most ten characters means "0x" and up to eight digits, which fits 32 bits. A bare
        // "0x" is too short.
        const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && s.size() <= 10 &&
                         s.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos;
        if (!hex) fail("must be a number or hexadecimal text such as \"0x12000\", not \"" + s + "\"");
        // Skips the "0x"; "0x12000" gives 73728.
        return static_cast<uint32_t>(std::strtoul(s.c_str() + 2, nullptr, 16));
    }
    const double v = number(0.0, kMaxWord);
    if (v != std::trunc(v)) fail("must be a whole number, not " + numberText(v));
    return static_cast<uint32_t>(v);
}

bool Field::boolean() const {
    if (!value_->is_boolean()) fail("must be true or false, not " + typeName());
    return value_->get<bool>();
}

std::string Field::text() const {
    if (!value_->is_string()) fail("must be text in quotes, not " + typeName());
    std::string s = value_->get<std::string>();
    if (s.empty()) fail("must not be empty");
    return s;
}

double Field::seconds(double highS) const {
    double v = 0.0;
    if (value_->is_string()) {
        const std::string s = value_->get<std::string>();
        std::vector<std::string> parts;
        size_t start = 0;
        // Cuts at each colon; the piece after the last one is added below. "1:" therefore yields
        // an empty second part, which clockPart() refuses.
        for (size_t p; (p = s.find(':', start)) != std::string::npos; start = p + 1) parts.push_back(s.substr(start, p - start));
        parts.push_back(s.substr(start));
        // Text needs one or two colons: "90" in quotes is refused, though the plain number 90 is
        // taken as seconds.
        const bool shape = parts.size() == 2 || parts.size() == 3;
        std::optional<double> total = shape ? std::optional<double>(0.0) : std::nullopt;
        // Each part multiplies what came before by 60: "1:02:03.5" goes 1, 62, 3723.5. A bad part
        // empties `total`, which also ends the loop.
        for (size_t i = 0; total && i < parts.size(); ++i) {
            const bool last = i + 1 == parts.size();
            const std::optional<double> part = clockPart(parts[i], last);
            // The first part has no upper limit of its own, so "90:00" is 5400 seconds. Later
            // parts need two digits and a value below 60, which refuses "1:5" and "1:75".
            if (!part || (i > 0 && (parts[i].size() < 2 || *part >= kSecondsPerMinute))) total.reset();
            else total = *total * kSecondsPerMinute + *part;
        }
        if (!total) fail("time must be seconds or \"m:ss\" / \"h:mm:ss\", not \"" + s + "\"");
        v = *total;
        // Only the upper limit needs a test, as clockPart() lets no minus sign through.
        if (v > highS) fail(s + " is past " + clockText(highS));
    } else {
        v = number(0.0, highS);
    }
    return v;
}

// This and the overloads below return nothing only for an absent field; one that is there must
// pass the same checks as a required one.
std::optional<double> Field::number(const char* key, double low, double high) const {
    if (auto f = find(key)) return f->number(low, high);
    return std::nullopt;
}
std::optional<int> Field::integer(const char* key, int low, int high) const {
    if (auto f = find(key)) return f->integer(low, high);
    return std::nullopt;
}
std::optional<uint32_t> Field::word(const char* key) const {
    if (auto f = find(key)) return f->word();
    return std::nullopt;
}
// A field set to false comes back as a filled optional, so callers must tell "absent" from "false"
// by has_value().
std::optional<bool> Field::boolean(const char* key) const {
    if (auto f = find(key)) return f->boolean();
    return std::nullopt;
}
std::optional<std::string> Field::text(const char* key) const {
    if (auto f = find(key)) return f->text();
    return std::nullopt;
}

std::string numberText(double v) {
    char text[40];
    // Ten significant digits are enough to write the largest word, 4294967295, in full.
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string clockText(double seconds) {
    if (!std::isfinite(seconds)) return "?";
    // Rounding comes before the split so that it carries over: 59.96 becomes 600 tenths and is
    // written "1:00", not "0:60". The sign is put back from `seconds` further down.
    const long long tenths = std::llround(std::fabs(seconds) * 10.0);
    const long long whole = tenths / 10;
    const long long h = whole / static_cast<long long>(kSecondsPerMinute * kMinutesPerHour);
    const long long m = whole / static_cast<long long>(kSecondsPerMinute) % static_cast<long long>(kMinutesPerHour);
    const long long s = whole % static_cast<long long>(kSecondsPerMinute);
    char text[48];
    if (h > 0) std::snprintf(text, sizeof text, "%s%lld:%02lld:%02lld", seconds < 0 ? "-" : "", h, m, s);
    else std::snprintf(text, sizeof text, "%s%lld:%02lld", seconds < 0 ? "-" : "", m, s);
    std::string out = text;
    // The tenth is written only when it is not zero: 3723.5 gives "1:02:03.5", 3723 gives
    // "1:02:03".
    if (tenths % 10 != 0) out += "." + std::to_string(tenths % 10);
    return out;
}

namespace {

constexpr int kMaxNestingDepth = 64;  // far beyond any scenario; keeps the recursive reader safe

std::string place(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    // Line and column count from 1, and columns count bytes. Offset 4 in an open brace, a newline,
    // two spaces and an x gives "2:3". An offset past the end stands for the end.
    for (size_t i = 0; i < std::min(offset, text.size()); ++i) {
        if (text[i] == '\n') { ++line; column = 1; }
        else ++column;
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// Builds the document as nlohmann's own reader does, and besides refuses a key that an object
// already has (a second value would silently win) and keeps where the reader stopped when the
// text is not valid JSON (a number beyond a double's range included).
class CheckedReader : public nlohmann::json_sax<nlohmann::json> {
public:
    explicit CheckedReader(nlohmann::json& root) : root_(root) {}

    bool null() override { return add(nullptr); }
    bool boolean(bool v) override { return add(v); }
    bool number_integer(number_integer_t v) override { return add(v); }
    bool number_unsigned(number_unsigned_t v) override { return add(v); }
    bool number_float(number_float_t v, const string_t&) override { return add(v); }
    bool string(string_t& v) override { return add(std::move(v)); }
    bool binary(binary_t& v) override { return add(nlohmann::json::binary(std::move(v))); }
    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool key(string_t& k) override {
        Level& level = levels_.back();
        // Must run before level.key is replaced. Returning false stops the parser without a call
        // to parse_error(), so only duplicate_ is set.
        if (level.value->contains(k)) {
            duplicate_ = pathOf(k);
            return false;
        }
        level.key = k;
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& e) override {
        errorPosition_ = position;
        error_ = e.what();
        return false;
    }

    const std::optional<std::string>& duplicate() const { return duplicate_; }
    const std::optional<std::string>& error() const { return error_; }
    size_t errorPosition() const { return errorPosition_; }

private:
    // `value` points into the document being built. It stays valid because only the innermost open
    // container grows; a list gets its next element, which may move the earlier ones, only after
    // the containers inside it have closed.
    struct Level {
        nlohmann::json* value;
        std::string key;  // objects: the key of the value read next
    };
    // "timeline[3].action": the containers open now, each by the key or index of the value being
    // read in it, then `last`.
    std::string pathOf(const std::string& last) const {
        std::string path;
        auto name = [&path](const std::string& key) { path += (path.empty() ? "" : ".") + key; };
        // The innermost level is left out: it is the object holding `last`, and its own name comes
        // from the level above.
        for (size_t i = 0; i + 1 < levels_.size(); ++i) {
            const Level& level = levels_[i];
            // An open container was already added to its list, so its index is size minus one:
            // with four entries in "timeline" this writes "[3]".
            if (level.value->is_array()) path += "[" + std::to_string(level.value->size() - 1) + "]";
            else name(level.key);
        }
        name(last);
        return path;
    }
    nlohmann::json* place(nlohmann::json&& v) {
        // No container is open, so this is the document's top value.
        if (levels_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Level& level = levels_.back();
        if (level.value->is_array()) {
            level.value->push_back(std::move(v));
            return &level.value->back();
        }
        // Creates the member under the key that key() stored just before.
        nlohmann::json& slot = (*level.value)[level.key];
        slot = std::move(v);
        return &slot;
    }
    bool add(nlohmann::json&& v) {
        place(std::move(v));
        return true;
    }
    bool open(nlohmann::json&& container) {
        // The level needs the address of the container inside the document, not of the argument,
        // which has been moved from.
        nlohmann::json* at = place(std::move(container));
        levels_.push_back({at, {}});
        return true;
    }
    bool close() {
        levels_.pop_back();
        return true;
    }

    nlohmann::json& root_;
    std::vector<Level> levels_;
    std::optional<std::string> duplicate_;
    std::optional<std::string> error_;
    size_t errorPosition_ = 0;
};

// nlohmann's message without its "[json.exception...] " tag and its own, less exact, place.
std::string whatIsWrong(std::string what) {
    if (what.rfind("[json.exception", 0) == 0) {
        if (const size_t tagEnd = what.find("] "); tagEnd != std::string::npos) what = what.substr(tagEnd + 2);
    }
    if (what.rfind("parse error", 0) == 0) {
        if (const size_t p = what.find(": "); p != std::string::npos) what = what.substr(p + 2);
    }
    return what;
}

}  // namespace

// The string, escape and depth state lives in the object, so a text may be fed in successive
// pieces; the offset returned counts within the current piece.
std::optional<size_t> JsonNesting::take(std::string_view piece) {
    for (size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        // The character after a backslash is skipped whatever it is, so an escaped quote does not
        // end the string and brackets in strings are not counted.
        if (escaped_) {
            escaped_ = false;
        } else if (inString_) {
            if (c == '\\') escaped_ = true;
            else if (c == '"') inString_ = false;
        } else if (c == '"') {
            inString_ = true;
        } else if (c == '[' || c == '{') {
            // Gives the offset of the first bracket that goes too deep: with a limit of 64, the
            // 65th one open at once.
            if (++depth_ > maxDepth_) return i;
        } else if (c == ']' || c == '}') {
            // Either closing bracket will do here; whether the kinds match is left to the parser.
            --depth_;
        }
    }
    return std::nullopt;
}

nlohmann::json parseJson(const std::string& text, const std::string& source) {
    if (const auto at = JsonNesting(kMaxNestingDepth).take(text))
        throw ScenarioError(source + ":" + place(text, *at) + ": nested more than " + std::to_string(kMaxNestingDepth) +
                            " levels deep");
    nlohmann::json doc;
    CheckedReader reader(doc);
    // The result can be dropped: a handler returns false only after storing a duplicate or an
    // error, and both are looked at below.
    nlohmann::json::sax_parse(text, &reader);
    if (reader.duplicate()) {
        throw ScenarioError(source + ": " + *reader.duplicate() + ": the key appears twice in its object");
    }
    if (reader.error()) {
        // Line and column of the byte where the reader stopped (the position counts from 1).
        const size_t stop = reader.errorPosition() == 0 ? size_t{0} : reader.errorPosition() - 1;
        throw ScenarioError(source + ":" + place(text, stop) + ": not valid JSON: " + whatIsWrong(*reader.error()));
    }
    return doc;
}

}  // namespace bench::scenario
