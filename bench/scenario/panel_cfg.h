// A panel configuration in the simulator's panel.cfg format, read as the simulator reads it.
//
//   [Window Titles]
//   Window00=Main Panel
//
//   [Window00]
//   file=panel_background.bmp   // drawn behind the gauges (relative to the panel file's folder)
//   size_mm=325,380             // or one value: the height follows the background's aspect
//   position=7
//   visible=1
//   ident=MAIN_PANEL
//   gauge00=orvane_ehsi!ehsi, 0, 0, 325, 325
//   gauge01=tovrel!Tovrel, 112, 330, 100
//
// Comments start with // or ; (at the start of a line or after a value). Keys and section names
// are matched without regard to case. A UTF-8 byte order mark is skipped; lines end in CR LF,
// LF or CR alone. [Window Titles] names the windows; every [WindowNN] is a window. Other
// sections ([Views], [Vcockpit01], [Default View], [Color], ...) and other keys are read and
// skipped. Which gauges the bench can draw is decided when the panel is placed (see Flight):
// a module that is not in the gauges folder becomes a labelled placeholder with a warning.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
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
    int number = 0;                 // 0 for Window00
    std::string title;              // from [Window Titles]; empty when not given
    std::optional<int> widthPx;     // size_mm, when given
    std::optional<int> heightPx;    // size_mm's second value, when given
    std::optional<std::string> file;  // file=: the background bitmap, as written
    int fileLine = 0;
    std::optional<int> position;    // position= (0 .. 8: where the window sits on the screen)
    bool visible = true;            // visible=0: hidden when the flight starts
    std::optional<std::string> ident;  // ident= (a number or a name such as MAIN_PANEL)
    std::optional<std::pair<double, double>> windowSize;  // window_size= (shares of the screen)
    std::optional<std::pair<double, double>> windowPos;   // window_pos=
    std::vector<GaugePlacement> gauges;  // in the order of their keys (gauge00, gauge01, ...)
    int line = 0;                   // of the section header
};

struct PanelConfig {
    std::string source;             // file name, or a description of where the text came from
    std::optional<std::filesystem::path> folder;  // where file= names are looked for
    std::vector<PanelWindow> windows;
    std::vector<std::string> warnings;  // "file:line: ..." for lines that were skipped
};

// `source` names the text in messages.
PanelConfig parsePanelConfig(const std::string& text, const std::string& source);
PanelConfig readPanelConfig(const std::filesystem::path& file);

// The panel file built into the bench (a copy of scenarios/panel.cfg).
const std::string& builtInPanelConfigText();

// Sides and positions beyond this are refused; a panel's picture is at most this on a side (a
// panel of several windows that is larger is drawn scaled down to fit).
constexpr int kMaxPanelSidePx = 8192;
// How wide the windows laid side by side may be in all.
constexpr int kMaxPanelExtentPx = 1 << 20;

}  // namespace bench::scenario
