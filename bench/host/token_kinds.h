// What the bench knows of each token and key event our gauges use, from the one token table
// (contract/token_table.h): how the simulator delivers the value (a float, an enumeration, a
// flag word or a text pointer in the low 32 bits of the value slot), its names, unit and meaning.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

enum class ValueKind { Float, Enumeration, Flags, Text };

struct TokenInfo {
    int32_t number;
    std::string_view name;     // as in contract/tokens.h: PLANE_ALTITUDE; the name every output uses
    ValueKind kind;
    std::string_view alias;    // the short name of earlier traces, taken on input only: ALTITUDE
    std::string_view unit;     // "m", "deg", ...; empty when the value has none
    std::string_view meaning;
};

struct KeyEventInfo {
    uint32_t id;
    std::string_view name;     // HEADING_BUG_INC (tokens.h: KEY_HEADING_BUG_INC)
    std::string_view meaning;
};

// Every token of the table, by number.
std::span<const TokenInfo> tokenTable();
std::span<const KeyEventInfo> keyEventTable();

const TokenInfo* findToken(int32_t number);
// By name without regard to case: the tokens.h name (PLANE_ALTITUDE) or its alias (ALTITUDE).
const TokenInfo* findToken(std::string_view name);
const KeyEventInfo* findKeyEvent(uint32_t id);

// The kind of a token; a token outside the table is a float.
ValueKind tokenKind(int32_t token);
std::string_view kindName(ValueKind kind);

// The table's name of a token ("PLANE_ALTITUDE"), "TOKEN<number>" for one outside the table.
std::string tokenName(int32_t token);
// The table's unit of a token ("m"), "" for one without a unit or outside the table.
std::string_view tokenUnit(int32_t token);
// "in_73_PLANE_ALTITUDE_m": the trace column of an input token, its number, name and unit.
std::string inputColumnName(int32_t token);
// The table's name of a key event ("HEADING_BUG_INC"), "KEY<id>" for one outside the table.
std::string keyEventName(uint32_t id);
// "65879 HEADING_BUG_INC", or the number alone for an event outside the table.
std::string keyEventText(uint32_t id);

// The names nearest to `name` (by edit distance), for "did you mean".
std::vector<std::string> nearestTokenNames(std::string_view name, size_t count = 3);

}  // namespace bench
