// Flying a scenario: the flight ticks from 0 to the scenario's duration, and each timeline
// entry is carried out at the first tick at or after its time, before that tick's passes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "bench/scenario/flight.h"
#include "bench/scenario/scenario.h"

namespace bench::scenario {

// What watches a flight: the trace, the pictures, the tests.
class FlightObserver {
public:
    virtual ~FlightObserver() = default;
    // After each tick's passes (tick 0 included).
    virtual void ticked(Flight&) {}
    // After the passes of the tick at which a mark entry falls.
    virtual void marked(Flight&, const std::string& /*label*/) {}
    // Just after an entry has been carried out (before the tick's passes).
    virtual void acted(Flight&, const TimelineEntry&) {}
};

// The world setup of a scenario with its navigation data loaded (and its stations checked).
sim::WorldSetup worldSetup(const Scenario& scenario);

// The flight of a scenario on a panel. The world's refusals (sim::SetupError) come out as
// ScenarioError naming the scenario file.
std::unique_ptr<Flight> makeFlight(const PanelConfig& panel, const std::filesystem::path& gaugesDir,
                                   const Scenario& scenario, const PanelOptions& options = {});

// Carries out one entry. Marks do nothing here. Throws ScenarioError naming the scenario file and
// the entry when the world refuses it.
void carryOut(Flight& flight, const Scenario& scenario, const TimelineEntry& entry);

// The tick a time falls on: the first tick at or after it.
uint64_t tickOf(double timeS);

// A scenario's timeline played tick by tick, for flights that are driven from outside (paused,
// stepped, flown in real time): what fly() does at each tick.
class TimelinePlayer {
public:
    explicit TimelinePlayer(const Scenario& scenario);
    // The flight's present tick: the entries due carried out (the observer hears each), the
    // passes run, the observer told of the tick and of the marks at it.
    void playTick(Flight& flight, FlightObserver& observer);
    // The flight has reached the scenario's last tick.
    bool atEnd(const Flight& flight) const { return flight.ticks() >= lastTick_; }
    uint64_t lastTick() const { return lastTick_; }

private:
    const Scenario& scenario_;
    uint64_t lastTick_;
    size_t next_ = 0;  // the first entry not carried out yet
};

// Flies the whole scenario; `progress` (when given) hears the share done, 0 to 1, now and then.
void fly(Flight& flight, const Scenario& scenario, FlightObserver& observer,
         const std::function<void(double)>& progress = {});

}  // namespace bench::scenario
