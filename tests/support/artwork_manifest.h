#pragma once
// The modules' artwork lists (id,source,width,height, one bitmap a line), read once for every test
// that needs them: which bitmap ids a module has, at which size, and where the build put them.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace artwork {

struct ManifestEntry {
    uint32_t id = 0;
    std::string source;                // the SVG, relative to the list
    int width = 0;
    int height = 0;
    std::filesystem::path bitmapFile;  // where the build puts it
};

// One module's list, read with its bitmap directory; throws naming file and line.
std::vector<ManifestEntry> readManifest(const std::filesystem::path& csv, const std::filesystem::path& bitmapDir);

struct ModuleArtwork {
    std::string module;              // "orvane_ehsi", "tovrel"
    std::filesystem::path manifest;  // the list, as the build configured it
    std::vector<ManifestEntry> entries;
};

// Both modules' lists, read on first use.
const std::vector<ModuleArtwork>& moduleArtwork();
// The list of one module; throws for a module that has none.
const ModuleArtwork& artworkOf(const std::string& module);
// Every entry of both lists.
const std::vector<ManifestEntry>& allEntries();

// "0x1000".
std::string hexId(uint32_t id);

}  // namespace artwork
