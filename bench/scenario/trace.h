// The flight's trace as CSV: one row every so many simulated seconds (and one at each mark),
// with the time, the aircraft and autopilot, every input the gauges read, the key events sent
// since the row before, and what each gauge shows (readouts, annunciators, pointers).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "bench/scenario/readings.h"
#include "bench/scenario/timeline.h"

namespace bench::scenario {

// The numbers that the plot draws, per trace row.
struct TraceSample {
    double timeS = 0.0;
    double deviation = kNotShown;       // the first EHSI's course deviation bar, deviation units
    double glideslope = kNotShown;      // its glideslope pointer
    double rangeNm = kNotShown;         // the first range gauge's reading; kNotShown for "---.--"
    double altitudeFt = 0.0;
};

struct TraceMark {
    double timeS = 0.0;
    std::string label;
};

class TraceWriter : public FlightObserver {
public:
    TraceWriter(std::ostream& out, double everyS);

    void ticked(Flight& flight) override;
    void marked(Flight& flight, const std::string& label) override;
    void acted(Flight& flight, const TimelineEntry& entry) override;

    const std::vector<TraceSample>& samples() const { return samples_; }
    const std::vector<TraceMark>& marks() const { return marks_; }
    size_t rows() const { return rows_; }

private:
    void header(const Flight& flight);
    void row(Flight& flight, const std::string& mark);

    std::ostream& out_;
    uint64_t everyTicks_;
    bool headerWritten_ = false;
    uint64_t lastRowTick_ = 0;
    bool anyRow_ = false;
    std::vector<TimedKeyEvent> pendingKeys_;
    std::string pendingActions_;
    std::vector<TraceSample> samples_;
    std::vector<TraceMark> marks_;
    size_t rows_ = 0;
};

// Describes the key events compactly: "65716 VOR1_SET:123*9; 66042 HEADING_BUG_SET:5" (id name:value,
// repeats counted).
std::string keyEventsText(const std::vector<TimedKeyEvent>& events);

// A gauge's readings as the trace's columns: the column's name after the gauge's label, the value
// as the trace writes it before CSV quoting ("" while not shown), and what kind of value it is.
struct ReadingColumn {
    enum class Kind { Text, Flag, Number };  // Flag: "0" or "1"; Number: a pointer or deviation value
    const char* name;
    std::string value;
    Kind kind;
};
std::vector<ReadingColumn> ehsiColumns(const EhsiReading& reading);
std::vector<ReadingColumn> rangeColumns(const RangeReading& reading);

// One CSV field, quoted when it needs to be (separators, quotes, leading or trailing blanks).
std::string csvField(const std::string& text);

// A short description of a timeline entry: "click NAV", "tune nav1 ISZI", ...
std::string entryText(const TimelineEntry& entry);

}  // namespace bench::scenario
