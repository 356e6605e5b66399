// "Tovrel": the ground distance, in nautical miles, still to fly before the aircraft reaches the
// altitude selected on the autopilot at its present vertical speed and ground speed.
#include <cmath>

#include "contract/panel_services.h"
#include "contract/text_format.h"
#include "contract/tokens.h"
#include "range_constants.h"
#include "structure.h"
#include "tovrel_bitmaps.h"

extern GAUGEHDR tovrelGauge;
static double PANEL_STDCALL rangeTextCallback(ELEMENT_STRING* element);

static SimVar altitudeM         = {.token = PLANE_ALTITUDE};
static SimVar selectedAltitudeFt = {.token = AUTOPILOT_ALTITUDE_LOCK_VAR};
static SimVar groundSpeedMps    = {.token = GPS_GROUND_SPEED};
// Vertical speed is the element's own source (token 65); the callback refreshes it too, so that
// all four values are read at the same moment.
static SimVar verticalSpeedRaw  = {.token = VERTICAL_SPEED};

static const FAILURE_RECORD rangeTextFailures[] = {
    {.key = FAIL_SYSTEM_ELECTRICAL_AVIONICS, .action = FAIL_ACTION_NO_DRAW, .reserved = nullptr},
    {.key = FAIL_SYSTEM_ELECTRICAL_PANELS,   .action = FAIL_ACTION_NO_DRAW, .reserved = nullptr},
    {.key = FAIL_NONE,                       .action = FAIL_ACTION_NONE,    .reserved = nullptr},
};

namespace {

// The layers, declared first so that the frame's next list can name the text above it, and their
// next lists, in the order of the gauge's layer table.
TOVREL_LAYER_ROWS(LAYER_RECORD_DECLARATION)

constexpr ELEMENT_HEADER* kLayerRecords[] = {TOVREL_LAYER_ROWS(LAYER_RECORD_HEADER)};
LayerChain<tovrel_layer::count> chain = chainOf(kLayerRecords);

ELEMENT_STRING rangeText = {
    .header = {
        .kind       = tovrel_layer::kKinds[tovrel_layer::rangeText],
        .bitmapId   = -1,
        .position   = {.x = 9, .y = 7},
        .gauge      = &tovrelGauge,
        .nextList   = nextListOf(chain, tovrel_layer::rangeText),
        .failures   = rangeTextFailures,
        .imageFlags = IMAGE_ERASE | IMAGE_BRIGHT,
    },
    .sources         = {{.token = VERTICAL_SPEED}, {.token = TOKEN_NONE}, {.token = TOKEN_NONE}},
    .boxSize         = {.x = 32, .y = 9},
    .textColor       = kRangeColorWhite,
    .backgroundColor = kRangeColorBlack,
    .highlightColor  = kRangeColorGrey,
    .fontFace        = "Courier New",
    .fontWeight      = 400,
    .charset         = 1,
    .drawTextFlags   = DT_CENTER | DT_VCENTER | DT_SINGLELINE,
    .maxChars        = kRangeTextChars,
    .updateCallback  = hostEntry<rangeTextCallback>,
};

ELEMENT_STATIC_IMAGE rangeFrame = {
    .header = {
        .kind       = tovrel_layer::kKinds[tovrel_layer::rangeFrame],
        .bitmapId   = kRangeFrameBitmap,
        .position   = {.x = 0, .y = 0},
        .gauge      = &tovrelGauge,
        .nextList   = nextListOf(chain, tovrel_layer::rangeFrame),
        .failures   = nullptr,
        .imageFlags = IMAGE_TRANSPARENT,
    },
};

}  // namespace

static ELEMENT_HEADER* tovrelElements[] = {kLayerRecords[0], nullptr};

GAUGEHDR tovrelGauge = withLifecycleRoutines({
    .headerVersion   = GAUGE_HEADER_VERSION_700,
    .name            = kTovrelGaugeName,
    .elementList     = tovrelElements,
    .sizeXMm         = 100,
    .mouseRects      = nullptr,
    .serviceCallback = nullptr,
});

MODULE_LINKAGE Linkage = {
    .moduleId     = MODULE_ID_VALUE,
    .moduleInit   = moduleInit,
    .moduleDeinit = moduleInit,  // one empty routine serves both
    .flags        = 0,
    .priority     = 0,
    .version      = 0,
    .gaugeList    = {&tovrelGauge, nullptr},
};

constexpr char kNoRangeText[] = "---.--";
constexpr int kRangeDecimals = 2;
constexpr int kRangeWidth = 3;  // "%03.2f"

// The text, cut to the element's character count.
static void writeText(ELEMENT_STRING* element, const char* text, int length) {
    if (length > element->maxChars) length = element->maxChars;
    for (int i = 0; i < length; ++i) element->text[i] = text[i];
    element->text[length] = '\0';
}

static double showNoRange(ELEMENT_STRING* element) {
    writeText(element, kNoRangeText, sizeof kNoRangeText - 1);
    return 0.0;
}

static double PANEL_STDCALL rangeTextCallback(ELEMENT_STRING* element) {
    lookup_var(&altitudeM);
    lookup_var(&selectedAltitudeFt);
    lookup_var(&groundSpeedMps);
    lookup_var(&verticalSpeedRaw);

    if (element->text == nullptr) return 0.0;  // no buffer from the host: nothing to write into

    const double differenceM = selectedAltitudeFt.value.number * kMetresPerFootRounded - altitudeM.value.number;
    const double verticalSpeedMps = verticalSpeedRaw.value.number * kVerticalSpeedUnitMps;
    const double groundSpeed = groundSpeedMps.value.number;

    // A value the simulator cannot mean (not finite) gives no range, like any other missing data.
    if (!std::isfinite(differenceM) || !std::isfinite(verticalSpeedMps) || !std::isfinite(groundSpeed)) {
        return showNoRange(element);
    }
    if (!(std::fabs(verticalSpeedMps) >= kMinVerticalSpeedMps)) return showNoRange(element);
    if (!(std::fabs(differenceM) >= kMinAltitudeDifferenceM)) return showNoRange(element);
    if (!(differenceM * verticalSpeedMps >= 0.0)) return showNoRange(element);
    if (!(groundSpeed >= kMinGroundSpeedMps)) return showNoRange(element);

    const double rangeNm = groundSpeed * (differenceM / verticalSpeedMps) * kNauticalMilesPerMetre;
    double shownNm = rangeNm;
    if (rangeNm > kMaxRangeNm) {
        shownNm = kMaxRangeNm;
        element->textColor = kRangeColorRed;
    } else if (rangeNm >= 0.0) {
        element->textColor = kRangeColorWhite;
    } else {
        return showNoRange(element);  // an infinite ground speed times zero: no sensible range
    }
    char text[kFormatRoom];
    const int length = formatFixed(text, shownNm, kRangeDecimals, kRangeWidth);  // 0.00 to 999.99: always
    if (length < 0) return showNoRange(element);
    writeText(element, text, length);
    return shownNm;
}
