#include "token_kinds.h"

#include "contract/tokens.h"

namespace bench {

ValueKind tokenKind(int32_t token) {
    switch (token) {
        case VOR1_TF_FLAG:
        case VOR2_TF_FLAG:
            return ValueKind::Enumeration;
        case VOR1_CODE:
        case VOR2_CODE:
            return ValueKind::Flags;
        case VOR1_IDENTITY:
        case VOR2_IDENTITY:
        case GPS_WP_STRING:
            return ValueKind::Text;
        default:
            return ValueKind::Float;
    }
}

std::string_view kindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Float: return "float";
        case ValueKind::Enumeration: return "enumeration";
        case ValueKind::Flags: return "flags";
        case ValueKind::Text: return "text";
    }
    return "?";
}

}  // namespace bench
