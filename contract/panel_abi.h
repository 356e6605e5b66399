// The panel system's records, callbacks and codes as a 32-bit gauge module sees them.
//
// Every record here is read by the simulator's panel system byte for byte, so each one keeps the
// published layout: 32-bit pointers, 4-byte packing (a 64-bit float may sit on a 4-byte boundary),
// every offset and size checked below. Fields are named for what they mean; the records, services
// and codes themselves keep the names the panel system gives them (GAUGEHDR, lookup_var, ...).
//
// Angles: a needle's result turns its bitmap clockwise on the screen (a bitmap drawn pointing right
// points straight up at -90); a sprite's rotation result times its scale turns the picture
// counter-clockwise (rotation scale 1.0 and result 90 is a quarter turn to the left).
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(sizeof(void*) == 4, "gauge modules and their host are 32-bit programs");

#if defined(_WIN32)
#define PANEL_STDCALL __stdcall
#else
#define PANEL_STDCALL __attribute__((stdcall))
#endif

#pragma pack(push, 4)

struct GAUGEHDR;
struct ELEMENT_HEADER;
struct ELEMENT_NEEDLE;
struct ELEMENT_STRING;
struct ELEMENT_SLIDER;
struct ELEMENT_ICON;
struct ELEMENT_SPRITE;
struct PANELS;

struct PIXPOINT {
    int32_t x;
    int32_t y;
};

struct PIXBOX {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// The value slot that lookup_var fills. Which member holds the value depends on the token.
union VAR_VALUE {
    double      number;       // 64-bit float tokens
    int32_t     boolean;
    uint32_t    enumeration;  // low 32 bits: enumerations
    uint32_t    flags;        // low 32 bits: flag words (receiver codes)
    const void* pointer;      // low 32 bits: text (const char*) and other pointers
    uint32_t    bcd;
    uint32_t    octal;
};

// MODULE_VAR: one simulator variable. Only the token is declared; the host fills the rest.
struct SimVar {
    int32_t   token;          // simulator variable number, 0 for none
    void*     pointer;        // initialize_var_by_name stores a named block's address here
    int32_t   type;           // the host's
    VAR_VALUE value;          // written by lookup_var
    VAR_VALUE previousValue;  // the host's
};
using MODULE_VAR = SimVar;

// Routines and callbacks. Every one is __stdcall, as the panel system calls them.
using PANEL_ROUTINE      = void(PANEL_STDCALL*)();
using INSTALL_ROUTINE    = void(PANEL_STDCALL*)(void* resourceHandle);
using GENERATE_ROUTINE   = void(PANEL_STDCALL*)(uint32_t phase);
using GAUGE_CALLBACK     = void(PANEL_STDCALL*)(GAUGEHDR* gauge, int32_t serviceCode, uint32_t extra);
using MODULE_VAR_CB      = double(PANEL_STDCALL*)(SimVar* var);
using HELPER_FUNCTION    = double(PANEL_STDCALL*)(double value);
using NEEDLE_CALLBACK    = double(PANEL_STDCALL*)(ELEMENT_NEEDLE* element);
using STRING_CALLBACK    = double(PANEL_STDCALL*)(ELEMENT_STRING* element);
using SLIDER_CALLBACK    = double(PANEL_STDCALL*)(ELEMENT_SLIDER* element);
using ICON_CALLBACK      = double(PANEL_STDCALL*)(ELEMENT_ICON* element);
using SPRITE_CALLBACK    = double(PANEL_STDCALL*)(ELEMENT_SPRITE* element);
using MOUSE_FUNCTION     = int32_t(PANEL_STDCALL*)(PIXPOINT* point, uint32_t mouseEvent);

struct FAILURE_RECORD {
    int32_t key;       // host failure number; 0 ends the list
    int32_t action;    // FAIL_ACTION_*
    void*   reserved;  // 0
};

struct IMAGE {
    uint32_t formatAndFlags;
    PIXPOINT size;
    uint32_t pitch;
    void*    palette;
    uint32_t length;
    void*    pixels;
    void*    directX;
};

struct IMAGE_SET {
    IMAGE* finalImage;
    IMAGE* sourceImage;
    void*  reserved1;
    void*  reserved2;
};

struct NONLINEARITY {
    PIXPOINT point;
    double   value;
    double   degrees;
};

// The part every element record starts with.
struct ELEMENT_HEADER {
    int32_t          kind;              // ELEMENT_KIND_*
    int32_t          bitmapId;          // first bitmap resource id; -1 for a string
    PIXPOINT         position;          // top-left corner; a needle's pivot on the face
    PIXPOINT         previousPosition;  // the host's
    PIXPOINT         offset;            // needle: pivot in its bitmap; sprite: texture centre on the face
    GAUGEHDR*        gauge;             // owning gauge descriptor
    ELEMENT_HEADER*  previousElement;   // the host's
    ELEMENT_HEADER** nextList;          // elements drawn on top of this one, null-terminated, or null
    const FAILURE_RECORD* failures;     // ended by key 0, or null
    uint32_t         imageFlags;        // IMAGE_*; a callback may toggle IMAGE_HIDDEN of its own element
    uint32_t         specialFlags;      // 0
    uint32_t         reserved;          // 0
};

struct ELEMENT_STATIC_IMAGE {
    ELEMENT_HEADER header;
    IMAGE_SET      images;
    IMAGE*         saveBuffer;
    void*          dc;
    void*          dib;
    void*          reservedBitmap;
    IMAGE*         reservedImage;
};

struct ELEMENT_NEEDLE {
    ELEMENT_HEADER  header;
    SimVar          source;
    MODULE_VAR_CB   sourceCallback;
    HELPER_FUNCTION displayFunction;
    HELPER_FUNCTION angleFunction;
    HELPER_FUNCTION lagFunction;
    PIXPOINT        referencePoint;
    const NONLINEARITY* nonlinearity;
    uint32_t        nonlinearityCount;
    int32_t         maxDegreesPerTick;
    double          readoutGoal;
    double          thetaGoal;
    double          theta;
    PIXPOINT        referencePointOld;
    PIXPOINT        corners[4];
    IMAGE_SET       images;
    IMAGE*          texture;
    uint32_t        textureHandle;
    IMAGE*          saveBuffer;
    PIXPOINT        savePosition;
    NEEDLE_CALLBACK updateCallback;  // angle in degrees, clockwise
    PIXPOINT        saveSize;
};

struct ELEMENT_STRING {
    ELEMENT_HEADER  header;
    SimVar          sources[3];
    double          savedValues[3];
    MODULE_VAR_CB   sourceCallbacks[3];
    HELPER_FUNCTION sourceFunction;
    char*           text;            // the host's buffer: maxChars characters and a NUL
    char*           textOld;
    PIXPOINT        boxSize;         // width, height of the text box
    IMAGE*          textImage;
    IMAGE*          saveBuffer;
    uint32_t        textColor;       // COLORREF 0x00BBGGRR
    uint32_t        backgroundColor;
    uint32_t        highlightColor;
    void*           dc;
    void*           font;
    void*           reservedFont;
    void*           dib;
    void*           reservedBitmap;
    void*           brush;
    void*           reservedBrush;
    char            fontFace[32];    // at most 31 characters and a NUL
    int32_t         fontWeight;
    uint8_t         charset;
    uint32_t        drawTextFlags;   // Windows DrawText flags
    uint16_t        maxChars;
    uint16_t        charWidth;
    int16_t         selectionStart;
    int16_t         selectionEnd;
    void*           highlightSequences;
    int32_t         savedGlobalSequence;
    int32_t         charHeight;
    STRING_CALLBACK updateCallback;
    int32_t         useUserColor;
    uint32_t        userColor;
};

struct ELEMENT_SLIDER {
    ELEMENT_HEADER  header;
    SimVar          sourceX;
    MODULE_VAR_CB   sourceXCallback;
    double          scaleX;          // pixels to the right per unit of the x result
    HELPER_FUNCTION lagX;
    SimVar          sourceY;
    MODULE_VAR_CB   sourceYCallback;
    double          scaleY;          // pixels downward per unit of the y result
    HELPER_FUNCTION lagY;
    IMAGE_SET       images;
    IMAGE*          saveBuffer;
    SLIDER_CALLBACK updateXCallback;
    SLIDER_CALLBACK updateYCallback;
    double          previousX;
    double          previousY;
};

struct ELEMENT_ICON {
    ELEMENT_HEADER header;
    SimVar         source;
    MODULE_VAR_CB  sourceCallback;
    int32_t        switchType;       // 0: the callback's result is the image index
    int32_t        switchCount;      // the host's: 0 in every declaration
    double         scale;
    int32_t        indexOffset;
    int32_t        imageCount;       // declared: images bitmapId .. bitmapId + imageCount - 1
    int32_t        currentIcon;      // the host's
    int32_t        destinationIcon;  // the host's
    IMAGE_SET*     iconImages;
    IMAGE*         saveBuffer;
    ICON_CALLBACK  updateCallback;   // image index, -1 for none
    int32_t        reserved;
};

struct ELEMENT_SPRITE {
    ELEMENT_HEADER  header;
    SimVar          sourceX;
    MODULE_VAR_CB   sourceXCallback;
    double          scaleX;
    SimVar          sourceY;
    MODULE_VAR_CB   sourceYCallback;
    double          scaleY;
    SimVar          sourceRotation;
    MODULE_VAR_CB   sourceRotationCallback;
    double          scaleRotation;   // degrees counter-clockwise per unit of the rotation result
    float           textureScaleX;
    float           textureScaleY;
    PIXPOINT        referencePoint;
    PIXPOINT        referencePointOld;
    PIXPOINT        corners[4];
    PIXPOINT        cornersSource[4];
    IMAGE_SET       images;
    IMAGE*          texture;
    uint32_t        textureHandle;
    IMAGE_SET       maskImages;
    IMAGE*          mask;
    IMAGE*          saveBuffer;
    SPRITE_CALLBACK updateXCallback;
    SPRITE_CALLBACK updateYCallback;
    SPRITE_CALLBACK updateRotationCallback;
    double          previousX;
    double          previousY;
    double          previousRotation;
};

struct MOUSERECT {
    int32_t        kind;        // MOUSE_RECT_*
    PIXBOX         box;         // face pixels; a parent's 0,0,0,0 covers the whole gauge
    int32_t        cursor;      // CURSOR_*
    int32_t        helpId;      // 0
    uint32_t       mouseFlags;  // MOUSE_* bits for which the host calls the handler
    int32_t        eventId;     // 0: handlers send their key events themselves
    MOUSE_FUNCTION handler;
    void*          apiData;     // the host's
};

// What a mouse function's point argument really points to: the point comes first.
struct MOUSECALLBACK {
    PIXPOINT   relativePoint;
    void*      userData;
    MOUSERECT* rect;
    PIXPOINT   screenPoint;
    void*      reserved;
};

struct GAUGE_GUID {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t  data4[8];
};

struct GAUGEHDR {
    uint32_t         headerVersion;
    const char*      name;
    ELEMENT_HEADER** elementList;  // null-terminated; entry 0 is the root element
    PANEL_ROUTINE    query;
    INSTALL_ROUTINE  install;
    PANEL_ROUTINE    initialize;
    PANEL_ROUTINE    update;
    GENERATE_ROUTINE generate;
    PANEL_ROUTINE    draw;
    PANEL_ROUTINE    kill;
    void*            reservedA;
    uint32_t         sizeXMm;      // default width in millimetres
    uint32_t         sizeYMm;
    float            adjustX;
    float            adjustY;
    void*            reservedB;
    void*            reservedC;
    PIXPOINT         position;
    void*            reservedD;
    MOUSERECT*       mouseRects;
    GAUGE_CALLBACK   serviceCallback;
    uint32_t         userData;
    const char*      parameters;
    const char*      usage;
    int32_t          reservedE;
    void*            reservedF;
    PIXPOINT         sizePixels;
    double           userArea[10];
    // A version-800 gauge ends here (offset 196); later panel systems read on.
    uint32_t         flags;
    void*            reservedG;
    GAUGE_GUID       guid;
    uint32_t         keyId;
    void (*serializeSize)(GAUGEHDR*, uint32_t*);
    void (*serialize)(GAUGEHDR*, uint8_t*);
    bool (*deserialize)(GAUGEHDR*, uint8_t*);
    void (*eventSize)(GAUGEHDR*, uint32_t*);
    bool (*processEvent)(GAUGEHDR*, uint8_t*);
    PIXPOINT         originalPosition;
};

// Linkage: the module record. The gauge list is open-ended in the panel system; our modules
// declare one gauge and the closing null.
struct MODULE_LINKAGE {
    int32_t       moduleId;
    PANEL_ROUTINE moduleInit;
    PANEL_ROUTINE moduleDeinit;
    uint32_t      flags;
    uint32_t      priority;
    uint32_t      version;
    GAUGEHDR*     gaugeList[2];
};

struct IMPORT_ENTRY {
    int32_t id;
    void*   pointer;
};

// ImportTable: entry 0 carries PANELS_ENTRY_ID; the host writes its service table into it.
struct IMPORT_TABLE {
    int32_t  panelsEntryId;
    PANELS*  panels;
    IMPORT_ENTRY terminator;
};

// The host's service table. Only the services the modules call carry types; the other slots are
// the panel system's and stay opaque here.
struct PANELS {
    int32_t       moduleId;
    PANEL_ROUTINE moduleInit;
    PANEL_ROUTINE moduleDeinit;
    uint32_t      flags;
    uint32_t      priority;
    uint32_t      version;
    void*         slots24To92[18];
    void(PANEL_STDCALL* element_list_query)(ELEMENT_HEADER* root);
    void(PANEL_STDCALL* element_list_install)(ELEMENT_HEADER* root, void* resourceHandle);
    void(PANEL_STDCALL* element_list_initialize)(ELEMENT_HEADER* root);
    void(PANEL_STDCALL* element_list_update)(ELEMENT_HEADER* root);
    void(PANEL_STDCALL* element_list_generate)(ELEMENT_HEADER* root, uint32_t phase);
    void(PANEL_STDCALL* element_list_plot)(ELEMENT_HEADER* root);
    void(PANEL_STDCALL* element_list_erase)(ELEMENT_HEADER* root);
    void(PANEL_STDCALL* element_list_kill)(ELEMENT_HEADER* root);
    void*         mouseServices[4];
    uint32_t(PANEL_STDCALL* trigger_key_event)(uint32_t eventId, uint32_t value);
    void*         register_var_by_name;
    void*         initialize_var;
    void(PANEL_STDCALL* initialize_var_by_name)(SimVar* var, const char* name);
    void(PANEL_STDCALL* lookup_var)(SimVar* var);
    void*         slots164To340[45];
};

#pragma pack(pop)

// ---- Codes -----------------------------------------------------------------------------------

constexpr int32_t  MODULE_ID_VALUE  = 0x13;  // module id of every gauge module
constexpr int32_t  PANELS_ENTRY_ID  = 0x0F;  // ImportTable entry that receives PANELS
constexpr uint32_t LINK_VERSION_800 = 0x0800;

constexpr uint32_t GAUGE_HEADER_VERSION_700 = 700;
constexpr uint32_t GAUGE_HEADER_VERSION_800 = 800;

constexpr int32_t ELEMENT_KIND_STATIC_IMAGE = 0;
constexpr int32_t ELEMENT_KIND_NEEDLE       = 1;
constexpr int32_t ELEMENT_KIND_STRING       = 2;
constexpr int32_t ELEMENT_KIND_SLIDER       = 3;
constexpr int32_t ELEMENT_KIND_ICON         = 4;
constexpr int32_t ELEMENT_KIND_MOVING_IMAGE = 5;
constexpr int32_t ELEMENT_KIND_SPRITE       = 6;

constexpr uint32_t IMAGE_TRANSPARENT        = 0x00000001;  // pure black pixels are not drawn
constexpr uint32_t IMAGE_ERASE              = 0x00000002;
constexpr uint32_t IMAGE_BRIGHT             = 0x00000004;  // keeps full colours under night lighting
constexpr uint32_t IMAGE_NO_STATIC_BLENDING = 0x00000010;
constexpr uint32_t IMAGE_BILINEAR_COLOR     = 0x00000080;  // smooth filtering when turned
constexpr uint32_t IMAGE_LUMINOUS_PARTIAL   = 0x00008000;
constexpr uint32_t IMAGE_HIDDEN             = 0x40000000;  // set and cleared by the element's callback

constexpr int32_t MOUSE_RECT_EOL        = 0;
constexpr int32_t MOUSE_RECT_PARENT     = 1;
constexpr int32_t MOUSE_RECT_CHILD      = 2;
constexpr int32_t MOUSE_RECT_END_PARENT = 3;

constexpr int32_t CURSOR_NONE = -1;
constexpr int32_t CURSOR_HAND = 5;

constexpr uint32_t MOUSE_RIGHTSINGLE = 0x80000000;
constexpr uint32_t MOUSE_LEFTSINGLE  = 0x20000000;
constexpr uint32_t MOUSE_DOWN_REPEAT = 0x00200000;

constexpr int32_t FAIL_ACTION_NONE    = 0;
constexpr int32_t FAIL_ACTION_NO_DRAW = 3;
constexpr int32_t FAIL_NONE                       = 0;
constexpr int32_t FAIL_SYSTEM_ELECTRICAL_PANELS   = 20;
constexpr int32_t FAIL_SYSTEM_ELECTRICAL_AVIONICS = 21;

constexpr int32_t PANEL_SERVICE_PRE_DRAW = 10;

// Windows DrawText flags used by text elements.
constexpr uint32_t DT_CENTER     = 0x01;
constexpr uint32_t DT_VCENTER    = 0x04;
constexpr uint32_t DT_SINGLELINE = 0x20;

// ---- Layout checks ---------------------------------------------------------------------------

#define PANEL_ABI_AT(record, field, off) static_assert(offsetof(record, field) == (off), #record "." #field)

static_assert(sizeof(PIXPOINT) == 8);
static_assert(sizeof(PIXBOX) == 16);
static_assert(sizeof(VAR_VALUE) == 8);
static_assert(sizeof(SimVar) == 28);
PANEL_ABI_AT(SimVar, token, 0);
PANEL_ABI_AT(SimVar, pointer, 4);
PANEL_ABI_AT(SimVar, type, 8);
PANEL_ABI_AT(SimVar, value, 12);
PANEL_ABI_AT(SimVar, previousValue, 20);

static_assert(sizeof(FAILURE_RECORD) == 12);
static_assert(sizeof(IMAGE) == 32);
PANEL_ABI_AT(IMAGE, pitch, 12);
PANEL_ABI_AT(IMAGE, pixels, 24);
static_assert(sizeof(IMAGE_SET) == 16);
static_assert(sizeof(NONLINEARITY) == 24);

static_assert(sizeof(ELEMENT_HEADER) == 60);
PANEL_ABI_AT(ELEMENT_HEADER, bitmapId, 4);
PANEL_ABI_AT(ELEMENT_HEADER, position, 8);
PANEL_ABI_AT(ELEMENT_HEADER, previousPosition, 16);
PANEL_ABI_AT(ELEMENT_HEADER, offset, 24);
PANEL_ABI_AT(ELEMENT_HEADER, gauge, 32);
PANEL_ABI_AT(ELEMENT_HEADER, previousElement, 36);
PANEL_ABI_AT(ELEMENT_HEADER, nextList, 40);
PANEL_ABI_AT(ELEMENT_HEADER, failures, 44);
PANEL_ABI_AT(ELEMENT_HEADER, imageFlags, 48);
PANEL_ABI_AT(ELEMENT_HEADER, specialFlags, 52);
PANEL_ABI_AT(ELEMENT_HEADER, reserved, 56);

static_assert(sizeof(ELEMENT_STATIC_IMAGE) == 96);
PANEL_ABI_AT(ELEMENT_STATIC_IMAGE, images, 60);
PANEL_ABI_AT(ELEMENT_STATIC_IMAGE, saveBuffer, 76);
PANEL_ABI_AT(ELEMENT_STATIC_IMAGE, reservedImage, 92);

static_assert(sizeof(ELEMENT_NEEDLE) == 236);
PANEL_ABI_AT(ELEMENT_NEEDLE, source, 60);
PANEL_ABI_AT(ELEMENT_NEEDLE, source.value, 72);
PANEL_ABI_AT(ELEMENT_NEEDLE, sourceCallback, 88);
PANEL_ABI_AT(ELEMENT_NEEDLE, displayFunction, 92);
PANEL_ABI_AT(ELEMENT_NEEDLE, lagFunction, 100);
PANEL_ABI_AT(ELEMENT_NEEDLE, referencePoint, 104);
PANEL_ABI_AT(ELEMENT_NEEDLE, nonlinearity, 112);
PANEL_ABI_AT(ELEMENT_NEEDLE, nonlinearityCount, 116);
PANEL_ABI_AT(ELEMENT_NEEDLE, maxDegreesPerTick, 120);
PANEL_ABI_AT(ELEMENT_NEEDLE, readoutGoal, 124);
PANEL_ABI_AT(ELEMENT_NEEDLE, theta, 140);
PANEL_ABI_AT(ELEMENT_NEEDLE, corners, 156);
PANEL_ABI_AT(ELEMENT_NEEDLE, images, 188);
PANEL_ABI_AT(ELEMENT_NEEDLE, texture, 204);
PANEL_ABI_AT(ELEMENT_NEEDLE, saveBuffer, 212);
PANEL_ABI_AT(ELEMENT_NEEDLE, savePosition, 216);
PANEL_ABI_AT(ELEMENT_NEEDLE, updateCallback, 224);
PANEL_ABI_AT(ELEMENT_NEEDLE, saveSize, 228);

static_assert(sizeof(ELEMENT_STRING) == 324);
PANEL_ABI_AT(ELEMENT_STRING, sources, 60);
PANEL_ABI_AT(ELEMENT_STRING, sources[1], 88);
PANEL_ABI_AT(ELEMENT_STRING, sources[2], 116);
PANEL_ABI_AT(ELEMENT_STRING, savedValues, 144);
PANEL_ABI_AT(ELEMENT_STRING, sourceCallbacks, 168);
PANEL_ABI_AT(ELEMENT_STRING, sourceFunction, 180);
PANEL_ABI_AT(ELEMENT_STRING, text, 184);
PANEL_ABI_AT(ELEMENT_STRING, textOld, 188);
PANEL_ABI_AT(ELEMENT_STRING, boxSize, 192);
PANEL_ABI_AT(ELEMENT_STRING, textImage, 200);
PANEL_ABI_AT(ELEMENT_STRING, textColor, 208);
PANEL_ABI_AT(ELEMENT_STRING, backgroundColor, 212);
PANEL_ABI_AT(ELEMENT_STRING, highlightColor, 216);
PANEL_ABI_AT(ELEMENT_STRING, dc, 220);
PANEL_ABI_AT(ELEMENT_STRING, brush, 240);
PANEL_ABI_AT(ELEMENT_STRING, fontFace, 248);
PANEL_ABI_AT(ELEMENT_STRING, fontWeight, 280);
PANEL_ABI_AT(ELEMENT_STRING, charset, 284);
PANEL_ABI_AT(ELEMENT_STRING, drawTextFlags, 288);
PANEL_ABI_AT(ELEMENT_STRING, maxChars, 292);
PANEL_ABI_AT(ELEMENT_STRING, charWidth, 294);
PANEL_ABI_AT(ELEMENT_STRING, selectionStart, 296);
PANEL_ABI_AT(ELEMENT_STRING, selectionEnd, 298);
PANEL_ABI_AT(ELEMENT_STRING, highlightSequences, 300);
PANEL_ABI_AT(ELEMENT_STRING, savedGlobalSequence, 304);
PANEL_ABI_AT(ELEMENT_STRING, charHeight, 308);
PANEL_ABI_AT(ELEMENT_STRING, updateCallback, 312);
PANEL_ABI_AT(ELEMENT_STRING, useUserColor, 316);
PANEL_ABI_AT(ELEMENT_STRING, userColor, 320);

static_assert(sizeof(ELEMENT_SLIDER) == 192);
PANEL_ABI_AT(ELEMENT_SLIDER, sourceX, 60);
PANEL_ABI_AT(ELEMENT_SLIDER, sourceXCallback, 88);
PANEL_ABI_AT(ELEMENT_SLIDER, scaleX, 92);
PANEL_ABI_AT(ELEMENT_SLIDER, lagX, 100);
PANEL_ABI_AT(ELEMENT_SLIDER, sourceY, 104);
PANEL_ABI_AT(ELEMENT_SLIDER, sourceYCallback, 132);
PANEL_ABI_AT(ELEMENT_SLIDER, scaleY, 136);
PANEL_ABI_AT(ELEMENT_SLIDER, lagY, 144);
PANEL_ABI_AT(ELEMENT_SLIDER, images, 148);
PANEL_ABI_AT(ELEMENT_SLIDER, saveBuffer, 164);
PANEL_ABI_AT(ELEMENT_SLIDER, updateXCallback, 168);
PANEL_ABI_AT(ELEMENT_SLIDER, updateYCallback, 172);
PANEL_ABI_AT(ELEMENT_SLIDER, previousX, 176);
PANEL_ABI_AT(ELEMENT_SLIDER, previousY, 184);

static_assert(sizeof(ELEMENT_ICON) == 140);
PANEL_ABI_AT(ELEMENT_ICON, source, 60);
PANEL_ABI_AT(ELEMENT_ICON, sourceCallback, 88);
PANEL_ABI_AT(ELEMENT_ICON, switchType, 92);
PANEL_ABI_AT(ELEMENT_ICON, switchCount, 96);
PANEL_ABI_AT(ELEMENT_ICON, scale, 100);
PANEL_ABI_AT(ELEMENT_ICON, indexOffset, 108);
PANEL_ABI_AT(ELEMENT_ICON, imageCount, 112);
PANEL_ABI_AT(ELEMENT_ICON, currentIcon, 116);
PANEL_ABI_AT(ELEMENT_ICON, destinationIcon, 120);
PANEL_ABI_AT(ELEMENT_ICON, iconImages, 124);
PANEL_ABI_AT(ELEMENT_ICON, saveBuffer, 128);
PANEL_ABI_AT(ELEMENT_ICON, updateCallback, 132);
PANEL_ABI_AT(ELEMENT_ICON, reserved, 136);

static_assert(sizeof(ELEMENT_SPRITE) == 352);
PANEL_ABI_AT(ELEMENT_SPRITE, sourceX, 60);
PANEL_ABI_AT(ELEMENT_SPRITE, sourceXCallback, 88);
PANEL_ABI_AT(ELEMENT_SPRITE, scaleX, 92);
PANEL_ABI_AT(ELEMENT_SPRITE, sourceY, 100);
PANEL_ABI_AT(ELEMENT_SPRITE, sourceYCallback, 128);
PANEL_ABI_AT(ELEMENT_SPRITE, scaleY, 132);
PANEL_ABI_AT(ELEMENT_SPRITE, sourceRotation, 140);
PANEL_ABI_AT(ELEMENT_SPRITE, sourceRotationCallback, 168);
PANEL_ABI_AT(ELEMENT_SPRITE, scaleRotation, 172);
PANEL_ABI_AT(ELEMENT_SPRITE, textureScaleX, 180);
PANEL_ABI_AT(ELEMENT_SPRITE, textureScaleY, 184);
PANEL_ABI_AT(ELEMENT_SPRITE, referencePoint, 188);
PANEL_ABI_AT(ELEMENT_SPRITE, referencePointOld, 196);
PANEL_ABI_AT(ELEMENT_SPRITE, corners, 204);
PANEL_ABI_AT(ELEMENT_SPRITE, cornersSource, 236);
PANEL_ABI_AT(ELEMENT_SPRITE, images, 268);
PANEL_ABI_AT(ELEMENT_SPRITE, texture, 284);
PANEL_ABI_AT(ELEMENT_SPRITE, textureHandle, 288);
PANEL_ABI_AT(ELEMENT_SPRITE, maskImages, 292);
PANEL_ABI_AT(ELEMENT_SPRITE, mask, 308);
PANEL_ABI_AT(ELEMENT_SPRITE, saveBuffer, 312);
PANEL_ABI_AT(ELEMENT_SPRITE, updateXCallback, 316);
PANEL_ABI_AT(ELEMENT_SPRITE, updateYCallback, 320);
PANEL_ABI_AT(ELEMENT_SPRITE, updateRotationCallback, 324);
PANEL_ABI_AT(ELEMENT_SPRITE, previousX, 328);
PANEL_ABI_AT(ELEMENT_SPRITE, previousY, 336);
PANEL_ABI_AT(ELEMENT_SPRITE, previousRotation, 344);

static_assert(sizeof(MOUSERECT) == 44);
PANEL_ABI_AT(MOUSERECT, box, 4);
PANEL_ABI_AT(MOUSERECT, cursor, 20);
PANEL_ABI_AT(MOUSERECT, helpId, 24);
PANEL_ABI_AT(MOUSERECT, mouseFlags, 28);
PANEL_ABI_AT(MOUSERECT, eventId, 32);
PANEL_ABI_AT(MOUSERECT, handler, 36);
PANEL_ABI_AT(MOUSERECT, apiData, 40);

static_assert(sizeof(MOUSECALLBACK) == 28);
PANEL_ABI_AT(MOUSECALLBACK, userData, 8);
PANEL_ABI_AT(MOUSECALLBACK, rect, 12);
PANEL_ABI_AT(MOUSECALLBACK, screenPoint, 16);
PANEL_ABI_AT(MOUSECALLBACK, reserved, 24);

static_assert(sizeof(GAUGE_GUID) == 16);
static_assert(sizeof(GAUGEHDR) == 252);
PANEL_ABI_AT(GAUGEHDR, name, 4);
PANEL_ABI_AT(GAUGEHDR, elementList, 8);
PANEL_ABI_AT(GAUGEHDR, query, 12);
PANEL_ABI_AT(GAUGEHDR, install, 16);
PANEL_ABI_AT(GAUGEHDR, initialize, 20);
PANEL_ABI_AT(GAUGEHDR, update, 24);
PANEL_ABI_AT(GAUGEHDR, generate, 28);
PANEL_ABI_AT(GAUGEHDR, draw, 32);
PANEL_ABI_AT(GAUGEHDR, kill, 36);
PANEL_ABI_AT(GAUGEHDR, reservedA, 40);
PANEL_ABI_AT(GAUGEHDR, sizeXMm, 44);
PANEL_ABI_AT(GAUGEHDR, sizeYMm, 48);
PANEL_ABI_AT(GAUGEHDR, adjustX, 52);
PANEL_ABI_AT(GAUGEHDR, position, 68);
PANEL_ABI_AT(GAUGEHDR, reservedD, 76);
PANEL_ABI_AT(GAUGEHDR, mouseRects, 80);
PANEL_ABI_AT(GAUGEHDR, serviceCallback, 84);
PANEL_ABI_AT(GAUGEHDR, userData, 88);
PANEL_ABI_AT(GAUGEHDR, parameters, 92);
PANEL_ABI_AT(GAUGEHDR, usage, 96);
PANEL_ABI_AT(GAUGEHDR, reservedE, 100);
PANEL_ABI_AT(GAUGEHDR, reservedF, 104);
PANEL_ABI_AT(GAUGEHDR, sizePixels, 108);
PANEL_ABI_AT(GAUGEHDR, userArea, 116);
PANEL_ABI_AT(GAUGEHDR, flags, 196);
PANEL_ABI_AT(GAUGEHDR, reservedG, 200);
PANEL_ABI_AT(GAUGEHDR, guid, 204);
PANEL_ABI_AT(GAUGEHDR, keyId, 220);
PANEL_ABI_AT(GAUGEHDR, serializeSize, 224);
PANEL_ABI_AT(GAUGEHDR, processEvent, 240);
PANEL_ABI_AT(GAUGEHDR, originalPosition, 244);

PANEL_ABI_AT(MODULE_LINKAGE, moduleInit, 4);
PANEL_ABI_AT(MODULE_LINKAGE, moduleDeinit, 8);
PANEL_ABI_AT(MODULE_LINKAGE, flags, 12);
PANEL_ABI_AT(MODULE_LINKAGE, priority, 16);
PANEL_ABI_AT(MODULE_LINKAGE, version, 20);
PANEL_ABI_AT(MODULE_LINKAGE, gaugeList, 24);

static_assert(sizeof(IMPORT_TABLE) == 16);
PANEL_ABI_AT(IMPORT_TABLE, panels, 4);
PANEL_ABI_AT(IMPORT_TABLE, terminator, 8);

static_assert(sizeof(PANELS) == 344);
PANEL_ABI_AT(PANELS, version, 20);
PANEL_ABI_AT(PANELS, element_list_query, 96);
PANEL_ABI_AT(PANELS, element_list_install, 100);
PANEL_ABI_AT(PANELS, element_list_initialize, 104);
PANEL_ABI_AT(PANELS, element_list_update, 108);
PANEL_ABI_AT(PANELS, element_list_generate, 112);
PANEL_ABI_AT(PANELS, element_list_plot, 116);
PANEL_ABI_AT(PANELS, element_list_erase, 120);
PANEL_ABI_AT(PANELS, element_list_kill, 124);
PANEL_ABI_AT(PANELS, trigger_key_event, 144);
PANEL_ABI_AT(PANELS, initialize_var_by_name, 156);
PANEL_ABI_AT(PANELS, lookup_var, 160);

#undef PANEL_ABI_AT
