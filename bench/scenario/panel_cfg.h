// A panel configuration in the simulator's panel.cfg format: [WindowNN] sections, each with its
// size and the gauges placed on it.
//
//   [Window00]
//   size_mm=325,380
//   gauge00=orvane_ehsi!ehsi, 0, 0, 325, 325
//   gauge01=tovrel!Tovrel, 112, 330, 100
//
// Comments start with // or ; (at the start of a line or after a value). Keys are matched without
// regard to case. Sections other than [WindowNN] ([Window Titles], [Views], ...) and keys other
// than size_mm and gaugeNN are accepted and ignored.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench::scenario {

// A panel file that cannot be read or holds a malformed line; the message names the file and line.
class PanelConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GaugePlacement {
    std::string module;             // file stem of the module in the gauges folder, e.g. "orvane_ehsi"
    std::string gauge;              // gauge name within it, e.g. "ehsi"
    int x = 0, y = 0;               // top-left corner on the window, panel pixels
    std::optional<int> width;       // when missing: the gauge's default size
    std::optional<int> height;      // when missing: from the width and the gauge's face
    std::string key;                // "gauge01", for messages
    int keyNumber = 0;              // 1 for gauge01: the gauges are kept in this order
    int line = 0;
};

struct PanelWindow {
    std::string section;            // "Window00"
    std::optional<int> widthPx;     // size_mm, when given
    std::optional<int> heightPx;
    std::vector<GaugePlacement> gauges;  // in the order of their keys (gauge00, gauge01, ...)
};

struct PanelConfig {
    std::string source;             // file name, or a description of where the text came from
    std::vector<PanelWindow> windows;
};

// `source` names the text in messages.
PanelConfig parsePanelConfig(const std::string& text, const std::string& source);
PanelConfig readPanelConfig(const std::filesystem::path& file);

// The panel file built into the bench (a copy of scenarios/panel.cfg).
const std::string& builtInPanelConfigText();

// Sides and positions beyond this are refused.
constexpr int kMaxPanelSidePx = 8192;

}  // namespace bench::scenario
