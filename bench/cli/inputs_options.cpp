/*
 * Reads the options that describe a hand-driven gauge and carries them out on a host. The steps
 * must keep their order: takeInputOption collects options into a ManualInputs, applyInputs puts
 * variables, failures and GPS blocks into the host, and runInputs makes the passes and clicks and
 * returns the key events with the variables they set. Bad text is refused with UsageError, but
 * what needs the host or the gauge, such as a variable's value, is checked only in the later
 * steps. Panel and PanelHost share the same templates for the last two steps.
 */
#include "inputs_options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "bench/host/token_kinds.h"
#include "bench/host/ehsi_controls.h"
#include "bench/host/routine_guard.h"
#include "bench/sim/failures.h"
#include "bench/sim/key_events.h"
#include "contract/panel_abi.h"
#include "contract/tokens.h"

namespace bench {

namespace {

constexpr size_t kHelpWidth = 96;   // columns a wrapped help line keeps within
constexpr size_t kHelpIndent = 24;  // where an option's text starts

// "10", "0.25", "3600": seconds as the help and the messages write them.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The first line, then the controls' names after it, separated by commas and wrapped under the
// options' text; the last line is left open.
std::string wrappedList(const std::string& first, const std::vector<ControlClick>& items) {
    // An item moves to a new line when the line, a space and the item would pass kHelpWidth: with
    // 90 columns used, an item of 5 fits at 96 and one of 6 wraps. first must not be empty, as
    // line.back() is read below.
    std::string out, line = first;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string item = std::string(items[i].name) + (i + 1 < items.size() ? "," : "");
        if (line.size() > kHelpIndent && line.size() + 1 + item.size() > kHelpWidth) {
            out += line + "\n";
            line = std::string(kHelpIndent, ' ') + item;
        } else {
            line += (line.back() == ' ' ? "" : " ") + item;
        }
    }
    return out + line;
}

// A whole number within [low, high]; anything else is refused with the option's name and range.
long long integerIn(const std::string& text, const std::string& what, long long low, long long high) {
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: 81, 0x51 and 0121 are the same number. A value too
    // large for long long comes back clamped and only errno tells, which is why it is cleared
    // first. Empty text is tested by itself, because strtoll stops at its terminator and it would
    // otherwise pass as 0.
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || errno == ERANGE || value < low || value > high) {
        throw UsageError(what + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not '" + text + "'");
    }
    return value;
}

constexpr long long kMinInt32 = INT32_MIN, kMaxInt32 = INT32_MAX;
constexpr long long kMaxFailureKey = 1000000;  // as in scenarios
constexpr long long kMaxToken = 100000;
constexpr long long kMaxRepeats = 10000;
constexpr long long kMaxPasses = 1000000;

double parseNumber(const std::string& text, const std::string& what) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0') throw UsageError(what + ": '" + text + "' is not a number");
    return value;
}

uint32_t parseWord(const std::string& text, const std::string& what) {
    // long long holds the whole unsigned range, so 4294967295 is taken and -1 is refused instead
    // of wrapping round to it.
    return static_cast<uint32_t>(integerIn(text, what, 0, UINT32_MAX));
}

std::vector<std::pair<std::string, std::string>> keyValues(const std::string& text, const std::string& option) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::stringstream in(text);
    std::string item;
    // xtk=0.5,name=ABC gives the pairs xtk/0.5 and name/ABC. Only the first = splits, so a value
    // may be empty or hold another =, but not a comma. An empty item between two commas is
    // refused, while a comma at the very end adds no item.
    while (std::getline(in, item, ',')) {
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0) throw UsageError(option + ": '" + item + "' is not key=value");
        pairs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return pairs;
}

bool startsWithLetter(const std::string& text) {
    return !text.empty() && std::isalpha(static_cast<unsigned char>(text[0]));
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
    return text;
}

// The first character decides: a letter means a name, anything else goes through integerIn, so
// 0x51 finds token 81. Either way the token has to be in the table, and the error names the
// nearest ones.
int32_t tokenOf(const std::string& text) {
    if (startsWithLetter(text)) {
        if (const TokenInfo* t = findToken(text)) return t->number;
        throw UsageError("--set: no token is named '" + text + "' (nearest: " + joined(nearestTokenNames(text)) +
                         "; bench tokens lists them all)");
    }
    const long long number = integerIn(text, "--set token", 1, kMaxToken);
    if (findToken(static_cast<int32_t>(number)) == nullptr) {
        // The nearest numbers of the table.
        std::vector<std::pair<long long, std::string>> near;
        // Sorting the pairs compares the distance first and the text only on a tie; for a request
        // of 84, token 81 stands at distance 3.
        for (const TokenInfo& t : tokenTable()) near.emplace_back(std::llabs(t.number - number), std::to_string(t.number) + " " + std::string(t.name));
        std::sort(near.begin(), near.end());
        std::vector<std::string> names;
        for (size_t i = 0; i < near.size() && i < 3; ++i) names.push_back(near[i].second);
        throw UsageError("--set: the gauges read no token " + text + " (nearest: " + joined(names) + "; bench tokens lists them all)");
    }
    return static_cast<int32_t>(number);
}

// 120,80,right,3 becomes x 120, y 80, the right button and 3 repeats, while a control's name
// leaves place and bits to runInputsOn, which knows the gauge. Here a name is only checked against
// the controls the bench knows, not against those of the gauge.
Click parseClick(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) parts.push_back(part);
    if (!parts.empty() && startsWithLetter(parts[0])) {
        // A control by name, with repeats while held.
        if (parts.size() > 2) throw UsageError("--click takes NAME[,REPEATS] or X,Y[,left|right|BITS[,REPEATS]], not '" + text + "'");
        if (!controlByName(parts[0]))
            throw UsageError("--click: no control is named '" + parts[0] + "' (" + controlNames() + ")");
        Click click;
        click.control = parts[0];
        if (parts.size() == 2) {
            click.repeats = static_cast<int>(integerIn(parts[1], "--click repeats", 0, kMaxRepeats));
        }
        return click;
    }
    if (parts.size() < 2 || parts.size() > 4) throw UsageError("--click takes X,Y[,left|right|BITS[,REPEATS]], not '" + text + "'");
    Click click;
    click.x = static_cast<int32_t>(integerIn(parts[0], "--click x", kMinInt32, kMaxInt32));
    click.y = static_cast<int32_t>(integerIn(parts[1], "--click y", kMinInt32, kMaxInt32));
    click.bits = MOUSE_LEFTSINGLE;
    if (parts.size() >= 3) {
        if (parts[2] == "left") {
            click.bits = MOUSE_LEFTSINGLE;
        } else if (parts[2] == "right") {
            click.bits = MOUSE_RIGHTSINGLE;
        } else {
            click.bits = parseWord(parts[2], "--click bits");
        }
    }
    if (parts.size() == 4) {
        click.repeats = static_cast<int>(integerIn(parts[3], "--click repeats", 0, kMaxRepeats));
    }
    return click;
}

}  // namespace

// Moves i from the option to its value, so the caller's loop then continues behind it. The value
// is taken whatever it looks like, so --click -5,10 works. The result refers into args and lives
// only as long as args does.
const std::string& valueOf(const std::vector<std::string>& args, size_t& i) {
    if (i + 1 >= args.size()) throw UsageError("option " + args[i] + " needs a value");
    return args[++i];
}

double parseCallbackTimeout(const std::string& text) {
    char* end = nullptr;
    const double seconds = std::strtod(text.c_str(), &end);
    // Written as the negation of the allowed range so that nan, which strtod reads and which fails
    // both comparisons, is refused as well.
    if (text.empty() || *end != '\0' || !(seconds > 0.0 && seconds <= kMaxRoutineTimeoutS)) {
        throw UsageError("--callback-timeout takes seconds, more than 0 and at most " + secondsText(kMaxRoutineTimeoutS) +
                         ", not '" + text + "'");
    }
    return seconds;
}

std::filesystem::path parseRecordTrack(const std::string& text) {
    std::filesystem::path file = text;
    std::string extension = file.extension().string();
    // Lower-cased in a copy, so flight.GPX is accepted and its name kept as typed.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".gpx") throw UsageError("--record-track writes GPX: give a file name ending in .gpx");
    return file;
}

std::string callbackTimeoutHelp() {
    return "  --callback-timeout S  stop a module routine that runs longer than S seconds (default " +
           secondsText(kDefaultRoutineTimeoutS) + ", or BENCH_CALL_TIMEOUT_S)\n";
}

// Returns false with i unmoved when the option is not one of these, which lets the caller try its
// own; otherwise true with i on the value. Repeated --set, --fail and --click add up in the order
// given, --rxp and --fsgps add fields to the same block, and for the rest the last one counts.
bool takeInputOption(const std::vector<std::string>& args, size_t& i, ManualInputs& inputs) {
    const std::string& option = args[i];
    if (option == "--set") {
        const std::string& item = valueOf(args, i);
        const size_t eq = item.find('=');
        if (eq == std::string::npos || eq == 0) throw UsageError("--set takes TOKEN=VALUE, not '" + item + "'");
        // The value stays text here; setParsed reads it once there is a host, so a bad value is
        // reported by applyInputs.
        inputs.tokens.emplace_back(tokenOf(item.substr(0, eq)), item.substr(eq + 1));
    } else if (option == "--fail") {
        inputs.failures.push_back(static_cast<int32_t>(integerIn(valueOf(args, i), "--fail", 0, kMaxFailureKey)));
    } else if (option == "--click") {
        inputs.clicks.push_back(parseClick(valueOf(args, i)));
    } else if (option == "--passes") {
        inputs.passes = static_cast<int>(integerIn(valueOf(args, i), "--passes", 1, kMaxPasses));
    } else if (option == "--ticks-per-pass") {
        inputs.ticksPerPass = parseNumber(valueOf(args, i), "--ticks-per-pass");
    } else if (option == "--callback-timeout") {
        inputs.callbackTimeoutS = parseCallbackTimeout(valueOf(args, i));
    } else if (option == "--gauge") {
        inputs.gauge = valueOf(args, i);
    } else if (option == "--rxp") {
        // Made by the first --rxp only, so fields given earlier survive a second one. The version
        // is preset and changes only when version= is given.
        if (!inputs.rxp) {
            inputs.rxp = std::make_unique<RxpGpsDataBlock>();
            inputs.rxp->versionWord = kRxpGpsVersionWord;
        }
        RxpGpsDataBlock& b = *inputs.rxp;
        for (const auto& [key, value] : keyValues(valueOf(args, i), "--rxp")) {
            if (key == "version") b.versionWord = parseWord(value, "--rxp version");
            else if (key == "active") b.activeWord = parseWord(value, "--rxp active");
            else if (key == "distance") b.waypointDistanceNm = parseNumber(value, "--rxp distance");
            else if (key == "bearing") b.waypointBearingDeg = parseNumber(value, "--rxp bearing");
            else if (key == "course") b.desiredCourseDeg = parseNumber(value, "--rxp course");
            else if (key == "xtk") b.crossTrackErrorNm = parseNumber(value, "--rxp xtk");
            else if (key == "tofrom") b.toFromWord = parseWord(value, "--rxp tofrom");
            else if (key == "name") {
                // The text (null) asks for a null name pointer, and a later name= decides anew.
                // The block's pointer is not set yet, because rxpName may still change.
                inputs.rxpNullName = value == "(null)";
                inputs.rxpName = value;
            } else {
                throw UsageError("--rxp: unknown field '" + key +
                                 "' (version, active, distance, bearing, course, xtk, tofrom, name)");
            }
        }
    } else if (option == "--fsgps") {
        if (!inputs.fsGps) {
            inputs.fsGps = std::make_unique<FsGpsDataBlock>();
            inputs.fsGps->formatWord = kFsGpsMinFormatWord;
        }
        for (const auto& [key, value] : keyValues(valueOf(args, i), "--fsgps")) {
            if (key == "format") inputs.fsGps->formatWord = parseWord(value, "--fsgps format");
            else if (key == "valid") inputs.fsGps->dataValidWord = parseWord(value, "--fsgps valid");
            else throw UsageError("--fsgps: unknown field '" + key + "' (format, valid)");
        }
    } else {
        return false;
    }
    return true;
}

namespace {

// The variables, failures and blocks of the options, for either kind of host: each block with its
// size and text fields, as a gauge host process needs them.
template <typename Host>
void applyInputsOn(Host& host, ManualInputs& inputs) {
    for (const auto& [token, value] : inputs.tokens) {
        if (auto error = host.variables().setParsed(token, value)) throw UsageError("--set: " + *error);
    }
    for (int32_t key : inputs.failures) host.setFailure(key, true);
    if (inputs.rxp) {
        // c_str() points into inputs, and so does the data pointer registered next, so inputs must
        // stay alive and rxpName unchanged for as long as the host may read them.
        inputs.rxp->waypointName = inputs.rxpNullName ? nullptr : inputs.rxpName.c_str();
        host.registerBlock(kRxpGpsBlockName, NamedBlock{.data = inputs.rxp.get(), .bytes = sizeof(RxpGpsDataBlock),
                                                        .textFields = {offsetof(RxpGpsDataBlock, waypointName)}});
    }
    if (inputs.fsGps)
        host.registerBlock(kFsGpsBlockName, NamedBlock{.data = inputs.fsGps.get(), .bytes = sizeof(FsGpsDataBlock), .textFields = {}});
}

// Applies the key events sent since `from` to the variables, as the simulator does.
void applyKeyEvents(VariableStore& variables, const std::vector<KeyEvent>& sent, size_t from,
                    std::vector<AppliedKeyEvent>& applied) {
    for (size_t i = from; i < sent.size(); ++i) {
        AppliedKeyEvent a{.event = sent[i]};
        sim::KeyEventTargets targets;
        // The targets are loaded from the variables again for each event, so a second step starts
        // from the result of the first, which the setFloat below has already stored.
        for (const sim::KeyEventTargetRow& t : sim::kKeyEventTargetRows) targets.*t.degrees = variables.number(t.token);
        if (sim::applyKeyEvent(sent[i].id, sent[i].value, targets)) {
            const sim::KeyEventTargetRow& t = *sim::targetRow(sim::keyEventTarget(sent[i].id));
            a.token = t.token;
            a.value = targets.*t.degrees;
            variables.setFloat(a.token, a.value);
        }
        // Events without a target are kept too, since applied must grow by one for each event
        // sent. Its size is the index where the next call starts; leaving one out would shift that
        // index and apply an event twice.
        applied.push_back(a);
    }
}

// The passes and clicks of the options on one gauge, for either kind of host; a click by control
// name goes to the centre of the box the gauge declares for that control's area.
template <typename Host, typename GaugeOf>
std::vector<AppliedKeyEvent> runInputsOn(Host& host, GaugeOf& gauge, const GaugeInfo& info, ManualInputs& inputs) {
    std::vector<AppliedKeyEvent> applied;
    const auto takeKeyEvents = [&] { applyKeyEvents(host.variables(), host.keyEvents(), applied.size(), applied); };
    auto onePass = [&] {
        host.pass(gauge);
        takeKeyEvents();
        // Added after the pass, so the first pass sees the starting value: from 0 with 18 per
        // pass, three passes see 0, 18 and 36. With 0 per pass the variable is not written here at
        // all.
        if (inputs.ticksPerPass != 0.0) {
            host.variables().setFloat(TICK18, host.variables().number(TICK18) + inputs.ticksPerPass);
        }
    };
    for (int i = 0; i < inputs.passes; ++i) onePass();
    // Taken as a copy, because a named control's place and bits are filled in below and inputs
    // keeps what was typed.
    for (Click click : inputs.clicks) {
        if (!click.control.empty()) {
            const std::vector<std::string> here = controlsOf(info);
            const auto control = controlByName(click.control);
            const bool found = control && std::any_of(here.begin(), here.end(), [&](const std::string& n) { return n == control->name; });
            if (!found)
                throw UsageError("--click: gauge " + gauge.name() + " has no control '" + click.control + "'" +
                                 (here.empty() ? " (it has no bezel controls)" : " (it has " + joined(here) + ")"));
            // The check above ensures that control is set and belongs to this gauge, which the
            // dereferences here rely on.
            const PIXPOINT point = *mouseAreaCentre(info, control->area);
            click.x = point.x;
            click.y = point.y;
            click.bits = control->bits;
        }
        host.click(gauge, click.x, click.y, click.bits);
        takeKeyEvents();
        // 3 repeats make four clicks in all: the press, then three with MOUSE_DOWN_REPEAT added to
        // the same bits. Key events are applied after each, so a repeat acts on the variable as
        // the click before it left it.
        for (int r = 0; r < click.repeats; ++r) {
            host.click(gauge, click.x, click.y, click.bits | MOUSE_DOWN_REPEAT);
            takeKeyEvents();
        }
        // One pass per click lets the gauge respond to what the click changed before the next one
        // comes; --passes 2 with 3 clicks makes 5 passes, and TICK18 advances after each of them
        // when asked.
        onePass();
    }
    return applied;
}

}  // namespace

void applyInputs(Panel& host, ManualInputs& inputs) { applyInputsOn(host, inputs); }

std::vector<AppliedKeyEvent> runInputs(Panel& host, Gauge& gauge, ManualInputs& inputs) {
    return runInputsOn(host, gauge, gauge.info(), inputs);
}

void applyInputs(PanelHost& host, ManualInputs& inputs) { applyInputsOn(host, inputs); }

std::vector<AppliedKeyEvent> runInputs(PanelHost& host, GaugeInstance& gauge, ManualInputs& inputs) {
    return runInputsOn(host, gauge, describeGauge(*gauge.descriptor()), inputs);
}

std::string inputOptionsHelp() {
    // The failures, the control names and the default limit are put in at run time, so the help
    // follows their tables. The literals have to keep their text at column kHelpIndent by hand,
    // since only the list of controls is wrapped by code.
    return "  --set TOKEN=VALUE     a simulator variable by number or name (--set 81=90, --set\n"
           "                        PLANE_HEADING_DEGREES_MAGNETIC=90, --set HEADING=90; bench tokens lists them):\n"
           "                        a number, a flag word, or text ((null) for a null pointer)\n"
           "  --fail KEY            a failure in effect (" + sim::failureList() + ")\n"
           "  --rxp K=V,...         register the add-on GPS block: version, active, distance, bearing, course,\n"
           "                        xtk, tofrom, name\n"
           "  --fsgps K=V,...       register the simulator GPS block: format, valid\n"
           "  --click X,Y[,B[,N]]   click at a face point, B left|right|bits, N repeats while held\n"
           + wrappedList("  --click NAME[,N]      click a bezel control by name: ", controls()) +
           "; the key events\n"
           "                        a click sends are applied (the course or heading bug stepped) before the next pass\n"
           "  --passes N            update passes before the clicks (default 1)\n"
           "  --ticks-per-pass T    add T to TICK18 after every pass\n"
           "  --gauge NAME          the gauge of the module (default: its first)\n" +
           callbackTimeoutHelp();
}

}  // namespace bench
