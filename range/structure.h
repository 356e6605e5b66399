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

// tovrel_layer::Id, a layer's place in the chain, and tovrel_layer::kNames and kKinds.
LAYER_TABLE(tovrel_layer, TOVREL_LAYER_ROWS)
