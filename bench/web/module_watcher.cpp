/*
 * Swaps rebuilt gauge modules into a flight without starting its world again. The watcher reports
 * files that have changed and settled; reloadModules then copies the panel's modules into a new
 * numbered folder, tries the changed ones, and builds a new Flight on the old one's world, tick
 * count and held tokens. If any of this fails, the flight stays on or returns to generation_, and
 * the outcome goes into moduleReports_. Copies are deleted with the last owner of their
 * generation. The reload functions take no lock, though they replace state that mutex_ guards, so
 * their caller must hold it.
 */
#include "bench/web/module_watcher.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bench/host/module_file.h"
#include "bench/scenario/flight.h"
#include "bench/web/live_bench.h"

namespace bench::web {

namespace fs = std::filesystem;
using namespace bench::scenario;
using nlohmann::json;

PrivateFolder::PrivateFolder(const std::string& prefix) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // string, and it holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a folder for the module copies in " + base.string() + ": " + std::strerror(errno));
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

const fs::path& LiveBench::moduleCopiesFolder() const { return snapshotFolder_->path(); }

// Runs when the last shared_ptr goes. A panel picture holds its generation too, so the files stay
// while a drawing still reads bitmaps from them, even after the flight has moved on.
ModuleGeneration::~ModuleGeneration() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

std::shared_ptr<ModuleGeneration> ModuleSnapshots::take(std::string* failure) {
    auto g = std::make_shared<ModuleGeneration>();
    // The number is used up even when the copying fails, so a folder name does not come back:
    // after a failed 3 comes 4, and the loader meets a path it has not loaded before.
    g->number = ++count_;
    g->dir = root_ / std::to_string(g->number);
    std::error_code ec;
    fs::create_directories(g->dir, ec);
    for (const std::string& m : modules_) {
        const auto file = moduleFile(gaugesDir_, m);
        if (!file) continue;  // the flight names the missing module
        const fs::path copy = g->dir / file->filename();
        fs::copy_file(*file, copy, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *failure = file->string() + ": cannot be copied: " + ec.message();
            // Dropping `g` here also removes the half-filled folder, through ModuleGeneration's
            // destructor.
            return nullptr;
        }
        const fs::path bitmaps = FolderBitmapSource::folderBeside(*file);
        if (fs::is_directory(bitmaps)) {
            fs::copy(bitmaps, FolderBitmapSource::folderBeside(copy), fs::copy_options::recursive, ec);
            if (ec) {
                *failure = bitmaps.string() + ": cannot be copied: " + ec.message();
                return nullptr;
            }
        }
    }
    return g;
}


ModuleWatcher::ModuleWatcher(fs::path gaugesDir, std::vector<std::string> modules)
    : dir_(std::move(gaugesDir)), modules_(std::move(modules)) {
    // The files as they are now count as loaded, so the first look reports nothing unless one has
    // changed since.
    for (const std::string& m : modules_) seen_[m] = Entry{.loaded = stampFile(m), .settling = {}};
}

// A change is reported when two looks in a row see the same new stamp. With size 100 loaded, looks
// that find 150, 180 and 180 report at the third. A file that disappears is a change too, and
// reloadModules turns it into an error.
std::vector<std::string> ModuleWatcher::changed() {
    std::vector<std::string> out;
    for (const std::string& m : modules_) {
        const FileStamp now = stampFile(m);
        Entry& e = seen_[m];
        if (now == e.loaded) {
            e.settling.reset();
        } else if (e.settling && *e.settling == now) {
            out.push_back(m);
            // Marked as loaded when reported, whether or not the reload then succeeds, so a module
            // that fails is not tried again at each look but when its file next changes.
            e.loaded = now;
            e.settling.reset();
        } else {
            e.settling = now;
        }
    }
    return out;
}

// A missing file and one whose time or size cannot be read give the same empty stamp, so they
// compare equal and do not look like repeated changes.
ModuleWatcher::FileStamp ModuleWatcher::stampFile(const std::string& module) const {
    const auto file = moduleFile(dir_, module);
    if (!file) return {};
    std::error_code ec;
    FileStamp s;
    s.written = fs::last_write_time(*file, ec);
    if (ec) return {};
    s.size = fs::file_size(*file, ec);
    if (ec) return {};
    s.exists = true;
    return s;
}

bool sameModule(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // The casts matter: tolower is undefined for negative values, which a plain char above 127
        // can have.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::vector<std::string> panelModules(const PanelConfig& panel) {
    std::vector<std::string> modules;
    for (const PanelWindow& w : panel.windows)
        for (const GaugePlacement& p : w.gauges)
            if (std::none_of(modules.begin(), modules.end(), [&](const std::string& m) { return sameModule(m, p.module); }))
                modules.push_back(p.module);
    return modules;
}

// A changed module is loaded on its own first, then the flight goes on with it from where the
// world is; when it cannot, the flight goes on with the modules loaded before.
void LiveBench::checkModules() {
    const std::vector<std::string> changed = watcher_->changed();
    if (!changed.empty()) reloadModules(changed);
}

void LiveBench::reloadModules(const std::vector<std::string>& changed) {
    const double atS = flight_->timeSeconds();
    // Overwrites the module's existing report and adds none, so moduleReports_ keeps one entry per
    // module, with its latest outcome.
    const auto report = [&](const std::string& module, const std::string& status, const std::string& message) {
        for (json& r : moduleReports_)
            if (r["module"] == module) r = {{"module", module}, {"status", status}, {"message", message}, {"atS", atS}};
    };
    std::string failure, culprit;
    std::shared_ptr<ModuleGeneration> next = snapshots_->take(&failure);
    if (next) {
        // Loaded on its own first: a module that no longer loads leaves the flight untouched.
        for (const std::string& m : changed) {
            // Set before the attempt, so that whatever throws below is put down to this module.
            culprit = m;
            try {
                const auto file = moduleFile(next->dir, m);
                if (!file) throw ModuleError(m + ": the module file is gone from " + setup_.gaugesDir.string());
                if (moduleKindOf(*file) == ModuleKind::WindowsDll) {
                    // A .gau is loaded by the new flight's gauge host; here its file is checked.
                    if (auto fault = peImageFault(readModuleBytes(*file)))
                        throw ModuleError(file->string() + " is not a gauge module: " + *fault);
                    continue;
                }
                const ModuleFile probe(*file);
                for (const PanelWindow& w : setup_.panel.windows)
                    for (const GaugePlacement& p : w.gauges)
                        if (sameModule(p.module, m) && probe.gauge(p.gauge) == nullptr)
                            throw ModuleError(file->string() + " has no gauge '" + p.gauge + "' any more");
            } catch (const std::exception& e) {
                failure = e.what();
                // Drops the new copies and skips the swap below; flight_ has not been touched yet.
                next.reset();
                break;
            }
        }
    } else {
        // The copy that failed names the module.
        for (const std::string& m : changed)
            if (failure.find(m) != std::string::npos) culprit = m;
    }
    // Read before `fly` destroys the old flight. The shared pointer keeps the world alive while
    // there is no flight.
    const std::shared_ptr<sim::World> world = flight_->sharedWorld();
    const uint64_t ticks = flight_->ticks();
    const std::map<int32_t, std::string> held = flight_->heldTokens();
    const auto fly = [&](const std::shared_ptr<ModuleGeneration>& g) {
        player_->lastTick();  // the player keeps its place in the timeline
        // The old flight goes before the new one is made, so two never work on the same world. If
        // the constructor throws, flight_ stays empty.
        flight_.reset();
        flight_ = std::make_unique<Flight>(setup_.panel, g->dir, world, ticks);
        for (const auto& [token, value] : held) flight_->holdToken(token, value);
        flightMade(g);
        flight_->runPasses();
        tickObserved();
    };
    if (next) {
        try {
            fly(next);
            // Switched after the first passes have succeeded, so that until then generation_ names
            // the modules to fall back on.
            generation_ = next;
            for (const std::string& m : changed) report(m, "reloaded", "");
            if (stoppedBy_) {
                // Mended: the flight goes on from where it stopped.
                stoppedBy_.reset();
                running_ = resumeAfterMend_;
                // Without this, pacing would count the time the flight stood stopped and try to
                // catch up on it.
                rebase();
            }
            return;
        } catch (const std::exception& e) {
            // Loaded, but it fails on its first pass (or another module does with it): the
            // modules of before fly on.
            failure = e.what();
            flight_.reset();  // the new flight faulted: the last good one flies on
            // After a good probe this still names the last changed module, which need not be the
            // one that failed. If the message names none of them, it stays empty and each changed
            // module is reported as failed.
            culprit.clear();
            for (const std::string& m : changed)
                if (failure.find(moduleFileNames(gaugeFolder(next->dir), m)) != std::string::npos ||
                    failure.find(m + ".") != std::string::npos)
                    culprit = m;
        }
    }
    failure = userPaths(failure);
    for (const std::string& m : changed) {
        if (culprit.empty() || m == culprit) report(m, "reload failed", failure + " (the module loaded before keeps running)");
        else report(m, "not reloaded", "waits for " + culprit + ", which failed to load (the modules loaded before keep running)");
    }
    // flight_ is empty here if the swap failed; after a failed copy or probe the old flight is
    // still flying and needs nothing. A throw from this call goes on to the caller.
    if (!flight_) fly(generation_);
}

std::string LiveBench::userPaths(std::string message) const {
    // <copies>/<generation>/<file> -> <gauges folder>/<file>
    const std::string copies = (snapshotFolder_->path() / "").string();
    const std::string user = (gaugeFolder(setup_.gaugesDir).dir / "").string();
    for (size_t at = message.find(copies); at != std::string::npos; at = message.find(copies, at)) {
        // The generation number and its slash are cut out with the prefix: with copies in /tmp/c/
        // and gauges in /g/, "/tmp/c/12/a.gau" becomes "/g/a.gau".
        size_t end = at + copies.size();
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end]))) ++end;
        if (end < message.size() && message[end] == '/') ++end;
        message.replace(at, end - at, user);
        // The search goes on behind the inserted path, so the loop ends even if that path itself
        // contains the copies' folder.
        at += user.size();
    }
    return message;
}

}  // namespace bench::web
