// What a module asks of the panel system: the services through ImportTable, the exported records
// and the routines every module shares.
#pragma once

#include "contract/panel_abi.h"

#if defined(_WIN32)
#define MODULE_EXPORT
#else
#define MODULE_EXPORT __attribute__((visibility("default")))
#endif

// Each module defines its own Linkage; ImportTable is defined once in contract/module_exports.cpp.
extern "C" MODULE_EXPORT MODULE_LINKAGE Linkage;
extern "C" MODULE_EXPORT IMPORT_TABLE ImportTable;

// The services. Each goes through the table the host wrote into ImportTable before any routine ran.
void     lookup_var(SimVar* var);
uint32_t trigger_key_event(uint32_t eventId, uint32_t value);
void     initialize_var_by_name(SimVar* var, const char* name);

// Module init and deinit: nothing to do in either module.
void PANEL_STDCALL moduleInit();
void PANEL_STDCALL moduleDeinit();

// The seven lifecycle routines. Each hands the root element of the module's gauge (the first gauge
// of Linkage, the only one in our modules) to the panel service of the same name.
void PANEL_STDCALL gaugeQuery();
void PANEL_STDCALL gaugeInstall(void* resourceHandle);
void PANEL_STDCALL gaugeInitialize();
void PANEL_STDCALL gaugeUpdate();
void PANEL_STDCALL gaugeGenerate(uint32_t phase);
void PANEL_STDCALL gaugeDraw();
void PANEL_STDCALL gaugeKill();

// A gauge descriptor as declared, with those seven routines as its lifecycle routines.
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
