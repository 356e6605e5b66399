// A small panel host of our own that flies a module through a scripted flight and prints what the
// gauge shows on every pass: each element's callback results (as the bits of the doubles), hidden
// bits, texts and text colours, and the key events it sent. Built without MMX or SSE, so that it
// runs where the modules must (an emulated Pentium II), and for Linux (a .so) as for Windows (a .gau).
//
//   flight_host MODULE [--x87 24|53|64] [--unmask] [--locale NAME]
//
// --x87 sets the x87 precision control before every call into the module, as the simulator's
// Direct3D device leaves it (24); --unmask lets the precision (inexact) exception trap as well, so
// that a flag the module leaves raised traps at the host's next x87 instruction; --locale sets the
// C runtime's locale before every call, as another add-on may. After every call the host checks
// that the module gave its control word back, and in every service that the module did not call
// it with an exception unmasked that the host masks nor with an unmasked one's flag raised; either
// fault is printed and ends the run with status 3 (a trap ends it with SIGFPE). Every service hands
// the module back the caller's control word, as a host whose own code sets the word it works at
// would. The output is the same for every setting when the module is sound.
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "contract/panel_abi.h"
#include "contract/tokens.h"
#include "ehsi/gps_blocks.h"

// After the panel records: windows.h has macros of the DrawText flags' names.
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

constexpr uint16_t kPrecisionMask = 0x0300;
constexpr uint16_t kExceptionMasks = 0x003F;
constexpr uint16_t kPrecisionExceptionMask = 0x0020;

uint16_t callerWord = 0;          // what the host sets before every call into the module
uint16_t hostWord = 0;            // the host's own, 53 bits on Linux and Windows alike
const char* callerLocale = nullptr;
const char* calling = "";         // the routine being called, for the messages

uint16_t controlWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}
void setControlWord(uint16_t word) { __asm__ volatile("fldcw %0" : : "m"(word) : "memory"); }
// A word that unmasks an exception is set with the flags cleared, or the flag of an earlier inexact
// result would trap at once.
void clearFlags() { __asm__ volatile("fnclex" : : : "memory"); }
uint16_t statusWord() {
    uint16_t word = 0;
    __asm__ volatile("fnstsw %0" : "=m"(word) : : "memory");
    return word;
}

[[noreturn]] void fault(const char* what) {
    std::printf("FAULT %s: %s (control word %04x, the host's %04x)\n", calling, what, controlWord(), callerWord);
    std::fflush(stdout);
    std::exit(3);
}

// Before and after every call into the module.
void beforeCall(const char* routine) {
    calling = routine;
    if (callerLocale) std::setlocale(LC_ALL, callerLocale);
    clearFlags();
    setControlWord(callerWord);
}
void afterCall() {
    if (controlWord() != callerWord) fault("the control word did not come back");
    setControlWord(hostWord);
}

// ---- The simulated world ---------------------------------------------------------------------

struct Value {
    int32_t token;
    double number;
    const char* text;
};
Value world[64];
int worldCount = 0;

Value& slot(int32_t token) {
    for (int i = 0; i < worldCount; ++i) {
        if (world[i].token == token) return world[i];
    }
    world[worldCount] = {token, 0.0, nullptr};
    return world[worldCount++];
}
void set(int32_t token, double number) { slot(token).number = number; }
void setText(int32_t token, const char* text) { slot(token).text = text; }

bool isText(int32_t token) {
    switch (token) {
#define TEXT_CASE(name, number, kind, column, unit, meaning) \
    case number: return PANEL_TOKEN_KIND_IS_##kind;
#define PANEL_TOKEN_KIND_IS_FLOAT false
#define PANEL_TOKEN_KIND_IS_ENUMERATION false
#define PANEL_TOKEN_KIND_IS_FLAGS false
#define PANEL_TOKEN_KIND_IS_TEXT true
        PANEL_TOKEN_ROWS(TEXT_CASE)
#undef TEXT_CASE
        default: return false;
    }
}
bool isWord(int32_t token) {
    switch (token) {
#define WORD_CASE(name, number, kind, column, unit, meaning) \
    case number: return PANEL_TOKEN_WORD_##kind;
#define PANEL_TOKEN_WORD_FLOAT false
#define PANEL_TOKEN_WORD_ENUMERATION true
#define PANEL_TOKEN_WORD_FLAGS true
#define PANEL_TOKEN_WORD_TEXT false
        PANEL_TOKEN_ROWS(WORD_CASE)
#undef WORD_CASE
        default: return false;
    }
}

void fill(SimVar* var) {
    if (var->token == TOKEN_NONE) return;
    const Value& v = slot(var->token);
    var->value.number = 0.0;
    if (isText(var->token)) {
        var->value.pointer = v.text ? v.text : "";
    } else if (isWord(var->token)) {
        var->value.enumeration = static_cast<uint32_t>(v.number);
    } else {
        var->value.number = v.number;
    }
}

// The add-on GPS unit's block, laid out at the offsets the EHSI reads.
uint8_t rxpBlock[96];
template <typename T>
void put(uint8_t* block, size_t offset, T value) { std::memcpy(block + offset, &value, sizeof value); }

// ---- Key events ------------------------------------------------------------------------------

uint32_t keyEvents[64][2];
int keyEventCount = 0;

// ---- The services --------------------------------------------------------------------------

// The module may call a service at its own control word: any word whose exceptions the host's
// code can meet without a trap.
void inService() {
    const uint16_t unmasked = static_cast<uint16_t>(~controlWord() & kExceptionMasks);
    if ((unmasked & ~(~callerWord & kExceptionMasks)) != 0) fault("a service was called with an exception unmasked that the host masks");
    if ((statusWord() & unmasked) != 0) fault("a service was called with an unmasked exception's flag raised");
}
// Every service returns at the caller's control word, whatever word it was called at.
void leaveService() {
    clearFlags();
    setControlWord(callerWord);
}

void PANEL_STDCALL serviceLookupVar(SimVar* var) {
    inService();
    fill(var);
    leaveService();
}

uint32_t PANEL_STDCALL serviceTriggerKeyEvent(uint32_t eventId, uint32_t value) {
    inService();
    if (keyEventCount < 64) {
        keyEvents[keyEventCount][0] = eventId;
        keyEvents[keyEventCount][1] = value;
        ++keyEventCount;
    }
    leaveService();
    return 0;
}

void PANEL_STDCALL serviceInitializeVarByName(SimVar* var, const char* name) {
    inService();
    var->pointer = std::strcmp(name, kRxpGpsBlockName) == 0 ? rxpBlock : nullptr;
    leaveService();
}

char textBuffers[64][64];
int currentPass = 0;  // the first pass gives the texts no buffer yet
double results[64][3];

// The chain from the root, bottom first.
int chain(ELEMENT_HEADER* root, ELEMENT_HEADER** out) {
    int count = 0;
    for (ELEMENT_HEADER* e = root; e && count < 64; e = e->nextList ? e->nextList[0] : nullptr) out[count++] = e;
    return count;
}

// The result goes straight to memory: reloaded at the caller's precision, it would be rounded on
// an emulator that (unlike the processor) rounds loads to the precision control too.
template <typename Callback, typename Element>
void call(Callback callback, Element* element, const char* what, double* result) {
    if (!callback) return;
    beforeCall(what);
    *result = callback(element);
    afterCall();
}

void PANEL_STDCALL serviceUpdate(ELEMENT_HEADER* root) {
    inService();
    ELEMENT_HEADER* elements[64];
    const int count = chain(root, elements);
    for (int i = 0; i < count; ++i) {
        ELEMENT_HEADER* e = elements[i];
        double* r = results[i];
        r[0] = r[1] = r[2] = 0.0;
        switch (e->kind) {
            case ELEMENT_KIND_NEEDLE: {
                auto* n = reinterpret_cast<ELEMENT_NEEDLE*>(e);
                fill(&n->source);
                call(n->updateCallback, n, "needle callback", &r[0]);
                break;
            }
            case ELEMENT_KIND_STRING: {
                auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
                for (SimVar& v : s->sources) fill(&v);
                s->text = currentPass == 0 ? nullptr : textBuffers[i];
                call(s->updateCallback, s, "string callback", &r[0]);
                break;
            }
            case ELEMENT_KIND_SLIDER: {
                auto* s = reinterpret_cast<ELEMENT_SLIDER*>(e);
                fill(&s->sourceX);
                fill(&s->sourceY);
                call(s->updateXCallback, s, "slider x callback", &r[0]);
                call(s->updateYCallback, s, "slider y callback", &r[1]);
                break;
            }
            case ELEMENT_KIND_ICON: {
                auto* c = reinterpret_cast<ELEMENT_ICON*>(e);
                fill(&c->source);
                call(c->updateCallback, c, "icon callback", &r[0]);
                break;
            }
            case ELEMENT_KIND_SPRITE: {
                auto* s = reinterpret_cast<ELEMENT_SPRITE*>(e);
                fill(&s->sourceX);
                fill(&s->sourceY);
                fill(&s->sourceRotation);
                call(s->updateXCallback, s, "sprite x callback", &r[0]);
                call(s->updateYCallback, s, "sprite y callback", &r[1]);
                call(s->updateRotationCallback, s, "sprite rotation callback", &r[2]);
                break;
            }
            default: break;
        }
    }
    leaveService();
}

void PANEL_STDCALL serviceElementList(ELEMENT_HEADER*) { inService(); leaveService(); }
void PANEL_STDCALL serviceElementListWith(ELEMENT_HEADER*, uint32_t) { inService(); leaveService(); }
void PANEL_STDCALL serviceInstall(ELEMENT_HEADER*, void*) { inService(); leaveService(); }

PANELS panels;

// ---- Printing ------------------------------------------------------------------------------

void printBits(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::printf(" %08lx%08lx", static_cast<unsigned long>(bits >> 32), static_cast<unsigned long>(bits & 0xFFFFFFFFu));
}

void printPass(int pass, ELEMENT_HEADER* root) {
    ELEMENT_HEADER* elements[64];
    const int count = chain(root, elements);
    for (int i = 0; i < count; ++i) {
        ELEMENT_HEADER* e = elements[i];
        std::printf("%d %d kind %ld hidden %d", pass, i, static_cast<long>(e->kind), (e->imageFlags & IMAGE_HIDDEN) ? 1 : 0);
        for (double r : results[i]) printBits(r);
        if (e->kind == ELEMENT_KIND_STRING) {
            auto* s = reinterpret_cast<ELEMENT_STRING*>(e);
            std::printf(" colour %06lx text '%s'", static_cast<unsigned long>(s->textColor), s->text ? s->text : "(none)");
        }
        std::printf("\n");
    }
    for (int k = 0; k < keyEventCount; ++k) {
        std::printf("%d key %lu %lu\n", pass, static_cast<unsigned long>(keyEvents[k][0]), static_cast<unsigned long>(keyEvents[k][1]));
    }
    keyEventCount = 0;
}

// ---- The flight ------------------------------------------------------------------------------

constexpr int kPasses = 240;

// Inputs computed at the host's own 53 bits, as every build of the host computes them. Few of
// them are binary fractions: a module computing at less than 53 bits would show it.
void setWorld(int pass) {
    const double t = pass;
    set(TICK18, t);
    double heading = 341.7 + 0.37 * t;
    if (heading >= 360.0) heading -= 360.0;
    set(PLANE_HEADING_DEGREES_MAGNETIC, heading);
    set(AUTOPILOT_HEADING_LOCK_DIR, 335.3 + 0.11 * t);
    set(GPS_GROUND_SPEED, 87.46 + 0.13 * t);
    set(VOR1_NEEDLE, 12.3 - 0.21 * t);
    set(VOR1_GS_NEEDLE, -40.1 + 0.47 * t);
    set(VOR1_GS_FLAG, pass > 60 ? 1.0 : 0.0);
    set(VOR1_TF_FLAG, pass < 150 ? 1.0 : 2.0);
    set(VOR1_CODE, pass > 60 ? 0xC0 : 0.0);
    set(VOR1_SIGNAL_STRENGTH, pass % 97 < 90 ? 1.0 : 0.0);
    set(VOR1_BEARING_DEGREES, 174.2 - 0.13 * t);
    set(DME1_DISTANCE, pass % 50 == 7 ? -1.0 : 112.37 - 0.51 * t);
    setText(VOR1_IDENTITY, "SEA");
    set(VOR2_SIGNAL_STRENGTH, 1.0);
    set(VOR2_BEARING_DEGREES, 290.5);
    set(DME2_DISTANCE, 9.93 + 0.0011 * t);
    setText(VOR2_IDENTITY, "PAEPAE");
    set(ADF_NEEDLE, 63.4 + 1.01 * t);
    set(ADF_SIGNAL_STRENGTH, 1.0);
    set(MARKER_BEACON_STATE, pass % 40 < 10 ? 1.0 : 0.0);
    set(PANEL_LIGHTS, pass > 120 ? 1.0 : 0.0);
    set(GPS_WP_DISTANCE, 28345.6 - 50.3 * t);
    set(GPS_WP_BEARING, 0.3127 + 0.0071 * t);
    set(GPS_WP_CROSS_TRK, -215.3 + 2.1 * t);
    setText(GPS_WP_STRING, "PARNO");
    set(GPS_WP_TRUE_BEARING, 17.9);
    set(GPS_WP_TRUE_REQ_HDG, 12.4 + 0.03 * t);
    set(HSI_TF_FLAG, 1.0);
    // The range gauge: climbing, then level, then descending past the selected altitude.
    set(PLANE_ALTITUDE, 914.4 + 2.53 * t);
    set(AUTOPILOT_ALTITUDE_LOCK_VAR, pass < 200 ? 6000.0 : 1000.0);
    set(VERTICAL_SPEED, pass < 100 ? 1280.0 : pass < 130 ? 64.0 : pass < 200 ? 640.0 : -1536.0);
    // The add-on GPS unit navigates from pass 150 on.
    put<uint32_t>(rxpBlock, kRxpVersionWordOffset, kRxpGpsExpectedVersion);
    put<uint32_t>(rxpBlock, kRxpActiveWordOffset, pass >= 150 ? 1u : 0u);
    put<double>(rxpBlock, kRxpWaypointDistanceOffset, 12.37 - 0.031 * t);
    put<double>(rxpBlock, kRxpWaypointBearingOffset, 359.9 - 0.23 * t);
    put<double>(rxpBlock, kRxpDesiredCourseOffset, 123.4);
    put<double>(rxpBlock, kRxpCrossTrackErrorOffset, 0.1 - 0.0011 * t);
    put<uint32_t>(rxpBlock, kRxpToFromWordOffset, 1u);
    put<const char*>(rxpBlock, kRxpWaypointNameOffset, "KSEA");
}

// Clicks: (pass, x, y, mouse bits). The EHSI's NAV, BRG, SHFT, A-B, SYNC and its knobs.
struct Click {
    int pass;
    int32_t x, y;
    uint32_t bits;
};
constexpr Click kClicks[] = {
    {10, 5, 210, MOUSE_LEFTSINGLE},   {20, 80, 316, MOUSE_LEFTSINGLE}, {21, 5, 210, MOUSE_LEFTSINGLE},
    {22, 5, 210, MOUSE_LEFTSINGLE},   {23, 5, 210, MOUSE_LEFTSINGLE},  {24, 5, 210, MOUSE_LEFTSINGLE},
    {25, 80, 316, MOUSE_LEFTSINGLE},  {40, 160, 317, MOUSE_LEFTSINGLE}, {50, 20, 275, MOUSE_LEFTSINGLE},
    {51, 290, 270, MOUSE_RIGHTSINGLE}, {80, 5, 70, MOUSE_LEFTSINGLE},  {120, 5, 70, MOUSE_LEFTSINGLE},
    {130, 250, 317, MOUSE_LEFTSINGLE}, {140, 80, 316, MOUSE_LEFTSINGLE}, {141, 160, 317, MOUSE_LEFTSINGLE},
    {142, 80, 316, MOUSE_LEFTSINGLE}, {180, 5, 70, MOUSE_LEFTSINGLE},  {220, 5, 70, MOUSE_LEFTSINGLE},
};

void click(GAUGEHDR* gauge, int32_t x, int32_t y, uint32_t bits) {
    if (!gauge->mouseRects) return;
    for (MOUSERECT* r = gauge->mouseRects; r->kind != MOUSE_RECT_EOL; ++r) {
        if (r->kind != MOUSE_RECT_CHILD || !r->handler || !(r->mouseFlags & bits)) continue;
        if (x < r->box.x || y < r->box.y || x >= r->box.x + r->box.width || y >= r->box.y + r->box.height) continue;
        PIXPOINT point = {x, y};
        beforeCall("mouse handler");
        r->handler(&point, bits);
        afterCall();
        return;
    }
}

template <typename... Args>
void lifecycle(void(PANEL_STDCALL* routine)(Args...), const char* what, Args... args) {
    beforeCall(what);
    routine(args...);
    afterCall();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: flight_host MODULE [--x87 24|53|64] [--unmask] [--locale NAME]\n");
        return 2;
    }
    int precisionBits = 53;
    bool unmask = false;
    for (int i = 2; i < argc; ++i) {
        const bool valued = std::strcmp(argv[i], "--x87") == 0 || std::strcmp(argv[i], "--locale") == 0;
        if (valued && i + 1 == argc) {
            std::fprintf(stderr, "flight_host: %s needs a value\n", argv[i]);
            return 2;
        }
        if (std::strcmp(argv[i], "--unmask") == 0) {
            unmask = true;
        } else if (std::strcmp(argv[i], "--x87") == 0) {
            precisionBits = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--locale") == 0) {
            callerLocale = argv[++i];
        } else {
            std::fprintf(stderr, "flight_host: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    const uint16_t precision = precisionBits == 24 ? 0x0000 : precisionBits == 53 ? 0x0200 : precisionBits == 64 ? 0x0300 : 0xFFFF;
    if (precision == 0xFFFF) {
        std::fprintf(stderr, "flight_host: --x87 takes 24, 53 or 64\n");
        return 2;
    }
    hostWord = static_cast<uint16_t>((controlWord() & ~kPrecisionMask) | 0x0200);
    setControlWord(hostWord);
    callerWord = static_cast<uint16_t>((controlWord() & ~kPrecisionMask) | precision);
    if (unmask) callerWord = static_cast<uint16_t>(callerWord & ~kPrecisionExceptionMask);
    if (callerLocale) {
        if (!std::setlocale(LC_ALL, callerLocale)) {
            std::fprintf(stderr, "flight_host: no locale %s\n", callerLocale);
            return 2;
        }
        // What the C runtime's own formatting now makes of a number.
        char sample[32];
        std::snprintf(sample, sizeof sample, "%.2f", 32.92);
        std::fprintf(stderr, "flight_host: locale %s formats 32.92 as %s\n", callerLocale, sample);
    }

#if defined(_WIN32)
    HMODULE library = LoadLibraryA(argv[1]);
    if (!library) {
        std::fprintf(stderr, "flight_host: cannot load %s (error %lu)\n", argv[1], GetLastError());
        return 2;
    }
    auto* linkage = reinterpret_cast<MODULE_LINKAGE*>(GetProcAddress(library, "Linkage"));
    auto* imports = reinterpret_cast<IMPORT_TABLE*>(GetProcAddress(library, "ImportTable"));
#else
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "flight_host: cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    auto* linkage = static_cast<MODULE_LINKAGE*>(dlsym(library, "Linkage"));
    auto* imports = static_cast<IMPORT_TABLE*>(dlsym(library, "ImportTable"));
#endif
    if (!linkage || !imports || !linkage->gaugeList[0]) {
        std::fprintf(stderr, "flight_host: %s exports no Linkage, ImportTable or gauge\n", argv[1]);
        return 2;
    }
    panels.element_list_query = serviceElementList;
    panels.element_list_install = serviceInstall;
    panels.element_list_initialize = serviceElementList;
    panels.element_list_update = serviceUpdate;
    panels.element_list_generate = serviceElementListWith;
    panels.element_list_plot = serviceElementList;
    panels.element_list_kill = serviceElementList;
    panels.trigger_key_event = serviceTriggerKeyEvent;
    panels.initialize_var_by_name = serviceInitializeVarByName;
    panels.lookup_var = serviceLookupVar;
    imports->panels = &panels;

    GAUGEHDR* gauge = linkage->gaugeList[0];
    ELEMENT_HEADER* root = gauge->elementList[0];
    lifecycle(linkage->moduleInit, "module init");
    lifecycle(gauge->query, "query");
    lifecycle(gauge->install, "install", static_cast<void*>(nullptr));
    lifecycle(gauge->initialize, "initialize");
    lifecycle(gauge->generate, "generate", uint32_t{1});
    for (int pass = 0; pass < kPasses; ++pass) {
        currentPass = pass;
        setWorld(pass);
        for (const Click& c : kClicks) {
            if (c.pass == pass) click(gauge, c.x, c.y, c.bits);
        }
        lifecycle(gauge->update, "update");
        if (gauge->serviceCallback) {
            beforeCall("gauge callback");
            gauge->serviceCallback(gauge, PANEL_SERVICE_PRE_DRAW, 0);
            afterCall();
        }
        lifecycle(gauge->draw, "draw");
        printPass(pass, root);
    }
    lifecycle(gauge->kill, "kill");
    lifecycle(linkage->moduleDeinit, "module deinit");
    std::printf("%d passes\n", kPasses);
    return 0;
}
