/*
 * Looks up texts for people in two separate constant maps, one for key event ids and one for input
 * tokens. An id or token that is not listed is no error: it gets a fallback text. Nothing else is
 * shared, so calls may come from several threads at once without a lock.
 */
#include "bench/web/names.h"

#include <map>

#include "contract/tokens.h"

namespace bench::web {

std::string keyEventName(uint32_t id) {
    // Built once, on the first call; the language makes other threads wait for that, and
    // afterwards the map is only read.
    static const std::map<uint32_t, const char*> names = {
        {KEY_VOR1_OBI_DEC, "VOR1_OBI_DEC"}, {KEY_VOR1_OBI_INC, "VOR1_OBI_INC"},
        {KEY_VOR2_OBI_DEC, "VOR2_OBI_DEC"}, {KEY_VOR2_OBI_INC, "VOR2_OBI_INC"},
        {KEY_VOR1_SET, "VOR1_SET"},         {KEY_VOR2_SET, "VOR2_SET"},
        {KEY_HEADING_BUG_INC, "HEADING_BUG_INC"}, {KEY_HEADING_BUG_DEC, "HEADING_BUG_DEC"},
        {KEY_HEADING_BUG_SET, "HEADING_BUG_SET"},
    };
    const auto it = names.find(id);
    // The first branch makes a std::string, so the literal of a known id is turned into one too.
    // An unlisted 70000 gives "KEY70000".
    return it == names.end() ? "KEY" + std::to_string(id) : it->second;
}

const char* tokenUnit(int32_t token) {
    static const std::map<int32_t, const char*> units = {
        {TICK18, "ticks"}, {PANEL_LIGHTS, "1 = on"}, {ADF_SIGNAL_STRENGTH, "> 0 received"},
        {DME1_DISTANCE, "NM"}, {DME2_DISTANCE, "NM"}, {ADF_NEEDLE, "deg rel."},
        {VOR1_NEEDLE, "dev. units"}, {VOR1_GS_NEEDLE, "gs units"}, {VOR1_TF_FLAG, "0/1 TO/2 FROM"},
        {VOR1_GS_FLAG, "1 = valid"}, {VOR1_OBI, "deg"}, {VOR1_CODE, "flags"}, {VOR1_IDENTITY, "text"},
        {VOR1_SIGNAL_STRENGTH, "> 0 received"}, {VOR2_NEEDLE, "dev. units"}, {VOR2_TF_FLAG, "0/1 TO/2 FROM"},
        {VOR2_GS_FLAG, "1 = valid"}, {VOR2_OBI, "deg"}, {VOR2_CODE, "flags"}, {VOR2_IDENTITY, "text"},
        {VOR2_SIGNAL_STRENGTH, "> 0 received"}, {VOR2_BEARING_DEGREES, "deg rel."},
        {VERTICAL_SPEED, "m/s x 256"}, {PLANE_ALTITUDE, "m"}, {PLANE_HEADING_DEGREES_MAGNETIC, "deg"},
        {AUTOPILOT_HEADING_LOCK_DIR, "deg"}, {AUTOPILOT_ALTITUDE_LOCK_VAR, "ft"},
        {MARKER_BEACON_STATE, "0-3"}, {VOR1_BEARING_DEGREES, "deg rel."}, {GPS_GROUND_SPEED, "m/s"},
        {GPS_WP_DISTANCE, "m"}, {GPS_WP_BEARING, "rad"}, {GPS_WP_CROSS_TRK, "m"}, {GPS_WP_STRING, "text"},
        {GPS_WP_TRUE_BEARING, "deg"}, {GPS_WP_TRUE_REQ_HDG, "deg"}, {HSI_TF_FLAG, "+1 TO/-1 FROM"},
        {HSI_OBI_NEEDLE, ""}, {VOR2_GS_NEEDLE, "gs units"},
    };
    const auto it = units.find(token);
    // The pointer is never null and always points at a literal, so the caller may keep it and must
    // not free it. A listed token with an empty unit, as HSI_OBI_NEEDLE has, looks the same to the
    // caller as an unlisted one.
    return it == units.end() ? "" : it->second;
}

}  // namespace bench::web
