#include "element_names.h"

#include <iterator>

namespace bench {

const std::vector<std::string>& ehsiElementNames() {
    static const std::vector<std::string> names(std::begin(kEhsiLayerNames), std::end(kEhsiLayerNames));
    return names;
}

const std::vector<std::string>& tovrelElementNames() {
    static const std::vector<std::string> names(std::begin(kTovrelLayerNames), std::end(kTovrelLayerNames));
    return names;
}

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
