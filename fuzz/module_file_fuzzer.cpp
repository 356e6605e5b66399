// The checks a module file passes before the system loader sees it: any bytes, as an ELF and as
// a PE file. A fault is words; nothing is read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "bench/host/module_file.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (auto check : {&bench::elfImageFault, &bench::peImageFault}) {
        const auto fault = check(bytes);
        if (fault) fuzz::expect(!fault->empty(), "a module file fault without words");
    }
    return 0;
}
