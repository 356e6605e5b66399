// What keeps a path from being read as an input file, in words for a message ("a directory, not
// a file"), or nothing when it is a regular file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace bench::scenario {

inline std::optional<std::string> notAnInputFile(const std::filesystem::path& file) {
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (!std::filesystem::exists(status)) return "no such file";
    if (std::filesystem::is_directory(status)) return "a directory, not a file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file (a device, pipe or socket)";
    return std::nullopt;
}

}  // namespace bench::scenario
