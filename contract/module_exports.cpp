// ImportTable, the service wrappers and the lifecycle forwarders, compiled into every module.
#include "contract/panel_services.h"

IMPORT_TABLE ImportTable = {
    .panelsEntryId = PANELS_ENTRY_ID,
    .panels        = nullptr,  // written by the host when it loads the module
    .terminator    = {.id = 0, .pointer = nullptr},
};

uint16_t hostControlWord = kModuleControlWord;

static PANELS* panels() { return ImportTable.panels; }

void lookup_var(SimVar* var) {
    toHost();
    panels()->lookup_var(var);
    backFromHost();
}

uint32_t trigger_key_event(uint32_t eventId, uint32_t value) {
    toHost();
    const uint32_t result = panels()->trigger_key_event(eventId, value);
    backFromHost();
    return result;
}

void initialize_var_by_name(SimVar* var, const char* name) {
    toHost();
    panels()->initialize_var_by_name(var, name);
    backFromHost();
}

static ELEMENT_HEADER* rootElement() { return Linkage.gaugeList[0]->elementList[0]; }

// The services that update and draw the gauge call its element callbacks, each entered anew.
namespace lifecycle {
void PANEL_STDCALL moduleInit() {}
void PANEL_STDCALL moduleDeinit() {}
void PANEL_STDCALL gaugeQuery() { toHost(); panels()->element_list_query(rootElement()); backFromHost(); }
void PANEL_STDCALL gaugeInstall(void* resourceHandle) {
    toHost();
    panels()->element_list_install(rootElement(), resourceHandle);
    backFromHost();
}
void PANEL_STDCALL gaugeInitialize() { toHost(); panels()->element_list_initialize(rootElement()); backFromHost(); }
void PANEL_STDCALL gaugeUpdate() { toHost(); panels()->element_list_update(rootElement()); backFromHost(); }
void PANEL_STDCALL gaugeGenerate(uint32_t phase) { toHost(); panels()->element_list_generate(rootElement(), phase); backFromHost(); }
void PANEL_STDCALL gaugeDraw() { toHost(); panels()->element_list_plot(rootElement()); backFromHost(); }
void PANEL_STDCALL gaugeKill() { toHost(); panels()->element_list_kill(rootElement()); backFromHost(); }
}  // namespace lifecycle

#if defined(_WIN32)
#include <windows.h>

// The library entry point: every notification succeeds, nothing else happens.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
