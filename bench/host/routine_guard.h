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
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "module_file.h"

namespace bench {

// "did not return within 1 s": what befell a call that outlasted its time limit.
std::string timeoutText(double seconds);
#if !defined(_WIN32)
// The signals by which a routine's crash arrives, that the guard takes.
std::span<const int> crashSignals();
#endif

// A module's routine crashed or did not return in time; the message names module, gauge and routine.
class ModuleFault : public ModuleError {
public:
    using ModuleError::ModuleError;
};

// A call into a module: which routine of which module, gauge, element or mouse area runs, and
// the panel service it is calling, if any. Plain words and pointers to static text, so that
// another thread can read it while the call hangs; the host turns it into words only when it
// faults, with faultMessage, as the gauge host process's parent does with the same facts.
struct ModuleCall {
    const ModuleFile* module = nullptr;
    const GAUGEHDR* gauge = nullptr;
    int element = -1;               // position in the gauge's chain, -1 for none
    int area = -1;                  // mouse handlers: the index of the mouse-area record, -1 for none
    const char* routine = nullptr;  // "string callback", "mouse handler", "install routine", ...
    const char* service = nullptr;  // the panel service the routine is calling, or null
};

// The one wording of a fault in a module, whichever host ran it:
// "orvane_ehsi.so: gauge ehsi, element 12 (courseText), string callback, in the service
// lookup_var: crashed: it touched memory it may not (SIGSEGV at 0x10)". Empty parts are left out.
std::string faultMessage(const std::string& module, const std::string& gauge, int element, int area,
                         const std::string& routine, const std::string& service, const std::string& what);

// What a crash is, in words ("crashed: it touched memory it may not (SIGSEGV at 0x10)"): a signal
// number on Linux, an exception code on Windows, with the address it touched or faulted at.
std::string crashText(unsigned long kind, const void* address);

// How long a module routine may run before it is stopped, unless --callback-timeout or
// BENCH_CALL_TIMEOUT_S says otherwise; the gauge host process watches a .gau's calls by the same.
constexpr double kDefaultRoutineTimeoutS = 10.0;
constexpr double kMaxRoutineTimeoutS = 3600.0;  // the longest limit either may set

class RoutineGuard {
public:
    // `describe` puts a call and what befell it into words (faultMessage); it runs after the
    // fault, in ordinary context. `explain` may say what a faulting address means ("wrote past
    // its 6 characters"), else "".
    RoutineGuard(std::function<std::string(const ModuleCall&, const std::string&)> describe,
                 std::function<std::string(const void*)> explain);
    ~RoutineGuard();
    RoutineGuard(const RoutineGuard&) = delete;
    RoutineGuard& operator=(const RoutineGuard&) = delete;

    void setTimeoutSeconds(double seconds);  // 0: no limit
    double timeoutSeconds() const { return timeoutS_; }
    // Off: routines run as plain calls (a routine that crashes takes the process with it). On by
    // default.
    void setGuarding(bool on);

    // Runs f() as the routine `call`. Throws ModuleFault when it faults (crashes, does not return
    // in time, or lets an exception out), and for every call after a fault (the first fault's
    // message again).
    template <typename F>
    void run(const ModuleCall& call, F&& f) {
        if (!fault_.empty()) throw ModuleFault(fault_ + " (the bench calls the module no more)");
        if (depth_ > 0 || !guarding_) {  // inside an outer call (or unguarded): only say who runs now
            Nesting nesting(*this, call);
            faultOnException(f);
            return;
        }
        runOutermost(call, [&] { f(); });
    }

    // The routine running now (the innermost call), or an empty record when none runs. Another
    // thread may read it while the call hangs.
    const ModuleCall& current() const;
    // The panel service a running routine calls, for as long as the service runs.
    void setService(const char* service);
    const char* service() const;

    bool faulted() const { return !fault_.empty(); }
    const std::string& fault() const { return fault_; }
    // The call that faulted and what befell it ("crashed: ...", "did not return within 1 s").
    const ModuleCall& faultCall() const { return faultCall_; }
    const std::string& faultWhat() const { return faultWhat_; }
    // Whether that was a call that did not return in time (else it crashed or threw).
    bool faultTimedOut() const { return faultTimedOut_; }

    // How deep calls nest at most (an update routine, the update service, an element callback, ...).
    static constexpr int kMaxDepth = 16;

private:
    struct Nesting {
        Nesting(RoutineGuard& g, const ModuleCall& c);
        ~Nesting();
        RoutineGuard& guard;
        int depth;
    };
    void runOutermost(const ModuleCall& call, const std::function<void()>& f);
    void callArmed(const std::function<void()>& f);     // Windows: runs f between arming and disarming
    [[noreturn]] void reportFault(const std::string& what);  // names the innermost routine and throws
    [[noreturn]] void thrown(const char* what);               // an exception came out of the routine
    // Runs f; an exception out of it (other than a fault already named) is the routine's fault.
    template <typename F>
    void faultOnException(F&& f) {
        try {
            f();
        } catch (const ModuleFault&) {
            throw;
        } catch (const std::exception& e) {
            thrown(e.what());
        } catch (...) {
            thrown(nullptr);
        }
    }
    struct Watchdog;  // a thread that interrupts an outermost call lasting past the limit

    std::function<std::string(const ModuleCall&, const std::string&)> describe_;
    std::function<std::string(const void*)> explain_;
    ModuleCall calls_[kMaxDepth + 1];  // the routines running now, outermost first; [depth_] stays empty
    volatile int depth_ = 0;
    std::string fault_;
    ModuleCall faultCall_;
    std::string faultWhat_;
    bool faultTimedOut_ = false;
    double timeoutS_ = kDefaultRoutineTimeoutS;
    bool guarding_ = false;  // the handlers are installed for this guard
    std::unique_ptr<Watchdog> watchdog_;
};

}  // namespace bench
