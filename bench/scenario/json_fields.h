// Reading a scenario's JSON with checks: each value is taken together with the path that leads
// to it ("timeline[3].action"), so that whatever is wrong is reported with the file and the path.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bench/scenario/scenario_error.h"

namespace bench::scenario {

class Field {
public:
    Field(const nlohmann::json& value, std::string path, const std::string& source)
        : value_(&value), path_(std::move(path)), source_(&source) {}

    const nlohmann::json& json() const { return *value_; }
    const std::string& path() const { return path_; }
    const std::string& source() const { return *source_; }
    [[noreturn]] void fail(const std::string& what) const;

    // Objects.
    bool has(const char* key) const;
    Field operator[](const char* key) const;        // fails when the key is missing
    std::optional<Field> find(const char* key) const;
    // Fails on any key not in the list (a misspelt field is an error, not silently ignored).
    void allowOnly(std::initializer_list<const char*> keys) const;
    void requireObject() const;

    // Arrays.
    size_t size() const;                             // fails unless an array
    Field at(size_t index) const;

    bool isObject() const { return value_->is_object(); }
    bool isString() const { return value_->is_string(); }
    bool isNumber() const { return value_->is_number(); }

    // Values, checked against a range.
    double number(double low, double high) const;
    int integer(int low, int high) const;
    uint32_t word() const;                           // a number 0 .. 2^32-1, or "0x..." text
    bool boolean() const;
    std::string text() const;                        // a non-empty string
    // Seconds: a number, or text "m:ss" / "h:mm:ss" (fractions allowed in the seconds).
    double seconds(double highS) const;

    // The same for an optional member.
    std::optional<double> number(const char* key, double low, double high) const;
    std::optional<int> integer(const char* key, int low, int high) const;
    std::optional<uint32_t> word(const char* key) const;
    std::optional<bool> boolean(const char* key) const;
    std::optional<std::string> text(const char* key) const;

private:
    std::string typeName() const;

    const nlohmann::json* value_;
    std::string path_;
    const std::string* source_;
};

// "0.25", "4", "3600": a number for messages, in its shortest form (ten significant digits).
std::string numberText(double v);

// "m:ss" or "h:mm:ss" for messages.
std::string clockText(double seconds);

// Parses JSON text; a syntax error is reported with the source, line and column.
nlohmann::json parseJson(const std::string& text, const std::string& source);

// How deep a JSON text nests arrays and objects, followed piece by piece as the text arrives, so
// that a text nested too deep for a recursive parser is refused before it is parsed; brackets in
// strings do not count.
class JsonNesting {
public:
    explicit JsonNesting(int maxDepth) : maxDepth_(maxDepth) {}
    // Where in `piece` the text so far first nests deeper than the limit, if it does.
    std::optional<size_t> take(std::string_view piece);

private:
    int maxDepth_;
    int depth_ = 0;
    bool inString_ = false, escaped_ = false;
};

}  // namespace bench::scenario
