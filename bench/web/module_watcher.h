// The live bench's module files: the copies one flight loads, and the files on disk watched for a
// rebuild. A flight loads copies, so that a build writing the originals never changes what runs,
// and so that a rebuilt module is a new file to the loader.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/render/bitmap_source.h"
#include "bench/scenario/panel_cfg.h"

namespace bench::web {

// A folder of this bench's own, made afresh under the system's temporary folder (mkdtemp: a new
// name, owned by this user, mode 0700), and removed with everything in it when the object goes.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& prefix);  // throws std::runtime_error
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The module files as one flight loads them, and the bitmaps read from them (by module path).
struct ModuleGeneration {
    int number = 0;
    std::filesystem::path dir;
    std::map<std::string, std::unique_ptr<BitmapSource>> bitmaps;
    ~ModuleGeneration();
};

// Copies of a panel's module files (and their bitmap folders), each set in a folder of its own
// under `root`.
class ModuleSnapshots {
public:
    ModuleSnapshots(std::filesystem::path root, std::filesystem::path gaugesDir, std::vector<std::string> modules)
        : root_(std::move(root)), gaugesDir_(std::move(gaugesDir)), modules_(std::move(modules)) {}
    // The next set; nothing, with `failure` saying why, when a file cannot be copied.
    std::shared_ptr<ModuleGeneration> take(std::string* failure);

private:
    std::filesystem::path root_, gaugesDir_;
    std::vector<std::string> modules_;
    int count_ = 0;
};

// Notices module files that changed on disk, once they have stayed the same for one look (a
// build may still be writing them).
class ModuleWatcher {
public:
    ModuleWatcher(std::filesystem::path gaugesDir, std::vector<std::string> modules);
    // The modules whose files changed since they were last reported.
    std::vector<std::string> changed();

private:
    struct FileStamp {
        std::filesystem::file_time_type written{};
        uintmax_t size = 0;
        bool exists = false;
        bool operator==(const FileStamp&) const = default;
    };
    struct Entry {
        FileStamp loaded;
        std::optional<FileStamp> settling;
    };
    FileStamp stampFile(const std::string& module) const;

    std::filesystem::path dir_;
    std::vector<std::string> modules_;
    std::map<std::string, Entry> seen_;
};

// A module's name in any case of the letters is the same file, as to the simulator.
bool sameModule(const std::string& a, const std::string& b);
// Each module a panel names, once, in the panel's order.
std::vector<std::string> panelModules(const scenario::PanelConfig& panel);

}  // namespace bench::web
