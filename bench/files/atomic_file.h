// Output files written whole or not at all. The bytes go to a temporary file beside the target
// (same folder, so the rename stays on one file system); only when everything has been written
// and closed without error is it renamed over the target. A run that fails part-way therefore
// leaves either the earlier complete file or the new complete one, never a truncated one.
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace bench {

class OutputFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AtomicFile {
public:
    // Opens the temporary file; throws OutputFileError naming the target when it cannot.
    explicit AtomicFile(std::filesystem::path target);
    // Without commit(), the temporary file is removed and the target left as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::ostream& stream() { return out_; }
    const std::filesystem::path& target() const { return target_; }
    // Closes the temporary file and renames it over the target; throws OutputFileError naming
    // the target when writing or renaming failed (the target is then untouched).
    void commit();
    bool committed() const { return committed_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::ofstream out_;
    bool committed_ = false;
};

// The whole file at once, by way of AtomicFile.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// The temporary name used for `target`: ".NAME.partial-PID-N" in its folder. Earlier runs that
// were killed may leave such files; isPartialOutputName() recognises them so they can be cleared.
bool isPartialOutputName(const std::string& fileName);

}  // namespace bench
