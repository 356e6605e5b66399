// ImportTable, the service wrappers and the lifecycle forwarders, compiled into every module.
#include "contract/panel_services.h"

IMPORT_TABLE ImportTable = {
    .panelsEntryId = PANELS_ENTRY_ID,
    .panels        = nullptr,  // written by the host when it loads the module
    .terminator    = {.id = 0, .pointer = nullptr},
};

static PANELS* panels() { return ImportTable.panels; }

void lookup_var(SimVar* var) { panels()->lookup_var(var); }

uint32_t trigger_key_event(uint32_t eventId, uint32_t value) {
    return panels()->trigger_key_event(eventId, value);
}

void initialize_var_by_name(SimVar* var, const char* name) {
    panels()->initialize_var_by_name(var, name);
}

void PANEL_STDCALL moduleInit() {}
void PANEL_STDCALL moduleDeinit() {}

static ELEMENT_HEADER* rootElement() { return Linkage.gaugeList[0]->elementList[0]; }

void PANEL_STDCALL gaugeQuery() { panels()->element_list_query(rootElement()); }
void PANEL_STDCALL gaugeInstall(void* resourceHandle) {
    panels()->element_list_install(rootElement(), resourceHandle);
}
void PANEL_STDCALL gaugeInitialize() { panels()->element_list_initialize(rootElement()); }
void PANEL_STDCALL gaugeUpdate() { panels()->element_list_update(rootElement()); }
void PANEL_STDCALL gaugeGenerate(uint32_t phase) { panels()->element_list_generate(rootElement(), phase); }
void PANEL_STDCALL gaugeDraw() { panels()->element_list_plot(rootElement()); }
void PANEL_STDCALL gaugeKill() { panels()->element_list_kill(rootElement()); }

#if defined(_WIN32)
#include <windows.h>

// The library entry point: every notification succeeds, nothing else happens.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
