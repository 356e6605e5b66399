/*
 * Expands the contract's token and key event rows into two constant tables and answers lookups
 * from them. Finding a token by number is a binary search, which leans on an order checked at
 * compile time; finding one by name, or a key event by id, scans its table from the start. The
 * token and key event text helpers go through those lookups and turn a miss into a fallback label
 * or an empty unit instead of an error. The tables never change, so no call depends on an earlier
 * one.
 */
#include "token_kinds.h"

#include <algorithm>
#include <cctype>

#include "contract/tokens.h"

namespace bench {

namespace {

// TOKEN_ROW pastes kKind in front of a row's kind word, so FLAGS in a row becomes kKindFLAGS. A
// kind word without a constant here does not compile.
constexpr ValueKind kKindFLOAT = ValueKind::Float;
constexpr ValueKind kKindENUMERATION = ValueKind::Enumeration;
constexpr ValueKind kKindFLAGS = ValueKind::Flags;
constexpr ValueKind kKindTEXT = ValueKind::Text;

// Rows fill TokenInfo by position. Alias, unit and meaning are all text, so swapping two of them
// would still compile.
constexpr TokenInfo kTokens[] = {
#define TOKEN_ROW(name, number, kind, alias, unit, meaning) {number, #name, kKind##kind, alias, unit, meaning},
    PANEL_TOKEN_ROWS(TOKEN_ROW)
#undef TOKEN_ROW
};

constexpr KeyEventInfo kKeyEvents[] = {
#define KEY_EVENT_ROW(name, id, meaning) {id, #name, meaning},
    PANEL_KEY_EVENT_ROWS(KEY_EVENT_ROW)
#undef KEY_EVENT_ROW
};

// Comparing with >= refuses duplicates as well as falling numbers: 5, 5 fails just as 6, 5 does.
constexpr bool ascending() {
    for (size_t i = 1; i < std::size(kTokens); ++i)
        if (kTokens[i - 1].number >= kTokens[i].number) return false;
    return true;
}
static_assert(ascending(), "the token table is kept in ascending, unique token numbers");

// The sizes are compared first, so std::equal cannot run past the end of b. The casts matter
// because std::toupper is undefined for a negative char.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

// Levenshtein distance without regard to case, kept in a single row. For "AT" against "ALT" the
// row goes from 0 1 2 3 to 1 0 1 2 to 2 1 1 1, and the last cell gives 1.
size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten: it is the diagonal of the next column.
            const size_t up = row[j];
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) == std::toupper(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::span<const TokenInfo> tokenTable() { return kTokens; }
std::span<const KeyEventInfo> keyEventTable() { return kKeyEvents; }

const TokenInfo* findToken(int32_t number) {
    const auto it = std::lower_bound(std::begin(kTokens), std::end(kTokens), number,
                                     [](const TokenInfo& t, int32_t n) { return t.number < n; });
    // The search stops at the first number not below the wanted one, which may be a different
    // token, so equality still has to be tested.
    return it != std::end(kTokens) && it->number == number ? &*it : nullptr;
}

const TokenInfo* findToken(std::string_view name) {
    // All names are tried before any alias, so an alias that equals another token's name cannot
    // hide that token.
    for (const TokenInfo& t : kTokens)
        if (sameName(t.name, name)) return &t;
    for (const TokenInfo& t : kTokens)
        if (sameName(t.alias, name)) return &t;
    return nullptr;
}

const KeyEventInfo* findKeyEvent(uint32_t id) {
    for (const KeyEventInfo& k : kKeyEvents)
        if (k.id == id) return &k;
    return nullptr;
}

ValueKind tokenKind(int32_t token) {
    const TokenInfo* t = findToken(token);
    return t ? t->kind : ValueKind::Float;
}

std::string_view kindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Float: return "float";
        case ValueKind::Enumeration: return "enumeration";
        case ValueKind::Flags: return "flags";
        case ValueKind::Text: return "text";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

std::string tokenName(int32_t token) {
    const TokenInfo* t = findToken(token);
    return t ? std::string(t->name) : "TOKEN" + std::to_string(token);
}

std::string_view tokenUnit(int32_t token) {
    const TokenInfo* t = findToken(token);
    return t ? t->unit : std::string_view();
}

std::string inputColumnName(int32_t token) {
    std::string name = "in_" + std::to_string(token) + "_" + tokenName(token);
    // A token without a unit gets no trailing underscore.
    if (const std::string_view unit = tokenUnit(token); !unit.empty()) name.append(1, '_').append(unit);
    return name;
}

std::string keyEventName(uint32_t id) {
    const KeyEventInfo* k = findKeyEvent(id);
    return k ? std::string(k->name) : "KEY" + std::to_string(id);
}

std::string keyEventText(uint32_t id) {
    const KeyEventInfo* k = findKeyEvent(id);
    return k ? std::to_string(id) + " " + std::string(k->name) : std::to_string(id);
}

std::vector<std::string> nearestTokenNames(std::string_view name, size_t count) {
    // Each token by the nearer of its name and its alias, offered by its name.
    std::vector<std::pair<size_t, std::string_view>> scored;
    for (const TokenInfo& t : kTokens)
        scored.emplace_back(std::min(editDistance(name, t.name), editDistance(name, t.alias)), t.name);
    // The stable sort leaves equally distant names in token number order, so the suggestions are
    // repeatable.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    for (size_t i = 0; i < scored.size() && i < count; ++i) names.emplace_back(scored[i].second);
    return names;
}

}  // namespace bench
