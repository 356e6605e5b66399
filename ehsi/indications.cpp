// Deviation, glideslope, TO/FROM and the annunciators of the selected navigation source, and the
// automatic course that keeps the NAV1 course on the GPS track. NAV1 and NAV2 each have their
// own receiver tokens; any other source value is GPS.
#include "contract/panel_services.h"
#include "contract/tokens.h"
#include "callbacks.h"
#include "gps_link.h"
#include "inputs.h"
#include "numbers.h"
#include "pointers.h"
#include "state.h"
#include "structure.h"

namespace {

constexpr double kIconNone = -1.0;

// GPS deviation: full scale is 5 scaled nautical miles, shown as 127 deviation units.
constexpr double kGpsFullScaleNm      = 5.0;
constexpr double kDeviationUnitsPerNm = 25.4;

// navSourceAnnunciator images, as the gauge's legend table orders them.
constexpr double kLegendVor1 = source_legend::VOR1, kLegendLoc1 = source_legend::LOC1;
constexpr double kLegendIls1 = source_legend::ILS1, kLegendVor2 = source_legend::VOR2;
constexpr double kLegendLoc2 = source_legend::LOC2, kLegendIls2 = source_legend::ILS2;
constexpr double kLegendGps  = source_legend::GPS;

// toFromIndicator images.
constexpr double kTriangleTo = 0, kTriangleFrom = 1;
constexpr double kFsGpsToThreshold = 0.9;

// The add-on unit's cross-track error, scaled; its sign is the opposite of the simulator's.
double rxpScaledCrossTrackNm() { return -(cdiScaleFactor * rxpCrossTrackErrorNm()); }

// The simulator GPS's cross-track error (token 837, metres), scaled, in nautical miles.
double fsScaledCrossTrackNm() { return lookupFloat(gpsCrossTrackMetresVar) * cdiScaleFactor * kNauticalMilesPerMetreRounded; }

// Scaled cross-track error to whole deviation units, -127 to 127. A cross-track error that is
// not a number has no position on the scale and reads as no deviation.
int32_t gpsDeviationUnits(double scaledNm) {
    if (scaledNm < -kGpsFullScaleNm) {
        scaledNm = -kGpsFullScaleNm;
    } else if (scaledNm > kGpsFullScaleNm) {
        scaledNm = kGpsFullScaleNm;
    }
    int32_t units = 0;
    if (!truncateToInt32(scaledNm * kDeviationUnitsPerNm, &units)) return 0;
    return units;
}

// GPS mode with the automatic course on: keep the NAV1 course selector on the GPS desired course.
// A desired course that does not make a 32-bit whole number sends nothing.
void followGpsCourse() {
    if (gpsAutoCourse != 1) return;
    if (rxpGpsActive != 0) {
        const double desiredDeg = rxpDesiredCourseDeg();
        // The last course as the unsigned whole number it went out as.
        if (static_cast<double>(static_cast<uint32_t>(lastAutoCourse)) == desiredDeg) return;
        int32_t course = 0;
        if (!truncateToInt32(desiredDeg, &course)) return;
        lastAutoCourse = course;
        trigger_key_event(KEY_VOR1_SET, static_cast<uint32_t>(lastAutoCourse));
    } else if (fsGpsAvailable != 0) {
        const double trackDeg = lookupFloat(gpsDesiredTrackDegVar);
        int32_t whole = 0;
        if (!truncateToInt32(trackDeg, &whole)) return;
        if (whole != lastAutoCourse) {
            int32_t rounded = 0;
            if (!truncateToInt32(trackDeg + kRoundingDeg, &rounded)) return;
            lastAutoCourse = rounded;
        }
        // Sent on every call, so a turn of the course knob is undone on the next update.
        trigger_key_event(KEY_VOR1_SET, static_cast<uint32_t>(lastAutoCourse));
    }
}

bool navReceiverSelected() { return navSource == NAV_SOURCE_NAV1 || navSource == NAV_SOURCE_NAV2; }

}  // namespace

namespace ehsi_routines {

// ---- Course deviation bar ------------------------------------------------------------------------

// Deviation D: NAV deviation as delivered, GPS cross-track error in whole deviation units.
double PANEL_STDCALL cdiBarShift(ELEMENT_SPRITE*) {
    switch (navSource) {
        case NAV_SOURCE_NAV1:
            return lookupFloat(nav1DeviationVar);
        case NAV_SOURCE_NAV2:
            return lookupFloat(nav2DeviationVar);
        default: {
            // No GPS flag is tested here: without a usable unit the bar follows token 837.
            const double scaledNm = rxpGpsActive != 0 ? rxpScaledCrossTrackNm() : fsScaledCrossTrackNm();
            return gpsDeviationUnits(scaledNm);
        }
    }
}

// The bar turns with the course pointer; in GPS mode the automatic course runs first.
double PANEL_STDCALL cdiBarRotation(ELEMENT_SPRITE*) {
    if (!navReceiverSelected()) followGpsCourse();
    return courseAngleDeg(navSource);
}

// The small bar over the lower dots: NAV only with a localizer, GPS only with usable data.
double PANEL_STDCALL lateralDeviationBarX(ELEMENT_SLIDER* element) {
    if (navReceiverSelected()) {
        const bool nav1 = navSource == NAV_SOURCE_NAV1;
        const bool localizer = lookupBit(nav1 ? nav1CodeVar : nav2CodeVar, RECEIVER_CODE_LOCALIZER);
        const double deviation = lookupFloat(nav1 ? nav1DeviationVar : nav2DeviationVar);
        setHidden(&element->header, !localizer);
        return localizer ? -deviation : 0.0;
    }
    double scaledNm = 0.0;
    if (rxpGpsActive != 0) {
        scaledNm = rxpScaledCrossTrackNm();
    } else if (fsGpsUsable()) {
        scaledNm = fsScaledCrossTrackNm();
    } else {
        setHidden(&element->header, true);
        return 0.0;
    }
    setHidden(&element->header, false);
    return -gpsDeviationUnits(scaledNm);
}

// ---- Glideslope ----------------------------------------------------------------------------------

double PANEL_STDCALL glideslopePointerY(ELEMENT_SLIDER* element) {
    if (navReceiverSelected()) {
        const bool nav1 = navSource == NAV_SOURCE_NAV1;
        const bool glideslope = lookupBit(nav1 ? nav1CodeVar : nav2CodeVar, RECEIVER_CODE_GLIDESLOPE);
        const double deviation = lookupFloat(nav1 ? nav1GlideslopeVar : nav2GlideslopeVar);
        setHidden(&element->header, !glideslope);
        return glideslope ? deviation : 0.0;
    }
    setHidden(&element->header, true);
    return 0.0;
}

// Also keeps the glideslope capability of the selected receiver for the source legend and SYNC.
double PANEL_STDCALL glideslopeScaleImage(ELEMENT_ICON*) {
    switch (navSource) {
        case NAV_SOURCE_NAV1: {
            const bool glideslope = lookupBit(nav1CodeVar, RECEIVER_CODE_GLIDESLOPE);
            const double flag = lookupFloat(nav1GlideslopeFlagVar);
            nav1GlideslopeAvailable = glideslope ? 1 : 0;
            return glideslope ? 1.0 - flag : kIconNone;  // flag 1.0: plain scale, 0.0: crossed out
        }
        case NAV_SOURCE_NAV2: {
            const bool glideslope = lookupBit(nav2CodeVar, RECEIVER_CODE_GLIDESLOPE);
            const double flag = lookupFloat(nav2GlideslopeFlagVar);
            nav2GlideslopeAvailable = glideslope ? 1 : 0;
            if (!glideslope) return kIconNone;
            return flag == 1.0 ? 0.0 : 1.0;
        }
        default:
            return kIconNone;
    }
}

// ---- TO/FROM and annunciators --------------------------------------------------------------------

double PANEL_STDCALL toFromImage(ELEMENT_ICON*) {
    switch (navSource) {
        case NAV_SOURCE_NAV1:  // 0 none, 1 TO, 2 FROM
            return static_cast<int32_t>(lookupEnum(nav1ToFromVar) - 1u);
        case NAV_SOURCE_NAV2:
            return static_cast<int32_t>(lookupEnum(nav2ToFromVar) - 1u);
        default:
            if (rxpGpsActive != 0) return rxpToFromWord() != 0 ? kTriangleTo : kTriangleFrom;
            if (fsGpsAvailable != 0) {
                const double toFrom = lookupFloat(gpsToFromVar);
                if (toFrom < -kFsGpsToThreshold) return kTriangleFrom;
                if (toFrom > kFsGpsToThreshold) return kTriangleTo;
            }
            return kIconNone;
    }
}

double PANEL_STDCALL markerImage(ELEMENT_ICON* element) {
    return readFloat(element->source) - 1.0;  // 0 none, 1 OM, 2 MM, 3 IM
}

// VOR, LOC or ILS by the receiver's capabilities, GPS in GPS mode. The glideslope flags are as
// glideslopeScale last set them.
double PANEL_STDCALL navSourceImage(ELEMENT_ICON*) {
    switch (navSource) {
        case NAV_SOURCE_NAV1:
            if (nav1GlideslopeAvailable == 1) return kLegendIls1;
            navLocalizerTuned = lookupBit(nav1CodeVar, RECEIVER_CODE_LOCALIZER) ? 1 : 0;
            return navLocalizerTuned == 1 ? kLegendLoc1 : kLegendVor1;
        case NAV_SOURCE_NAV2:
            if (nav2GlideslopeAvailable == 1) return kLegendIls2;
            navLocalizerTuned = lookupBit(nav2CodeVar, RECEIVER_CODE_LOCALIZER) ? 1 : 0;
            return navLocalizerTuned == 1 ? kLegendLoc2 : kLegendVor2;
        default:
            return kLegendGps;
    }
}

double PANEL_STDCALL autoCourseImage(ELEMENT_ICON*) {
    return gpsAutoCourse == 1 && navSource == NAV_SOURCE_GPS ? 0.0 : kIconNone;
}

double PANEL_STDCALL gpsLostImage(ELEMENT_ICON*) {
    const bool gpsUsable = rxpGpsActive != 0 || fsGpsUsable();
    return navSource == NAV_SOURCE_GPS && !gpsUsable ? 0.0 : kIconNone;
}

double PANEL_STDCALL shiftImage(ELEMENT_ICON*) { return shiftActive == 1 ? 0.0 : kIconNone; }

}  // namespace ehsi_routines
