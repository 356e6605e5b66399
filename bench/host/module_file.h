// A gauge module loaded from disk: dlopen on Linux, LoadLibrary on Windows. The records the panel
// system reads are found by their exported names and checked before anything of the module runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "contract/panel_abi.h"

namespace bench {

class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Checks of a module file's bytes before they reach the system loader, which trusts its input:
// a truncated or damaged file would fault inside the loader. Each returns the fault in words
// ("its program headers lie beyond the end of the file"), or nothing when the image is sound.
// ELF: a 32-bit little-endian i386 shared object, every program header and every segment with
// file contents inside the file, the dynamic table's addresses inside a loadable segment, the
// section headers (when there are any) inside the file.
std::optional<std::string> elfImageFault(std::span<const uint8_t> bytes);
// PE: a 32-bit i386 DLL, its headers, section table and every section's raw data inside the file,
// every section and data directory inside the image.
std::optional<std::string> peImageFault(std::span<const uint8_t> bytes);
// The file's bytes, for the checks above; throws ModuleError naming the file when it cannot be read.
std::vector<uint8_t> readModuleBytes(const std::filesystem::path& file);

class ModuleFile {
public:
    // Loads the file and checks Linkage and ImportTable; throws ModuleError with a message that
    // names the file and what is wrong with it. Runs nothing of the module.
    explicit ModuleFile(const std::filesystem::path& file);
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    MODULE_LINKAGE* linkage() const { return linkage_; }
    IMPORT_TABLE* importTable() const { return importTable_; }
    const std::vector<GAUGEHDR*>& gauges() const { return gauges_; }
    GAUGEHDR* gauge(const std::string& name) const;  // null when there is none of that name
    void* nativeHandle() const { return handle_; }    // the resource handle passed to install

    // The module's bitmaps. On Windows they are the module's BITMAP resources (a DIB without file
    // header); on Linux the build lays them out beside the module as <stem>.bitmaps/<HEX>.bmp.
    std::vector<int32_t> bitmapIds() const;
    std::vector<uint8_t> bitmapResource(int32_t id) const;  // empty when there is none
    std::filesystem::path bitmapFolder() const;             // Linux: where the bitmaps are

    // Whether [p, p + bytes) lies inside the loaded module's image, and whether a routine's address
    // lies in its code: the records a module exports are checked so before they are followed.
    bool holds(const void* p, size_t bytes) const;
    bool holdsCode(const void* routine) const;

private:
    struct ImageSpan {
        uintptr_t begin, end;
        bool code;
    };
    void mapImage();
    void* symbol(const char* name) const;
    void check();

    std::filesystem::path path_;
    void* handle_ = nullptr;
    MODULE_LINKAGE* linkage_ = nullptr;
    IMPORT_TABLE* importTable_ = nullptr;
    std::vector<GAUGEHDR*> gauges_;
    std::vector<ImageSpan> image_;  // the module's segments (sections) in memory
};

// What is said of a .so whose <stem>.bitmaps/ folder is not beside it: what is missing, where it
// was looked for and what to do.
std::string missingBitmapFolderText(const std::filesystem::path& moduleFile);

}  // namespace bench
