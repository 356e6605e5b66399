// The "ehsi" display stack: 31 layers, bottom first. Each layer's next list names the one layer
// drawn on top of it; the top layer, noSignalCross, has none. The face is 325 x 325 pixels and the
// card and every pointer turn about its centre 164, 165.
#include "contract/panel_services.h"
#include "contract/tokens.h"
#include "ehsi.h"

namespace {

// Every layer but the bezel goes dark while the panel or avionics power is failed.
constexpr FAILURE_RECORD kPowerFailures[] = {
    {.key = FAIL_SYSTEM_ELECTRICAL_PANELS, .action = FAIL_ACTION_NO_DRAW, .reserved = nullptr},
    {.key = FAIL_SYSTEM_ELECTRICAL_AVIONICS, .action = FAIL_ACTION_NO_DRAW, .reserved = nullptr},
    {.key = FAIL_NONE, .action = FAIL_ACTION_NONE, .reserved = nullptr},
};

// Image flags of the layers.
constexpr uint32_t kBezelFlags   = IMAGE_TRANSPARENT | IMAGE_BRIGHT | IMAGE_NO_STATIC_BLENDING;  // 0x15
constexpr uint32_t kOverlayFlags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT;               // 0x07
constexpr uint32_t kTurningFlags = kOverlayFlags | IMAGE_BILINEAR_COLOR;                          // 0x87
constexpr uint32_t kTextFlags    = IMAGE_ERASE | IMAGE_BRIGHT;                                    // 0x06
constexpr uint32_t kLitTextFlags = kTextFlags | IMAGE_LUMINOUS_PARTIAL;                           // 0x8006

// Text appearance shared by every readout.
constexpr int32_t    kTextWeight = 400;
constexpr uint8_t    kTextCharset = 1;
constexpr uint32_t   kTextCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;  // 0x25

// Colours (COLORREF 0x00BBGGRR).
constexpr uint32_t kWhite    = 0x00FFFFFF;
constexpr uint32_t kBlack    = 0x00000000;
constexpr uint32_t kGreen    = 0x0000FF00;
constexpr uint32_t kCyan     = 0x00FFFF00;
constexpr uint32_t kMagenta  = 0x00FF00FF;
constexpr uint32_t kOrange   = 0x000080FF;
constexpr uint32_t kDarkGrey = 0x00101010;

constexpr PIXPOINT kFaceCentre = {.x = 164, .y = 165};

// The layers, declared first so that each next list can name the layer above it.
extern ELEMENT_STATIC_IMAGE bezelBackground;
extern ELEMENT_ICON   litBezel;
extern ELEMENT_SPRITE compassCard;
extern ELEMENT_SPRITE cdiBar;
extern ELEMENT_NEEDLE coursePointer;
extern ELEMENT_NEEDLE bearingPointer1;
extern ELEMENT_NEEDLE bearingPointer2;
extern ELEMENT_NEEDLE headingBugNeedle;
extern ELEMENT_ICON   glideslopeScale;
extern ELEMENT_SLIDER glideslopePointer;
extern ELEMENT_STRING headingText;
extern ELEMENT_STRING headingBugText;
extern ELEMENT_STRING courseText;
extern ELEMENT_STRING groundSpeedText;
extern ELEMENT_STRING navDistanceText;
extern ELEMENT_STRING bearing1DistanceText;
extern ELEMENT_STRING bearing2DistanceText;
extern ELEMENT_STRING bearing2SourceText;
extern ELEMENT_STRING bearing1SourceText;
extern ELEMENT_STRING bearing2Text;
extern ELEMENT_STRING bearing1Text;
extern ELEMENT_STRING navStationText;
extern ELEMENT_ICON   navSourceAnnunciator;
extern ELEMENT_ICON   shiftAnnunciator;
extern ELEMENT_ICON   markerAnnunciator;
extern ELEMENT_ICON   toFromIndicator;
extern ELEMENT_SLIDER lateralDeviationBar;
extern ELEMENT_ICON   autoCourseAnnunciator;
extern ELEMENT_ICON   gpsLostAnnunciator;
extern ELEMENT_STRING cdiScaleText;
extern ELEMENT_ICON   noSignalCross;

// Next lists: the layer drawn on top of each one.
ELEMENT_HEADER* aboveBezelBackground[]      = {&litBezel.header, nullptr};
ELEMENT_HEADER* aboveLitBezel[]             = {&compassCard.header, nullptr};
ELEMENT_HEADER* aboveCompassCard[]          = {&cdiBar.header, nullptr};
ELEMENT_HEADER* aboveCdiBar[]               = {&coursePointer.header, nullptr};
ELEMENT_HEADER* aboveCoursePointer[]        = {&bearingPointer1.header, nullptr};
ELEMENT_HEADER* aboveBearingPointer1[]      = {&bearingPointer2.header, nullptr};
ELEMENT_HEADER* aboveBearingPointer2[]      = {&headingBugNeedle.header, nullptr};
ELEMENT_HEADER* aboveHeadingBugNeedle[]     = {&glideslopeScale.header, nullptr};
ELEMENT_HEADER* aboveGlideslopeScale[]      = {&glideslopePointer.header, nullptr};
ELEMENT_HEADER* aboveGlideslopePointer[]    = {&headingText.header, nullptr};
ELEMENT_HEADER* aboveHeadingText[]          = {&headingBugText.header, nullptr};
ELEMENT_HEADER* aboveHeadingBugText[]       = {&courseText.header, nullptr};
ELEMENT_HEADER* aboveCourseText[]           = {&groundSpeedText.header, nullptr};
ELEMENT_HEADER* aboveGroundSpeedText[]      = {&navDistanceText.header, nullptr};
ELEMENT_HEADER* aboveNavDistanceText[]      = {&bearing1DistanceText.header, nullptr};
ELEMENT_HEADER* aboveBearing1DistanceText[] = {&bearing2DistanceText.header, nullptr};
ELEMENT_HEADER* aboveBearing2DistanceText[] = {&bearing2SourceText.header, nullptr};
ELEMENT_HEADER* aboveBearing2SourceText[]   = {&bearing1SourceText.header, nullptr};
ELEMENT_HEADER* aboveBearing1SourceText[]   = {&bearing2Text.header, nullptr};
ELEMENT_HEADER* aboveBearing2Text[]         = {&bearing1Text.header, nullptr};
ELEMENT_HEADER* aboveBearing1Text[]         = {&navStationText.header, nullptr};
ELEMENT_HEADER* aboveNavStationText[]       = {&navSourceAnnunciator.header, nullptr};
ELEMENT_HEADER* aboveNavSourceAnnunciator[] = {&shiftAnnunciator.header, nullptr};
ELEMENT_HEADER* aboveShiftAnnunciator[]     = {&markerAnnunciator.header, nullptr};
ELEMENT_HEADER* aboveMarkerAnnunciator[]    = {&toFromIndicator.header, nullptr};
ELEMENT_HEADER* aboveToFromIndicator[]      = {&lateralDeviationBar.header, nullptr};
ELEMENT_HEADER* aboveLateralDeviationBar[]  = {&autoCourseAnnunciator.header, nullptr};
ELEMENT_HEADER* aboveAutoCourseAnnunciator[] = {&gpsLostAnnunciator.header, nullptr};
ELEMENT_HEADER* aboveGpsLostAnnunciator[]   = {&cdiScaleText.header, nullptr};
ELEMENT_HEADER* aboveCdiScaleText[]         = {&noSignalCross.header, nullptr};

// ---- 1-2: bezel and lit legends ----------------------------------------------------------------

ELEMENT_STATIC_IMAGE bezelBackground = {
    .header = {.kind = ELEMENT_KIND_STATIC_IMAGE, .bitmapId = 0x1000, .position = {0, 0},
               .gauge = &ehsiGauge, .nextList = aboveBezelBackground, .failures = nullptr,
               .imageFlags = kBezelFlags},
};

ELEMENT_ICON litBezel = {
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1005, .position = {0, 0},
               .gauge = &ehsiGauge, .nextList = aboveLitBezel, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .source = {.token = PANEL_LIGHTS},
    .switchType = 0, .imageCount = 1,
    .updateCallback = litBezelImage,
};

// ---- 3-8: card, deviation bar and pointers, all turning about the face centre -------------------

ELEMENT_SPRITE compassCard = {  // mask 0x1011
    .header = {.kind = ELEMENT_KIND_SPRITE, .bitmapId = 0x1010, .position = {42, 38},
               .offset = {165, 164},  // the rose's centre stands one pixel off the face centre
               .gauge = &ehsiGauge, .nextList = aboveCompassCard, .failures = kPowerFailures,
               .imageFlags = kTurningFlags},
    .sourceRotation = {.token = PLANE_HEADING_DEGREES_MAGNETIC}, .scaleRotation = 1.0,
    .textureScaleX = 1.0f, .textureScaleY = 1.0f,
    .updateRotationCallback = compassCardRotation,
};

ELEMENT_SPRITE cdiBar = {  // mask 0x1041
    .header = {.kind = ELEMENT_KIND_SPRITE, .bitmapId = 0x1040, .position = {36, 37},
               .offset = kFaceCentre,
               .gauge = &ehsiGauge, .nextList = aboveCdiBar, .failures = kPowerFailures,
               .imageFlags = kTurningFlags},
    .sourceX = {.token = VOR1_NEEDLE}, .scaleX = -0.4,
    .sourceRotation = {.token = HSI_OBI_NEEDLE}, .scaleRotation = -1.0,
    .textureScaleX = 1.0f, .textureScaleY = 1.0f,
    .updateXCallback = cdiBarShift,
    .updateRotationCallback = cdiBarRotation,
};

ELEMENT_NEEDLE coursePointer = {
    .header = {.kind = ELEMENT_KIND_NEEDLE, .bitmapId = 0x1020, .position = kFaceCentre,
               .offset = {61, 115},
               .gauge = &ehsiGauge, .nextList = aboveCoursePointer, .failures = kPowerFailures,
               .imageFlags = kTurningFlags},
    .source = {.token = HSI_OBI_NEEDLE},
    .updateCallback = coursePointerAngle,
};

ELEMENT_NEEDLE bearingPointer1 = {
    .header = {.kind = ELEMENT_KIND_NEEDLE, .bitmapId = 0x1050, .position = kFaceCentre,
               .offset = {127, 21},
               .gauge = &ehsiGauge, .nextList = aboveBearingPointer1, .failures = kPowerFailures,
               .imageFlags = kTurningFlags},
    .source = {.token = VOR2_BEARING_DEGREES},
    .updateCallback = bearingPointer1Angle,
};

ELEMENT_NEEDLE bearingPointer2 = {
    .header = {.kind = ELEMENT_KIND_NEEDLE, .bitmapId = 0x1060, .position = kFaceCentre,
               .offset = {120, 21},
               .gauge = &ehsiGauge, .nextList = aboveBearingPointer2, .failures = kPowerFailures,
               .imageFlags = kTurningFlags},
    .source = {.token = ADF_NEEDLE},
    .updateCallback = bearingPointer2Angle,
};

ELEMENT_NEEDLE headingBugNeedle = {
    .header = {.kind = ELEMENT_KIND_NEEDLE, .bitmapId = 0x1030, .position = kFaceCentre,
               .offset = {-115, 16},  // the bug rides 115 to 127 pixels out from the centre
               .gauge = &ehsiGauge, .nextList = aboveHeadingBugNeedle, .failures = kPowerFailures,
               .imageFlags = kTurningFlags},
    .source = {.token = AUTOPILOT_HEADING_LOCK_DIR},
    .updateCallback = headingBugAngle,
};

// ---- 9-10: glideslope ---------------------------------------------------------------------------

ELEMENT_ICON glideslopeScale = {  // 0x1070 scale, 0x1071 crossed out
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1070, .position = {288, 108},
               .gauge = &ehsiGauge, .nextList = aboveGlideslopeScale, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .switchType = 0, .imageCount = 2,
    .updateCallback = glideslopeScaleImage,
};

ELEMENT_SLIDER glideslopePointer = {
    .header = {.kind = ELEMENT_KIND_SLIDER, .bitmapId = 0x1080, .position = {285, 165},
               .gauge = &ehsiGauge, .nextList = aboveGlideslopePointer, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .sourceY = {.token = VOR1_GS_NEEDLE}, .scaleY = 0.6,
    .updateYCallback = glideslopePointerY,
};

// ---- 11-22: text readouts -----------------------------------------------------------------------

ELEMENT_STRING headingText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {145, 12},
               .gauge = &ehsiGauge, .nextList = aboveHeadingText, .failures = kPowerFailures,
               .imageFlags = kTextFlags},
    .sources = {{.token = PLANE_HEADING_DEGREES_MAGNETIC}, {.token = TOKEN_NONE}, {.token = TICK18}},
    .boxSize = {40, 16},
    .textColor = kWhite, .backgroundColor = kDarkGrey, .highlightColor = kBlack,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 3,
    .updateCallback = headingTextUpdate,
};

ELEMENT_STRING headingBugText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {240, 45},
               .gauge = &ehsiGauge, .nextList = aboveHeadingBugText, .failures = kPowerFailures,
               .imageFlags = kTextFlags},
    .sources = {{.token = AUTOPILOT_HEADING_LOCK_DIR}, {.token = TOKEN_NONE}, {.token = TICK18}},
    .boxSize = {45, 20},
    .textColor = kOrange, .backgroundColor = kDarkGrey, .highlightColor = kBlack,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 3,
    .updateCallback = headingBugTextUpdate,
};

ELEMENT_STRING courseText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {50, 45},
               .gauge = &ehsiGauge, .nextList = aboveCourseText, .failures = kPowerFailures,
               .imageFlags = kTextFlags},
    .sources = {{.token = VOR1_OBI}, {.token = TOKEN_NONE}, {.token = TICK18}},
    .boxSize = {45, 20},
    .textColor = kGreen, .backgroundColor = kDarkGrey, .highlightColor = kBlack,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 3,
    .updateCallback = courseTextUpdate,
};

ELEMENT_STRING groundSpeedText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {205, 12},
               .gauge = &ehsiGauge, .nextList = aboveGroundSpeedText, .failures = kPowerFailures,
               .imageFlags = kTextFlags},
    .sources = {{.token = TOKEN_NONE}, {.token = TOKEN_NONE}, {.token = TICK18}},
    .boxSize = {80, 16},
    .textColor = kGreen, .backgroundColor = kBlack, .highlightColor = kGreen,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 6,
    .updateCallback = groundSpeedTextUpdate,
};

ELEMENT_STRING navDistanceText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {40, 30},
               .gauge = &ehsiGauge, .nextList = aboveNavDistanceText, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = DME1_DISTANCE}, {.token = DME2_DISTANCE}, {.token = TICK18}},
    .boxSize = {80, 16},
    .textColor = kGreen, .backgroundColor = kBlack, .highlightColor = kGreen,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 7,
    .updateCallback = navDistanceTextUpdate,
};

ELEMENT_STRING bearing1DistanceText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {45, 281},
               .gauge = &ehsiGauge, .nextList = aboveBearing1DistanceText, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = DME1_DISTANCE}, {.token = DME2_DISTANCE}, {.token = TICK18}},
    .boxSize = {80, 16},
    .textColor = kCyan, .backgroundColor = kBlack, .highlightColor = kCyan,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 7,
    .updateCallback = bearing1DistanceTextUpdate,
};

ELEMENT_STRING bearing2DistanceText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {210, 280},
               .gauge = &ehsiGauge, .nextList = aboveBearing2DistanceText, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = DME1_DISTANCE}, {.token = DME2_DISTANCE}, {.token = TICK18}},
    .boxSize = {80, 16},
    .textColor = kMagenta, .backgroundColor = kBlack, .highlightColor = kMagenta,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 7,
    .updateCallback = bearing2DistanceTextUpdate,
};

ELEMENT_STRING bearing2SourceText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {240, 266},
               .gauge = &ehsiGauge, .nextList = aboveBearing2SourceText, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = DME1_DISTANCE}, {.token = DME2_DISTANCE}, {.token = TICK18}},
    .boxSize = {40, 16},
    .textColor = kMagenta, .backgroundColor = kBlack, .highlightColor = kMagenta,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 4,
    .updateCallback = bearing2SourceTextUpdate,
};

ELEMENT_STRING bearing1SourceText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {45, 266},
               .gauge = &ehsiGauge, .nextList = aboveBearing1SourceText, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = DME1_DISTANCE}, {.token = DME2_DISTANCE}, {.token = TICK18}},
    .boxSize = {40, 16},
    .textColor = kCyan, .backgroundColor = kBlack, .highlightColor = kCyan,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 4,
    .updateCallback = bearing1SourceTextUpdate,
};

ELEMENT_STRING bearing2Text = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {240, 296},
               .gauge = &ehsiGauge, .nextList = aboveBearing2Text, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = DME1_DISTANCE}, {.token = DME2_DISTANCE}, {.token = TICK18}},
    .boxSize = {40, 16},
    .textColor = kMagenta, .backgroundColor = kBlack, .highlightColor = kMagenta,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 3,
    .updateCallback = bearing2TextUpdate,
};

ELEMENT_STRING bearing1Text = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {45, 296},
               .gauge = &ehsiGauge, .nextList = aboveBearing1Text, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = VOR1_BEARING_DEGREES}, {.token = VOR2_BEARING_DEGREES}, {.token = TICK18}},
    .boxSize = {40, 16},
    .textColor = kCyan, .backgroundColor = kBlack, .highlightColor = kCyan,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 3,
    .updateCallback = bearing1TextUpdate,
};

ELEMENT_STRING navStationText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {47, 12},
               .gauge = &ehsiGauge, .nextList = aboveNavStationText, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = VOR1_IDENTITY}, {.token = VOR2_IDENTITY}, {.token = TICK18}},
    .boxSize = {95, 18},
    .textColor = kGreen, .backgroundColor = kBlack, .highlightColor = kGreen,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 9,
    .updateCallback = navStationTextUpdate,
};

// ---- 23-29: annunciators and the lateral deviation bar -----------------------------------------

ELEMENT_ICON navSourceAnnunciator = {  // 0x1110..0x1116: VOR1 LOC1 ILS1 VOR2 LOC2 ILS2 GPS
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1110, .position = {15, 55},
               .gauge = &ehsiGauge, .nextList = aboveNavSourceAnnunciator, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .switchType = 0, .imageCount = 7,
    .updateCallback = navSourceImage,
};

ELEMENT_ICON shiftAnnunciator = {
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1090, .position = {85, 300},
               .gauge = &ehsiGauge, .nextList = aboveShiftAnnunciator, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .switchType = 0, .imageCount = 1,
    .updateCallback = shiftImage,
};

ELEMENT_ICON markerAnnunciator = {  // 0x1200 OM, 0x1201 MM, 0x1202 IM
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1200, .position = {270, 235},
               .gauge = &ehsiGauge, .nextList = aboveMarkerAnnunciator, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .source = {.token = MARKER_BEACON_STATE},
    .switchType = 0, .imageCount = 3,
    .updateCallback = markerImage,
};

ELEMENT_ICON toFromIndicator = {  // 0x1220 TO, 0x1221 FROM
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1220, .position = {140, 85},
               .gauge = &ehsiGauge, .nextList = aboveToFromIndicator, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .source = {.token = VOR1_TF_FLAG},
    .switchType = 0, .imageCount = 2,
    .updateCallback = toFromImage,
};

ELEMENT_SLIDER lateralDeviationBar = {
    .header = {.kind = ELEMENT_KIND_SLIDER, .bitmapId = 0x1210, .position = {162, 290},
               .gauge = &ehsiGauge, .nextList = aboveLateralDeviationBar, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .scaleX = -0.5,
    .updateXCallback = lateralDeviationBarX,
};

ELEMENT_ICON autoCourseAnnunciator = {
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1230, .position = {30, 50},
               .gauge = &ehsiGauge, .nextList = aboveAutoCourseAnnunciator, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .switchType = 0, .imageCount = 1,
    .updateCallback = autoCourseImage,
};

ELEMENT_ICON gpsLostAnnunciator = {  // lies over the left part of navStationText
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1240, .position = {44, 15},
               .gauge = &ehsiGauge, .nextList = aboveGpsLostAnnunciator, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .switchType = 0, .imageCount = 1,
    .updateCallback = gpsLostImage,
};

// ---- 30-31: CDI scale and, on top, the red cross over the lower deviation scale ------------------

ELEMENT_STRING cdiScaleText = {
    .header = {.kind = ELEMENT_KIND_STRING, .bitmapId = -1, .position = {15, 140},
               .gauge = &ehsiGauge, .nextList = aboveCdiScaleText, .failures = kPowerFailures,
               .imageFlags = kLitTextFlags},
    .sources = {{.token = TOKEN_NONE}, {.token = TOKEN_NONE}, {.token = TICK18}},
    .boxSize = {20, 16},
    .textColor = kWhite, .backgroundColor = kBlack, .highlightColor = kCyan,
    .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
    .drawTextFlags = kTextCentred, .maxChars = 2,
    .updateCallback = cdiScaleTextUpdate,
};

ELEMENT_ICON noSignalCross = {
    .header = {.kind = ELEMENT_KIND_ICON, .bitmapId = 0x1250, .position = {100, 291},
               .gauge = &ehsiGauge, .nextList = nullptr, .failures = kPowerFailures,
               .imageFlags = kOverlayFlags},
    .switchType = 0, .imageCount = 1,
    .updateCallback = noSignalCrossImage,
};

}  // namespace

ELEMENT_HEADER* ehsiElementList[] = {&bezelBackground.header, nullptr};
