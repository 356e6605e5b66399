/*
 * Plays a scenario's timed entries against a running Flight, one tick at a time. fly() loops over
 * TimelinePlayer::playTick, which carries out the entries that are due, runs the flight's passes,
 * then tells the observer of the tick and of its marks. carryOut sends each kind of action to the
 * panel's controls, the world or the held tokens, and turns a refusal into a ScenarioError that
 * names the entry. Between ticks the player remembers its place in the timeline through next_.
 */
#include "bench/scenario/timeline.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "bench/scenario/json_fields.h"

namespace bench::scenario {

namespace {

constexpr uint64_t kProgressEveryTicks = 180;

void clickControl(Flight& flight, const std::string& gauge, const ControlClick& control, int times) {
    for (int i = 0; i < times; ++i) flight.click(gauge, control);
}

// A field the entry leaves out changes nothing. directTo comes last, so it acts on a world that
// already has the entry's other changes.
void carryOutGps(sim::World& w, const GpsAction& g) {
    if (g.addonVersionWord) w.setAddonGpsVersionWord(*g.addonVersionWord);
    if (g.addon) w.setAddonGpsState(*g.addon);
    if (g.simulatorFormatWord) w.setSimulatorGpsFormatWord(*g.simulatorFormatWord);
    if (g.simulatorGps) w.setSimulatorGpsInstalled(*g.simulatorGps);
    if (g.activeWaypoint) w.activateWaypoint(*g.activeWaypoint);
    if (g.directTo) w.directTo(*g.directTo);
}

void carryOutAutopilot(sim::World& w, const AutopilotAction& a) {
    if (a.lateralMode) w.setLateralMode(*a.lateralMode);
    if (a.headingBugDeg) w.setHeadingBug(*a.headingBugDeg);
    if (a.selectedAltitudeFt) w.setSelectedAltitude(*a.selectedAltitudeFt);
    if (a.verticalSpeedMps) w.setAutopilotVerticalSpeed(*a.verticalSpeedMps);
    if (a.altitudeHold) w.setAltitudeHold(*a.altitudeHold);
}

void carryOutTune(sim::World& w, const TuneAction& t) {
    const int receiver = t.radio == Radio::Nav2 ? 2 : 1;
    if (t.tuning) {
        if (t.radio == Radio::Adf) w.tuneAdf(*t.tuning);
        else w.tuneNav(receiver, *t.tuning);
    }
    if (t.courseDeg) w.setNavCourse(receiver, *t.courseDeg);
}

// The ident is looked up at the moment the entry is carried out. The fix goes into a copy of the
// mode, because the entry is const. With an empty ident the mode is flown as written.
void carryOutFlightMode(sim::World& w, const FlightModeAction& a) {
    sim::FlightModeSpec mode = a.mode;
    if (!a.fixIdent.empty()) {
        const sim::ModeFix fix = w.findModeFix(a.fixIdent, a.near);
        std::visit(
            [&](auto& m) {
                using M = std::decay_t<decltype(m)>;
                // ArcMode calls its fix centre and TurnMode takes none; any other mode must have a
                // fix member or this does not compile.
                if constexpr (std::is_same_v<M, sim::ArcMode>) m.centre = fix;
                else if constexpr (std::is_same_v<M, sim::TurnMode>) {}
                else m.fix = fix;
            },
            mode);
    }
    w.fly(mode, a.then);
}

}  // namespace

// The 1e-6 absorbs rounding: a product of 36.0000000001 would otherwise become tick 37 instead of
// 36. Time 0 gives tick 0. Times must not be negative, as the result is unsigned.
uint64_t tickOf(double timeS) { return static_cast<uint64_t>(std::ceil(timeS * kTicksPerSecond - 1e-6)); }

sim::WorldSetup worldSetup(const Scenario& scenario) {
    sim::WorldSetup setup = scenario.world;
    setup.navData = loadNavData(scenario);
    // The data itself is in the setup by now, so the paths are not handed on.
    setup.navDataPaths.reset();
    return setup;
}

std::unique_ptr<Flight> makeFlight(const PanelConfig& panel, const std::filesystem::path& gaugesDir,
                                   const Scenario& scenario, const PanelOptions& options) {
    // Outside the try, so an error from loading the navigation data passes through unchanged.
    sim::WorldSetup setup = worldSetup(scenario);
    try {
        return std::make_unique<Flight>(panel, gaugesDir, setup, options);
    } catch (const sim::SetupError& e) {
        throw ScenarioError(scenario.source + ": the flight cannot start: " + e.what());
    }
}

void carryOut(Flight& flight, const Scenario& scenario, const TimelineEntry& entry) {
    sim::World& w = flight.world();
    try {
        std::visit(
            [&](const auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, ClickAction>) {
                    clickControl(flight, a.gauge, *controlByName(a.control), a.count);
                } else if constexpr (std::is_same_v<A, TurnAction>) {
                    // The count drops the sign, which goes to knobClick instead: -3 gives three
                    // clicks of the control it returns, and 0 gives none.
                    clickControl(flight, a.gauge, knobClick(a.knob, a.clicks), std::abs(a.clicks));
                } else if constexpr (std::is_same_v<A, FailureAction>) {
                    w.setFailure(a.id, a.on);
                } else if constexpr (std::is_same_v<A, PanelLightsAction>) {
                    w.setPanelLights(a.on);
                } else if constexpr (std::is_same_v<A, GpsAction>) {
                    carryOutGps(w, a);
                } else if constexpr (std::is_same_v<A, AutopilotAction>) {
                    carryOutAutopilot(w, a);
                } else if constexpr (std::is_same_v<A, AircraftAction>) {
                    if (a.groundSpeedMps) w.setGroundSpeed(*a.groundSpeedMps);
                    if (a.verticalSpeedMps) w.setVerticalSpeed(*a.verticalSpeedMps);
                } else if constexpr (std::is_same_v<A, TuneAction>) {
                    carryOutTune(w, a);
                } else if constexpr (std::is_same_v<A, FlightModeAction>) {
                    carryOutFlightMode(w, a);
                } else if constexpr (std::is_same_v<A, SetAction>) {
                    if (a.value) flight.holdToken(a.token, *a.value);
                    else flight.releaseToken(a.token);
                } else {
                    // A new action type fails to compile here until it has a branch of its own.
                    static_assert(std::is_same_v<A, MarkAction>);
                }
            },
            entry.action);
    } catch (const ScenarioError&) {
        // Passed on as it is, so its message does not get a second prefix from the handler below.
        throw;
    } catch (const std::exception& e) {
        throw ScenarioError(scenario.source + ": " + entry.path + " (" + actionName(entry.action) + " at " +
                            clockText(entry.timeS) + "): " + e.what());
    }
}

// Only a reference is kept, so the scenario must outlive the player.
TimelinePlayer::TimelinePlayer(const Scenario& scenario) : scenario_(scenario), lastTick_(tickOf(scenario.durationS)) {}

void TimelinePlayer::playTick(Flight& flight, FlightObserver& observer) {
    const uint64_t now = flight.ticks();
    size_t marksFrom = next_;
    // Stops at the first entry not yet due, so the timeline must be in time order. next_ moves on
    // after the observer has heard of the entry, so an entry that throws is still the next one.
    for (; next_ < scenario_.timeline.size() && tickOf(scenario_.timeline[next_].timeS) <= now; ++next_) {
        carryOut(flight, scenario_, scenario_.timeline[next_]);
        observer.acted(flight, scenario_.timeline[next_]);
    }
    flight.runPasses();
    observer.ticked(flight);
    // Goes over this tick's entries again for the marks, which had to wait until the passes had
    // run.
    for (; marksFrom < next_; ++marksFrom)
        if (const auto* m = std::get_if<MarkAction>(&scenario_.timeline[marksFrom].action)) observer.marked(flight, m->label);
}

void fly(Flight& flight, const Scenario& scenario, FlightObserver& observer, const std::function<void(double)>& progress) {
    TimelinePlayer player(scenario);
    for (;;) {
        const uint64_t now = flight.ticks();
        player.playTick(flight, observer);
        // With a last tick of 400 this reports 0, 0.45 and 0.9; the closing 1.0 comes after the
        // loop.
        if (progress && now % kProgressEveryTicks == 0)
            progress(static_cast<double>(now) / static_cast<double>(player.lastTick()));
        // Tested between playing and stepping, so the last tick is itself played.
        if (player.atEnd(flight)) break;
        flight.step();
    }
    if (progress) progress(1.0);
}

}  // namespace bench::scenario
