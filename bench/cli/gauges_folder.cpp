/*
 * Finds the gauges folder from the running program's own path, and falls back to the compiled-in
 * one, as where /proc does not exist.
 */
#include "gauges_folder.h"

namespace bench {

std::filesystem::path defaultGaugesDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path beside = self.parent_path().parent_path() / "gauges";
        if (fs::is_directory(beside)) return beside;
    }
    return BENCH_GAUGES_DIR;
}

}  // namespace bench
