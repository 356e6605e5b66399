// The module record and the "ehsi" gauge descriptor.
#include "contract/panel_services.h"
#include "ehsi.h"
#include "structure.h"

// gpsLinkCallback refreshes the GPS link flags before each drawing, so the element callbacks read
// flags of the same pass.
GAUGEHDR ehsiGauge = withLifecycleRoutines({
    .headerVersion   = GAUGE_HEADER_VERSION_800,
    .name            = kEhsiGaugeName,
    .elementList     = ehsiElementList,
    .sizeXMm         = 325,
    .mouseRects      = ehsiMouseRects,
    .serviceCallback = gpsLinkCallback,
});

// The null ends the gauge list, so a further gauge has to go in before it.
MODULE_LINKAGE Linkage = {
    .moduleId     = MODULE_ID_VALUE,
    .moduleInit   = moduleInit,
    .moduleDeinit = moduleDeinit,
    .flags        = 0,
    .priority     = 0,
    .version      = LINK_VERSION_800,
    .gaugeList    = {&ehsiGauge, nullptr},
};
