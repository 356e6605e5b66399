// ImportTable and the lifecycle forwarders, compiled into every module.
#include "contract/panel_services.h"

IMPORT_TABLE ImportTable = {
    .panelsEntryId = PANELS_ENTRY_ID,
    .panels        = nullptr,  // written by the host when it loads the module
    .terminator    = {.id = 0, .pointer = nullptr},
};

static ELEMENT_HEADER* rootElement() { return Linkage.gaugeList[0]->elementList[0]; }

// The services that update and draw the gauge call its element callbacks, each entered anew.
namespace lifecycle {
void PANEL_STDCALL moduleInit() {}
void PANEL_STDCALL moduleDeinit() {}
void PANEL_STDCALL gaugeQuery() { panels()->element_list_query(rootElement()); keepModuleWord(); }
void PANEL_STDCALL gaugeInstall(void* resourceHandle) {
    panels()->element_list_install(rootElement(), resourceHandle);
    keepModuleWord();
}
void PANEL_STDCALL gaugeInitialize() { panels()->element_list_initialize(rootElement()); keepModuleWord(); }
void PANEL_STDCALL gaugeUpdate() { panels()->element_list_update(rootElement()); keepModuleWord(); }
void PANEL_STDCALL gaugeGenerate(uint32_t phase) { panels()->element_list_generate(rootElement(), phase); keepModuleWord(); }
void PANEL_STDCALL gaugeDraw() { panels()->element_list_plot(rootElement()); keepModuleWord(); }
void PANEL_STDCALL gaugeKill() { panels()->element_list_kill(rootElement()); keepModuleWord(); }
}  // namespace lifecycle

#if defined(_WIN32)
#include <windows.h>

// The library entry point: every notification succeeds, nothing else happens.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
