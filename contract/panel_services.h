// What a module asks of the panel system: the services through ImportTable, the exported records
// and the routines every module shares.
#pragma once

#include "contract/host_entry.h"
#include "contract/panel_abi.h"

#if defined(_WIN32)
#define MODULE_EXPORT
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

// Each module defines its own Linkage; ImportTable is defined once in contract/module_exports.cpp.
extern "C" MODULE_EXPORT MODULE_LINKAGE Linkage;
extern "C" MODULE_EXPORT IMPORT_TABLE ImportTable;

// The services. Each goes through the table the host wrote into ImportTable before any routine ran,
// at the module's x87 control word, which is in force again when it returns (contract/host_entry.h).
inline PANELS* panels() { return ImportTable.panels; }

inline void lookup_var(SimVar* var) {
    panels()->lookup_var(var);
    keepModuleWord();
}

inline uint32_t trigger_key_event(uint32_t eventId, uint32_t value) {
    const uint32_t result = panels()->trigger_key_event(eventId, value);
    keepModuleWord();
    return result;
}

inline void initialize_var_by_name(SimVar* var, const char* name) {
    panels()->initialize_var_by_name(var, name);
    keepModuleWord();
}

// Module init and deinit (nothing to do in either module), and the seven lifecycle routines. Each
// lifecycle routine hands the root element of the module's gauge (the first gauge of Linkage, the
// only one in our modules) to the panel service of the same name.
namespace lifecycle {
void PANEL_STDCALL moduleInit();
void PANEL_STDCALL moduleDeinit();
void PANEL_STDCALL gaugeQuery();
void PANEL_STDCALL gaugeInstall(void* resourceHandle);
void PANEL_STDCALL gaugeInitialize();
void PANEL_STDCALL gaugeUpdate();
void PANEL_STDCALL gaugeGenerate(uint32_t phase);
void PANEL_STDCALL gaugeDraw();
void PANEL_STDCALL gaugeKill();
}  // namespace lifecycle

// What Linkage and the gauge descriptors name: the routines above entered at the module's x87
// control word (contract/host_entry.h).
inline constexpr PANEL_ROUTINE    moduleInit      = hostEntry<lifecycle::moduleInit>;
inline constexpr PANEL_ROUTINE    moduleDeinit    = hostEntry<lifecycle::moduleDeinit>;
inline constexpr PANEL_ROUTINE    gaugeQuery      = hostEntry<lifecycle::gaugeQuery>;
inline constexpr INSTALL_ROUTINE  gaugeInstall    = hostEntry<lifecycle::gaugeInstall>;
inline constexpr PANEL_ROUTINE    gaugeInitialize = hostEntry<lifecycle::gaugeInitialize>;
inline constexpr PANEL_ROUTINE    gaugeUpdate     = hostEntry<lifecycle::gaugeUpdate>;
inline constexpr GENERATE_ROUTINE gaugeGenerate   = hostEntry<lifecycle::gaugeGenerate>;
inline constexpr PANEL_ROUTINE    gaugeDraw       = hostEntry<lifecycle::gaugeDraw>;
inline constexpr PANEL_ROUTINE    gaugeKill       = hostEntry<lifecycle::gaugeKill>;

// A gauge descriptor as declared, with the seven lifecycle entries above as its lifecycle routines.
constexpr GAUGEHDR withLifecycleRoutines(GAUGEHDR gauge) {
    gauge.query = gaugeQuery;
    gauge.install = gaugeInstall;
    gauge.initialize = gaugeInitialize;
    gauge.update = gaugeUpdate;
    gauge.generate = gaugeGenerate;
    gauge.draw = gaugeDraw;
    gauge.kill = gaugeKill;
    return gauge;
}

// Element helpers: the callbacks' one way to show or hide their own element.
inline void setHidden(ELEMENT_HEADER* element, bool hidden) {
    if (hidden) {
        element->imageFlags |= IMAGE_HIDDEN;
    } else {
        element->imageFlags &= ~IMAGE_HIDDEN;
    }
}
