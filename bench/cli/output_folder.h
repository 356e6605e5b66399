// The folder that `bench run --out` writes into. A run never mixes its files with another run's:
// the files an earlier run wrote there are removed as the new run puts its first file in place, and a folder that
// holds anything else (or a path that is a file) is refused unless the user forces it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// What a bench run writes into its folder: these files, and frame_NNNN.png in the frames folder.
inline constexpr const char* kRunOutputFiles[] = {"trace.csv", "panel.png", "contact_sheet.png", "plot.png", "animation.gif"};
inline constexpr const char* kFramesFolder = "frames";

struct OutputFolder {
    std::filesystem::path dir;
    std::vector<std::filesystem::path> earlierRun;  // files of an earlier run, to be removed
    std::vector<std::string> others;                // entries that are not a run's (kept; only with force)
    bool replacesFile = false;                      // the path is a file that force replaces by the folder
};

// Looks at the folder without changing anything; throws UsageError naming the path when it is
// refused: a file, or a folder holding other files, without `force`; a "frames" that is not a
// folder while pictures are wanted, even with `force`.
OutputFolder checkOutputFolder(const std::filesystem::path& dir, bool force, bool images);

// Makes the folder (in place of the file, when it replaces one); returns a line saying so (empty
// when there was no file). Throws std::runtime_error naming what it cannot make or remove.
std::string prepareOutputFolder(const OutputFolder& folder);
// Removes the earlier run's files; returns a line saying so (empty when there were none).
// Throws std::runtime_error naming a file it cannot remove.
std::string removeEarlierRun(const OutputFolder& folder);

// True for a frame picture's name, frame_0001.png.
bool isFrameFileName(const std::string& name);

}  // namespace bench
