// A gauge's display stack written once, as rows X(NAME, RECORD), bottom layer first: NAME is the
// element's name, RECORD its record type without ELEMENT_ (STATIC_IMAGE, NEEDLE, STRING, SLIDER,
// ICON, SPRITE), which gives its kind. A gauge's table makes, with the expansions below, the
// layer ids, the names and kinds by id, the module's declarations of its records and its chain.
// The bench and the tests read the same rows for the names of the elements.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contract/panel_abi.h"

#define LAYER_ID(NAME, RECORD) NAME,
#define LAYER_NAME(NAME, RECORD) #NAME,
#define LAYER_KIND(NAME, RECORD) ELEMENT_KIND_##RECORD,
#define LAYER_RECORD_DECLARATION(NAME, RECORD) extern ELEMENT_##RECORD NAME;
#define LAYER_RECORD_HEADER(NAME, RECORD) &NAME.header,

// The namespace NAMESPACE of a gauge's layer table ROWS: Id, a layer's place in the chain (0 for
// the bottom layer; count after the top one), and kNames and kKinds, the layers' names and kinds
// by place.
#define LAYER_TABLE(NAMESPACE, ROWS)                                \
    namespace NAMESPACE {                                           \
    enum Id : uint32_t { ROWS(LAYER_ID) count };                    \
    constexpr const char* kNames[count] = {ROWS(LAYER_NAME)};       \
    constexpr int32_t kKinds[count] = {ROWS(LAYER_KIND)};           \
    }

// The next lists of a chain of N layers: each layer's holds the one layer drawn on top of it and
// a null; the top layer has none.
template <size_t N>
struct LayerChain {
    ELEMENT_HEADER* above[N - 1][2];
};

// The next lists of the layers, given their records bottom first.
template <size_t N>
constexpr LayerChain<N> chainOf(ELEMENT_HEADER* const (&layers)[N]) {
    LayerChain<N> chain{};
    for (size_t i = 0; i + 1 < N; ++i) chain.above[i][0] = layers[i + 1];
    return chain;
}

// The next list of layer `index` of the chain: null for the top layer.
template <size_t N>
constexpr ELEMENT_HEADER** nextListOf(LayerChain<N>& chain, size_t index) {
    return index + 1 < N ? chain.above[index] : nullptr;
}
