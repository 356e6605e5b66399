/*
 * Copies each gauge's layer name table into a vector of strings on first use, keeping the table's
 * order so that layer ids index it, and selects the vector by gauge name.
 */
#include "element_names.h"

#include <iterator>

namespace bench {

const std::vector<std::string>& ehsiElementNames() {
    static const std::vector<std::string> names(std::begin(ehsi_layer::kNames), std::end(ehsi_layer::kNames));
    return names;
}

const std::vector<std::string>& tovrelElementNames() {
    static const std::vector<std::string> names(std::begin(tovrel_layer::kNames), std::end(tovrel_layer::kNames));
    return names;
}

// The pointer is to a function's static vector, so the caller must not free it.
const std::vector<std::string>* elementNamesOf(const std::string& gauge) {
    if (gauge == kEhsiGaugeName) return &ehsiElementNames();
    if (gauge == kTovrelGaugeName) return &tovrelElementNames();
    return nullptr;
}

std::string elementName(const std::string& gauge, int index) {
    const std::vector<std::string>* names = elementNamesOf(gauge);
    if (names == nullptr || index < 0 || static_cast<size_t>(index) >= names->size()) return {};
    return (*names)[static_cast<size_t>(index)];
}

}  // namespace bench
