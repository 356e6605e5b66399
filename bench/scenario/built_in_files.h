// Files built into the bench at build time (see built_in_files.cpp.in).
#pragma once

namespace bench::scenario {

extern const char* const kBuiltInScenarioJson;  // scenarios/default.json
extern const char* const kBuiltInPanelCfg;      // scenarios/panel.cfg
extern const char* const kRepositoryScenariosDir;  // the source tree's scenarios/ folder

}  // namespace bench::scenario
