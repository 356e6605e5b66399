// How `bench run` stops short and what it leaves. SIGINT (Ctrl-C) or SIGTERM stops the flight at
// its next tick: the trace of what was flown is kept, files half written are removed, and the
// process exits 128 + the signal's number saying where the flight stopped. A second signal stops
// the process at once. The files of an earlier run in the folder are removed only when the new
// run puts its first complete file in place, so a run that stops before that leaves them whole.
#pragma once

#include <csignal>
#include <mutex>
#include <stdexcept>
#include <string>

#include "bench/scenario/timeline.h"
#include "commands.h"
#include "output_folder.h"

namespace bench {

// A command stopped by a signal: its message, and the exit code 128 + the signal's number.
class StoppedBySignal : public CommandExit {
public:
    StoppedBySignal(int signal, const std::string& what) : CommandExit(128 + signal, what) {}
};

// While it lives, SIGINT and SIGTERM are taken and the flight observed stops at the tick after one.
class StopOnSignal : public scenario::FlightObserver {
public:
    StopOnSignal();
    ~StopOnSignal() override;
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    int signal() const;       // the signal taken, 0 while none has come
    std::string name() const;  // "SIGINT", "SIGTERM"
    void ticked(scenario::Flight&) override;

private:
    struct sigaction previousInt_ {}, previousTerm_ {};
};

// The files of an earlier run in the output folder, removed once, by whichever output is first
// ready to be put in place (from any thread).
class EarlierRun {
public:
    explicit EarlierRun(const OutputFolder& folder) : folder_(folder) {}
    void remove();
    bool removed() const;
    bool any() const { return !folder_.earlierRun.empty(); }
    std::string said() const;  // what remove() did, when it did something

private:
    const OutputFolder& folder_;
    mutable std::mutex mutex_;
    bool removed_ = false;
    std::string said_;
};

}  // namespace bench
