// Runs a module's routine so that a routine that crashes (a bad pointer, a division by zero, a
// stack overflow) or does not return within a time limit is reported as a ModuleFault naming the
// routine, instead of taking the bench down with it. Calls nest (an update routine calls the
// host's update service, which calls the element callbacks); a fault is named by the innermost
// routine that was running and is reported where the outermost call began, so that it never
// unwinds through the module's own frames.
//
// On Linux a crash arrives as a signal, handled on an alternate stack, and a hang is ended by a
// signal the watchdog sends; on Windows a crash arrives at a vectored exception handler, and a
// hang is ended by the watchdog suspending the thread and sending it to the resume point. Either
// way only a fault on the thread running the guarded call, while it runs, is taken; every other
// goes on to whoever handled it before.
//
// After a fault the module's state is not to be trusted: the host stops calling it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "module_file.h"

namespace bench {

// A module's routine crashed or did not return in time; the message names module, gauge and routine.
class ModuleFault : public ModuleError {
public:
    using ModuleError::ModuleError;
};

// Which routine of which module runs; the host turns it into words only when it faults.
struct RoutineCall {
    const char* routine = "";           // "update callback", "mouse handler", "install routine", ...
    const ModuleFile* module = nullptr;  // for the module's own routines (init, deinit)
    const GAUGEHDR* gauge = nullptr;
    const ELEMENT_HEADER* element = nullptr;
    int area = -1;                       // mouse handlers: the index of the mouse-area record
};

// How long a module routine may run before it is stopped, unless --callback-timeout or
// BENCH_CALL_TIMEOUT_S says otherwise; the gauge host process watches a .gau's calls by the same.
constexpr double kDefaultRoutineTimeoutS = 10.0;
constexpr double kMaxRoutineTimeoutS = 3600.0;  // the longest limit either may set

class RoutineGuard {
public:
    // `describe` puts a call into words ("orvane_ehsi.so: gauge ehsi: element 12 (courseText):
    // its update callback"); it runs after the fault, in ordinary context.
    // `explain` may say what a faulting address means ("wrote past its 6 characters"), else "".
    RoutineGuard(std::function<std::string(const RoutineCall&)> describe,
                 std::function<std::string(const void*)> explain);
    ~RoutineGuard();
    RoutineGuard(const RoutineGuard&) = delete;
    RoutineGuard& operator=(const RoutineGuard&) = delete;

    void setTimeoutSeconds(double seconds);  // 0: no limit
    double timeoutSeconds() const { return timeoutS_; }
    // Off: routines run as plain calls, for a process that watches them itself (gauge_host.exe,
    // which reports a crash or hang to its parent and ends). On by default.
    void setGuarding(bool on);

    // Runs f() as the routine `call`. Throws ModuleFault when it faults, and for every call after
    // a fault (the first fault's message again).
    template <typename F>
    void run(const RoutineCall& call, F&& f) {
        if (!fault_.empty()) throw ModuleFault(fault_ + " (the bench calls the module no more)");
        if (depth_ > 0 || !guarding_) {  // inside an outer call (or unguarded): only say who runs now
            Nesting nesting(*this, call);
            f();
            return;
        }
        runOutermost(call, [&] { f(); });
    }

    bool faulted() const { return !fault_.empty(); }
    const std::string& fault() const { return fault_; }

private:
    struct Nesting {
        Nesting(RoutineGuard& g, const RoutineCall& c);
        ~Nesting();
        RoutineGuard& guard;
    };
    void runOutermost(const RoutineCall& call, const std::function<void()>& f);
    void callArmed(const std::function<void()>& f);     // Windows: runs f between arming and disarming
    [[noreturn]] void reportFault(const std::string& what);  // names the innermost routine and throws
    struct Watchdog;  // a thread that interrupts an outermost call lasting past the limit

    std::function<std::string(const RoutineCall&)> describe_;
    std::function<std::string(const void*)> explain_;
    std::vector<RoutineCall> calls_;  // the routines running now, outermost first
    int depth_ = 0;
    std::string fault_;
    double timeoutS_ = kDefaultRoutineTimeoutS;
    bool guarding_ = false;  // the handlers are installed for this guard
    std::unique_ptr<Watchdog> watchdog_;
};

}  // namespace bench
