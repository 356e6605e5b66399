#include "artwork_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace artwork {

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
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(csv.string() + ":" + std::to_string(lineNumber) + ": " + what);
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (lineNumber == 1) {
            if (line != "id,source,width,height") fail("header must be id,source,width,height");
            continue;
        }
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
        if (fields.size() != 4) fail("expected 4 fields, got " + std::to_string(fields.size()));
        ManifestEntry entry;
        try {
            std::size_t used = 0;
            if (fields[0].rfind("0x", 0) != 0) fail("id must be hex like 0x1000");
            entry.id = static_cast<uint32_t>(std::stoul(fields[0], &used, 16));
            if (used != fields[0].size()) fail("bad id " + fields[0]);
            entry.width = std::stoi(fields[2], &used);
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

const std::vector<ManifestEntry>& allEntries() {
    static const std::vector<ManifestEntry> entries = [] {
        auto all = readManifest(EHSI_ARTWORK_MANIFEST, EHSI_BITMAP_DIR);
        auto range = readManifest(RANGE_ARTWORK_MANIFEST, RANGE_BITMAP_DIR);
        all.insert(all.end(), range.begin(), range.end());
        return all;
    }();
    return entries;
}

const bench::IndexedBitmap& bitmap(uint32_t id) {
    static std::map<uint32_t, bench::IndexedBitmap> cache;
    if (auto found = cache.find(id); found != cache.end()) return found->second;
    for (const auto& entry : allEntries())
        if (entry.id == id) return cache.emplace(id, bench::readBmp(entry.bitmapFile)).first->second;
    throw std::runtime_error("bitmap " + hexId(id) + " is in no artwork manifest");
}

std::string describe(const bench::IndexedBitmap& bmp, int x, int y) {
    char text[48];
    std::snprintf(text, sizeof text, "%d, %d (#%06X)", x, y, static_cast<unsigned>(bmp.rgb(x, y)));
    return text;
}

namespace {
int maxChannel(uint32_t c) { return std::max({red(c), green(c), blue(c)}); }
int minChannel(uint32_t c) { return std::min({red(c), green(c), blue(c)}); }
bool neutral(uint32_t c) { return maxChannel(c) - minChannel(c) <= 12; }
}  // namespace

const ColourClass kNonBlack{"not pure black", [](uint32_t c) { return c != kPureBlack; }};
const ColourClass kBrightWhite{"white", [](uint32_t c) { return minChannel(c) >= 236; }};
const ColourClass kLegendGrey{"legend grey",
                              [](uint32_t c) { return neutral(c) && minChannel(c) >= 190 && maxChannel(c) <= 235; }};
const ColourClass kLitGround{"lit green ground", [](uint32_t c) {
                                 return green(c) >= 120 && green(c) >= red(c) + 80 && green(c) >= blue(c) + 80;
                             }};
const ColourClass kStrongGreen{"green", [](uint32_t c) { return green(c) >= 200 && red(c) <= 60 && blue(c) <= 60; }};
const ColourClass kStrongRed{"red", [](uint32_t c) { return red(c) >= 200 && green(c) <= 60 && blue(c) <= 60; }};
const ColourClass kStrongBlue{"blue", [](uint32_t c) { return blue(c) >= 200 && red(c) <= 100 && green(c) <= 160; }};
const ColourClass kNotPureGreenHue{"other than a shade of green",
                                   [](uint32_t c) { return red(c) != 0 || blue(c) != 0; }};
const ColourClass kNotPureRedHue{"other than a shade of red", [](uint32_t c) { return green(c) != 0 || blue(c) != 0; }};
const ColourClass kNotNeutral{"not grey", [](uint32_t c) { return !neutral(c); }};
const ColourClass kAmberExact{"amber 255, 128, 0", [](uint32_t c) { return c == kAmber; }};

}  // namespace artwork
