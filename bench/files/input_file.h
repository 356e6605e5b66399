// Input files read whole, or opened to be read as a stream, only when they are regular files and
// no larger than their kind may be: a pipe, a device (/dev/zero) or a socket is refused rather
// than waited on or read forever, and a file larger than its kind's limit is refused before it
// is read, naming the file and the limit. A compressed stream is held to its kind's limit on the
// bytes it expands to as well. Every reader of the bench's input files goes through here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace bench {

class InputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A kind of input file and the most bytes one may hold (expanded, for a compressed one).
struct InputKind {
    const char* name;  // "a panel.cfg", as in "larger than the 1 MiB a panel.cfg may be"
    uint64_t maxBytes;
};

inline constexpr uint64_t kMiB = 1024 * 1024;
inline constexpr InputKind kScenarioFile{"a scenario", 16 * kMiB};
inline constexpr InputKind kPanelConfigFile{"a panel.cfg", 1 * kMiB};
inline constexpr InputKind kNavDataFile{"a navigation data file", 256 * kMiB};
inline constexpr InputKind kTrackFile{"a track", 64 * kMiB};
inline constexpr InputKind kBitmapFile{"a bitmap", 64 * kMiB};
inline constexpr InputKind kPictureFile{"a PNG picture", 64 * kMiB};

// "file: larger than the 1 MiB a panel.cfg may be", the size in words.
std::string tooLargeMessage(const std::filesystem::path& file, const InputKind& kind);

// The whole file; throws InputFileError naming the file and what is wrong with it.
std::string readInputFile(const std::filesystem::path& file, const InputKind& kind);

// An open descriptor of the file for a reader that streams it (the caller closes it), after the
// same checks; a reader that expands it counts what it expands to against kind.maxBytes.
int openInputFile(const std::filesystem::path& file, const InputKind& kind);

}  // namespace bench
