// The thirteen text readouts and the red cross over the lower deviation scale.
//
// Each readout rebuilds its text only when the 18 Hz tick (its element's third source) reaches the
// readout's next refresh tick, three times a second (the heading six times), and reads simulator
// variables only then. Every text keeps to its element's character count whatever the input: a
// number that would not fit is never cut, the readout shows its no-data text instead (see
// writeDistance for the one readout that first drops a decimal).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "contract/panel_services.h"
#include "callbacks.h"
#include "gps_link.h"
#include "inputs.h"
#include "numbers.h"
#include "state.h"
#include "contract/text_format.h"

namespace {

constexpr uint32_t kRefreshTicks        = 6;  // a rebuild every third of a second
constexpr uint32_t kHeadingRefreshTicks = 3;  // the heading every sixth of a second
constexpr uint32_t kTickSetBack         = 9;  // a tick this far below the next one: counter went back

// A readout's next refresh tick, and the same as the float its callback returns (converted when
// the tick is set, not on every call).
struct NextRefresh {
    uint32_t tick;
    double asFloat;
};

// Next refresh tick of each readout; 0, so that the first call after loading refreshes.
NextRefresh cdiScaleNext           = {0, 0.0};
NextRefresh navStationNext         = {0, 0.0};
NextRefresh bearing1Next           = {0, 0.0};
NextRefresh bearing2Next           = {0, 0.0};
NextRefresh bearing1SourceNext     = {0, 0.0};
NextRefresh bearing2SourceNext     = {0, 0.0};
NextRefresh bearing1DistanceNext   = {0, 0.0};
NextRefresh bearing2DistanceNext   = {0, 0.0};
NextRefresh navDistanceNext        = {0, 0.0};
NextRefresh groundSpeedNext        = {0, 0.0};
NextRefresh courseNext             = {0, 0.0};
NextRefresh headingBugNext         = {0, 0.0};
NextRefresh headingNext            = {0, 0.0};

// Set by navStationText while it shows its no-data text; the red cross follows it.
int32_t navDataMissing = 0;

constexpr const char* kNoStationText   = "     ---";
constexpr const char* kNoBearingText   = "---";
constexpr int kNoBearingChars          = 3;
constexpr const char* kNoDistanceText  = "--.- Nm";
constexpr const char* kNoDmeText       = "      ";  // no station: the distance field is blank
constexpr const char* kNoSpeedText     = "--- KT";
constexpr const char* kNoAngleText     = "---";    // course, heading bug, heading
constexpr const char* kBlankBearing    = "   ";
constexpr const char* kBlankSource     = "    ";
constexpr const char* kBlankScale      = "  ";
constexpr uint32_t kFullCircleDeg     = 360;
constexpr double   kBearingOffsetDeg  = 1.0;  // NAV and simulator GPS bearings show 1 to 360, 1 to 359
constexpr int      kLargestBearingDeg = 999;  // what "%03d" shows in three characters
constexpr int kIdentChars = 5;  // "%s %03d" in navStationText's 9 characters
// Distances that cannot fit "%4.0f Nm" in 7 characters whatever the rounding; those between are
// formatted and measured.
constexpr double kShortestUnfitDistanceNm = -1000.0;
constexpr double kLongestUnfitDistanceNm  = 10000.0;
// The units after a distance and a speed.
constexpr const char* kNmUnit = " Nm";
constexpr const char* kKtUnit = " KT";
constexpr int kUnitChars = 3;

// The 18 Hz tick as a 32-bit count, from the bits of the tick source as the latest readout found
// them: every readout of an update reads the same tick, which is converted once. (The bits of
// +0.0 count 0.)
uint32_t lastTickWords[2] = {0, 0};
uint32_t lastTick = 0;

[[gnu::noinline]] uint32_t newTick(uint32_t low, uint32_t high, const SimVar& tickSource) {
    lastTickWords[0] = low;
    lastTickWords[1] = high;
    lastTick = truncateWrappedToUint32(readFloat(tickSource));
    return lastTick;
}

inline uint32_t tickOf(const SimVar& tickSource) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&tickSource.value.number);
    uint32_t low = 0, high = 0;
    std::memcpy(&low, bytes, sizeof low);
    std::memcpy(&high, bytes + sizeof low, sizeof high);
    if (low == lastTickWords[0] && high == lastTickWords[1]) return lastTick;
    return newTick(low, high, tickSource);
}

// The refresh throttle: true when the text is to be rebuilt now, with the next tick set. Never
// without a buffer from the host: the readout then does nothing at all, and refreshes at its first
// call with one.
[[gnu::always_inline]] inline bool refreshDue(const ELEMENT_STRING* element, NextRefresh* next, uint32_t period) {
    if (element->text == nullptr) return false;
    const uint32_t tick = tickOf(element->sources[2]);
    if (tick >= next->tick || tick < next->tick - kTickSetBack) {
        next->tick = tick + period;
        next->asFloat = next->tick;
        return true;
    }
    return false;
}

// The text, cut to the element's character count, as "%s" into a buffer of maxChars + 1.
void writeText(ELEMENT_STRING* element, const char* text) {
    int length = 0;
    for (; length < element->maxChars && text[length] != '\0'; ++length) element->text[length] = text[length];
    element->text[length] = '\0';
}

// Writes the text when it fits the element's character count; otherwise leaves the buffer alone
// and returns false.
[[nodiscard]] bool writeIfFits(ELEMENT_STRING* element, const char* text, int length) {
    if (length < 0 || length > element->maxChars) return false;
    for (int i = 0; i < length; ++i) element->text[i] = text[i];
    element->text[length] = '\0';
    return true;
}

// Appends a text of `length` characters at text + at; returns the new length.
int append(char* text, int at, const char* piece, int length) {
    for (int i = 0; i < length; ++i) text[at + i] = piece[i];
    return at + length;
}

// A number of `length` characters (-1: none) followed by its unit; the new length, or -1.
int withUnit(char* text, int length, const char* unit) {
    return length < 0 ? -1 : append(text, length, unit, kUnitChars);
}

bool bearingPrintable(int32_t bearingDeg) { return bearingDeg >= 0 && bearingDeg <= kLargestBearingDeg; }

// NAV1, NAV2 or ADF: the relative bearing plus the heading (as the compass card last refreshed it)
// plus 1, truncated; above 360 (compared unsigned) less 360. False when it is no 3-digit bearing.
bool navBearingDeg(double relativeDeg, int32_t* bearingDeg) {
    int32_t whole = 0;
    if (!truncateToInt32(relativeDeg + readFloat(headingDegVar) + kBearingOffsetDeg, &whole)) return false;
    uint32_t b = static_cast<uint32_t>(whole);
    if (b > kFullCircleDeg) b -= kFullCircleDeg;
    *bearingDeg = static_cast<int32_t>(b);
    return bearingPrintable(*bearingDeg);
}

// A GPS bearing in degrees, truncated; 360 or more (compared unsigned) less 360.
bool gpsBearingDeg(double degrees, int32_t* bearingDeg) {
    int32_t whole = 0;
    if (!truncateToInt32(degrees, &whole)) return false;
    uint32_t b = static_cast<uint32_t>(whole);
    if (b >= kFullCircleDeg) b -= kFullCircleDeg;
    *bearingDeg = static_cast<int32_t>(b);
    return bearingPrintable(*bearingDeg);
}

bool rxpBearingDeg(int32_t* bearingDeg) { return gpsBearingDeg(rxpWaypointBearingDeg(), bearingDeg); }

bool fsGpsBearingDeg(int32_t* bearingDeg) {
    return gpsBearingDeg(lookupFloat(gpsBearingRadVar) * kDegreesPerRadian + kBearingOffsetDeg, bearingDeg);
}

// "%s %03d": the ident, shortened to five characters so that the bearing always shows, and the
// bearing, or "---" where the bearing has no three digits. A null ident is an empty one. Nine
// characters at most; in a shorter field the text would not fit and the no-station text stands
// in for it, so that no earlier text is left standing.
void writeStation(ELEMENT_STRING* element, const char* ident, bool bearingValid, int32_t bearingDeg) {
    if (!ident) ident = "";
    char text[kIdentChars + 1 + kFormatRoom];  // "%.*s %03d" or "%.*s %s"
    int length = 0;
    for (; length < kIdentChars && ident[length] != '\0'; ++length) text[length] = ident[length];
    text[length++] = ' ';
    if (bearingValid) {
        length += formatZeroPadded3(text + length, bearingDeg);
    } else {
        length = append(text, length, kNoBearingText, kNoBearingChars);
    }
    if (!writeIfFits(element, text, length)) writeText(element, kNoStationText);
}

void writeBearing(ELEMENT_STRING* element, bool bearingValid, int32_t bearingDeg) {
    char text[kFormatRoom];
    if (!bearingValid || !writeIfFits(element, text, formatZeroPadded3(text, bearingDeg))) writeText(element, kNoBearingText);
}

// "%4.1f Nm" below 100, "%4.0f Nm" from 100. A distance whose decimal does not fit drops it
// (99.96 rounds to " 100 Nm", -12.5 to " -12 Nm"); one that does not fit even so (10000 or more,
// -1000 or less) or is not a number shows "--.- Nm".
void writeDistance(ELEMENT_STRING* element, double distanceNm) {
    if (distanceNm > kShortestUnfitDistanceNm && distanceNm < kLongestUnfitDistanceNm) {  // false for NaN
        char text[kFormatRoom + kUnitChars];
        if (distanceNm < 100.0 && writeIfFits(element, text, withUnit(text, formatFixed4(text, distanceNm, 1), kNmUnit)))
            return;  // "%4.1f Nm"
        if (writeIfFits(element, text, withUnit(text, formatFixed4(text, distanceNm, 0), kNmUnit))) return;  // "%4.0f Nm"
    }
    writeText(element, kNoDistanceText);
}

// "%03d" of a course or heading plus roundingDeg, truncated, or "---" when that has no three
// characters (below -99, above 999, not a number).
void writeAngle(ELEMENT_STRING* element, double degrees, double roundingDeg) {
    int32_t whole = 0;
    char text[kFormatRoom];
    if (!truncateToInt32(degrees + roundingDeg, &whole) || !writeIfFits(element, text, formatZeroPadded3(text, whole))) {
        writeText(element, kNoAngleText);
    }
}

// The bearing of a bearing pointer's source, "---" without a station or GPS, blank when off.
void writeBearingText(ELEMENT_STRING* element, uint32_t source) {
    int32_t b = 0;
    bool valid = false;
    switch (source) {
        case BEARING_SOURCE_NAV1:
            valid = lookupFloat(nav1SignalVar) > 0.0 && navBearingDeg(lookupFloat(nav1BearingDegVar), &b);
            break;
        case BEARING_SOURCE_NAV2:
            valid = lookupFloat(nav2SignalVar) > 0.0 && navBearingDeg(lookupFloat(nav2BearingDegVar), &b);
            break;
        case BEARING_SOURCE_GPS:
            valid = rxpGpsActive ? rxpBearingDeg(&b) : fsGpsUsable() && fsGpsBearingDeg(&b);
            break;
        case BEARING_SOURCE_ADF:
            valid = lookupFloat(adfSignalVar) > 0.0 && navBearingDeg(lookupFloat(adfBearingDegVar), &b);
            break;
        default:
            return writeText(element, kBlankBearing);
    }
    writeBearing(element, valid, b);
}

void writeSourceText(ELEMENT_STRING* element, uint32_t source) {
    switch (source) {
        case BEARING_SOURCE_NAV1: return writeText(element, "NAV1");
        case BEARING_SOURCE_NAV2: return writeText(element, "NAV2");
        case BEARING_SOURCE_GPS:  return writeText(element, "GPS ");
        case BEARING_SOURCE_ADF:  return writeText(element, "ADF ");
        default:                  return writeText(element, kBlankSource);
    }
}

// A DME distance from the element's first (NAV1) or second (NAV2) source; exactly -1.0 is none.
void writeDme(ELEMENT_STRING* element, SimVar& signal, const SimVar& dme) {
    if (!(lookupFloat(signal) > 0.0)) return writeText(element, kNoDmeText);
    const double distanceNm = readFloat(dme);
    if (distanceNm == -1.0) return writeText(element, kNoDistanceText);
    writeDistance(element, distanceNm);
}

// The distance fields: the bearing sources and navSource share the codes 1 NAV1, 2 NAV2, 3 GPS.
void writeDistanceText(ELEMENT_STRING* element, uint32_t source) {
    switch (source) {
        case BEARING_SOURCE_NAV1: return writeDme(element, nav1SignalVar, element->sources[0]);
        case BEARING_SOURCE_NAV2: return writeDme(element, nav2SignalVar, element->sources[1]);
        case BEARING_SOURCE_GPS:
            if (rxpGpsActive) return writeDistance(element, rxpWaypointDistanceNm());
            if (fsGpsUsable()) return writeDistance(element, lookupFloat(gpsDistanceMetresVar) * kNauticalMilesPerMetreRounded);
            return writeText(element, kNoDistanceText);
        default:  // ADF has no distance, off shows nothing
            return writeText(element, kNoDmeText);
    }
}

// navStationText's rules; sets navDataMissing.
void writeNavStation(ELEMENT_STRING* element) {
    int32_t b = 0;
    if (navSource == NAV_SOURCE_NAV1 || navSource == NAV_SOURCE_NAV2) {
        const bool nav1 = navSource == NAV_SOURCE_NAV1;
        if (lookupFloat(nav1 ? nav1SignalVar : nav2SignalVar) > 0.0) {
            const bool valid = navBearingDeg(lookupFloat(nav1 ? nav1BearingDegVar : nav2BearingDegVar), &b);
            writeStation(element, readText(element->sources[nav1 ? 0 : 1]), valid, b);
            navDataMissing = 0;
            return;
        }
    } else if (rxpGpsActive) {
        const bool valid = rxpBearingDeg(&b);
        writeStation(element, rxpWaypointName(), valid, b);
        navDataMissing = 0;
        return;
    } else if (fsGpsUsable()) {
        const bool valid = fsGpsBearingDeg(&b);
        writeStation(element, lookupText(gpsIdentVar), valid, b);
        navDataMissing = 0;
        return;
    }
    writeText(element, kNoStationText);
    navDataMissing = 1;
}

}  // namespace

namespace ehsi_routines {

double PANEL_STDCALL cdiScaleTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &cdiScaleNext, kRefreshTicks)) {
        const char* label = kBlankScale;
        if (navSource == NAV_SOURCE_GPS) {
            switch (cdiScaleCode) {
                case CDI_SCALE_CODE_5NM:   label = "5"; break;
                case CDI_SCALE_CODE_1NM:   label = "1"; break;
                case CDI_SCALE_CODE_0_3NM: label = ".3"; break;
                default: break;
            }
        }
        writeText(element, label);
    }
    return cdiScaleNext.asFloat;
}

double PANEL_STDCALL navStationTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &navStationNext, kRefreshTicks)) writeNavStation(element);
    return navStationNext.asFloat;
}

double PANEL_STDCALL bearing1TextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &bearing1Next, kRefreshTicks)) writeBearingText(element, bearingSource1);
    return bearing1Next.asFloat;
}

double PANEL_STDCALL bearing2TextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &bearing2Next, kRefreshTicks)) writeBearingText(element, bearingSource2);
    return bearing2Next.asFloat;
}

double PANEL_STDCALL bearing1SourceTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &bearing1SourceNext, kRefreshTicks)) writeSourceText(element, bearingSource1);
    return bearing1SourceNext.asFloat;
}

double PANEL_STDCALL bearing2SourceTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &bearing2SourceNext, kRefreshTicks)) writeSourceText(element, bearingSource2);
    return bearing2SourceNext.asFloat;
}

double PANEL_STDCALL bearing1DistanceTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &bearing1DistanceNext, kRefreshTicks)) writeDistanceText(element, bearingSource1);
    return bearing1DistanceNext.asFloat;
}

double PANEL_STDCALL bearing2DistanceTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &bearing2DistanceNext, kRefreshTicks)) writeDistanceText(element, bearingSource2);
    return bearing2DistanceNext.asFloat;
}

double PANEL_STDCALL navDistanceTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &navDistanceNext, kRefreshTicks)) {
        // Any navSource other than NAV1 and NAV2 is GPS.
        const bool nav = navSource == NAV_SOURCE_NAV1 || navSource == NAV_SOURCE_NAV2;
        writeDistanceText(element, nav ? navSource : NAV_SOURCE_GPS);
    }
    return navDistanceNext.asFloat;
}

double PANEL_STDCALL groundSpeedTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &groundSpeedNext, kRefreshTicks)) {
        uint32_t knots = 0;
        const double speedKt = lookupFloat(groundSpeedMpsVar) * kKnotsPerMetrePerSecond;
        char text[kFormatRoom + kUnitChars];  // "%3u KT"
        if (!truncateToUint32(speedKt, &knots) ||
            !writeIfFits(element, text, withUnit(text, formatSpacePadded3(text, knots), kKtUnit))) {
            writeText(element, kNoSpeedText);
        }
    }
    return groundSpeedNext.asFloat;
}

double PANEL_STDCALL courseTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &courseNext, kRefreshTicks)) {
        const double courseDeg = lookupFloat(navSource == NAV_SOURCE_NAV2 ? nav2CourseDegVar : nav1CourseDegVar);
        writeAngle(element, courseDeg, 0.0);
    }
    return courseNext.asFloat;
}

double PANEL_STDCALL headingBugTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &headingBugNext, kRefreshTicks)) {
        writeAngle(element, readFloat(element->sources[0]), kRoundingDeg);
    }
    return headingBugNext.asFloat;
}

double PANEL_STDCALL headingTextUpdate(ELEMENT_STRING* element) {
    if (refreshDue(element, &headingNext, kHeadingRefreshTicks)) {
        writeAngle(element, readFloat(element->sources[0]), kRoundingDeg);
    }
    return headingNext.asFloat;
}

double PANEL_STDCALL noSignalCrossImage(ELEMENT_ICON*) { return navDataMissing != 0 ? 0.0 : -1.0; }

}  // namespace ehsi_routines
