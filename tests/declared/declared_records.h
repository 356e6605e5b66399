// Both gauges' declarations as the panel system reads them: where each value lives in its record
// (byte offsets of the published 32-bit layout, section by section) and what each module declares
// there. Data only, and independent of the modules' own record types: declared_check.cpp reads a
// loaded module's bytes against it, natively from the .so and under Wine from the .gau.
//
// Every byte of a record that no row below names is the host's or carries nothing, and must be 0.
#pragma once

#include <cstdint>

namespace declared {

// ---- Where the panel system reads each value: bytes from the start of the record -------------

namespace at {

namespace importTable {
constexpr uint32_t panelsEntryId = 0, panels = 4, terminatorId = 8, terminatorPointer = 12;
constexpr uint32_t bytes = 16;
}  // namespace importTable

namespace linkage {
constexpr uint32_t moduleId = 0, init = 4, deinit = 8, flags = 12, priority = 16, version = 20;
constexpr uint32_t gaugeList = 24;  // open list of descriptor pointers, closed by 0
constexpr uint32_t bytes = 32;      // the fixed part, one gauge and the closing 0
}  // namespace linkage

namespace gauge {
constexpr uint32_t headerVersion = 0, name = 4, elementList = 8;
constexpr uint32_t query = 12, install = 16, initialize = 20, update = 24, generate = 28, draw = 32, kill = 36;
constexpr uint32_t sizeXMm = 44, sizeYMm = 48, mouseRects = 80, serviceCallback = 84, userData = 88;
constexpr uint32_t bytes = 252;
}  // namespace gauge

namespace header {  // the common part of every element record
constexpr uint32_t kind = 0, bitmap = 4, x = 8, y = 12, offsetX = 24, offsetY = 28;
constexpr uint32_t gauge = 32, nextList = 40, failures = 44, imageFlags = 48;
constexpr uint32_t bytes = 60;
}  // namespace header

namespace failure {  // one failure record; a record with key 0 ends the list
constexpr uint32_t key = 0, action = 4, reserved = 8;
constexpr uint32_t bytes = 12;
}  // namespace failure

namespace staticImage {
constexpr uint32_t bytes = 96;
}

namespace needle {
constexpr uint32_t source = 60, nonlinearityTable = 112, nonlinearityCount = 116, maxDegreesPerTick = 120;
constexpr uint32_t callback = 224;
constexpr uint32_t bytes = 236;
}  // namespace needle

namespace string {
constexpr uint32_t sources[3] = {60, 88, 116};
constexpr uint32_t text = 184, textOld = 188, boxWidth = 192, boxHeight = 196;
constexpr uint32_t textColor = 208, backgroundColor = 212, highlightColor = 216;
constexpr uint32_t fontFace = 248, fontFaceBytes = 32;
constexpr uint32_t fontWeight = 280, charset = 284, drawTextFlags = 288, maxChars = 292;  // charset: 1 byte, count: 2
constexpr uint32_t highlightList = 300, fontSize = 308, callback = 312;
constexpr uint32_t bytes = 324;
}  // namespace string

namespace slider {
constexpr uint32_t sourceX = 60, scaleX = 92, sourceY = 104, scaleY = 136, callbackX = 168, callbackY = 172;
constexpr uint32_t bytes = 192;
}  // namespace slider

namespace icon {
constexpr uint32_t source = 60, switchType = 92, switchCount = 96, imageCount = 112, callback = 132;
constexpr uint32_t bytes = 140;
}  // namespace icon

namespace sprite {
constexpr uint32_t sourceX = 60, scaleX = 92, sourceY = 100, scaleY = 132, sourceRotation = 140, scaleRotation = 172;
constexpr uint32_t textureScaleX = 180, textureScaleY = 184;  // 32-bit floats
constexpr uint32_t callbackX = 316, callbackY = 320, callbackRotation = 324;
constexpr uint32_t bytes = 352;
}  // namespace sprite

namespace mouseRect {
constexpr uint32_t kind = 0, x = 4, y = 8, width = 12, height = 16, cursor = 20, helpId = 24;
constexpr uint32_t clickMask = 28, eventId = 32, handler = 36, data = 40;
constexpr uint32_t bytes = 44;
}  // namespace mouseRect

}  // namespace at

// ---- Codes ------------------------------------------------------------------------------------

constexpr int32_t kModuleId = 0x13;
constexpr int32_t kPanelsEntryId = 0x0F;

enum Kind : int32_t { kStaticImage = 0, kNeedle = 1, kString = 2, kSlider = 3, kIcon = 4, kSprite = 6 };

// ---- What an element declares beyond the common part ------------------------------------------

struct FailureEntry {
    int32_t key;
    int32_t action;
};

// One slider or sprite axis; an absent axis is token 0, scale 0 and no callback.
struct Axis {
    int32_t token;
    double scale;
    bool callback;
};

struct IconPart {
    int32_t sourceToken;
    int32_t switchType;
    int32_t imageCount;  // read at icon_count; switch_count stays 0
};

struct NeedlePart {
    int32_t sourceToken;  // no nonlinearity table, no turning-rate limit
};

struct SliderPart {
    Axis x;
    Axis y;
};

struct SpritePart {
    Axis x;
    Axis y;
    Axis rotation;
    float textureScaleX;
    float textureScaleY;
};

struct StringPart {
    int32_t boxWidth;
    int32_t boxHeight;
    uint16_t maxChars;
    int32_t sourceTokens[3];
    uint32_t textColor;
    uint32_t backgroundColor;
    uint32_t highlightColor;
    const char* fontFace;
    int32_t fontWeight;
    uint8_t charset;
    uint32_t drawTextFlags;
    int32_t fontSize;  // no declaration gives one
};

// One layer of a gauge's chain, bottom first. Every layer declares a callback except static images.
struct Element {
    const char* name;
    Kind kind;
    int32_t bitmap;
    int32_t x;
    int32_t y;
    int32_t offsetX;  // needle: pivot in the bitmap; sprite: texture centre on the face
    int32_t offsetY;
    uint32_t imageFlags;
    const FailureEntry* failures;  // null: no failure list; else ended by key 0
    IconPart icon;
    NeedlePart needle;
    SliderPart slider;
    SpritePart sprite;
    StringPart text;
};

struct MouseArea {
    int32_t kind;  // 1 parent, 2 child, 3 end of parent, 0 end of array
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t cursor;
    uint32_t clickMask;
    bool handler;  // help id, event id and data are 0 in every area
};

struct Module {
    const char* file;  // without .so / .gau
    // Linkage
    uint32_t linkVersion;
    bool oneRoutineForInitAndDeinit;
    // GAUGEHDR
    uint32_t headerVersion;
    const char* gaugeName;
    uint32_t sizeXMm;
    bool gaugeCallback;
    const MouseArea* mouseAreas;  // null: no mouse areas
    uint32_t mouseAreaCount;
    const Element* chain;
    uint32_t chainLength;
};

// ---- "ehsi" in orvane_ehsi --------------------------------------------------------------------

constexpr int32_t kNoDraw = 3;
constexpr FailureEntry kEhsiPowerFailures[] = {{20, kNoDraw}, {21, kNoDraw}, {0, 0}};

constexpr const char* kGlassGauge = "GLASS GAUGE";
constexpr uint32_t kCentredLine = 0x25;
constexpr uint32_t kWhite = 0x00FFFFFF, kBlack = 0x00000000, kGreen = 0x0000FF00, kCyan = 0x00FFFF00;
constexpr uint32_t kMagenta = 0x00FF00FF, kOrange = 0x000080FF, kDarkGrey = 0x00101010;
constexpr Axis kNoAxis = {0, 0.0, false};
constexpr int32_t kTick18 = 1;

constexpr StringPart ehsiText(int32_t width, int32_t height, uint16_t chars, int32_t first, int32_t second,
                              uint32_t text, uint32_t background, uint32_t highlight) {
    return {width, height, chars, {first, second, kTick18}, text, background, highlight,
            kGlassGauge, 400, 1, kCentredLine, 0};
}

constexpr Element staticLayer(const char* name, int32_t bitmap, int32_t x, int32_t y, uint32_t flags,
                              const FailureEntry* failures) {
    return {name, kStaticImage, bitmap, x, y, 0, 0, flags, failures, {}, {}, {}, {}, {}};
}
constexpr Element iconLayer(const char* name, int32_t bitmap, int32_t x, int32_t y, uint32_t flags,
                            const FailureEntry* failures, int32_t sourceToken, int32_t imageCount) {
    return {name, kIcon, bitmap, x, y, 0, 0, flags, failures, {sourceToken, 0, imageCount}, {}, {}, {}, {}};
}
constexpr Element needleLayer(const char* name, int32_t bitmap, int32_t x, int32_t y, int32_t pivotX,
                              int32_t pivotY, uint32_t flags, const FailureEntry* failures, int32_t sourceToken) {
    return {name, kNeedle, bitmap, x, y, pivotX, pivotY, flags, failures, {}, {sourceToken}, {}, {}, {}};
}
constexpr Element sliderLayer(const char* name, int32_t bitmap, int32_t x, int32_t y, uint32_t flags,
                              const FailureEntry* failures, Axis horizontal, Axis vertical) {
    return {name, kSlider, bitmap, x, y, 0, 0, flags, failures, {}, {}, {horizontal, vertical}, {}, {}};
}
constexpr Element spriteLayer(const char* name, int32_t bitmap, int32_t x, int32_t y, int32_t centreX,
                              int32_t centreY, uint32_t flags, const FailureEntry* failures, SpritePart part) {
    return {name, kSprite, bitmap, x, y, centreX, centreY, flags, failures, {}, {}, {}, part, {}};
}
constexpr Element stringLayer(const char* name, int32_t x, int32_t y, uint32_t flags, const FailureEntry* failures,
                              StringPart part) {
    return {name, kString, -1, x, y, 0, 0, flags, failures, {}, {}, {}, {}, part};
}

constexpr Element kEhsiChain[] = {
    staticLayer("bezelBackground", 0x1000, 0, 0, 0x15, nullptr),
    iconLayer("litBezel", 0x1005, 0, 0, 0x07, kEhsiPowerFailures, 10, 1),
    spriteLayer("compassCard", 0x1010, 42, 38, 165, 164, 0x87, kEhsiPowerFailures,
                {kNoAxis, kNoAxis, {81, 1.0, true}, 1.0f, 1.0f}),
    spriteLayer("cdiBar", 0x1040, 36, 37, 164, 165, 0x87, kEhsiPowerFailures,
                {{40, -0.4, true}, kNoAxis, {854, -1.0, true}, 1.0f, 1.0f}),
    needleLayer("coursePointer", 0x1020, 164, 165, 61, 115, 0x87, kEhsiPowerFailures, 854),
    needleLayer("bearingPointer1", 0x1050, 164, 165, 127, 21, 0x87, kEhsiPowerFailures, 59),
    needleLayer("bearingPointer2", 0x1060, 164, 165, 120, 21, 0x87, kEhsiPowerFailures, 39),
    needleLayer("headingBugNeedle", 0x1030, 164, 165, -115, 16, 0x87, kEhsiPowerFailures, 107),
    iconLayer("glideslopeScale", 0x1070, 288, 108, 0x07, kEhsiPowerFailures, 0, 2),
    sliderLayer("glideslopePointer", 0x1080, 285, 165, 0x07, kEhsiPowerFailures, kNoAxis, {41, 0.6, true}),
    stringLayer("headingText", 145, 12, 0x06, kEhsiPowerFailures,
                ehsiText(40, 16, 3, 81, 0, kWhite, kDarkGrey, kBlack)),
    stringLayer("headingBugText", 240, 45, 0x06, kEhsiPowerFailures,
                ehsiText(45, 20, 3, 107, 0, kOrange, kDarkGrey, kBlack)),
    stringLayer("courseText", 50, 45, 0x06, kEhsiPowerFailures,
                ehsiText(45, 20, 3, 45, 0, kGreen, kDarkGrey, kBlack)),
    stringLayer("groundSpeedText", 205, 12, 0x06, kEhsiPowerFailures,
                ehsiText(80, 16, 6, 0, 0, kGreen, kBlack, kGreen)),
    stringLayer("navDistanceText", 40, 30, 0x8006, kEhsiPowerFailures,
                ehsiText(80, 16, 7, 31, 35, kGreen, kBlack, kGreen)),
    stringLayer("bearing1DistanceText", 45, 281, 0x8006, kEhsiPowerFailures,
                ehsiText(80, 16, 7, 31, 35, kCyan, kBlack, kCyan)),
    stringLayer("bearing2DistanceText", 210, 280, 0x8006, kEhsiPowerFailures,
                ehsiText(80, 16, 7, 31, 35, kMagenta, kBlack, kMagenta)),
    stringLayer("bearing2SourceText", 240, 266, 0x8006, kEhsiPowerFailures,
                ehsiText(40, 16, 4, 31, 35, kMagenta, kBlack, kMagenta)),
    stringLayer("bearing1SourceText", 45, 266, 0x8006, kEhsiPowerFailures,
                ehsiText(40, 16, 4, 31, 35, kCyan, kBlack, kCyan)),
    stringLayer("bearing2Text", 240, 296, 0x8006, kEhsiPowerFailures,
                ehsiText(40, 16, 3, 31, 35, kMagenta, kBlack, kMagenta)),
    stringLayer("bearing1Text", 45, 296, 0x8006, kEhsiPowerFailures,
                ehsiText(40, 16, 3, 550, 59, kCyan, kBlack, kCyan)),
    stringLayer("navStationText", 47, 12, 0x8006, kEhsiPowerFailures,
                ehsiText(95, 18, 9, 47, 56, kGreen, kBlack, kGreen)),
    iconLayer("navSourceAnnunciator", 0x1110, 15, 55, 0x07, kEhsiPowerFailures, 0, 7),
    iconLayer("shiftAnnunciator", 0x1090, 85, 300, 0x07, kEhsiPowerFailures, 0, 1),
    iconLayer("markerAnnunciator", 0x1200, 270, 235, 0x07, kEhsiPowerFailures, 354, 3),
    iconLayer("toFromIndicator", 0x1220, 140, 85, 0x07, kEhsiPowerFailures, 43, 2),
    sliderLayer("lateralDeviationBar", 0x1210, 162, 290, 0x07, kEhsiPowerFailures, {0, -0.5, true}, kNoAxis),
    iconLayer("autoCourseAnnunciator", 0x1230, 30, 50, 0x07, kEhsiPowerFailures, 0, 1),
    iconLayer("gpsLostAnnunciator", 0x1240, 44, 15, 0x07, kEhsiPowerFailures, 0, 1),
    stringLayer("cdiScaleText", 15, 140, 0x8006, kEhsiPowerFailures,
                ehsiText(20, 16, 2, 0, 0, kWhite, kBlack, kCyan)),
    iconLayer("noSignalCross", 0x1250, 100, 291, 0x07, kEhsiPowerFailures, 0, 1),
};

constexpr int32_t kParent = 1, kChild = 2, kEndParent = 3, kEndOfArray = 0;
constexpr int32_t kNoCursor = -1, kHand = 5;
constexpr uint32_t kLeftClick = 0x20000000, kKnobClicks = 0xA0200000;

constexpr MouseArea kEhsiMouseAreas[] = {
    {kParent, 0, 0, 0, 0, kNoCursor, 0, false},
    {kChild, 0, 57, 12, 38, kHand, kLeftClick, true},       // NAV
    {kChild, 0, 198, 12, 38, kHand, kLeftClick, true},      // BRG
    {kChild, 148, 312, 36, 11, kHand, kLeftClick, true},    // SYNC
    {kChild, 69, 312, 36, 11, kHand, kLeftClick, true},     // SHFT
    {kChild, 232, 312, 36, 11, kHand, kLeftClick, true},    // A-B
    {kChild, 312, 57, 12, 38, kHand, kLeftClick, true},     // VUE
    {kChild, 10, 265, 30, 30, kHand, kKnobClicks, true},    // course knob
    {kChild, 280, 260, 35, 35, kHand, kKnobClicks, true},   // heading knob
    {kEndParent, 0, 0, 0, 0, kNoCursor, 0, false},
    {kEndOfArray, 0, 0, 0, 0, kNoCursor, 0, false},
};

// ---- "Tovrel" in tovrel -----------------------------------------------------------------------

constexpr FailureEntry kRangeTextFailures[] = {{21, kNoDraw}, {20, kNoDraw}, {0, 0}};

constexpr Element kTovrelChain[] = {
    staticLayer("rangeFrame", 0x2200, 0, 0, 1, nullptr),
    stringLayer("rangeText", 9, 7, 6, kRangeTextFailures,
                {32, 9, 6, {65, 0, 0}, 0x00FFFFFF, 0x00000000, 0x005C5C5C, "Courier New", 400, 1, 37, 0}),
};

// ---- Both modules -----------------------------------------------------------------------------

constexpr Module kModules[] = {
    {"orvane_ehsi", 0x0800, false, 800, "ehsi", 325, true, kEhsiMouseAreas,
     sizeof kEhsiMouseAreas / sizeof kEhsiMouseAreas[0], kEhsiChain, sizeof kEhsiChain / sizeof kEhsiChain[0]},
    {"tovrel", 0, true, 700, "Tovrel", 100, false, nullptr, 0, kTovrelChain,
     sizeof kTovrelChain / sizeof kTovrelChain[0]},
};

}  // namespace declared
