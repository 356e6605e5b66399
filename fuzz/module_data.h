// The writable data of a loaded module (.data, .bss) as it was when taken, to be put back: a
// harness keeps its modules loaded for the whole run (libFuzzer counts a loaded module's coverage
// once) and starts each input from the same module state.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench/host/module_file.h"
#include "fuzz/fuzz_check.h"

namespace fuzz {

class ModuleData {
public:
    // `handle` is a dlopen handle of `file` that the snapshot keeps open, so the module stays mapped.
    ModuleData(const std::string& file, void* handle) : handle_(handle) {
        if (!handle_) finding("cannot load " + file + ": " + dlerror());
        Dl_info info{};
        void* linkage = dlsym(handle_, "Linkage");
        if (!linkage || !dladdr(linkage, &info)) finding(file + " has no Linkage");
        const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
        const std::vector<uint8_t> bytes = bench::readModuleBytes(file);
        auto u32 = [&](size_t at) { uint32_t v; std::memcpy(&v, bytes.data() + at, 4); return v; };
        auto u16 = [&](size_t at) { uint16_t v; std::memcpy(&v, bytes.data() + at, 2); return v; };
        const uint32_t sections = u32(32), count = u16(48), names = u16(50);
        const uint32_t nameTable = u32(sections + 40 * names + 16);
        for (uint32_t i = 0; i < count; ++i) {
            const size_t at = sections + 40 * i;
            const std::string name(reinterpret_cast<const char*>(bytes.data() + nameTable + u32(at)));
            if (name != ".data" && name != ".bss") continue;
            Range r{reinterpret_cast<uint8_t*>(base + u32(at + 12)), u32(at + 20), {}};
            r.saved.resize(r.size);
            copy(r.saved.data(), r.start, r.size);
            ranges_.push_back(std::move(r));
        }
        if (ranges_.empty()) finding(file + " has no writable data to keep");
    }
    ModuleData(const ModuleData&) = delete;
    ModuleData& operator=(const ModuleData&) = delete;

    void restore() {
        for (Range& r : ranges_) copy(r.start, r.saved.data(), r.size);
    }

private:
    struct Range {
        uint8_t* start;
        size_t size;
        std::vector<uint8_t> saved;
    };
    // Byte by byte past the sanitizer (the module's globals have poisoned red zones between them)
    // and out of the coverage, which is the modules' and not this copy's.
    __attribute__((no_sanitize("address", "coverage"))) static void copy(uint8_t* to, const uint8_t* from, size_t size) {
        volatile uint8_t* out = to;
        const volatile uint8_t* in = from;
        for (size_t i = 0; i < size; ++i) out[i] = in[i];
    }
    void* handle_ = nullptr;
    std::vector<Range> ranges_;
};

}  // namespace fuzz
