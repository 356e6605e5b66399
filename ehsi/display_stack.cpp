// The "ehsi" display stack, bottom layer first.
#include "../host/panel_services.h"
#include "ehsi.h"

static ELEMENT_STATIC_IMAGE bezelBackground = {
    .header = {
        .kind       = ELEMENT_KIND_STATIC_IMAGE,
        .bitmapId   = 0x1000,
        .position   = {.x = 0, .y = 0},
        .gauge      = &ehsiGauge,
        .nextList   = nullptr,
        .failures   = nullptr,
        .imageFlags = IMAGE_TRANSPARENT | IMAGE_BRIGHT | IMAGE_NO_STATIC_BLENDING,
    },
};

ELEMENT_HEADER* ehsiElementList[] = {&bezelBackground.header, nullptr};
