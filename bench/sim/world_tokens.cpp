// The token values of the world, in the kind, unit and coding the gauges read them.
#include <cmath>

#include "bench/sim/units.h"
#include "bench/sim/world.h"
#include "contract/tokens.h"

namespace bench::sim {

namespace {

// Each value is built in the optional that token() hands back, without copies on the way.
std::optional<TokenValue> valueOf(ValueKind kind, double number, uint32_t word) {
    // The in_place tag fills the optional with a default TokenValue; without it the optional would
    // be empty and the member writes below would be undefined behaviour.
    std::optional<TokenValue> v(std::in_place);
    v->kind = kind;
    v->number = number;
    v->word = word;
    return v;
}
// Only `number` carries the value here: `word` stays 0 even when the number is not, so a reader
// must go by `kind`.
std::optional<TokenValue> floatValue(double v) { return valueOf(ValueKind::Float, v, 0); }
// A double holds each uint32_t exactly, so `number` and `word` agree over the whole range.
std::optional<TokenValue> enumValue(uint32_t w) { return valueOf(ValueKind::Enumeration, static_cast<double>(w), w); }
std::optional<TokenValue> flagsValue(uint32_t w) { return valueOf(ValueKind::Flags, static_cast<double>(w), w); }
// `s` must not be null, since it is assigned to a std::string, which copies the characters.
std::optional<TokenValue> textValue(const char* s) {
    std::optional<TokenValue> v = valueOf(ValueKind::Text, 0.0, 0);
    v->text = s;
    return v;
}

// The tokens of the two NAV receivers: which receiver, and the NAV1 token of the same role.
struct NavRole {
    // Used directly as the index into `ind_.nav` and `navCourseDeg_`, so it counts from 0, unlike
    // the receiver 1 or 2 of tuneNav().
    int receiver;  // 0 or 1; -1: not a NAV receiver's token
    int32_t role;
};

// Folds both receivers onto one set of roles so that navToken() needs a single switch. VOR2_OBI,
// for example, becomes {1, VOR1_OBI}, and token() then reads the second receiver's course.
NavRole navRole(int32_t token) {
    switch (token) {
    case VOR1_NEEDLE:
    case VOR1_GS_NEEDLE:
    case VOR1_TF_FLAG:
    case VOR1_GS_FLAG:
    case VOR1_OBI:
    case VOR1_CODE:
    case VOR1_IDENTITY:
    case VOR1_SIGNAL_STRENGTH:
    case VOR1_BEARING_DEGREES:
    case DME1_DISTANCE: return {0, token};
    case VOR2_NEEDLE: return {1, VOR1_NEEDLE};
    case VOR2_GS_NEEDLE: return {1, VOR1_GS_NEEDLE};
    case VOR2_TF_FLAG: return {1, VOR1_TF_FLAG};
    case VOR2_GS_FLAG: return {1, VOR1_GS_FLAG};
    case VOR2_OBI: return {1, VOR1_OBI};
    case VOR2_CODE: return {1, VOR1_CODE};
    case VOR2_IDENTITY: return {1, VOR1_IDENTITY};
    case VOR2_SIGNAL_STRENGTH: return {1, VOR1_SIGNAL_STRENGTH};
    case VOR2_BEARING_DEGREES: return {1, VOR1_BEARING_DEGREES};
    case DME2_DISTANCE: return {1, DME1_DISTANCE};
    // token() tests only for a negative receiver, and then goes on to its own switch.
    default: return {-1, TOKEN_NONE};
    }
}

// The VOR1 names in the cases stand for roles, so they serve either receiver. A new NAV token
// needs a case both here and in navRole(), or token() returns nothing for it.
std::optional<TokenValue> navToken(const NavIndication& n, double courseDeg, int32_t role) {
    switch (role) {
    case VOR1_NEEDLE: return floatValue(n.deviationUnits);
    case VOR1_GS_NEEDLE: return floatValue(n.glideslopeUnits);
    case VOR1_TF_FLAG: return enumValue(n.toFrom);
    case VOR1_GS_FLAG: return floatValue(n.glideslopeFlag);
    case VOR1_OBI: return floatValue(courseDeg);
    case VOR1_CODE: return flagsValue(n.receiverCode);
    case VOR1_IDENTITY: return textValue(n.ident.c_str());
    case VOR1_SIGNAL_STRENGTH: return floatValue(n.signal);
    case VOR1_BEARING_DEGREES: return floatValue(n.relativeBearingDeg);
    case DME1_DISTANCE: return floatValue(n.dmeNm);
    default: return std::nullopt;
    }
}

}  // namespace

const std::vector<int32_t>& World::suppliedTokens() const {
    // Built once, on the first call, so the returned reference stays valid. The list is kept by
    // hand: a token added to navRole() or to the switch in token() must be added here too.
    static const std::vector<int32_t> tokens = {
        TICK18, PANEL_LIGHTS, ADF_SIGNAL_STRENGTH, DME1_DISTANCE, DME2_DISTANCE, ADF_NEEDLE,
        VOR1_NEEDLE, VOR1_GS_NEEDLE, VOR1_TF_FLAG, VOR1_GS_FLAG, VOR1_OBI, VOR1_CODE, VOR1_IDENTITY,
        VOR1_SIGNAL_STRENGTH, VOR2_NEEDLE, VOR2_TF_FLAG, VOR2_GS_FLAG, VOR2_OBI, VOR2_CODE,
        VOR2_IDENTITY, VOR2_SIGNAL_STRENGTH, VOR2_BEARING_DEGREES, VERTICAL_SPEED, PLANE_ALTITUDE,
        PLANE_HEADING_DEGREES_MAGNETIC, AUTOPILOT_HEADING_LOCK_DIR, AUTOPILOT_ALTITUDE_LOCK_VAR,
        MARKER_BEACON_STATE, VOR1_BEARING_DEGREES, GPS_GROUND_SPEED, GPS_WP_DISTANCE, GPS_WP_BEARING,
        GPS_WP_CROSS_TRK, GPS_WP_STRING, GPS_WP_TRUE_BEARING, GPS_WP_TRUE_REQ_HDG, HSI_TF_FLAG,
        HSI_OBI_NEEDLE, VOR2_GS_NEEDLE,
    };
    return tokens;
}

// Reads stored state and the indications that refresh() last received; it computes no reception
// itself, so asking for a token changes nothing.
std::optional<TokenValue> World::token(int32_t token) const {
    if (const NavRole nav = navRole(token); nav.receiver >= 0)
        return navToken(ind_.nav[nav.receiver], navCourseDeg_[nav.receiver], nav.role);
    const GpsGuidance& gps = ind_.gps;
    // Magnetic is true minus variation, wrapped because the difference can leave the circle: true
    // 5 with variation 10 gives -5, which reads 355.
    const auto gpsBearingDeg = [&] { return gps.active ? wrap360(gps.bearingTrueDeg - ind_.variationDeg) : 0.0; };
    switch (token) {
    // The floor makes the count advance in whole ticks, although time moves in fractions of one.
    case TICK18: return floatValue(std::floor(timeS_ * kTicksPerSecond));
    case PANEL_LIGHTS: return floatValue(panelLights_ ? 1.0 : 0.0);
    case ADF_SIGNAL_STRENGTH: return floatValue(ind_.adf.signal);
    case ADF_NEEDLE: return floatValue(ind_.adf.relativeBearingDeg);
    case VERTICAL_SPEED: return floatValue(aircraft_.verticalSpeedMps * kVerticalSpeedTokenScale);
    case PLANE_ALTITUDE: return floatValue(aircraft_.altitudeM);
    case PLANE_HEADING_DEGREES_MAGNETIC: return floatValue(aircraft_.headingDeg);
    case AUTOPILOT_HEADING_LOCK_DIR: return floatValue(autopilotSettings_.headingBugDeg);
    // In feet, whereas PLANE_ALTITUDE above is in metres.
    case AUTOPILOT_ALTITUDE_LOCK_VAR: return floatValue(autopilotSettings_.selectedAltitudeFt);
    case MARKER_BEACON_STATE: return floatValue(static_cast<double>(ind_.marker));
    // Taken from the aircraft, so it reads the same with or without an active flight plan.
    case GPS_GROUND_SPEED: return floatValue(aircraft_.groundSpeedMps);
    case GPS_WP_DISTANCE: return floatValue(gps.distanceM);
    case GPS_WP_BEARING: return floatValue(gpsBearingDeg() * kRadPerDeg);
    // The guidance counts right of the leg as positive and the token left, hence the minus: 200 m
    // right of track reads -200.
    case GPS_WP_CROSS_TRK: return floatValue(gps.active ? -gps.crossTrackRightM : 0.0);
    case GPS_WP_STRING: return textValue(gps.ident);
    case GPS_WP_TRUE_BEARING: return floatValue(gpsBearingDeg());
    // Magnetic despite the token's name, like GPS_WP_TRUE_BEARING.
    case GPS_WP_TRUE_REQ_HDG:
        return floatValue(gps.active ? wrap360(gps.desiredTrackTrueDeg - ind_.variationDeg) : 0.0);
    case HSI_TF_FLAG: return floatValue(!gps.active ? 0.0 : gps.to ? 1.0 : -1.0);
    // Follows the NAV1 course, so it equals VOR1_OBI even while a GPS plan is active.
    case HSI_OBI_NEEDLE: return floatValue(navCourseDeg_[0]);
    default: return std::nullopt;
    }
}

}  // namespace bench::sim
