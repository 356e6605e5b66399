// The "ehsi" display stack: the records of the layers that the gauge's layer table (structure.h)
// names, bottom first. Each layer's next list names the one layer drawn on top of it; the top
// layer has none. The face is 325 x 325 pixels and the card and every pointer turn about its
// centre 164, 165.
#include "contract/panel_services.h"
#include "contract/tokens.h"
#include "ehsi.h"
#include "orvane_ehsi_bitmaps.h"
#include "structure.h"

namespace {

// Every layer but the bezel goes dark while the panel or avionics power is failed.
constexpr FAILURE_RECORD kPowerFailures[] = {
    {.key = FAIL_SYSTEM_ELECTRICAL_PANELS, .action = FAIL_ACTION_NO_DRAW, .reserved = nullptr},
    {.key = FAIL_SYSTEM_ELECTRICAL_AVIONICS, .action = FAIL_ACTION_NO_DRAW, .reserved = nullptr},
    {.key = FAIL_NONE, .action = FAIL_ACTION_NONE, .reserved = nullptr},
};

// Image flags of the layers.
constexpr uint32_t kBezelFlags   = IMAGE_TRANSPARENT | IMAGE_BRIGHT | IMAGE_NO_STATIC_BLENDING;  // 0x15
// These flags are only the starting state. setHidden sets and clears IMAGE_HIDDEN in an element's
// imageFlags while the gauge runs, so no constant here includes that bit and the elements
// themselves cannot be const.
constexpr uint32_t kOverlayFlags = IMAGE_TRANSPARENT | IMAGE_ERASE | IMAGE_BRIGHT;               // 0x07
// Used for the card, the bar and the needles, which are redrawn at arbitrary angles. Bilinear
// filtering smooths the resampled pixels; unturned icons and sliders do without it. 0x07 plus 0x80
// gives 0x87.
constexpr uint32_t kTurningFlags = kOverlayFlags | IMAGE_BILINEAR_COLOR;                          // 0x87
// IMAGE_TRANSPARENT is left out because a readout has no bitmap to key out; it has a box with a
// background colour of its own.
constexpr uint32_t kTextFlags    = IMAGE_ERASE | IMAGE_BRIGHT;                                    // 0x06
constexpr uint32_t kLitTextFlags = kTextFlags | IMAGE_LUMINOUS_PARTIAL;                           // 0x8006

// Text appearance shared by every readout.
constexpr int32_t    kTextWeight = 400;
constexpr uint8_t    kTextCharset = 1;
// DT_VCENTER takes effect only together with DT_SINGLELINE, so dropping the single-line flag would
// also lose the vertical centring.
constexpr uint32_t   kTextCentred = DT_CENTER | DT_VCENTER | DT_SINGLELINE;  // 0x25

// Colours (COLORREF 0x00BBGGRR).
constexpr uint32_t kWhite    = 0x00FFFFFF;
constexpr uint32_t kBlack    = 0x00000000;
constexpr uint32_t kGreen    = 0x0000FF00;
// Blue is the high byte and red the low one, the reverse of the usual RGB notation. Cyan is
// therefore FF blue, FF green, 00 red; read as RGB, the same digits would be yellow.
constexpr uint32_t kCyan     = 0x00FFFF00;
constexpr uint32_t kMagenta  = 0x00FF00FF;
// Red FF, green 80, blue 00.
constexpr uint32_t kOrange   = 0x000080FF;
constexpr uint32_t kDarkGrey = 0x00101010;

// For the needles this is the position, the point on the face where the pivot lands, and their
// offset is the pivot inside the bitmap. cdiBar passes it as its offset instead.
constexpr PIXPOINT kFaceCentre = {.x = 164, .y = 165};

// The layers, declared first so that each next list can name the layer above it, and their next
// lists, in the order of the gauge's layer table.
EHSI_LAYER_ROWS(LAYER_RECORD_DECLARATION)

constexpr ELEMENT_HEADER* kLayerRecords[] = {EHSI_LAYER_ROWS(LAYER_RECORD_HEADER)};
LayerChain<ehsi_layer::count> chain = chainOf(kLayerRecords);

// The part every layer starts with: which layer it is (and so what kind, and the layer above it),
// its first bitmap, where it stands and how it is drawn, and the failures that hide it (those of
// the power, but for the bezel).
constexpr ELEMENT_HEADER layer(ehsi_layer::Id id, int32_t bitmapId, PIXPOINT position, uint32_t flags,
                               PIXPOINT offset = {0, 0}, const FAILURE_RECORD* failures = kPowerFailures) {
    return {.kind = ehsi_layer::kKinds[id], .bitmapId = bitmapId, .position = position, .offset = offset,
            .gauge = &ehsiGauge, .nextList = nextListOf(chain, id), .failures = failures, .imageFlags = flags};
}

// A readout's colours: the text, the box behind it, and the highlight.
struct TextColours {
    // All three are COLORREF values in the byte order used above.
    uint32_t text, background, highlight;
};
// The highlight is black whatever the text colour: onGrey(kOrange) gives orange text, a dark grey
// box and a black highlight.
constexpr TextColours onGrey(uint32_t text) { return {.text = text, .background = kDarkGrey, .highlight = kBlack}; }
// The highlight repeats the text colour: onBlack(kCyan) gives cyan, black, cyan. A readout that
// needs a different highlight has to spell out its TextColours, as cdiScaleText does.
constexpr TextColours onBlack(uint32_t text) { return {.text = text, .background = kBlack, .highlight = text}; }

// A text readout: a string element in the readouts' font, centred in its box, rebuilt from its two
// sources and the 18 Hz tick (the third source, which times its refreshes).
constexpr ELEMENT_STRING readout(ehsi_layer::Id id, uint32_t flags, PIXPOINT position, PIXPOINT boxSize,
                                 uint16_t maxChars, TextColours colours, int32_t firstToken, int32_t secondToken,
                                 STRING_CALLBACK update) {
    return {
        .header = layer(id, -1, position, flags),
        .sources = {{.token = firstToken}, {.token = secondToken}, {.token = TICK18}},
        .boxSize = boxSize,
        .textColor = colours.text, .backgroundColor = colours.background, .highlightColor = colours.highlight,
        .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
        .drawTextFlags = kTextCentred, .maxChars = maxChars,
        .updateCallback = update,
    };
}

// ---- The bezel and the lit legends -------------------------------------------------------------

ELEMENT_STATIC_IMAGE bezelBackground = {
    .header = layer(ehsi_layer::bezelBackground, kBezelBitmap, {0, 0}, kBezelFlags, {0, 0},
                    nullptr),  // the bezel stays when the power fails
};

ELEMENT_ICON litBezel = {
    .header = layer(ehsi_layer::litBezel, kBezelLitBitmap, {0, 0}, kOverlayFlags),
    .source = {.token = PANEL_LIGHTS},
    .switchType = 0, .imageCount = 1,
    .updateCallback = litBezelImage,
};

// ---- The card, the deviation bar and the pointers, all turning about the face centre ------------

ELEMENT_SPRITE compassCard = {  // mask kCompassCardMaskBitmap
    .header = layer(ehsi_layer::compassCard, kCompassCardBitmap, {42, 38}, kTurningFlags,
                    {165, 164}),  // the rose's centre stands one pixel off the face centre
    .sourceRotation = {.token = PLANE_HEADING_DEGREES_MAGNETIC}, .scaleRotation = 1.0,
    .textureScaleX = 1.0f, .textureScaleY = 1.0f,
    .updateRotationCallback = compassCardRotation,
};

ELEMENT_SPRITE cdiBar = {  // mask kDeviationBarMaskBitmap
    .header = layer(ehsi_layer::cdiBar, kDeviationBarBitmap, {36, 37}, kTurningFlags, kFaceCentre),
    .sourceX = {.token = VOR1_NEEDLE}, .scaleX = -0.4,
    .sourceRotation = {.token = HSI_OBI_NEEDLE}, .scaleRotation = -1.0,
    .textureScaleX = 1.0f, .textureScaleY = 1.0f,
    .updateXCallback = cdiBarShift,
    .updateRotationCallback = cdiBarRotation,
};

ELEMENT_NEEDLE coursePointer = {
    .header = layer(ehsi_layer::coursePointer, kCoursePointerBitmap, kFaceCentre, kTurningFlags,
                    {61, 115}),
    .source = {.token = HSI_OBI_NEEDLE},
    .updateCallback = coursePointerAngle,
};

ELEMENT_NEEDLE bearingPointer1 = {
    .header = layer(ehsi_layer::bearingPointer1, kBearingPointer1Bitmap, kFaceCentre, kTurningFlags,
                    {127, 21}),
    .source = {.token = VOR2_BEARING_DEGREES},
    .updateCallback = bearingPointer1Angle,
};

ELEMENT_NEEDLE bearingPointer2 = {
    .header = layer(ehsi_layer::bearingPointer2, kBearingPointer2Bitmap, kFaceCentre, kTurningFlags,
                    {120, 21}),
    .source = {.token = ADF_NEEDLE},
    .updateCallback = bearingPointer2Angle,
};

ELEMENT_NEEDLE headingBugNeedle = {
    .header = layer(ehsi_layer::headingBugNeedle, kHeadingBugBitmap, kFaceCentre, kTurningFlags,
                    {-115, 16}),  // the bug rides 115 to 127 pixels out from the centre
    .source = {.token = AUTOPILOT_HEADING_LOCK_DIR},
    .updateCallback = headingBugAngle,
};

// ---- The glideslope ----------------------------------------------------------------------------

ELEMENT_ICON glideslopeScale = {  // the scale, then kGlideslopeScaleCrossedBitmap
    .header = layer(ehsi_layer::glideslopeScale, kGlideslopeScaleBitmap, {288, 108}, kOverlayFlags),
    .switchType = 0, .imageCount = 2,
    .updateCallback = glideslopeScaleImage,
};

ELEMENT_SLIDER glideslopePointer = {
    .header = layer(ehsi_layer::glideslopePointer, kGlideslopePointerBitmap, {285, 165}, kOverlayFlags),
    .sourceY = {.token = VOR1_GS_NEEDLE}, .scaleY = 0.6,
    .updateYCallback = glideslopePointerY,
};

// ---- The text readouts -------------------------------------------------------------------------
//
//     layer, image flags, position, box size, characters, colours, first and second source, callback

ELEMENT_STRING headingText = readout(ehsi_layer::headingText, kTextFlags, {145, 12}, {40, 16}, 3, onGrey(kWhite),
                                     PLANE_HEADING_DEGREES_MAGNETIC, TOKEN_NONE, headingTextUpdate);
ELEMENT_STRING headingBugText = readout(ehsi_layer::headingBugText, kTextFlags, {240, 45}, {45, 20}, 3,
                                        onGrey(kOrange), AUTOPILOT_HEADING_LOCK_DIR, TOKEN_NONE, headingBugTextUpdate);
ELEMENT_STRING courseText = readout(ehsi_layer::courseText, kTextFlags, {50, 45}, {45, 20}, 3, onGrey(kGreen),
                                    VOR1_OBI, TOKEN_NONE, courseTextUpdate);
ELEMENT_STRING groundSpeedText = readout(ehsi_layer::groundSpeedText, kTextFlags, {205, 12}, {80, 16}, 6,
                                         onBlack(kGreen), TOKEN_NONE, TOKEN_NONE, groundSpeedTextUpdate);
ELEMENT_STRING navDistanceText = readout(ehsi_layer::navDistanceText, kLitTextFlags, {40, 30}, {80, 16}, 7,
                                         onBlack(kGreen), DME1_DISTANCE, DME2_DISTANCE, navDistanceTextUpdate);
ELEMENT_STRING bearing1DistanceText = readout(ehsi_layer::bearing1DistanceText, kLitTextFlags, {45, 281}, {80, 16}, 7,
                                              onBlack(kCyan), DME1_DISTANCE, DME2_DISTANCE, bearing1DistanceTextUpdate);
ELEMENT_STRING bearing2DistanceText = readout(ehsi_layer::bearing2DistanceText, kLitTextFlags, {210, 280}, {80, 16}, 7,
                                              onBlack(kMagenta), DME1_DISTANCE, DME2_DISTANCE,
                                              bearing2DistanceTextUpdate);
ELEMENT_STRING bearing2SourceText = readout(ehsi_layer::bearing2SourceText, kLitTextFlags, {240, 266}, {40, 16}, 4,
                                            onBlack(kMagenta), DME1_DISTANCE, DME2_DISTANCE, bearing2SourceTextUpdate);
ELEMENT_STRING bearing1SourceText = readout(ehsi_layer::bearing1SourceText, kLitTextFlags, {45, 266}, {40, 16}, 4,
                                            onBlack(kCyan), DME1_DISTANCE, DME2_DISTANCE, bearing1SourceTextUpdate);
ELEMENT_STRING bearing2Text = readout(ehsi_layer::bearing2Text, kLitTextFlags, {240, 296}, {40, 16}, 3,
                                      onBlack(kMagenta), DME1_DISTANCE, DME2_DISTANCE, bearing2TextUpdate);
ELEMENT_STRING bearing1Text = readout(ehsi_layer::bearing1Text, kLitTextFlags, {45, 296}, {40, 16}, 3, onBlack(kCyan),
                                      VOR1_BEARING_DEGREES, VOR2_BEARING_DEGREES, bearing1TextUpdate);
ELEMENT_STRING navStationText = readout(ehsi_layer::navStationText, kLitTextFlags, {47, 12}, {95, 18}, 9,
                                        onBlack(kGreen), VOR1_IDENTITY, VOR2_IDENTITY, navStationTextUpdate);

// ---- The annunciators and the lateral deviation bar --------------------------------------------

ELEMENT_ICON navSourceAnnunciator = {  // VOR1 LOC1 ILS1 VOR2 LOC2 ILS2 GPS, kSourceVor1Bitmap on
    .header = layer(ehsi_layer::navSourceAnnunciator, kSourceVor1Bitmap, {15, 55}, kOverlayFlags),
    .switchType = 0, .imageCount = 7,
    .updateCallback = navSourceImage,
};

ELEMENT_ICON shiftAnnunciator = {
    .header = layer(ehsi_layer::shiftAnnunciator, kShiftAnnunciatorBitmap, {85, 300}, kOverlayFlags),
    .switchType = 0, .imageCount = 1,
    .updateCallback = shiftImage,
};

ELEMENT_ICON markerAnnunciator = {  // OM, MM, IM
    .header = layer(ehsi_layer::markerAnnunciator, kMarkerOmBitmap, {270, 235}, kOverlayFlags),
    .source = {.token = MARKER_BEACON_STATE},
    .switchType = 0, .imageCount = 3,
    .updateCallback = markerImage,
};

ELEMENT_ICON toFromIndicator = {  // TO, FROM
    .header = layer(ehsi_layer::toFromIndicator, kToIndicatorBitmap, {140, 85}, kOverlayFlags),
    .source = {.token = VOR1_TF_FLAG},
    .switchType = 0, .imageCount = 2,
    .updateCallback = toFromImage,
};

ELEMENT_SLIDER lateralDeviationBar = {
    .header = layer(ehsi_layer::lateralDeviationBar, kLateralDeviationBarBitmap, {162, 290}, kOverlayFlags),
    .scaleX = -0.5,
    .updateXCallback = lateralDeviationBarX,
};

ELEMENT_ICON autoCourseAnnunciator = {
    .header = layer(ehsi_layer::autoCourseAnnunciator, kAutoCourseBitmap, {30, 50}, kOverlayFlags),
    .switchType = 0, .imageCount = 1,
    .updateCallback = autoCourseImage,
};

ELEMENT_ICON gpsLostAnnunciator = {  // lies over the left part of navStationText
    .header = layer(ehsi_layer::gpsLostAnnunciator, kLnavLostBitmap, {44, 15}, kOverlayFlags),
    .switchType = 0, .imageCount = 1,
    .updateCallback = gpsLostImage,
};

// ---- The CDI scale and, on top, the red cross over the lower deviation scale -------------------

ELEMENT_STRING cdiScaleText = readout(ehsi_layer::cdiScaleText, kLitTextFlags, {15, 140}, {20, 16}, 2,
                                      {.text = kWhite, .background = kBlack, .highlight = kCyan},
                                      TOKEN_NONE, TOKEN_NONE, cdiScaleTextUpdate);

ELEMENT_ICON noSignalCross = {
    .header = layer(ehsi_layer::noSignalCross, kNoSignalCrossBitmap, {100, 291}, kOverlayFlags),
    .switchType = 0, .imageCount = 1,
    .updateCallback = noSignalCrossImage,
};

}  // namespace

ELEMENT_HEADER* ehsiElementList[] = {kLayerRecords[0], nullptr};
