// The bench's version and the git commit it was built from ("unknown" outside a git checkout,
// "-modified" when the checkout had changes).
#pragma once

namespace bench {

extern const char* const kBenchVersion;
extern const char* const kBenchCommit;

}  // namespace bench
