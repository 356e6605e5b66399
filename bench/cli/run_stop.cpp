/*
 * The handler does nothing but store the signal's number; the flight's own tick later turns it
 * into an exception, thrown from ordinary code. EarlierRun guards its state with one mutex.
 */
#include "run_stop.h"


namespace bench {

namespace {

volatile std::sig_atomic_t takenSignal = 0;

extern "C" void takeSignal(int signal) { takenSignal = signal; }

}  // namespace

StopOnSignal::StopOnSignal() {
    // Cleared before the handlers go in, so a signal arriving just after is not lost.
    takenSignal = 0;
    struct sigaction take {};
    take.sa_handler = takeSignal;
    sigemptyset(&take.sa_mask);
    take.sa_flags = SA_RESTART | SA_RESETHAND;  // a second signal does what it did before
    sigaction(SIGINT, &take, &previousInt_);
    sigaction(SIGTERM, &take, &previousTerm_);
}

StopOnSignal::~StopOnSignal() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
}

int StopOnSignal::signal() const { return takenSignal; }

std::string StopOnSignal::name() const {
    // Read once, so the tests and the text agree if another signal lands meanwhile.
    const int s = takenSignal;
    return s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : "signal " + std::to_string(s);
}

void StopOnSignal::ticked(scenario::Flight&) {
    if (takenSignal != 0) throw std::runtime_error("stopped by " + name());
}

void EarlierRun::remove() {
    std::lock_guard lock(mutex_);
    if (removed_) return;
    // Runs under the lock: a second thread waits until the removal ends. If this throws, removed_
    // stays false and a later call tries again.
    said_ = removeEarlierRun(folder_);
    removed_ = true;
}

bool EarlierRun::removed() const {
    std::lock_guard lock(mutex_);
    return removed_;
}

std::string EarlierRun::said() const {
    std::lock_guard lock(mutex_);
    return said_;
}

}  // namespace bench
