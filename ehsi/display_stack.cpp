// The "ehsi" display stack: 31 layers, bottom first. Each layer's next list names the one layer
// drawn on top of it; the top layer, noSignalCross, has none. The face is 325 x 325 pixels and the
// card and every pointer turn about its centre 164, 165.
#include "contract/panel_services.h"
#include "contract/tokens.h"
#include "ehsi.h"
#include "orvane_ehsi_bitmaps.h"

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

// The part every layer starts with: what it is, its first bitmap, where it stands and how it is
// drawn, the layer above it and the failures that hide it (those of the power, but for the bezel).
constexpr ELEMENT_HEADER layer(int32_t kind, int32_t bitmapId, PIXPOINT position, uint32_t flags,
                               ELEMENT_HEADER** above, PIXPOINT offset = {0, 0},
                               const FAILURE_RECORD* failures = kPowerFailures) {
    // The next lists carry only header pointers, so kind is what tells a reader which element
    // structure surrounds the header. It must match the type of the variable being initialized.
    // The failure list is one shared array, so changing it affects every layer that takes the
    // default.
    return {.kind = kind, .bitmapId = bitmapId, .position = position, .offset = offset,
            .gauge = &ehsiGauge, .nextList = above, .failures = failures, .imageFlags = flags};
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
constexpr ELEMENT_STRING readout(ELEMENT_HEADER** above, uint32_t flags, PIXPOINT position, PIXPOINT boxSize,
                                 uint16_t maxChars, TextColours colours, int32_t firstToken, int32_t secondToken,
                                 STRING_CALLBACK update) {
    // The bitmap number is -1 because text has no picture, and the failure list is left at its
    // default, so every readout goes dark with the power. The order of the sources matters to the
    // callbacks: slots 0 and 1 hold the tokens passed in and slot 2 the tick. A readout given
    // TOKEN_NONE twice is left with the tick alone.
    return {
        .header = layer(ELEMENT_KIND_STRING, -1, position, flags, above),
        .sources = {{.token = firstToken}, {.token = secondToken}, {.token = TICK18}},
        .boxSize = boxSize,
        .textColor = colours.text, .backgroundColor = colours.background, .highlightColor = colours.highlight,
        .fontFace = "GLASS GAUGE", .fontWeight = kTextWeight, .charset = kTextCharset,
        .drawTextFlags = kTextCentred, .maxChars = maxChars,
        .updateCallback = update,
    };
}

// The layers, declared first so that each next list can name the layer above it.
extern ELEMENT_STATIC_IMAGE bezelBackground;
// Inside the unnamed namespace extern still gives internal linkage, so these names stay private to
// this source file and are reached from outside only through the element list at the end. Each
// declaration must agree in type with its definition below.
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
// Each list ends with a null pointer, and a layer is reached only through the list of the one
// beneath it. To insert a layer X between A and B, point A's list at X and give X a list that
// names B; if either link is missing, X or everything from B upwards drops out of the stack.
ELEMENT_HEADER* aboveLitBezel[]             = {&compassCard.header, nullptr};
ELEMENT_HEADER* aboveCompassCard[]          = {&cdiBar.header, nullptr};
// The order of the turning layers decides what covers what where they cross: the course pointer
// lies over the deviation bar, the two bearing pointers over both, and the heading bug over them
// all.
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
// The GPS-lost picture has to come later in the chain than navStationText, because it stands at
// 44, 15 and the text box begins at 47, 12. Placed earlier, it would be covered by the box.
ELEMENT_HEADER* aboveAutoCourseAnnunciator[] = {&gpsLostAnnunciator.header, nullptr};
ELEMENT_HEADER* aboveGpsLostAnnunciator[]   = {&cdiScaleText.header, nullptr};
// The chain stops here: noSignalCross receives a null next list, so there are 30 lists for 31
// layers.
ELEMENT_HEADER* aboveCdiScaleText[]         = {&noSignalCross.header, nullptr};

// ---- 1-2: bezel and lit legends ----------------------------------------------------------------

ELEMENT_STATIC_IMAGE bezelBackground = {
    .header = layer(ELEMENT_KIND_STATIC_IMAGE, kBezelBitmap, {0, 0}, kBezelFlags, aboveBezelBackground, {0, 0},
                    nullptr),  // the bezel stays when the power fails
};

// Shares the origin 0, 0 with the plain bezel, so the lit picture lies exactly over it. Unlike the
// bezel it has the power failure list, so a power failure leaves the unlit bezel showing.
ELEMENT_ICON litBezel = {
    .header = layer(ELEMENT_KIND_ICON, kBezelLitBitmap, {0, 0}, kOverlayFlags, aboveLitBezel),
    .source = {.token = PANEL_LIGHTS},
    .switchType = 0, .imageCount = 1,
    .updateCallback = litBezelImage,
};

// ---- 3-8: card, deviation bar and pointers, all turning about the face centre -------------------

ELEMENT_SPRITE compassCard = {  // mask kCompassCardMaskBitmap
    .header = layer(ELEMENT_KIND_SPRITE, kCompassCardBitmap, {42, 38}, kTurningFlags, aboveCompassCard,
                    {165, 164}),  // the rose's centre stands one pixel off the face centre
    .sourceRotation = {.token = PLANE_HEADING_DEGREES_MAGNETIC}, .scaleRotation = 1.0,
    .textureScaleX = 1.0f, .textureScaleY = 1.0f,
    .updateRotationCallback = compassCardRotation,
};

// The bar has two motions, each with its own callback and scale. A full-scale deviation of 127
// handed on by the shift callback becomes 127 x -0.4 = -50.8 pixels. The negative scales reverse
// the sign of both motions, so a sign change in a callback must be matched here. The rotation
// token is a declared source whose value is not read; the angle comes from the callback.
ELEMENT_SPRITE cdiBar = {  // mask kDeviationBarMaskBitmap
    .header = layer(ELEMENT_KIND_SPRITE, kDeviationBarBitmap, {36, 37}, kTurningFlags, aboveCdiBar, kFaceCentre),
    .sourceX = {.token = VOR1_NEEDLE}, .scaleX = -0.4,
    .sourceRotation = {.token = HSI_OBI_NEEDLE}, .scaleRotation = -1.0,
    .textureScaleX = 1.0f, .textureScaleY = 1.0f,
    .updateXCallback = cdiBarShift,
    .updateRotationCallback = cdiBarRotation,
};

// The pivot is at 61, 115 inside the bitmap and is placed on the face centre. As with cdiBar, the
// token is only declared, and coursePointerAngle supplies the angle.
ELEMENT_NEEDLE coursePointer = {
    .header = layer(ELEMENT_KIND_NEEDLE, kCoursePointerBitmap, kFaceCentre, kTurningFlags, aboveCoursePointer,
                    {61, 115}),
    .source = {.token = HSI_OBI_NEEDLE},
    .updateCallback = coursePointerAngle,
};

// The token is fixed, while the BRG button steps bearingSource1 through several sources. A bearing
// from another receiver therefore has to be fetched by the callback, not taken from this slot.
ELEMENT_NEEDLE bearingPointer1 = {
    .header = layer(ELEMENT_KIND_NEEDLE, kBearingPointer1Bitmap, kFaceCentre, kTurningFlags, aboveBearingPointer1,
                    {127, 21}),
    .source = {.token = VOR2_BEARING_DEGREES},
    .updateCallback = bearingPointer1Angle,
};

// Drawn after pointer 1, so it is on top where the two coincide. The pivot row, 21, is the same,
// but the pivot is at x = 120 instead of 127.
ELEMENT_NEEDLE bearingPointer2 = {
    .header = layer(ELEMENT_KIND_NEEDLE, kBearingPointer2Bitmap, kFaceCentre, kTurningFlags, aboveBearingPointer2,
                    {120, 21}),
    .source = {.token = ADF_NEEDLE},
    .updateCallback = bearingPointer2Angle,
};

// The negative offset puts the pivot outside the bitmap, 115 pixels to the left of its edge. The
// near edge thus turns on a radius of 115, and a picture 12 pixels wide ends at 127.
ELEMENT_NEEDLE headingBugNeedle = {
    .header = layer(ELEMENT_KIND_NEEDLE, kHeadingBugBitmap, kFaceCentre, kTurningFlags, aboveHeadingBugNeedle,
                    {-115, 16}),  // the bug rides 115 to 127 pixels out from the centre
    .source = {.token = AUTOPILOT_HEADING_LOCK_DIR},
    .updateCallback = headingBugAngle,
};

// ---- 9-10: glideslope ---------------------------------------------------------------------------

ELEMENT_ICON glideslopeScale = {  // the scale, then kGlideslopeScaleCrossedBitmap
    .header = layer(ELEMENT_KIND_ICON, kGlideslopeScaleBitmap, {288, 108}, kOverlayFlags, aboveGlideslopeScale),
    .switchType = 0, .imageCount = 2,
    .updateCallback = glideslopeScaleImage,
};

// The rest position is level with the face centre, at y = 165. A callback value of 50 moves the
// pointer 50 x 0.6 = 30 pixels from there. The source slot holds the NAV1 glideslope only, so any
// other receiver's value must come through the callback.
ELEMENT_SLIDER glideslopePointer = {
    .header = layer(ELEMENT_KIND_SLIDER, kGlideslopePointerBitmap, {285, 165}, kOverlayFlags, aboveGlideslopePointer),
    .sourceY = {.token = VOR1_GS_NEEDLE}, .scaleY = 0.6,
    .updateYCallback = glideslopePointerY,
};

// ---- 11-22: text readouts -----------------------------------------------------------------------
//
//     layer above, image flags, position, box size, characters, colours, first and second source, callback

ELEMENT_STRING headingText = readout(aboveHeadingText, kTextFlags, {145, 12}, {40, 16}, 3, onGrey(kWhite),
                                     PLANE_HEADING_DEGREES_MAGNETIC, TOKEN_NONE, headingTextUpdate);
ELEMENT_STRING headingBugText = readout(aboveHeadingBugText, kTextFlags, {240, 45}, {45, 20}, 3, onGrey(kOrange),
                                        AUTOPILOT_HEADING_LOCK_DIR, TOKEN_NONE, headingBugTextUpdate);
ELEMENT_STRING courseText = readout(aboveCourseText, kTextFlags, {50, 45}, {45, 20}, 3, onGrey(kGreen),
                                    VOR1_OBI, TOKEN_NONE, courseTextUpdate);
// Neither source slot holds a speed, so the callback has to obtain it, and the tick is what
// prompts each refresh.
ELEMENT_STRING groundSpeedText = readout(aboveGroundSpeedText, kTextFlags, {205, 12}, {80, 16}, 6, onBlack(kGreen),
                                         TOKEN_NONE, TOKEN_NONE, groundSpeedTextUpdate);
// Both DME distances are declared because the receiver in use can change. Exactly -1.0 in either
// slot is the code for no distance and must not be printed as a number. The box starts at y = 30,
// directly below the station box, which covers 12 to 30.
ELEMENT_STRING navDistanceText = readout(aboveNavDistanceText, kLitTextFlags, {40, 30}, {80, 16}, 7, onBlack(kGreen),
                                         DME1_DISTANCE, DME2_DISTANCE, navDistanceTextUpdate);
ELEMENT_STRING bearing1DistanceText = readout(aboveBearing1DistanceText, kLitTextFlags, {45, 281}, {80, 16}, 7,
                                              onBlack(kCyan), DME1_DISTANCE, DME2_DISTANCE, bearing1DistanceTextUpdate);
ELEMENT_STRING bearing2DistanceText = readout(aboveBearing2DistanceText, kLitTextFlags, {210, 280}, {80, 16}, 7,
                                              onBlack(kMagenta), DME1_DISTANCE, DME2_DISTANCE,
                                              bearing2DistanceTextUpdate);
// This box covers y = 266 to 282 and the distance box starts at 280, so they share two rows. Being
// drawn later, the source box lies on top there; swapping the layers would change which one is
// cut.
ELEMENT_STRING bearing2SourceText = readout(aboveBearing2SourceText, kLitTextFlags, {240, 266}, {40, 16}, 4,
                                            onBlack(kMagenta), DME1_DISTANCE, DME2_DISTANCE, bearing2SourceTextUpdate);
ELEMENT_STRING bearing1SourceText = readout(aboveBearing1SourceText, kLitTextFlags, {45, 266}, {40, 16}, 4,
                                            onBlack(kCyan), DME1_DISTANCE, DME2_DISTANCE, bearing1SourceTextUpdate);
ELEMENT_STRING bearing2Text = readout(aboveBearing2Text, kLitTextFlags, {240, 296}, {40, 16}, 3, onBlack(kMagenta),
                                      DME1_DISTANCE, DME2_DISTANCE, bearing2TextUpdate);
// The box ends at x = 45 + 40 = 85, exactly where the SHFT annunciator begins, so a wider box
// would run beneath it.
ELEMENT_STRING bearing1Text = readout(aboveBearing1Text, kLitTextFlags, {45, 296}, {40, 16}, 3, onBlack(kCyan),
                                      VOR1_BEARING_DEGREES, VOR2_BEARING_DEGREES, bearing1TextUpdate);
// The sources are TEXT tokens, read as strings and not as numbers. The box ends at x = 47 + 95 =
// 142, three pixels short of the heading box at 145.
ELEMENT_STRING navStationText = readout(aboveNavStationText, kLitTextFlags, {47, 12}, {95, 18}, 9, onBlack(kGreen),
                                        VOR1_IDENTITY, VOR2_IDENTITY, navStationTextUpdate);

// ---- 23-29: annunciators and the lateral deviation bar -----------------------------------------

ELEMENT_ICON navSourceAnnunciator = {  // VOR1 LOC1 ILS1 VOR2 LOC2 ILS2 GPS, kSourceVor1Bitmap on
    .header = layer(ELEMENT_KIND_ICON, kSourceVor1Bitmap, {15, 55}, kOverlayFlags, aboveNavSourceAnnunciator),
    .switchType = 0, .imageCount = 7,
    .updateCallback = navSourceImage,
};

// With a single picture there is nothing to choose between, so the callback shows or hides the
// element through IMAGE_HIDDEN. No token is declared, since SHFT is the instrument's own state and
// not a simulator variable.
ELEMENT_ICON shiftAnnunciator = {
    .header = layer(ELEMENT_KIND_ICON, kShiftAnnunciatorBitmap, {85, 300}, kOverlayFlags, aboveShiftAnnunciator),
    .switchType = 0, .imageCount = 1,
    .updateCallback = shiftImage,
};

// Marker states count from 1 and pictures from 0, so state 2, the middle marker, belongs to
// picture 1. State 0 has no picture and calls for hiding the element.
ELEMENT_ICON markerAnnunciator = {  // OM, MM, IM
    .header = layer(ELEMENT_KIND_ICON, kMarkerOmBitmap, {270, 235}, kOverlayFlags, aboveMarkerAnnunciator),
    .source = {.token = MARKER_BEACON_STATE},
    .switchType = 0, .imageCount = 3,
    .updateCallback = markerImage,
};

// The NAV flag is coded 1 TO and 2 FROM, one above the picture numbers 0 and 1, with 0 for
// neither. The simulator GPS flag is coded differently, about +1 and about -1, so the two cannot
// share one conversion.
ELEMENT_ICON toFromIndicator = {  // TO, FROM
    .header = layer(ELEMENT_KIND_ICON, kToIndicatorBitmap, {140, 85}, kOverlayFlags, aboveToFromIndicator),
    .source = {.token = VOR1_TF_FLAG},
    .switchType = 0, .imageCount = 2,
    .updateCallback = toFromImage,
};

// No source is declared, so the deviation comes entirely from the callback. A value of 127 becomes
// 127 x -0.5 = -63.5 pixels from the rest position at x = 162; the sign is reversed as on cdiBar,
// but the travel is longer.
ELEMENT_SLIDER lateralDeviationBar = {
    .header = layer(ELEMENT_KIND_SLIDER, kLateralDeviationBarBitmap, {162, 290}, kOverlayFlags,
                    aboveLateralDeviationBar),
    .scaleX = -0.5,
    .updateXCallback = lateralDeviationBarX,
};

ELEMENT_ICON autoCourseAnnunciator = {
    .header = layer(ELEMENT_KIND_ICON, kAutoCourseBitmap, {30, 50}, kOverlayFlags, aboveAutoCourseAnnunciator),
    .switchType = 0, .imageCount = 1,
    .updateCallback = autoCourseImage,
};

ELEMENT_ICON gpsLostAnnunciator = {  // lies over the left part of navStationText
    .header = layer(ELEMENT_KIND_ICON, kLnavLostBitmap, {44, 15}, kOverlayFlags, aboveGpsLostAnnunciator),
    .switchType = 0, .imageCount = 1,
    .updateCallback = gpsLostImage,
};

// ---- 30-31: CDI scale and, on top, the red cross over the lower deviation scale ------------------

ELEMENT_STRING cdiScaleText = readout(aboveCdiScaleText, kLitTextFlags, {15, 140}, {20, 16}, 2,
                                      {.text = kWhite, .background = kBlack, .highlight = kCyan},
                                      TOKEN_NONE, TOKEN_NONE, cdiScaleTextUpdate);

// Last in the chain, so nothing covers it. It keeps the default failure list and therefore
// disappears with the deviation bar when the power fails.
ELEMENT_ICON noSignalCross = {
    .header = layer(ELEMENT_KIND_ICON, kNoSignalCrossBitmap, {100, 291}, kOverlayFlags, nullptr),
    .switchType = 0, .imageCount = 1,
    .updateCallback = noSignalCrossImage,
};

}  // namespace

// The only name here with external linkage, and the root of the stack: it holds just the bottom
// layer, and the other 30 follow from the next lists. A layer added to this array as well as to
// the chain would be reachable twice.
ELEMENT_HEADER* ehsiElementList[] = {&bezelBackground.header, nullptr};
