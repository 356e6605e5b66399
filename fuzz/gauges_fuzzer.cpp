// Both modules driven through the bench's host as the panel system drives them, by a program read
// from the input: token values (NaN, infinities, extremes, any bits), texts of any bytes and null,
// named blocks of any size and content registered and withdrawn, failures, clicks with any bits,
// tick jumps, several instances of each gauge, passes. After every pass: every text ends with its
// NUL within its character count, no element's callbacks call lookup_var more often than their
// budget, and the host saw nothing wrong.
//
// The modules stay loaded and placed for the whole run (libFuzzer counts a loaded module's
// coverage once); their writable data, the instrument state, is put back as it was after placing
// before each input, so that an input does the same on its own as in the run.
#include <dlfcn.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/host/element_names.h"
#include "bench/host/module_file.h"
#include "bench/host/panel_host.h"
#include "bench/host/token_kinds.h"
#include "bench/sim/gps_blocks.h"
#include "contract/panel_abi.h"
#include "contract/tokens.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/module_data.h"

namespace {

const std::string kEhsiModule = std::string(GAUGES_DIR) + "/orvane_ehsi.so";
const std::string kTovrelModule = std::string(GAUGES_DIR) + "/tovrel.so";

constexpr int32_t kTokens[] = {
    TICK18, PANEL_LIGHTS, ADF_SIGNAL_STRENGTH, DME1_DISTANCE, DME2_DISTANCE, ADF_NEEDLE, VOR1_NEEDLE,
    VOR1_GS_NEEDLE, VOR1_TF_FLAG, VOR1_GS_FLAG, VOR1_OBI, VOR1_CODE, VOR1_IDENTITY, VOR1_SIGNAL_STRENGTH,
    VOR2_NEEDLE, VOR2_TF_FLAG, VOR2_GS_FLAG, VOR2_OBI, VOR2_CODE, VOR2_IDENTITY, VOR2_SIGNAL_STRENGTH,
    VOR2_BEARING_DEGREES, VERTICAL_SPEED, PLANE_ALTITUDE, PLANE_HEADING_DEGREES_MAGNETIC,
    AUTOPILOT_HEADING_LOCK_DIR, AUTOPILOT_ALTITUDE_LOCK_VAR, MARKER_BEACON_STATE, VOR1_BEARING_DEGREES,
    GPS_GROUND_SPEED, GPS_WP_DISTANCE, GPS_WP_BEARING, GPS_WP_CROSS_TRK, GPS_WP_STRING, GPS_WP_TRUE_BEARING,
    GPS_WP_TRUE_REQ_HDG, HSI_TF_FLAG, HSI_OBI_NEEDLE, VOR2_GS_NEEDLE,
};

constexpr double kSpecialNumbers[] = {
    0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 359.5, 360.0, -360.0, 1e-300, DBL_MIN, DBL_TRUE_MIN, DBL_MAX, -DBL_MAX,
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    2147483647.5, -2147483648.5, 4294967296.0, 9.3e18, -9.3e18, 1e300, -1e300, 127.0, 128.0, 1852.0,
};

// lookup_var calls allowed to each callback of an element in one update.
int lookupBudget(const std::string& gauge, const std::string& element) {
    if (gauge == kTovrelGaugeName) return 4;  // altitude, vertical speed, ground speed, selected altitude
    static const std::map<std::string, int> ehsi = {
        {"litBezel", 1}, {"compassCard", 1}, {"coursePointer", 1}, {"bearingPointer1", 1},
        {"bearingPointer2", 1}, {"headingBugNeedle", 1},
    };
    auto it = ehsi.find(element);
    return it == ehsi.end() ? 2 : it->second;
}

double number(FuzzedDataProvider& in) {
    if (in.ConsumeBool()) return in.PickValueInArray(kSpecialNumbers);
    const uint64_t bits = in.ConsumeIntegral<uint64_t>();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Storage of everything handed to the modules by pointer; it lives for the whole input, as a
// real owner's block stays in memory after it withdraws it.
struct Inputs {
    std::list<std::vector<uint8_t>> blocks;
    std::list<std::string> texts;
};

void* block(FuzzedDataProvider& in, Inputs& keep, size_t layoutBytes, size_t namePointerAt) {
    const size_t declared = in.ConsumeIntegralInRange<size_t>(0, 512);
    std::vector<uint8_t>& bytes = keep.blocks.emplace_back(std::max(declared, layoutBytes), 0);
    const std::vector<uint8_t> content = in.ConsumeBytes<uint8_t>(declared);
    if (!content.empty()) std::memcpy(bytes.data(), content.data(), content.size());
    if (bytes.size() >= sizeof(uint32_t) && in.ConsumeBool()) {  // the well-known version words, so that the content is read
        const uint32_t word = namePointerAt ? bench::kRxpGpsVersionWord : bench::kFsGpsMinFormatWord;
        std::memcpy(bytes.data(), &word, sizeof word);
    }
    if (namePointerAt) {  // the one pointer of a block: null or a text
        const char* name = nullptr;
        if (in.ConsumeBool()) name = keep.texts.emplace_back(in.ConsumeRandomLengthString(40)).c_str();
        std::memcpy(bytes.data() + namePointerAt, &name, sizeof name);
    }
    return bytes.data();
}

void checkPass(const bench::Frame& frame) {
    const auto& names = frame.gauge == kTovrelGaugeName ? bench::tovrelElementNames() : bench::ehsiElementNames();
    fuzz::expect(frame.elements.size() == names.size(), frame.gauge + " drew " + std::to_string(frame.elements.size()) + " elements");
    for (const bench::ElementFrame& e : frame.elements) {
        const std::string& name = names[e.index];
        fuzz::expect(!e.textOverrun, frame.gauge + " " + name + " wrote past its " + std::to_string(e.maxChars) + " characters");
        fuzz::expect(e.text.size() <= static_cast<size_t>(e.maxChars), frame.gauge + " " + name + " text too long");
        // The budget is each callback's: a slider has two, a sprite three.
        const int callbacks = e.kind == ELEMENT_KIND_SPRITE ? 3 : e.kind == ELEMENT_KIND_SLIDER ? 2 : 1;
        const int budget = lookupBudget(frame.gauge, name) * callbacks;
        fuzz::expect(e.lookups <= budget, frame.gauge + " " + name + " made " + std::to_string(e.lookups) +
                                              " lookup_var calls, more than " + std::to_string(budget));
    }
}

// One host for the run with both modules loaded and two instances of each gauge placed; an input
// starts from the state right after placing: the modules' data put back, the host's world empty.
struct Bench {
    bench::PanelHost host;
    std::vector<bench::GaugeInstance*> gauges;
    std::unique_ptr<fuzz::ModuleData> ehsiData, tovrelData;
    std::set<std::string> blockNames;
    std::set<int32_t> failures;

    Bench() {
        host.setCallbackTimeout(0);  // libFuzzer's own -timeout stops a routine that hangs
        bench::ModuleFile& ehsi = host.load(kEhsiModule);
        bench::ModuleFile& tovrel = host.load(kTovrelModule);
        for (int i = 0; i < 2; ++i) gauges.push_back(&host.place(ehsi, kEhsiGaugeName));
        for (int i = 0; i < 2; ++i) gauges.push_back(&host.place(tovrel, kTovrelGaugeName));
        // Opened once more and kept open: the modules stay mapped.
        ehsiData = std::make_unique<fuzz::ModuleData>(kEhsiModule, dlopen(kEhsiModule.c_str(), RTLD_NOW | RTLD_LOCAL));
        tovrelData = std::make_unique<fuzz::ModuleData>(kTovrelModule, dlopen(kTovrelModule.c_str(), RTLD_NOW | RTLD_LOCAL));
    }
    void reset() {
        ehsiData->restore();
        tovrelData->restore();
        host.variables() = bench::VariableStore{};
        for (const std::string& name : blockNames) host.unregisterBlock(name);
        blockNames.clear();
        for (int32_t key : failures) host.setFailure(key, false);
        failures.clear();
        host.clearKeyEvents();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Bench bench;
    bench.reset();
    bench::PanelHost& host = bench.host;
    const size_t problemsBefore = host.problems().size();

    FuzzedDataProvider in(data, size);
    Inputs keep;
    auto someGauge = [&]() -> bench::GaugeInstance& {
        return *bench.gauges[in.ConsumeIntegralInRange<size_t>(0, bench.gauges.size() - 1)];
    };
    auto pass = [&](bench::GaugeInstance& g) {
        checkPass(host.pass(g));
        if (host.problems().size() > problemsBefore) fuzz::finding("the host saw: " + host.problems()[problemsBefore]);
    };
    auto registerBlock = [&](const std::string& name, void* block) {
        host.registerBlock(name, block);
        bench.blockNames.insert(name);
    };

    static const std::string kNames[] = {bench::kRxpGpsBlockName, bench::kFsGpsBlockName, "RXP GPS DAT", ""};
    for (int step = 0; step < 256 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 10)) {
            case 0:
            case 1: {  // a token in its own kind
                const int32_t token = in.ConsumeBool() ? in.PickValueInArray(kTokens) : in.ConsumeIntegralInRange(0, 1000);
                switch (bench::tokenKind(token)) {
                    case bench::ValueKind::Float: host.variables().setFloat(token, number(in)); break;
                    case bench::ValueKind::Enumeration:
                    case bench::ValueKind::Flags: host.variables().setWord(token, in.ConsumeIntegral<uint32_t>()); break;
                    case bench::ValueKind::Text:
                        if (in.ConsumeBool()) host.variables().setNullText(token);
                        else host.variables().setText(token, in.ConsumeRandomLengthString(300));
                        break;
                }
                break;
            }
            case 2:
                registerBlock(bench::kRxpGpsBlockName, block(in, keep, sizeof(bench::RxpGpsDataBlock),
                                                             offsetof(bench::RxpGpsDataBlock, waypointName)));
                break;
            case 3:
                registerBlock(bench::kFsGpsBlockName, block(in, keep, sizeof(bench::FsGpsDataBlock), 0));
                break;
            case 4: {  // a block under another name, of any size
                // A name that happens to be one the gauges know is that block, in its owner's
                // layout: its owner, not the gauge, decides its size.
                const std::string name = in.ConsumeRandomLengthString(20);
                if (name == bench::kRxpGpsBlockName)
                    registerBlock(name, block(in, keep, sizeof(bench::RxpGpsDataBlock), offsetof(bench::RxpGpsDataBlock, waypointName)));
                else if (name == bench::kFsGpsBlockName)
                    registerBlock(name, block(in, keep, sizeof(bench::FsGpsDataBlock), 0));
                else
                    registerBlock(name, block(in, keep, 0, 0));
                break;
            }
            case 5:
                host.unregisterBlock(in.PickValueInArray(kNames));
                break;
            case 6: {
                const int32_t key = in.ConsumeBool() ? in.ConsumeIntegralInRange(19, 22) : in.ConsumeIntegral<int32_t>();
                const bool inEffect = in.ConsumeBool();
                host.setFailure(key, inEffect);
                if (inEffect) bench.failures.insert(key);
                break;
            }
            case 7: {
                bench::GaugeInstance& g = someGauge();
                const bool onFace = in.ConsumeBool();
                const int32_t x = onFace ? in.ConsumeIntegralInRange(-2, 330) : in.ConsumeIntegral<int32_t>();
                const int32_t y = onFace ? in.ConsumeIntegralInRange(-2, 330) : in.ConsumeIntegral<int32_t>();
                const uint32_t bits = in.ConsumeBool() ? (1u << in.ConsumeIntegralInRange(0, 31)) : in.ConsumeIntegral<uint32_t>();
                host.click(g, x, y, bits);
                break;
            }
            case 8:  // a jump of the tick counter, any way
                host.variables().setFloat(TICK18, in.ConsumeBool() ? host.variables().number(TICK18) + in.ConsumeIntegralInRange(1, 20) : number(in));
                break;
            default:
                pass(someGauge());
                break;
        }
    }
    for (bench::GaugeInstance* g : bench.gauges) pass(*g);
    return 0;
}
