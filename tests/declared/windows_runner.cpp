// The declaration check on the Windows deliverables: loads each .gau from the folder given on the
// command line, takes its exported Linkage and ImportTable and reads every record they lead to by
// byte offset, as the simulator's panel system would. Prints every difference from the declared
// values; exits 1 when there is one or a module cannot be loaded, 0 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "declared_check.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GAUGES_FOLDER\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (const declared::Module& expected : declared::kModules) {
        const std::string path = std::string(argv[1]) + "\\" + expected.file + ".gau";
        HMODULE module = LoadLibraryA(path.c_str());
        if (module == nullptr) {
            std::fprintf(stderr, "%s: cannot be loaded (error %lu)\n", path.c_str(), GetLastError());
            status = 1;
            continue;
        }
        const void* linkage = reinterpret_cast<const void*>(GetProcAddress(module, "Linkage"));
        const void* imports = reinterpret_cast<const void*>(GetProcAddress(module, "ImportTable"));
        if (linkage == nullptr || imports == nullptr) {
            std::fprintf(stderr, "%s: exports no %s\n", path.c_str(), linkage == nullptr ? "Linkage" : "ImportTable");
            status = 1;
        } else {
            const auto findings = declared::checkModule(expected, linkage, imports);
            for (const std::string& finding : findings) std::printf("%s\n", finding.c_str());
            std::printf("%s: %s\n", path.c_str(),
                        findings.empty() ? "every record as declared" : "records differ from the declaration");
            if (!findings.empty()) status = 1;
        }
        FreeLibrary(module);
    }
    return status;
}
