// The scenario reader on any text: a refusal names the file and the place (file:line:column or
// the JSON path); an accepted scenario lasts a sensible time and its timeline is in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/scenario/scenario.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string source = "fuzz/scenario.json";
    try {
        const bench::scenario::Scenario s = bench::scenario::parseScenario(text, source, "/nonexistent/fuzz");
        fuzz::expect(s.durationS > 0.0 && s.durationS <= bench::scenario::kMaxDurationS, "a duration out of range");
        if (s.frameEveryS) fuzz::expect(std::isfinite(*s.frameEveryS) && *s.frameEveryS > 0.0, "a picture interval out of range");
        double previous = 0.0;
        for (const auto& entry : s.timeline) {
            fuzz::expect(std::isfinite(entry.timeS) && entry.timeS >= previous && entry.timeS <= s.durationS,
                         "a timeline entry out of order or outside the flight: " + entry.path);
            previous = entry.timeS;
        }
    } catch (const bench::scenario::ScenarioError& e) {
        const std::string message = e.what();
        fuzz::expectRefusal(message, source);
        fuzz::expect(message.rfind(source + ":", 0) == 0, "a refusal that does not start with its place: " + message);
    }
    return 0;
}
