// The bench's end of a gauge host process: starts `wine gauge_host.exe` (for .gau modules) or the
// linux32 build's `gauge_host` (for .so modules) once, with pipes on its standard input and output, and exchanges the messages of gauge_host_protocol.h with it.
// Every failure of the child is a GaugeHostError whose message names the module, the gauge and,
// for a crash or a hang, the element or service that was being called; once the child has failed
// every further request fails with the same message. A child that does not answer within its
// call timeout and a grace (one that could not stop a module that blocks every signal and spins)
// is killed, and the request fails naming what it was doing. Requests may come from several threads (the
// pictures of a run are drawn on a pool, and their bitmaps come from here): one at a time.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "gauge_host_protocol.h"

namespace bench {

class GaugeHostError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GaugeHostClient {
public:
    // Starts the child and reads its greeting. `program` is gauge_host.exe, run by `wine` (the Wine
    // launcher, found on PATH when it has no slash), or the Linux gauge_host when `wine` is empty.
    GaugeHostClient(const std::filesystem::path& program, const std::string& wine, double callTimeoutS);
    // Asks the child to run the kill and deinit routines and to end; kills it when it does not.
    ~GaugeHostClient();
    GaugeHostClient(const GaugeHostClient&) = delete;
    GaugeHostClient& operator=(const GaugeHostClient&) = delete;

    struct Loaded {
        uint32_t module = 0;
        uint32_t version = 0;
        std::vector<GaugeInfo> gauges;
    };
    // Throws ModuleError for a file the child refuses (its message names the file as given here).
    Loaded load(const std::filesystem::path& file, gauge_host::Effects& effects);
    uint32_t place(uint32_t module, const std::string& gaugeName, gauge_host::Effects& effects);
    // One pass of each gauge, in order; frames[i] is gauge i's frame as the pass before left it (the
    // reply says what changed).
    void pass(const std::vector<uint32_t>& gauges, const std::vector<Frame*>& frames, gauge_host::Effects& effects);
    ClickResult click(uint32_t gauge, int32_t x, int32_t y, uint32_t bits, gauge_host::Effects& effects);
    std::vector<int32_t> bitmapIds(uint32_t module);
    std::vector<uint8_t> bitmap(uint32_t module, int32_t id);

    // Sent ahead of the next request.
    void queueState(const gauge_host::StateUpdate& state);

    // Names for messages: the module file as the bench was given it, the gauge's module.
    void nameGauge(uint32_t gauge, uint32_t module, const std::string& name);

    // Asks the child to run the kill and deinit routines and to end. Throws GaugeHostError naming
    // the routine when one of them faults (the child is ended either way).
    void stop();

private:
    gauge_host::Reader exchange(gauge_host::Writer& request, const std::string& doing);
    void send(const std::vector<uint8_t>& bytes, const std::string& doing);
    gauge_host::Reader receive(double timeoutS, const std::string& doing);
    gauge_host::Reader exchangeShared(const std::vector<uint8_t>& bytes, double timeoutS, const std::string& doing);
    [[noreturn]] void fail(const std::string& message);
    [[noreturn]] void childEnded(const std::string& doing);
    std::string describe(const gauge_host::Fault& fault) const;
    // A Fault reply ends the process, its words the failure; any other reply is left as it is.
    void failOnFault(gauge_host::Reader& reply, const std::string& doing);
    std::string gaugeText(uint32_t gauge) const;
    std::string moduleText(uint32_t module) const;

    std::recursive_mutex mutex_;  // one request at a time
    std::string command_;     // "wine .../gauge_host.exe", for messages
    double callTimeoutS_;
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    gauge_host::SharedRegion* shared_ = nullptr;  // the Linux child's channels, or null
    uint32_t sentBatches_ = 0, seenBatches_ = 0;
    std::vector<uint8_t> pending_;  // queued State messages
    std::vector<uint8_t> inBuffer_;  // read from the child, not yet taken
    size_t inStart_ = 0, inEnd_ = 0;
    std::string failure_;           // set once the child has failed
    std::map<uint32_t, std::string> modulePaths_;
    std::string loading_;  // the module being loaded, for a fault in its init routine
    struct GaugeName {
        uint32_t module;
        std::string name;
    };
    std::map<uint32_t, GaugeName> gaugeNames_;
};

}  // namespace bench
