// The simulator side of lookup_var: the current value of every token, kept in the kind in which
// the simulator delivers it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "contract/panel_abi.h"
#include "token_kinds.h"

namespace bench {

class VariableStore {
public:
    void setFloat(int32_t token, double value);
    void setWord(int32_t token, uint32_t value);          // enumerations and flag words
    void setText(int32_t token, std::string text);
    void setNullText(int32_t token);                      // a text token whose pointer is null
    // Sets a token from its written form in the token's own kind ("192", "SEA", "0x40", "12.5").
    // Returns an error message, or nothing when the value was taken.
    std::optional<std::string> setParsed(int32_t token, const std::string& text);

    double number(int32_t token) const;  // 0 when never set
    uint32_t word(int32_t token) const;
    std::optional<std::string> text(int32_t token) const;

    // Writes the token's value into a module's variable record, as lookup_var does.
    void fill(SimVar& var) const;

    // One token's value as stored, in its kind.
    struct Slot {
        ValueKind kind = ValueKind::Float;
        double number = 0.0;
        uint32_t word = 0;
        bool nullText = false;
        std::string text;  // stable storage: the module reads the pointer in place
        uint64_t revision = 0;  // the store's revision when the value last changed
    };
    // Copying the store elsewhere (the gauge host process): every setter that changes a value
    // advances the store's revision; `changedSince(r)` gives each token changed after revision r.
    uint64_t revision() const { return revision_; }
    template <typename F>
    void forEachChangedSince(uint64_t revision, F&& visit) const {
        for (const auto& [token, slot] : slots_) {
            if (slot.revision > revision) visit(token, slot);
        }
    }
    // Takes a value copied from another store as it is (kind included).
    void setSlot(int32_t token, const Slot& value);

private:
    Slot& changing(int32_t token, ValueKind kind);
    std::map<int32_t, Slot> slots_;
    uint64_t revision_ = 0;
};

}  // namespace bench
