// The EHSI module allocates nothing.
//
// Statically (every build): the module's dynamic symbol table imports no allocation routine.
// At run time (builds without the sanitizers, which replace the allocator themselves): malloc,
// calloc, realloc and operator new are replaced in this program; each counts the calls made
// directly from the module's code (its loaded address range) and forwards to the C library.
// Many update passes and clicks with varied inputs then must count none.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/gauge_bench.h"

namespace {

// The undefined dynamic symbols of a shared object, without their version suffix.
std::vector<std::string> importedSymbols(const std::string& file) {
    // Reads the output of nm line by line. The symbols come back in nm's order, and the raw text
    // is kept beside them so that a failure can show what nm really said.
    std::vector<std::string> symbols;
    // The path stands in single quotes for the shell, so it must not contain one itself. Stderr is
    // merged into the pipe, which puts nm's error text into the failure message.
    const std::string command = "nm -D --undefined-only '" + file + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run: " << command;
        return symbols;
    }
    char line[512];
    std::string all;
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        all += line;
        std::string text(line);
        const size_t u = text.find(" U ");
        const size_t w = text.find(" w ");
        const size_t at = u != std::string::npos ? u : w;
        if (at == std::string::npos) continue;
        std::string name = text.substr(at + 3);
        name = name.substr(0, name.find_first_of("@\n"));
        symbols.push_back(name);
    }
    const int status = pclose(pipe);
    // A missing nm or an unreadable module shows up here as a non-zero status. The check for an
    // empty list matters as much: with no symbols the caller's loop would run zero times and pass.
    EXPECT_EQ(status, 0) << command << " failed:\n" << all;
    EXPECT_FALSE(symbols.empty()) << "no imports read from " << file << ":\n" << all;
    return symbols;
}

}  // namespace

TEST(NoAllocation, TheModuleImportsNoAllocationRoutine) {
    // The C++ entries are mangled names in which j stands for unsigned int, so they match a module
    // whose size_t is that type, as on 32-bit x86; where size_t is unsigned long the letter is m.
    // Releasing routines are listed too, and __cxa_allocate_exception stands for any throw
    // expression.
    const std::set<std::string> allocators = {
        "malloc", "calloc", "realloc", "reallocarray", "free", "strdup", "strndup", "asprintf", "vasprintf",
        "posix_memalign", "aligned_alloc", "memalign", "valloc", "pvalloc",
        "_Znwj", "_Znaj", "_ZnwjRKSt9nothrow_t", "_ZnajRKSt9nothrow_t", "_ZnwjSt11align_val_t",
        "_ZnajSt11align_val_t", "_ZdlPv", "_ZdaPv", "_ZdlPvj", "_ZdaPvj", "__cxa_allocate_exception",
    };
    const std::string module = testing_support::modulePath("orvane_ehsi");
    for (const std::string& symbol : importedSymbols(module)) {
        EXPECT_EQ(allocators.count(symbol), 0u) << module << " imports " << symbol;
    }
}

#if defined(COUNT_ALLOCATIONS)

#include <link.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "ehsi_panel.h"
#include "contract/tokens.h"

// The C library's own entry points. The replacements below must forward to these, since a call to
// malloc from within them would come straight back to the replacement.
extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* block, size_t size);
extern "C" void __libc_free(void* block);

namespace {

// The address range whose calls are counted, and the count.
std::atomic<uintptr_t> watchedBegin{0};
// The range is half-open, and while both ends are zero no address lies below the end, so nothing
// is counted. That covers the calls made before main and between measurements.
std::atomic<uintptr_t> watchedEnd{0};
std::atomic<int> watchedAllocations{0};

// Runs inside every counted allocation, so it must not allocate itself or it would recurse without
// end. The address is where the call returns to, hence inside the calling code. An allocation that
// a library function makes on the module's behalf returns into that library and is not counted.
void noteCaller(void* caller) {
    const auto address = reinterpret_cast<uintptr_t>(caller);
    if (address >= watchedBegin.load(std::memory_order_relaxed) && address < watchedEnd.load(std::memory_order_relaxed)) {
        watchedAllocations.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace

// Never inlined: the return address must be the caller's.
extern "C" __attribute__((noinline)) void* malloc(size_t size) {
    // Taken here and not inside noteCaller, where level 0 would give an address in this function
    // instead of the caller's.
    noteCaller(__builtin_return_address(0));
    return __libc_malloc(size);
}

extern "C" __attribute__((noinline)) void* calloc(size_t count, size_t size) {
    noteCaller(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

extern "C" __attribute__((noinline)) void* realloc(void* block, size_t size) {
    noteCaller(__builtin_return_address(0));
    return __libc_realloc(block, size);
}

extern "C" void free(void* block) { __libc_free(block); }

namespace {

// Takes the caller from operator new, because its own return address would lie in that operator.
// It goes to __libc_malloc directly, so one new is noted once and not again as a malloc. Size 0
// becomes 1, since operator new must not return null on success and malloc(0) may.
void* allocateCounted(size_t size, void* caller) {
    noteCaller(caller);
    void* block = __libc_malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

__attribute__((noinline)) void* operator new(size_t size) { return allocateCounted(size, __builtin_return_address(0)); }
__attribute__((noinline)) void* operator new[](size_t size) { return allocateCounted(size, __builtin_return_address(0)); }
// The nothrow forms report failure by returning null, so they cannot share allocateCounted, which
// throws.
__attribute__((noinline)) void* operator new(size_t size, const std::nothrow_t&) noexcept {
    noteCaller(__builtin_return_address(0));
    return __libc_malloc(size == 0 ? 1 : size);
}
__attribute__((noinline)) void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    noteCaller(__builtin_return_address(0));
    return __libc_malloc(size == 0 ? 1 : size);
}
// Every block from the operators above comes from __libc_malloc, so each delete must hand it to
// __libc_free. The sized forms need no size for that.
void operator delete(void* block) noexcept { __libc_free(block); }
void operator delete[](void* block) noexcept { __libc_free(block); }
void operator delete(void* block, size_t) noexcept { __libc_free(block); }
void operator delete[](void* block, size_t) noexcept { __libc_free(block); }

namespace {

using testing_support::GaugeBench;
using testing_support::ehsiElementNames;

// The loaded range of the shared object whose path contains the name.
struct Range {
    uintptr_t begin = 0, end = 0;
};

// Returns the range 0 to 0 if no loaded object's path contains the name.
Range loadedRange(const char* name) {
    struct Search {
        const char* name;
        Range range;
    } search{name, {}};
    // The lambda has to convert to a plain C function pointer and so captures nothing; the name
    // and the result travel through the data pointer. Returning 0 goes on to the next object, 1
    // stops at the first match.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, s->name) == nullptr) return 0;
            uintptr_t begin = UINTPTR_MAX, end = 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                // Segment addresses are relative to the load address. Loaded at 0xF7000000,
                // segments at 0 with size 0x5000 and at 0x6000 with size 0x1200 give the range
                // 0xF7000000 to 0xF7007200, gap included.
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                begin = std::min(begin, start);
                end = std::max(end, static_cast<uintptr_t>(start + segment.p_memsz));
            }
            s->range = {begin, end};
            return 1;
        },
        &search);
    return search.range;
}

// Counts the allocations made from the range while the body runs.
template <typename Body>
int allocationsFrom(Range range, Body body) {
    // Cleared before the range opens, so each measurement starts from zero.
    watchedAllocations = 0;
    watchedBegin = range.begin;
    watchedEnd = range.end;
    body();
    watchedBegin = 0;
    watchedEnd = 0;
    return watchedAllocations.load();
}

// Kept out of line so that its calls return to addresses near its own. The volatile pointers keep
// the compiler from dropping an allocation whose result is otherwise unused.
__attribute__((noinline)) void allocateHere() {
    void* volatile block = std::malloc(16);
    std::free(block);
    void* volatile object = ::operator new(16);
    ::operator delete(object);
}

}  // namespace

TEST(NoAllocation, TheCounterSeesAllocationsFromTheWatchedCode) {
    // The control: with the whole program watched, its own malloc and new are counted.
    const Range program = {reinterpret_cast<uintptr_t>(&allocateHere) - 4096,
                           reinterpret_cast<uintptr_t>(&allocateHere) + 4096};
    // One malloc and one operator new make two; free and delete are not counted. Without this
    // control, a zero in the next test could just mean that the counter never fires.
    EXPECT_EQ(allocationsFrom(program, allocateHere), 2);
}

TEST(NoAllocation, ModuleAllocatesNothingOverManyPassesAndClicks) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    // Besides ordinary readings these hold NaN, infinity, magnitudes beyond any integer type and
    // 4294967296, one more than a uint32_t can hold.
    const double values[] = {0, 1, -1, 0.5, 123.7, 359.99, -1e300, 1e300, kNaN,
                             std::numeric_limits<double>::infinity(), 4294967296.0, 1852};
    const uint32_t codes[] = {0, 0x40, 0x80, 0xC0, 0xFFFFFFFF};
    const int32_t floatTokens[] = {TICK18, PANEL_LIGHTS, ADF_SIGNAL_STRENGTH, DME1_DISTANCE, DME2_DISTANCE,
                                   ADF_NEEDLE, VOR1_NEEDLE, VOR1_GS_NEEDLE, VOR1_GS_FLAG, VOR1_OBI,
                                   VOR1_SIGNAL_STRENGTH, VOR2_NEEDLE, VOR2_GS_FLAG, VOR2_OBI, VOR2_SIGNAL_STRENGTH,
                                   VOR2_BEARING_DEGREES, PLANE_HEADING_DEGREES_MAGNETIC, AUTOPILOT_HEADING_LOCK_DIR,
                                   MARKER_BEACON_STATE, VOR1_BEARING_DEGREES, GPS_GROUND_SPEED, GPS_WP_DISTANCE,
                                   GPS_WP_BEARING, GPS_WP_CROSS_TRK, GPS_WP_TRUE_BEARING, GPS_WP_TRUE_REQ_HDG,
                                   HSI_TF_FLAG, VOR2_GS_NEEDLE};
    const char* const controls[] = {"NAV", "BRG", "SYNC", "SHFT", "A-B", "VUE", "course-right", "heading-left"};

    // Both blocks are declared before the bench and so outlive it; the loop goes on changing them
    // after they are registered.
    bench::RxpGpsDataBlock rxp = ehsi_test::activeRxpUnit();
    bench::FsGpsDataBlock fs = ehsi_test::usableFsGps();
    rxp.waypointName = "LONGWAYPOINTNAME";
    GaugeBench bench("orvane_ehsi", ehsiElementNames());
    ehsi_test::registerRxp(bench, rxp);
    ehsi_test::registerFs(bench, fs);
    bench.vars().setText(VOR1_IDENTITY, "ABCDEFGHIJKL");
    bench.vars().setNullText(VOR2_IDENTITY);
    bench.vars().setText(GPS_WP_STRING, "WPT");
    bench.gauge();
    bench.pass();  // the bench sets up its own records first
    struct Click {
        PIXPOINT point;
        uint32_t bits;
    };
    std::vector<Click> clicks;  // found before counting: the lookup is the bench's, not the module's
    for (const char* name : controls)
        clicks.push_back({bench.controlPoint(name), bench::controlByName(name)->bits});

    const Range module = loadedRange("orvane_ehsi");
    // Stops the test here, since an empty range would count nothing and the final check would
    // pass.
    ASSERT_LT(module.begin, module.end) << "the module is not loaded";
    int passes = 0;
    const int allocations = allocationsFrom(module, [&] {
        for (int round = 0; round < 400; ++round) {
            const double value = values[round % std::size(values)];
            for (size_t t = 0; t < std::size(floatTokens); ++t) {
                // The offset by t gives neighbouring variables different values: in round 3 the
                // first gets 0.5 and the second 123.7. Over twelve rounds each variable takes
                // every value.
                bench.vars().setFloat(floatTokens[t], values[(round + t) % std::size(values)]);
            }
            // Must follow the loop above, which also writes TICK18; this replaces that value with
            // a clock advancing 3 ticks a round, 30 in round 10.
            bench.vars().setFloat(TICK18, round * 3.0);
            bench.vars().setWord(VOR1_CODE, codes[round % std::size(codes)]);
            // Changes every third round while VOR1_CODE changes every round, so the pairing
            // shifts: round 7 gives 0x80 to both, round 8 gives 0xC0 and 0x80.
            bench.vars().setWord(VOR2_CODE, codes[(round / 3) % std::size(codes)]);
            bench.vars().setWord(VOR1_TF_FLAG, round % 4);
            bench.vars().setWord(VOR2_TF_FLAG, (round / 2) % 4);
            // The different periods mix the states: the active word flips every 7 rounds, the
            // version is zero every 11th and the name null every 5th.
            rxp.activeWord = (round / 7) % 2;
            rxp.versionWord = round % 11 == 0 ? 0 : bench::kRxpGpsVersionWord;
            rxp.waypointName = round % 5 == 0 ? nullptr : "LONGWAYPOINTNAME";
            rxp.desiredCourseDeg = value;
            rxp.waypointBearingDeg = value;
            rxp.waypointDistanceNm = value;
            rxp.crossTrackErrorNm = value;
            fs.dataValidWord = round % 3;
            const Click& click = clicks[round % clicks.size()];
            // The click falls inside the measured body, so module code that runs in answer to it
            // is counted as well as the update.
            bench.click(click.point.x, click.point.y, click.bits);
            bench.pass();
            ++passes;
        }
    });
    EXPECT_EQ(passes, 400);
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(bench.host().keyEvents().empty()) << "the passes reached the course and heading events";
}

#endif  // COUNT_ALLOCATIONS
