// A gauge placed on our bench host, for tests: the real module loaded from the build, inputs set
// as the simulator would, passes run, and the display model read by element name.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/ehsi_controls.h"
#include "bench/host/element_names.h"
#include "bench/host/panel_host.h"

namespace testing_support {

inline std::string modulePath(const std::string& name) {
    return std::string(GAUGES_DIR) + "/" + name + ".so";
}

// The gauges' elements by name, bottom layer first.
using bench::ehsiElementNames;
using bench::tovrelElementNames;

class GaugeBench {
public:
    GaugeBench(const std::string& module, const std::vector<std::string>& elementNames)
        : module_(host_.load(modulePath(module))), names_(elementNames) {}

    bench::PanelHost& host() { return host_; }
    bench::VariableStore& vars() { return host_.variables(); }
    bench::ModuleFile& module() { return module_; }

    bench::GaugeInstance& gauge() {
        if (!gauge_) gauge_ = &host_.place(module_);
        return *gauge_;
    }

    const bench::Frame& pass() { return host_.pass(gauge()); }

    // The element of the last pass with this name.
    const bench::ElementFrame& element(const std::string& name) {
        const bench::Frame& frame = gauge().lastFrame();
        for (size_t i = 0; i < names_.size(); ++i) {
            if (names_[i] == name) {
                if (i >= frame.elements.size()) {
                    ADD_FAILURE() << "the frame has no element " << i << " (" << name << "); run a pass first";
                    static bench::ElementFrame none;
                    return none;
                }
                return frame.elements[i];
            }
        }
        ADD_FAILURE() << "no element named " << name;
        static bench::ElementFrame none;
        return none;
    }

    bench::ClickResult click(int32_t x, int32_t y, uint32_t bits) { return host_.click(gauge(), x, y, bits); }

    // Where a click on the EHSI control of that name ("NAV", "course-left", ...) lands: the centre
    // of the box that the loaded module declares for its mouse area. Fails the test, and gives a
    // point off the face, when there is no such control or area.
    PIXPOINT controlPoint(const std::string& name) {
        const std::optional<bench::ControlClick> control = bench::controlByName(name);
        if (!control) {
            ADD_FAILURE() << "no control named " << name;
            return kOffTheFace;
        }
        const std::optional<PIXPOINT> point = bench::mouseAreaCentre(*gauge().descriptor(), control->area);
        if (!point) {
            ADD_FAILURE() << "the gauge declares no mouse area " << control->area << " for " << name;
            return kOffTheFace;
        }
        return *point;
    }
    // A click on the control of that name, with the mouse button its name implies or the given bits.
    bench::ClickResult press(const std::string& name, std::optional<uint32_t> bits = std::nullopt) {
        const PIXPOINT p = controlPoint(name);
        const std::optional<bench::ControlClick> control = bench::controlByName(name);
        return click(p.x, p.y, bits.value_or(control ? control->bits : 0));
    }

private:
    static constexpr PIXPOINT kOffTheFace = {-1, -1};
    bench::PanelHost host_;
    bench::ModuleFile& module_;
    std::vector<std::string> names_;
    bench::GaugeInstance* gauge_ = nullptr;
};

}  // namespace testing_support
