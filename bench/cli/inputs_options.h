// Command-line inputs shared by the commands that drive gauges by hand: token values, GPS blocks,
// failures and clicks, applied to a panel host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/host/panel.h"
#include "bench/sim/gps_blocks.h"

namespace bench {

struct Click {
    std::string control;  // a bezel control by name (NAV, course-right, ...), found on the gauge; else x, y
    int32_t x = 0;
    int32_t y = 0;
    uint32_t bits = 0;
    int repeats = 0;  // further calls with the repeat bit while the button is held
};

struct ManualInputs {
    std::vector<std::pair<int32_t, std::string>> tokens;  // token, written value
    std::vector<int32_t> failures;
    std::vector<Click> clicks;
    std::unique_ptr<RxpGpsDataBlock> rxp;
    std::string rxpName;  // the waypoint name the add-on block points at
    bool rxpNullName = false;
    std::unique_ptr<FsGpsDataBlock> fsGps;
    int passes = 1;
    double ticksPerPass = 0.0;  // added to TICK18 after each pass
    std::string gauge;
    std::optional<double> callbackTimeoutS;  // a module routine running longer is stopped
};

// "--callback-timeout S": seconds, more than 0 and at most an hour.
double parseCallbackTimeout(const std::string& text);

// "--record-track FILE.gpx": the file the flown track is written to, which must end in .gpx.
std::filesystem::path parseRecordTrack(const std::string& text);

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A command that did what was asked but has nothing to show: it says so, and exits 0.
class NothingToShow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of the option at args[i], which is the next word: i moves on to it. Throws UsageError
// when there is none.
const std::string& valueOf(const std::vector<std::string>& args, size_t& i);

// Takes one option at args[i] (and its value); returns false when the option is not one of these.
bool takeInputOption(const std::vector<std::string>& args, size_t& i, ManualInputs& inputs);
// Sets tokens, blocks and failures on the panel.
void applyInputs(Panel& panel, ManualInputs& inputs);
// A key event the gauge sent, and what the simulator made of it: the variable it changed and its
// value after (token 0 for an event the simulator does nothing with).
struct AppliedKeyEvent {
    KeyEvent event;
    int32_t token = 0;
    double value = 0.0;
};

// Runs the passes and clicks on a placed gauge: the passes, then each click followed by a pass.
// The key events the gauge sends are applied to the variables it reads as the simulator applies
// them in a flight (a course or the heading bug stepped or set), each before the next pass; they
// are returned in the order sent.
std::vector<AppliedKeyEvent> runInputs(Panel& panel, Gauge& gauge, ManualInputs& inputs);
// The same straight on the in-process host (tests of the .so modules).
void applyInputs(PanelHost& host, ManualInputs& inputs);
std::vector<AppliedKeyEvent> runInputs(PanelHost& host, GaugeInstance& gauge, ManualInputs& inputs);

std::string inputOptionsHelp();
// The help line of --callback-timeout, with the default limit.
std::string callbackTimeoutHelp();

}  // namespace bench
