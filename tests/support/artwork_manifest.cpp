/*
 * Reads the modules' artwork lists from CSV into entries that tests can look up. readManifest()
 * parses one list strictly and throws at the first bad line, naming file and line. moduleArtwork()
 * calls it for both modules on first use and keeps the result; artworkOf() and allEntries() draw
 * on that stored copy, so the files are read once and the returned references stay valid until the
 * program ends.
 */
#include "support/artwork_manifest.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace artwork {

// Pads to at least four digits: 0x2A gives "0x002A", while 0x12345 keeps all five.
std::string hexId(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(id));
    return text;
}

std::vector<ManifestEntry> readManifest(const std::filesystem::path& csv, const std::filesystem::path& bitmapDir) {
    std::ifstream in(csv);
    if (!in) throw std::runtime_error(csv.string() + ": cannot open");
    std::vector<ManifestEntry> entries;
    std::string line;
    int lineNumber = 0;
    // Holds lineNumber by reference, so the message names the line being read at the time of the
    // call.
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(csv.string() + ":" + std::to_string(lineNumber) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Lists with CRLF line ends would otherwise fail the header comparison.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNumber == 1) {
            if (line != "id,source,width,height") fail("header must be id,source,width,height");
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        // There is no quoting, so a comma inside a source path makes five fields. A trailing empty
        // field is dropped by getline, so "0x1000,a.svg,10," counts as three; both are refused.
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        if (fields.size() != 4) fail("expected 4 fields, got " + std::to_string(fields.size()));
        ManifestEntry entry;
        try {
            std::size_t used = 0;
            if (fields[0].rfind("0x", 0) != 0) fail("id must be hex like 0x1000");
            entry.id = static_cast<uint32_t>(std::stoul(fields[0], &used, 16));
            if (used != fields[0].size()) fail("bad id " + fields[0]);
            entry.width = std::stoi(fields[2], &used);
            // stoi stops at the first character it cannot use: "12px" gives 12 with used at 2, not
            // 4.
            if (used != fields[2].size()) fail("bad width " + fields[2]);
            entry.height = std::stoi(fields[3], &used);
            if (used != fields[3].size()) fail("bad height " + fields[3]);
        } catch (const std::logic_error&) {
            fail("bad number in '" + line + "'");
        }
        entry.source = fields[1];
        char name[16];
        std::snprintf(name, sizeof name, "%04X.bmp", static_cast<unsigned>(entry.id));
        entry.bitmapFile = bitmapDir / name;
        entries.push_back(entry);
    }
    return entries;
}

const std::vector<ModuleArtwork>& moduleArtwork() {
    static const std::vector<ModuleArtwork> modules = {
        {"orvane_ehsi", EHSI_ARTWORK_MANIFEST, readManifest(EHSI_ARTWORK_MANIFEST, EHSI_BITMAP_DIR)},
        {"tovrel", RANGE_ARTWORK_MANIFEST, readManifest(RANGE_ARTWORK_MANIFEST, RANGE_BITMAP_DIR)},
    };
    return modules;
}

const ModuleArtwork& artworkOf(const std::string& module) {
    for (const ModuleArtwork& m : moduleArtwork())
        if (m.module == module) return m;
    throw std::runtime_error("no artwork list for module " + module);
}

const std::vector<ManifestEntry>& allEntries() {
    static const std::vector<ManifestEntry> entries = [] {
        std::vector<ManifestEntry> all;
        for (const ModuleArtwork& m : moduleArtwork()) all.insert(all.end(), m.entries.begin(), m.entries.end());
        return all;
    }();
    return entries;
}

}  // namespace artwork
