#include "variable_store.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bench {

void VariableStore::setFloat(int32_t token, double value) {
    Slot& slot = slots_[token];
    slot.kind = ValueKind::Float;
    slot.number = value;
}

void VariableStore::setWord(int32_t token, uint32_t value) {
    Slot& slot = slots_[token];
    slot.kind = tokenKind(token) == ValueKind::Flags ? ValueKind::Flags : ValueKind::Enumeration;
    slot.word = value;
}

void VariableStore::setText(int32_t token, std::string text) {
    Slot& slot = slots_[token];
    slot.kind = ValueKind::Text;
    slot.nullText = false;
    if (slot.text != text) slot.text = std::move(text);
}

void VariableStore::setNullText(int32_t token) {
    Slot& slot = slots_[token];
    slot.kind = ValueKind::Text;
    slot.nullText = true;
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
    const unsigned long long value = std::strtoull(begin, &end, 0);
    if (end == begin || *end != '\0' || text[0] == '-' || errno == ERANGE || value > 0xFFFFFFFFull) {
        return "token " + std::to_string(token) + " takes an unsigned 32-bit " + std::string(kindName(kind)) +
               ", not '" + text + "'";
    }
    setWord(token, static_cast<uint32_t>(value));
    return std::nullopt;
}

double VariableStore::number(int32_t token) const {
    auto it = slots_.find(token);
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
            var.value.pointer = slot.nullText ? nullptr : slot.text.c_str();
            break;
    }
}

}  // namespace bench
