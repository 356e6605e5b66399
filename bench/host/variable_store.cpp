/*
 * Keeps one slot per token and stamps it from a store-wide counter when its value or kind changes,
 * so that a copier can ask for what is newer than a revision it has seen. The setters first fix
 * the slot's kind, then compare before writing. Parsed text goes through the same setters, and
 * filling a module's record reads the slot back in its stored kind.
 */
#include "variable_store.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bench {

// The slot of a token about to take a value of `kind`; a change of kind is a change.
VariableStore::Slot& VariableStore::changing(int32_t token, ValueKind kind) {
    // A new slot is stamped even when its value equals the default, so setting an unseen token to
    // 0.0 is still reported. A first value of 5.0 advances the counter twice, which only leaves a
    // gap.
    auto [it, added] = slots_.try_emplace(token);
    Slot& slot = it->second;
    if (added || slot.kind != kind) {
        slot.kind = kind;
        slot.revision = ++revision_;
    }
    return slot;
}

void VariableStore::setFloat(int32_t token, double value) {
    Slot& slot = changing(token, ValueKind::Float);
    // Bit for bit, so that a NaN written again is no change and -0 after 0 is one.
    if (std::memcmp(&slot.number, &value, sizeof value) != 0) {
        slot.number = value;
        slot.revision = ++revision_;
    }
}

void VariableStore::setWord(int32_t token, uint32_t value) {
    // A token that the table does not list as flags is stored as an enumeration, whatever kind the
    // table gives it.
    Slot& slot = changing(token, tokenKind(token) == ValueKind::Flags ? ValueKind::Flags : ValueKind::Enumeration);
    if (slot.word != value) {
        slot.word = value;
        slot.revision = ++revision_;
    }
}

void VariableStore::setText(int32_t token, std::string text) {
    Slot& slot = changing(token, ValueKind::Text);
    // The null mark is tested too, because setNullText keeps the old text: writing that same text
    // again after a null is a change.
    if (slot.nullText || slot.text != text) {
        slot.nullText = false;
        slot.text = std::move(text);
        slot.revision = ++revision_;
    }
}

void VariableStore::setNullText(int32_t token) {
    Slot& slot = changing(token, ValueKind::Text);
    if (!slot.nullText) {
        slot.nullText = true;
        slot.revision = ++revision_;
    }
}

// Stamps with this store's own counter, not value.revision, since the two stores count separately.
// It advances even when the value is equal.
void VariableStore::setSlot(int32_t token, const Slot& value) {
    Slot& slot = slots_[token];
    slot.kind = value.kind;
    slot.number = value.number;
    slot.word = value.word;
    slot.nullText = value.nullText;
    // Assigned only when different, so that a pointer fill() gave out for the same text stays
    // valid.
    if (slot.text != value.text) slot.text = value.text;
    slot.revision = ++revision_;
}

std::optional<std::string> VariableStore::setParsed(int32_t token, const std::string& text) {
    const ValueKind kind = tokenKind(token);
    if (kind == ValueKind::Text) {
        if (text == "(null)") {
            setNullText(token);
        } else {
            setText(token, text);
        }
        return std::nullopt;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    if (kind == ValueKind::Float) {
        const double value = std::strtod(begin, &end);
        if (end == begin || *end != '\0') return "token " + std::to_string(token) + " takes a number, not '" + text + "'";
        setFloat(token, value);
        return std::nullopt;
    }
    // Base 0 reads "0x40" as 64 and "010" as 8.
    const unsigned long long value = std::strtoull(begin, &end, 0);
    // strtoull accepts a minus sign and wraps the value, so a leading one is refused here. Empty
    // text and trailing characters are refused by the end pointer.
    if (end == begin || *end != '\0' || text[0] == '-' || errno == ERANGE || value > 0xFFFFFFFFull) {
        return "token " + std::to_string(token) + " takes an unsigned 32-bit " + std::string(kindName(kind)) +
               ", not '" + text + "'";
    }
    setWord(token, static_cast<uint32_t>(value));
    return std::nullopt;
}

double VariableStore::number(int32_t token) const {
    auto it = slots_.find(token);
    // The kind is not looked at: a token last set as a word gives its earlier float, or 0.
    return it == slots_.end() ? 0.0 : it->second.number;
}

uint32_t VariableStore::word(int32_t token) const {
    auto it = slots_.find(token);
    return it == slots_.end() ? 0u : it->second.word;
}

std::optional<std::string> VariableStore::text(int32_t token) const {
    auto it = slots_.find(token);
    if (it == slots_.end() || it->second.kind != ValueKind::Text || it->second.nullText) return std::nullopt;
    return it->second.text;
}

void VariableStore::fill(SimVar& var) const {
    // Clears the whole value first, so an unset token reads as zero and a 32-bit word leaves no
    // old bits beside it.
    std::memset(&var.value, 0, sizeof var.value);
    auto it = slots_.find(var.token);
    if (it == slots_.end()) return;
    const Slot& slot = it->second;
    switch (slot.kind) {
        case ValueKind::Float:
            var.value.number = slot.number;
            break;
        case ValueKind::Enumeration:
        case ValueKind::Flags:
            var.value.enumeration = slot.word;
            break;
        case ValueKind::Text:
            // Points into the slot itself. Map nodes do not move when tokens are added, so the
            // pointer holds until this token's text is changed or the store is destroyed.
            var.value.pointer = slot.nullText ? nullptr : slot.text.c_str();
            break;
    }
}

}  // namespace bench
