/*
 * Sorts what is already in a run's output folder into files an earlier bench run left and
 * everything else, and then makes way for the new run. The work is split so that a refusal costs
 * nothing: checkOutputFolder only reads the disk and records its findings in an OutputFolder,
 * which prepareOutputFolder and removeEarlierRun later act on without looking again. Deletion is
 * therefore limited to the paths listed at the check. The two acting functions return a line for
 * the user, empty when they had nothing to report.
 */
#include "output_folder.h"

#include <algorithm>
#include <system_error>

#include "bench/files/atomic_file.h"
#include "inputs_options.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

constexpr size_t kOthersNamed = 5;  // in a refusal, the first few names

bool isRunFile(const std::string& name) {
    return std::any_of(std::begin(kRunOutputFiles), std::end(kRunOutputFiles), [&](const char* f) { return name == f; }) ||
           isPartialOutputName(name);
}

// Joins the names for a message, cut after kOthersNamed: seven names give the first five and then
// " and 2 more".
std::string named(const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size() && i < kOthersNamed; ++i) text += (i ? ", " : "") + names[i];
    if (names.size() > kOthersNamed) text += " and " + std::to_string(names.size() - kOthersNamed) + " more";
    return text;
}

}  // namespace

bool isFrameFileName(const std::string& name) {
    // frame_ digits .png
    constexpr std::string_view prefix = "frame_", suffix = ".png";
    // The length must exceed prefix and suffix together (6 + 4), so "frame_.png", which has no
    // digits, is refused. It also keeps the digit range below from running backwards.
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    // Any number of digits passes, so frame_12345.png is still known as a run's file once the
    // count outgrows four digits.
    return std::all_of(name.begin() + prefix.size(), name.end() - suffix.size(), [](char c) { return c >= '0' && c <= '9'; });
}

OutputFolder checkOutputFolder(const fs::path& dir, bool force, bool images) {
    OutputFolder folder{.dir = dir, .earlierRun = {}, .others = {}, .replacesFile = false};
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    // Nothing at the path: the empty record makes prepareOutputFolder create the folder and
    // removeEarlierRun do nothing.
    if (!fs::exists(status)) return folder;
    if (!fs::is_directory(status)) {
        if (!force)
            throw UsageError("--out " + dir.string() + " is a file, not a folder; name a folder, or give --force to replace the file");
        folder.replacesFile = true;
        return folder;
    }
    std::vector<std::string> others;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (name == kFramesFolder && entry.is_directory(typeError)) {
            for (const fs::directory_entry& frame : fs::directory_iterator(entry.path(), ec)) {
                const std::string frameName = frame.path().filename().string();
                // The name alone is not enough: a folder called frame_0001.png counts as something
                // else and is not listed for removal.
                if ((isFrameFileName(frameName) || isPartialOutputName(frameName)) && frame.is_regular_file(typeError))
                    folder.earlierRun.push_back(frame.path());
                else
                    others.push_back(std::string(kFramesFolder) + "/" + frameName);
            }
            // The frames folder itself goes in neither list; only its entries are judged, so it
            // stays when they are removed.
            continue;
        }
        if (isRunFile(name) && entry.is_regular_file(typeError)) folder.earlierRun.push_back(entry.path());
        else others.push_back(name);
    }
    if (ec) throw UsageError("--out " + dir.string() + ": cannot be read: " + ec.message());
    // Directory order is unspecified; sorting makes the message and the order of removal the same
    // for the same contents.
    std::sort(others.begin(), others.end());
    std::sort(folder.earlierRun.begin(), folder.earlierRun.end());
    if (!others.empty() && !force)
        throw UsageError("--out " + dir.string() + " holds files that a bench run did not write (" + named(others) +
                         "); name a new or empty folder, or give --force to write beside them");
    const fs::path frames = dir / kFramesFolder;
    if (images && fs::exists(frames, ec) && !fs::is_directory(frames, ec))
        throw UsageError(frames.string() + " is a file where the run puts its frame pictures; move it away or give --no-images");
    // Filled only under force, since otherwise a non-empty list has thrown above; removeEarlierRun
    // names these as kept.
    folder.others = std::move(others);
    return folder;
}

std::string prepareOutputFolder(const OutputFolder& folder) {
    std::error_code ec;
    std::string said;
    if (folder.replacesFile) {
        // remove gives false without an error when nothing is there, so a file that vanished since
        // the check stops the run too.
        if (!fs::remove(folder.dir, ec) || ec)
            throw std::runtime_error(folder.dir.string() + ": cannot remove the file to make the folder: " + ec.message());
        said = "replaced the file " + folder.dir.string() + " by the output folder (--force)";
    }
    // Missing parent folders are made as well, and a folder that already exists is no error.
    fs::create_directories(folder.dir, ec);
    if (ec) throw std::runtime_error(folder.dir.string() + ": cannot make the folder: " + ec.message());
    return said;
}

std::string removeEarlierRun(const OutputFolder& folder) {
    std::error_code ec;
    std::string said;
    size_t removed = 0;
    // Stops at the first file that cannot be removed; those before it in the list are already
    // gone.
    for (const fs::path& file : folder.earlierRun) {
        fs::remove(file, ec);
        if (ec) throw std::runtime_error(file.string() + ": cannot remove this file of an earlier run: " + ec.message());
        ++removed;
    }
    if (removed > 0)
        said = "removed " + std::to_string(removed) + " file" + (removed == 1 ? "" : "s") + " of an earlier run from " +
               folder.dir.string() + (folder.others.empty() ? "" : " (kept other files: " + named(folder.others) + ")");
    return said;
}

}  // namespace bench
