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

private:
    struct Slot {
        ValueKind kind = ValueKind::Float;
        double number = 0.0;
        uint32_t word = 0;
        bool nullText = false;
        std::string text;  // stable storage: the module reads the pointer in place
    };
    std::map<int32_t, Slot> slots_;
};

}  // namespace bench
