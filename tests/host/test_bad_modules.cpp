// The bench refuses files that are not gauge modules, with a message naming the file and the fault,
// and runs nothing of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/host/module_file.h"
#include "bench/host/panel_host.h"

namespace {

struct BadModule {
    std::string file;
    std::string expected;  // part of the message
};

std::string textFile() {
    const auto path = std::filesystem::temp_directory_path() / "bench_not_a_module.gau";
    std::ofstream(path) << "panel.cfg is not a module\n";
    return path.string();
}

TEST(BadModules, AreRefusedWithAClearMessage) {
    const std::string broken = BROKEN_DIR;
    const BadModule cases[] = {
        {"/nonexistent/gauges/missing.so", "no such file"},
        {"/tmp", "not a regular file"},
        {textFile(), "not a shared object"},
        {broken + "/no_records.so", "exports no 'Linkage' record"},
        {broken + "/no_import_table.so", "exports no 'ImportTable' record"},
        {broken + "/wrong_module_id.so", "module id 7"},
        {broken + "/no_gauges.so", "lists no gauge"},
    };
    for (const BadModule& c : cases) {
        bench::PanelHost host;
        try {
            host.load(c.file);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const bench::ModuleError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.file), std::string::npos) << message;
            EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        }
    }
}

TEST(BadModules, AnUnknownGaugeNameIsRefused) {
    bench::PanelHost host;
    bench::ModuleFile& module = host.load(std::string(GAUGES_DIR) + "/tovrel.so");
    EXPECT_THROW(host.place(module, "Altimeter"), bench::ModuleError);
    EXPECT_NO_THROW(host.place(module, "Tovrel"));
}

}  // namespace
