// The "Tovrel" gauge's structure: its name and the layers of its display stack, bottom layer
// first (rows as contract/layer_table.h describes them). tovrel.cpp makes the records' kinds and
// chain from them; the bench and the tests read them for the names of the elements. Data only.
#pragma once

#include <cstdint>

#include "contract/layer_table.h"

// The name by which a panel configuration places the gauge.
constexpr char kTovrelGaugeName[] = "Tovrel";

#define TOVREL_LAYER_ROWS(X) \
    X(rangeFrame, STATIC_IMAGE) \
    X(rangeText, STRING)

namespace tovrel_layer {
enum Id : uint32_t { TOVREL_LAYER_ROWS(LAYER_ID) count };
}  // namespace tovrel_layer

constexpr const char* kTovrelLayerNames[tovrel_layer::count] = {TOVREL_LAYER_ROWS(LAYER_NAME)};
constexpr int32_t kTovrelLayerKinds[tovrel_layer::count] = {TOVREL_LAYER_ROWS(LAYER_KIND)};
