#include "gauge_host_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "routine_guard.h"

extern char** environ;

namespace bench {

namespace {

using namespace gauge_host;
using Clock = std::chrono::steady_clock;

// The first start of Wine on a machine creates its prefix, which takes a while.
constexpr double kStartTimeoutS = 180.0;
constexpr useconds_t kDetachedPollUs = 2000;  // how often a helper program we wait for is looked at
// Beyond the child's own watchdog: the bench waits this much longer before it gives up on a
// child that cannot even report its hang.
constexpr double kReplyGraceS = 10.0;
constexpr double kQuitTimeoutS = 10.0;
constexpr useconds_t kEndPollUs = 200;  // how often a child that said Bye is looked at until it has ended
constexpr size_t kLengthBytes = 4;
constexpr size_t kReadChunkBytes = 64 * 1024;
// A reply to a pass comes within microseconds: the bench looks for it this long before it sleeps
// in poll, so that an exchange per tick costs no wake-up of a sleeping thread.
constexpr auto kSpinBeforeSleep = std::chrono::microseconds(300);
constexpr int kSharedMemoryFd = 3;        // the child's descriptor for the shared channels
// How long the bench looks for a reply in the channel before it sleeps there, and how long one
// sleep lasts before it looks at the pipe (a Fault, a reply too big, the child gone).
constexpr unsigned kSpinUs = 500;
constexpr int kSleepMs = 5;

// Puts a waitpid status into words: exit code 3 gives "exit status 3", a kill by signal 9 gives
// "signal 9 (Killed)".
std::string signalText(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "status " + std::to_string(status);
}

// A write to a pipe whose reader has gone raises SIGPIPE, which would end the bench: the signal
// is held back for the write, and one it raised is taken before it is let through again.
ssize_t writeWithoutSigpipe(int fd, const uint8_t* data, size_t size) {
    sigset_t pipeOnly, previous;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t pendingBefore;
    sigpending(&pendingBefore);
    // A SIGPIPE that was already pending belongs to somebody else and must stay pending, so it is
    // noted before the write can add one.
    const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    ssize_t written;
    do {
        written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    // Saved here because the signal calls below can change errno, and the caller should see the
    // error of the write.
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !wasPending) {
        // The zero timeout takes the pending signal without ever blocking. Without this step,
        // restoring the mask would deliver it.
        const timespec none{0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &none) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

// Wine's prefix (its Windows folder tree) as Wine finds it: WINEPREFIX, else ~/.wine.
std::filesystem::path winePrefix() {
    if (const char* prefix = std::getenv("WINEPREFIX"); prefix && *prefix) return prefix;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home ? home : ".") / ".wine";
}

// A value already in the bench's environment wins over the fallback, even an empty one, since only
// a null from getenv counts as unset.
std::string environmentEntry(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return std::string(name) + "=" + (value ? value : fallback);
}

// How long Wine's server stays after its last process ends, unless BENCH_WINE_LINGER_S says
// otherwise (0: as Wine would have it). Wine starts a session (its boot, its services) each time
// its server starts, about half a second; a server that stays spares the next run that wait.
constexpr double kWineServerLingerS = 60.0;

double wineServerLingerS() {
    const char* text = std::getenv("BENCH_WINE_LINGER_S");
    if (text == nullptr || *text == '\0') return kWineServerLingerS;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(seconds) || seconds < 0.0)
        throw GaugeHostError(std::string("BENCH_WINE_LINGER_S=") + text + ": give seconds, 0 or more");
    return seconds;
}

// The server of the Wine that `wine` names: beside it when it is a path, else on the PATH.
std::string wineServerFor(const std::string& wine) {
    const std::filesystem::path command(wine);
    if (!command.has_parent_path()) return "wineserver";
    return (command.parent_path() / "wineserver").string();
}

// The channels in the memory of `fd`, sized for them; null when any step fails (the exchanges
// then go through the pipes).
SharedRegion* mapChannels(int fd) {
    if (fd < 0 || ftruncate(fd, sizeof(SharedRegion)) != 0) return nullptr;
    void* mapped = mmap(nullptr, sizeof(SharedRegion), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return mapped == MAP_FAILED ? nullptr : static_cast<SharedRegion*>(mapped);
}

// Runs a command with none of our descriptors, its standard streams on /dev/null, and waits for it
// at most `limitS` (then it is killed): true when it
// ran and ended with 0.
bool runDetached(char* const* argv, char* const* envp, double limitS) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nor any other descriptor: a listening socket kept by a lingering server would hold its port.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    const auto deadline = Clock::now() + std::chrono::duration<double>(limitS);
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (done < 0 && errno != EINTR) return false;
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        usleep(kDetachedPollUs);
    }
}

// Starts Wine's server to stay for a while after its last process, and its session (the boot
// and the services, which live as long as the server), unless a server runs already: it then
// refuses, and Wine goes on as it is. Both outlive this process, so neither may hold any of our
// streams: whoever reads them (a pipe, a test runner) would wait for them to end. Nothing of it
// decides the run: whatever fails here, Wine starts its own server and session as ever.
void startLingeringWineServer(const std::string& wine, double lingerS, char* const* envp) {
    if (lingerS <= 0.0) return;
    std::string server = wineServerFor(wine);
    std::string persist = "-p" + std::to_string(static_cast<long>(std::ceil(lingerS)));
    char* serverArgv[] = {server.data(), persist.data(), nullptr};
    // It forks its daemon and ends at once, or refuses as soon as it finds one running.
    if (!runDetached(serverArgv, envp, kStartTimeoutS)) return;
    // The boot makes the prefix too when there is none yet: the gauge host's own start may take as
    // long.
    std::string wineArg = wine, boot = "wineboot";
    char* bootArgv[] = {wineArg.data(), boot.data(), nullptr};
    runDetached(bootArgv, envp, kStartTimeoutS);
}

}  // namespace

GaugeHostClient::GaugeHostClient(const std::filesystem::path& program, const std::string& wine, double callTimeoutS)
    : command_(wine.empty() ? program.string() : wine + " " + program.string()), callTimeoutS_(callTimeoutS) {
    const double wineLingerS = wine.empty() ? 0.0 : wineServerLingerS();
    std::error_code error;
    if (!std::filesystem::is_regular_file(program, error))
        throw GaugeHostError("no gauge host program at " + program.string() +
                             (wine.empty() ? " (build the linux32 preset: scripts/build.sh linux32)"
                                           : " (build the win32 preset: scripts/build.sh win32)"));
    // Wine quiet, and no offer to install .NET or a browser engine when it makes a prefix.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "WINEDEBUG=", 10) != 0 && std::strncmp(*e, "WINEDLLOVERRIDES=", 17) != 0) env.emplace_back(*e);
    }
    env.push_back(environmentEntry("WINEDEBUG", "-all"));
    env.push_back(environmentEntry("WINEDLLOVERRIDES", "mscoree,mshtml="));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    // Wine's first start makes its prefix, silently, for a minute or so: what it is doing is said.
    if (std::error_code none; !wine.empty() && !std::filesystem::exists(winePrefix(), none))
        std::fprintf(stderr, "bench: Wine starts for the first time with the prefix %s: it is being made now, which takes a "
                     "minute or so, once\n", winePrefix().string().c_str());

    if (!wine.empty()) startLingeringWineServer(wine, wineLingerS, envp.data());

    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) throw GaugeHostError(std::string("cannot make a pipe: ") + std::strerror(errno));
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw GaugeHostError(std::string("cannot make a pipe: ") + std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The Linux gauge host's channels in shared memory, as its descriptor 3.
    int memory = -1;
    if (wine.empty()) {
        const int made = memfd_create("gauge host channels", MFD_CLOEXEC);
        memory = made >= 0 ? fcntl(made, F_DUPFD_CLOEXEC, kSharedMemoryFd + 1) : -1;
        if (made >= 0) close(made);
        shared_ = mapChannels(memory);
        if (shared_) posix_spawn_file_actions_adddup2(&actions, memory, kSharedMemoryFd);
    }
    // The Windows gauge host's, as a file Wine maps as it is (removed once the child has it).
    std::string sharedFile;
    if (!wine.empty()) {
        char path[] = "/dev/shm/bench-gauge-host-XXXXXX";
        const int file = mkstemp(path);
        shared_ = mapChannels(file);
        if (file >= 0) close(file);
        if (shared_) {
            sharedFile = path;
        } else if (file >= 0) {
            unlink(path);
        }
    }


    std::ostringstream timeout;
    timeout << callTimeoutS;
    std::string wineArg = wine, programArg = program.string(), timeoutOption = "--call-timeout", timeoutArg = timeout.str();
    std::string sharedFileOption = "--shared-memory-file";
    char* wineArgv[] = {wineArg.data(), programArg.data(), timeoutOption.data(), timeoutArg.data(),
                        shared_ ? sharedFileOption.data() : nullptr, sharedFile.data(), nullptr};
    std::string sharedOption = "--shared-memory", sharedArg = std::to_string(kSharedMemoryFd);
    char* directArgv[] = {programArg.data(), timeoutOption.data(), timeoutArg.data(),
                          shared_ ? sharedOption.data() : nullptr, sharedArg.data(), nullptr};
    const int spawned = wine.empty() ? posix_spawn(&pid_, programArg.c_str(), &actions, nullptr, directArgv, envp.data())
                                     : posix_spawnp(&pid_, wine.c_str(), &actions, nullptr, wineArgv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (memory >= 0) close(memory);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    fcntl(fromChild_, F_SETFL, fcntl(fromChild_, F_GETFL) | O_NONBLOCK);
    if (spawned != 0) {
        pid_ = -1;
        if (!sharedFile.empty()) unlink(sharedFile.c_str());
        if (shared_) munmap(shared_, sizeof(SharedRegion));
        shared_ = nullptr;
        close(toChild_);
        close(fromChild_);
        toChild_ = fromChild_ = -1;
        throw GaugeHostError("cannot start the gauge host process (" + command_ + "): " + std::strerror(spawned) +
                             (spawned == ENOENT && !wine.empty() ? " (is Wine installed? scripts/setup.sh installs it)" : ""));
    }

    const std::string doing = "starting the gauge host process (" + command_ + ")";
    struct RemoveFile {
        const std::string& path;
        ~RemoveFile() {
            if (!path.empty()) unlink(path.c_str());
        }
    } removeFile{sharedFile};
    Reader hello = receive(kStartTimeoutS, doing);
    if (hello.type() != static_cast<uint8_t>(Reply::Hello)) fail("the gauge host process did not greet as it should (" + command_ + ")");
    std::string greeting;
    for (int i = 0; i < 4; ++i) greeting.push_back(static_cast<char>(hello.u8()));
    const uint32_t version = hello.u32();
    if (greeting != std::string(kGreeting, 4)) fail("the gauge host process did not greet as it should (" + command_ + ")");
    if (version != kProtocolVersion)
        fail(command_ + " speaks gauge host protocol version " + std::to_string(version) + ", this bench version " +
             std::to_string(kProtocolVersion) + ": build both from one tree");
}

GaugeHostClient::~GaugeHostClient() {
    try {
        stop();
    } catch (...) {
        // the child is killed below in any case
    }
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    if (shared_) munmap(shared_, sizeof(SharedRegion));
}

void GaugeHostClient::stop() {
    const std::lock_guard lock(mutex_);
    if (pid_ <= 0 || !failure_.empty()) return;
    pending_.clear();
    Writer quit(static_cast<uint8_t>(Request::Quit));
    const std::string doing = "the kill and deinit routines";
    Reader reply = shared_ ? exchangeShared(quit.message(), kQuitTimeoutS, doing)
                           : (send(quit.message(), doing), receive(kQuitTimeoutS, doing));
    failOnFault(reply, doing);
    int status;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kQuitTimeoutS);
    while (Clock::now() < deadline) {
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return;
        }
        usleep(kEndPollUs);
    }
}

// Records the message, kills and reaps the child, and always throws, which is why callers need no
// return after it. Setting pid_ to -1 after the wait keeps a later call from signalling or waiting
// for that process again.
void GaugeHostClient::fail(const std::string& message) {
    failure_ = message;
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    throw GaugeHostError(message);
}

// Called when a pipe shows that the child has gone. It waits up to 2 seconds (200 times 10 ms) for
// the exit status to add to the message, then ends in fail(), which kills the process if it still
// has not been reaped.
void GaugeHostClient::childEnded(const std::string& doing) {
    std::string how = "ended";
    if (pid_ > 0) {
        int status = 0;
        pid_t done;
        // The pipe closes as the process ends; its status follows a moment later.
        for (int i = 0; i < 200 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i) usleep(10000);
        if (done == pid_) {
            how = "ended with " + signalText(status);
            pid_ = -1;
        }
    }
    fail("the gauge host process (" + command_ + ") " + how + " during " + doing);
}

void GaugeHostClient::send(const std::vector<uint8_t>& bytes, const std::string& doing) {
    if (!failure_.empty()) throw GaugeHostError(failure_);
    // The queued State and the request in one write.
    const std::vector<uint8_t>* data = &bytes;
    // The request is appended behind the queued updates, so the child reads the state before the
    // request that depends on it.
    if (!pending_.empty()) {
        pending_.insert(pending_.end(), bytes.begin(), bytes.end());
        data = &pending_;
    }
    // A pipe may take only part of the data, so the loop goes on from the first byte not yet
    // written.
    for (size_t at = 0; at < data->size();) {
        const ssize_t n = writeWithoutSigpipe(toChild_, data->data() + at, data->size() - at);
        if (n < 0) {
            // Cleared before childEnded(), because that call throws and the line after the loop
            // would not be reached.
            pending_.clear();
            childEnded(doing);
        }
        at += static_cast<size_t>(n);
    }
    pending_.clear();
}

Reader GaugeHostClient::receive(double timeoutS, const std::string& doing) {
    if (!failure_.empty()) throw GaugeHostError(failure_);
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutS);
    const auto spinUntil = oneProcessor() ? Clock::now() : Clock::now() + kSpinBeforeSleep;
    // What the child wrote is read in chunks: a reply's header and payload usually in one.
    auto readExactly = [&](uint8_t* into, size_t size) {
        for (size_t at = 0; at < size;) {
            if (inStart_ < inEnd_) {
                const size_t n = std::min(size - at, inEnd_ - inStart_);
                std::memcpy(into + at, inBuffer_.data() + inStart_, n);
                inStart_ += n;
                at += n;
                continue;
            }
            if (inBuffer_.empty()) inBuffer_.resize(kReadChunkBytes);
            const ssize_t n = ::read(fromChild_, inBuffer_.data(), inBuffer_.size());
            if (n > 0) {
                inStart_ = 0;
                inEnd_ = static_cast<size_t>(n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) childEnded(doing);
            const auto now = Clock::now();
            if (now < spinUntil) {
                // Looked at without the pipe's lock, which the child's write takes.
                pollfd p{fromChild_, POLLIN, 0};
                while (poll(&p, 1, 0) == 0 && Clock::now() < spinUntil) {
                }
                continue;
            }
            const double leftS = std::chrono::duration<double>(deadline - now).count();
            if (leftS <= 0) {
                std::ostringstream s;
                s << "the gauge host process (" << command_ << ") did not answer within " << timeoutS << " s during " << doing;
                fail(s.str());
            }
            pollfd p{fromChild_, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::ceil(std::min(leftS, 1.0) * 1000.0)));
            if (ready < 0 && errno != EINTR) fail(std::string("waiting for the gauge host process: ") + std::strerror(errno));
        }
    };
    uint8_t head[kLengthBytes + 1];
    readExactly(head, sizeof head);
    const uint32_t length = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
    if (length < 1 || length > kMaxMessageBytes)
        fail("the gauge host process (" + command_ + ") sent a message of " + std::to_string(length) + " bytes during " +
             doing + ": it does not speak this protocol");
    std::vector<uint8_t> payload(length - 1);
    readExactly(payload.data(), payload.size());
    return Reader(head[kLengthBytes], std::move(payload));
}

Reader GaugeHostClient::exchange(Writer& request, const std::string& doing) {
    const std::lock_guard lock(mutex_);
    const std::vector<uint8_t>& bytes = request.message();
    const double timeoutS = callTimeoutS_ + kReplyGraceS;
    Reader reply = shared_ && pending_.size() + bytes.size() <= kChannelBytes ? exchangeShared(bytes, timeoutS, doing)
                                                                             : (send(bytes, doing), receive(timeoutS, doing));
    failOnFault(reply, doing);
    return reply;
}

void GaugeHostClient::failOnFault(Reader& reply, const std::string& doing) {
    if (reply.type() != static_cast<uint8_t>(Reply::Fault)) return;
    Fault fault;
    try {
        reply(fault);
    } catch (const ProtocolError&) {
        fail("the gauge host process reported a fault it could not describe during " + doing);
    }
    fail(describe(fault));
}

// The queued State and the request placed in the child's channel; the reply comes in the bench's,
// or over the pipe (one too big for the channel, or a Fault).
Reader GaugeHostClient::exchangeShared(const std::vector<uint8_t>& bytes, double timeoutS, const std::string& doing) {
    if (!failure_.empty()) throw GaugeHostError(failure_);
    SharedChannel& out = shared_->toChild;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    postBatch(out, sentBatches_, pending_.data(), pending_.size());
    pending_.clear();

    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutS);
    SharedChannel& in = shared_->toBench;
    for (bool first = true;; first = false) {
        if (awaitBatch(in, seenBatches_, first ? kSpinUs : 0, kSleepMs)) {
            uint32_t length = 0;
            if (in.bytes >= kLengthBytes + 1) std::memcpy(&length, in.data, kLengthBytes);
            if (length < 1 || length + kLengthBytes != in.bytes)
                fail("the gauge host process (" + command_ + ") placed a message of " + std::to_string(in.bytes) +
                     " bytes during " + doing + ": it does not speak this protocol");
            return Reader(in.data[kLengthBytes], std::vector<uint8_t>(in.data + kLengthBytes + 1, in.data + in.bytes));
        }
        // A reply too big for the channel, a Fault, or the child gone: the pipe says.
        pollfd p{fromChild_, POLLIN, 0};
        if (inStart_ < inEnd_ || poll(&p, 1, 0) > 0) {
            const double leftS = std::chrono::duration<double>(deadline - Clock::now()).count();
            return receive(std::max(leftS, 0.001), doing);
        }
        if (Clock::now() >= deadline) {
            std::ostringstream s;
            s << "the gauge host process (" << command_ << ") did not answer within " << timeoutS << " s during " << doing;
            fail(s.str());
        }
    }
}

// Only stores the encoded message, since a State gets no reply of its own. Several updates keep
// their order in the queue until the next send(), and an empty one adds nothing.
void GaugeHostClient::queueState(const StateUpdate& state) {
    if (state.empty()) return;
    const std::lock_guard lock(mutex_);
    Writer w(static_cast<uint8_t>(Request::State));
    writeState(w, state);
    const std::vector<uint8_t>& bytes = w.message();
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
}

void GaugeHostClient::nameGauge(uint32_t gauge, uint32_t module, const std::string& name) {
    gaugeNames_[gauge] = GaugeName{module, name};
}

// Names a gauge for messages, falling back to its number when nameGauge() has not recorded it, so
// an unknown handle still gives a usable text.
std::string GaugeHostClient::gaugeText(uint32_t gauge) const {
    auto it = gaugeNames_.find(gauge);
    if (it == gaugeNames_.end()) return "gauge " + std::to_string(gauge);
    auto module = modulePaths_.find(it->second.module);
    return "gauge " + it->second.name + " of " + (module != modulePaths_.end() ? module->second : "?");
}

std::string GaugeHostClient::moduleText(uint32_t module) const {
    auto it = modulePaths_.find(module);
    return it != modulePaths_.end() ? it->second : "module " + std::to_string(module);
}

std::string GaugeHostClient::describe(const Fault& f) const {
    auto module = modulePaths_.find(static_cast<uint32_t>(f.module));
    const std::string where = module != modulePaths_.end() ? module->second
                              : !loading_.empty()          ? loading_
                              : f.module < 0               ? "the gauge host process"
                                                           : "a module";
    return faultMessage(where, f.gauge, f.element, f.area, f.routine, f.service, f.what);
}

GaugeHostClient::Loaded GaugeHostClient::load(const std::filesystem::path& file, Effects& effects) {
    const std::string given = file.string();
    const std::string doing = "loading " + given;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(file, error);
    Writer w(static_cast<uint8_t>(Request::Load));
    w.text((error ? file : absolute).string());
    w.text(given);
    loading_ = given;
    struct Done {
        std::string& loading;
        ~Done() { loading.clear(); }
    } done{loading_};
    Reader r = exchange(w, doing);
    if (r.type() == static_cast<uint8_t>(Reply::Error)) throw ModuleError(r.text());
    if (r.type() != static_cast<uint8_t>(Reply::Loaded)) fail("the gauge host process answered " + doing + " out of turn");
    Loaded loaded;
    try {
        r(loaded.module, loaded.version, loaded.gauges, effects);
    } catch (const ProtocolError& e) {
        fail(std::string("the gauge host process garbled its answer to ") + doing + ": " + e.what());
    }
    modulePaths_[loaded.module] = given;
    return loaded;
}

uint32_t GaugeHostClient::place(uint32_t module, const std::string& gaugeName, Effects& effects) {
    const std::string doing = "placing gauge " + gaugeName + " of " + moduleText(module);
    Writer w(static_cast<uint8_t>(Request::Place));
    w.u32(module);
    w.text(gaugeName);
    Reader r = exchange(w, doing);
    if (r.type() == static_cast<uint8_t>(Reply::Error)) throw ModuleError(r.text());
    if (r.type() != static_cast<uint8_t>(Reply::Placed)) fail("the gauge host process answered " + doing + " out of turn");
    try {
        uint32_t gauge = 0;
        r(gauge, effects);
        nameGauge(gauge, module, gaugeName);
        return gauge;
    } catch (const ProtocolError& e) {
        fail(std::string("the gauge host process garbled its answer to ") + doing + ": " + e.what());
    }
}

void GaugeHostClient::pass(const std::vector<uint32_t>& gauges, const std::vector<Frame*>& frames, Effects& effects) {
    std::string doing = "a pass of ";
    for (size_t i = 0; i < gauges.size(); ++i) doing += (i ? " and " : "") + gaugeText(gauges[i]);
    Writer w(static_cast<uint8_t>(Request::Pass));
    w.u32(static_cast<uint32_t>(gauges.size()));
    for (uint32_t g : gauges) w.u32(g);
    Reader r = exchange(w, doing);
    if (r.type() != static_cast<uint8_t>(Reply::Passed)) fail("the gauge host process answered " + doing + " out of turn");
    try {
        const uint32_t n = r.u32();
        if (n != frames.size()) throw ProtocolError("it sent " + std::to_string(n) + " frames");
        for (Frame* frame : frames) readFrameChange(r, *frame);
        r(effects);
        r.expectEnd();
    } catch (const ProtocolError& e) {
        fail(std::string("the gauge host process garbled its answer to ") + doing + ": " + e.what());
    }
}

ClickResult GaugeHostClient::click(uint32_t gauge, int32_t x, int32_t y, uint32_t bits, Effects& effects) {
    const std::string doing = "a click at " + std::to_string(x) + "," + std::to_string(y) + " on " + gaugeText(gauge);
    Writer w(static_cast<uint8_t>(Request::Click));
    w.u32(gauge);
    w.i32(x);
    w.i32(y);
    w.u32(bits);
    Reader r = exchange(w, doing);
    if (r.type() != static_cast<uint8_t>(Reply::Clicked)) fail("the gauge host process answered " + doing + " out of turn");
    ClickResult result;
    try {
        r(result.area, result.returned, effects);
    } catch (const ProtocolError& e) {
        fail(std::string("the gauge host process garbled its answer to ") + doing + ": " + e.what());
    }
    return result;
}

std::vector<int32_t> GaugeHostClient::bitmapIds(uint32_t module) {
    const std::string doing = "listing the bitmaps of " + moduleText(module);
    Writer w(static_cast<uint8_t>(Request::BitmapIds));
    w.u32(module);
    Reader r = exchange(w, doing);
    if (r.type() != static_cast<uint8_t>(Reply::BitmapIds)) fail("the gauge host process answered " + doing + " out of turn");
    std::vector<int32_t> ids;
    try {
        r(ids);
    } catch (const ProtocolError& e) {
        fail(std::string("the gauge host process garbled its answer to ") + doing + ": " + e.what());
    }
    return ids;
}

// Hands back the bytes of the reply undecoded. Unlike load() and place(), it treats any reply type
// other than Bitmap, Error included, as a failure that ends the child.
std::vector<uint8_t> GaugeHostClient::bitmap(uint32_t module, int32_t id) {
    const std::string doing = "reading bitmap " + std::to_string(id) + " of " + moduleText(module);
    Writer w(static_cast<uint8_t>(Request::Bitmap));
    w.u32(module);
    w.i32(id);
    Reader r = exchange(w, doing);
    if (r.type() != static_cast<uint8_t>(Reply::Bitmap)) fail("the gauge host process answered " + doing + " out of turn");
    try {
        return r.run();
    } catch (const ProtocolError& e) {
        fail(std::string("the gauge host process garbled its answer to ") + doing + ": " + e.what());
    }
}

}  // namespace bench
