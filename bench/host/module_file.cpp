/*
 * Checks a gauge module's bytes before the system loader sees them, loads it, then checks the
 * records it exports before anyone uses them. The constructor drives the sequence:
 * readModuleBytes, then the ELF or PE checker for the platform, then the loader, then check(),
 * which maps the image and fills the list of gauges. The checkers return the text of the first
 * fault they find, or nothing, and the constructor turns that text into a ModuleError. The later
 * memory checks rest on the spans recorded by mapImage(), so that has to run first. Bitmaps come
 * from the module's resources on Windows and from a folder beside the file elsewhere.
 */
#include "module_file.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <link.h>
#endif

#include "bench/files/input_file.h"

namespace bench {

namespace {

// Bounds the walk over the gauge list in check(), so a list without its null end is reported
// rather than followed to the end of the module.
constexpr size_t kMaxGauges = 64;
constexpr uint32_t kKnownHeaderVersions[] = {610, 625, 650, 700, 750, 800, 900, 1000};

#if defined(_WIN32)
// The system's message for the last error; its inserts (the loader's "%1") name `file`.
std::string lastErrorText(const std::string& file) {
    // Stays null when FormatMessageA fails, which is how the fallback text with the bare number
    // gets chosen below.
    char* message = nullptr;
    // Read before any other call, since a later system call may overwrite the thread's last error.
    const DWORD code = GetLastError();
    // No insert arguments are passed, so the system must be told to ignore inserts; the "%1" then
    // stays in the text and is replaced by hand below.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = message ? message : ("error " + std::to_string(code));
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the caller the owner of the buffer, to be released with
    // LocalFree.
    if (message) LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // The search resumes behind the inserted name. A file name that itself holds "%1" would
    // otherwise be found again and the loop would never end.
    for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + file.size())) {
        text.replace(at, 2, file);
    }
    return text;
}
#endif

}  // namespace

// ---- checks of the file's bytes before the system loader sees them -------------------------

namespace {

// 256 MiB. The whole file is read into memory for the checks, so this also bounds that allocation.
constexpr uint64_t kMaxModuleFileBytes = 256ull << 20;

// Little-endian fields read at an offset the caller has checked to lie inside the bytes.
uint32_t u16At(std::span<const uint8_t> b, uint64_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t u32At(std::span<const uint8_t> b, uint64_t at) {
    // The top byte is widened to unsigned before its shift, because a byte of 0x80 or more shifted
    // by 24 does not fit an int. The bytes 78 56 34 12 give 0x12345678.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// [offset, offset + size) inside a range of `limit` bytes, without overflow (64-bit sums of 32-bit values).
bool within(uint64_t offset, uint64_t size, uint64_t limit) { return offset <= limit && size <= limit - offset; }
// Clearing the lowest set bit leaves zero for a power of two: 0x1000 & 0xFFF is 0, while 0x1800 &
// 0x17FF is 0x1000. Zero is refused explicitly, since the bit test alone would accept it.
bool powerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }
std::string hex32(uint32_t v) {
    // The longest result, "0xFFFFFFFF", takes 11 bytes with its NUL.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// ELF: sizes and codes of the 32-bit format.
constexpr uint64_t kElfHeaderBytes = 52;
constexpr uint64_t kElfProgramHeaderBytes = 32;
constexpr uint64_t kElfSectionHeaderBytes = 40;
constexpr uint8_t kElfClass32 = 1, kElfClass64 = 2, kElfLittleEndian = 1;
constexpr uint32_t kElfTypeShared = 3, kElfMachineI386 = 3;
constexpr uint32_t kSegmentLoad = 1, kSegmentDynamic = 2;
// A section of this type (such as .bss) takes memory but no file bytes, so its offset and size say
// nothing about the file.
constexpr uint32_t kSectionNoBits = 8;
// The escape value means that the real index of the section-name table is kept in section 0, so it
// must not be compared with the section count.
constexpr uint32_t kNoSection = 0, kSectionIndexEscape = 0xFFFF;
constexpr uint64_t kElfDynamicEntryBytes = 8, kElfRelBytes = 8, kElfRelaBytes = 12, kElfSymbolBytes = 16;
// These two limits bound the loops over counts that the file itself supplies.
constexpr uint32_t kMaxElfSegments = 256;
constexpr uint64_t kMaxDynamicEntries = 4096;

// elfImageFault fills this by position, so the order of the fields has to match the order of the
// reads there.
struct Segment {
    uint32_t type, offset, vaddr, fileSize, memSize, align;
};

// Dynamic tags whose value is an address in the image, with the tag that gives the size of what
// lies there (0: a fixed size of `fixedBytes`).
struct AddressTag {
    uint32_t tag;
    const char* name;
    // 0 can stand for "no size tag" because tag 0 is the end marker of the table and never carries
    // a size.
    uint32_t sizeTag;
    uint32_t fixedBytes;
};
// Where the format has no size tag, the fixed size is the least that must be there: two words for
// the header of DT_HASH, four for DT_GNU_HASH, one 16-byte symbol for DT_SYMTAB, one byte of code
// for DT_INIT. DT_STRTAB, by contrast, takes its size from tag 10.
constexpr AddressTag kAddressTags[] = {
    {3, "DT_PLTGOT", 0, 12},       {4, "DT_HASH", 0, 8},          {5, "DT_STRTAB", 10, 0},
    {6, "DT_SYMTAB", 0, 16},       {7, "DT_RELA", 8, 0},          {12, "DT_INIT", 0, 1},
    {13, "DT_FINI", 0, 1},         {17, "DT_REL", 18, 0},         {23, "DT_JMPREL", 2, 0},
    {25, "DT_INIT_ARRAY", 27, 0},  {26, "DT_FINI_ARRAY", 28, 0},  {32, "DT_PREINIT_ARRAY", 33, 0},
    {0x6FFFFEF5, "DT_GNU_HASH", 0, 16}, {0x6FFFFFF0, "DT_VERSYM", 0, 2},
    {0x6FFFFFFC, "DT_VERDEF", 0, 20},   {0x6FFFFFFE, "DT_VERNEED", 0, 16},
};
// Dynamic tags whose value is an offset into the string table.
constexpr uint32_t kStringTags[] = {1 /*DT_NEEDED*/, 14 /*DT_SONAME*/, 15 /*DT_RPATH*/, 29 /*DT_RUNPATH*/};
constexpr uint32_t kTagNull = 0, kTagStrSize = 10, kTagSymTab = 6, kTagHash = 4;
constexpr uint32_t kTagRel = 17, kTagRelSize = 18, kTagRela = 7, kTagRelaSize = 8, kTagJmpRel = 23,
                   kTagPltRelSize = 2, kTagPltRel = 20;

// The loaded segment whose memory holds [vaddr, vaddr + size), or null.
const Segment* segmentHolding(const std::vector<Segment>& loads, uint64_t vaddr, uint64_t size) {
    // Measures against the size in memory, so the zero-filled tail of a segment counts as well.
    // The comparison with s.vaddr comes first because the subtraction would wrap for a lower
    // address. The result points into `loads` and is good only while that vector is unchanged.
    for (const Segment& s : loads) {
        if (vaddr >= s.vaddr && within(vaddr - s.vaddr, size, s.memSize)) return &s;
    }
    return nullptr;
}

// Bytes of the file behind an address whose range lies in a segment's file contents, or nothing.
std::optional<uint64_t> fileOffsetOf(const std::vector<Segment>& loads, uint64_t vaddr, uint64_t size) {
    // Measures against the file size, unlike segmentHolding. With a segment at 0x2000, file offset
    // 0x1800, 0x200 file bytes and 0x600 in memory, address 0x2100 gives offset 0x1900, while
    // 0x2300 gives nothing: it exists only in memory. As elfImageFault has placed the file part of
    // each segment inside the file, a returned range can be read without a further check.
    for (const Segment& s : loads) {
        if (vaddr >= s.vaddr && within(vaddr - s.vaddr, size, s.fileSize)) return s.offset + (vaddr - s.vaddr);
    }
    return std::nullopt;
}

// Checks what the loader will follow from the dynamic table: addresses, library names, the hash
// table and relocations. The table is collected first and judged afterwards, since a size tag may
// come after the address it belongs to. The caller must already have proved that `dynamic` and
// `loads` lie inside the file.
std::optional<std::string> dynamicTableFault(std::span<const uint8_t> b, const Segment& dynamic,
                                             const std::vector<Segment>& loads) {
    std::map<uint32_t, uint32_t> values;  // first value of each tag
    // Kept apart from the map because DT_NEEDED appears once for each library, and the map holds
    // one value for a tag.
    std::vector<uint32_t> strings;
    bool ended = false;
    // The division drops an incomplete last entry: 250 bytes give 31 entries, so the reads below
    // stay inside the segment.
    const uint64_t entries = std::min<uint64_t>(dynamic.fileSize / kElfDynamicEntryBytes, kMaxDynamicEntries);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint64_t at = dynamic.offset + i * kElfDynamicEntryBytes;
        const uint32_t tag = u32At(b, at), value = u32At(b, at + 4);
        if (tag == kTagNull) {
            ended = true;
            break;
        }
        values.emplace(tag, value);
        for (uint32_t t : kStringTags) {
            if (tag == t) strings.push_back(value);
        }
    }
    // Also reached when the first 4096 entries contain no DT_NULL.
    if (!ended) return "its dynamic table has no end inside its segment";
    auto value = [&](uint32_t tag) -> std::optional<uint32_t> {
        auto it = values.find(tag);
        if (it == values.end()) return std::nullopt;
        return it->second;
    };
    for (const AddressTag& t : kAddressTags) {
        auto address = value(t.tag);
        if (!address) continue;
        // A missing size tag counts as 0 bytes; then only the address itself has to fall within a
        // segment or on its end.
        const uint64_t size = t.sizeTag ? value(t.sizeTag).value_or(0) : t.fixedBytes;
        if (!segmentHolding(loads, *address, size)) {
            return std::string("its dynamic table's ") + t.name + " (" + hex32(*address) + ", " + std::to_string(size) +
                   " bytes) lies outside its loadable segments";
        }
    }
    // 5 is DT_STRTAB. The checks below dereference both values without asking again, so this test
    // has to stay ahead of them.
    if (!value(5) || !value(kTagSymTab)) return "its dynamic table names no string table or no symbol table";
    const uint64_t stringBytes = value(kTagStrSize).value_or(0);
    for (uint32_t offset : strings) {
        // Together with the check for a final NUL below, this makes each of these names end inside
        // the string table, wherever in it the name starts.
        if (offset >= stringBytes) return "its dynamic table names a library beyond the end of its string table";
    }
    const auto stringTable = fileOffsetOf(loads, *value(5), stringBytes);
    if (!stringTable) return "its string table is not in the file";
    // The test for 0 comes first, as the index would otherwise point at the byte before the table.
    if (stringBytes == 0 || b[*stringTable + stringBytes - 1] != 0) return "its string table does not end with a NUL";
    // The symbol count, where the classic hash table gives it; each relocation's symbol must be one of them.
    std::optional<uint64_t> symbolCount;
    // A module may carry only DT_GNU_HASH. The symbol count then stays unknown and the relocation
    // loop leaves out its symbol test.
    if (auto hash = value(kTagHash)) {
        const auto at = fileOffsetOf(loads, *hash, 8);
        if (!at) return "its hash table is not in the file";
        // The header of the hash table is the number of buckets and the number of chains; there is
        // one chain entry for each symbol, which is why the chain count serves as the symbol
        // count.
        const uint64_t buckets = u32At(b, *at), chains = u32At(b, *at + 4);
        // The counts are held in 64 bits, so two large 32-bit values cannot wrap to a small size.
        // For 3 buckets and 10 chains the table takes 8 + 4 * 13 = 60 bytes.
        if (!fileOffsetOf(loads, *hash, 8 + 4 * (buckets + chains))) return "its hash table runs beyond its segment";
        symbolCount = chains;
        if (!segmentHolding(loads, *value(kTagSymTab), chains * kElfSymbolBytes)) {
            return "its symbol table runs beyond its segment";
        }
        // Buckets and chains lie one after the other, so one loop covers both. Entry 0 ends a
        // chain and is allowed even when the table has no symbols, hence the limit of at least 1.
        for (uint64_t i = 0; i < buckets + chains; ++i) {
            if (u32At(b, *at + 8 + 4 * i) >= std::max<uint64_t>(chains, 1)) return "its hash table names a symbol that is not there";
        }
    }
    struct Table {
        uint32_t addressTag, sizeTag;
        uint64_t entryBytes;
    };
    // DT_PLTREL tells which of the two formats the DT_JMPREL entries have. The entry size decides
    // where each next entry is read, so a wrong choice would take addends for addresses.
    const bool pltIsRela = value(kTagPltRel).value_or(kTagRel) == kTagRela;
    const Table tables[] = {{kTagRel, kTagRelSize, kElfRelBytes},
                            {kTagRela, kTagRelaSize, kElfRelaBytes},
                            {kTagJmpRel, kTagPltRelSize, pltIsRela ? kElfRelaBytes : kElfRelBytes}};
    for (const Table& t : tables) {
        auto address = value(t.addressTag);
        if (!address) continue;
        const uint64_t size = value(t.sizeTag).value_or(0);
        const auto at = fileOffsetOf(loads, *address, size);
        if (!at) return "its relocations are not in the file";
        // The condition adds the entry size first, so an incomplete entry at the end is not read.
        for (uint64_t r = 0; r + t.entryBytes <= size; r += t.entryBytes) {
            const uint32_t where = u32At(b, *at + r), info = u32At(b, *at + r + 4);
            // Tested against memory rather than file contents, because a relocation may write into
            // the zero-filled part of a segment. Four bytes is the width of an i386 address.
            if (!segmentHolding(loads, where, 4)) return "a relocation at " + hex32(where) + " lies outside its segments";
            // The upper 24 bits of `info` are the symbol index and the low 8 the relocation type:
            // 0x00000506 is symbol 5, type 6.
            if (symbolCount && (info >> 8) >= *symbolCount) return "a relocation names a symbol that is not there";
        }
    }
    return std::nullopt;
}

}  // namespace

// Works from the outside in, and each step relies on the ones before it: identification, header
// fields, program headers, section headers, and last the dynamic table. Moving a read ahead of its
// size check would read past the end of `b`. Returns the first fault as a phrase the constructor
// puts after the file name, or nothing when none is found.
std::optional<std::string> elfImageFault(std::span<const uint8_t> b) {
    const uint64_t size = b.size();
    // The literal is split because E is a hexadecimal digit and would otherwise be taken into the
    // \x escape.
    if (size < 4 || std::memcmp(b.data(), "\x7f" "ELF", 4) != 0) return "not a shared object: it has no ELF header";
    if (size < kElfHeaderBytes) return "not a shared object: its ELF header is cut short";
    // The class is judged before any field beyond the identification bytes, since the later
    // offsets hold for the 32-bit layout. A 64-bit file gets its own message, being the likeliest
    // mix-up.
    if (b[4] == kElfClass64) return "a 64-bit shared object; the bench loads 32-bit modules";
    if (b[4] != kElfClass32) return "its ELF header has an unknown class " + std::to_string(b[4]);
    if (b[5] != kElfLittleEndian) return "a big-endian shared object; the bench loads little-endian i386 modules";
    const uint32_t type = u16At(b, 16), machine = u16At(b, 18);
    if (type != kElfTypeShared) return "not a shared object: its ELF type is " + std::to_string(type) + ", not 3 (shared object)";
    if (machine != kElfMachineI386) return "built for machine " + std::to_string(machine) + ", not i386 (3)";
    const uint32_t phOffset = u32At(b, 28), shOffset = u32At(b, 32);
    const uint32_t phEntry = u16At(b, 42), phCount = u16At(b, 44), shEntry = u16At(b, 46), shCount = u16At(b, 48),
                   shNames = u16At(b, 50);
    if (u16At(b, 40) < kElfHeaderBytes) return "its ELF header gives a header size below 52 bytes";
    if (phCount == 0) return "it has no program headers";
    // The reads in the loop use the fixed offsets of a 32-byte entry, so another entry size cannot
    // be accepted.
    if (phEntry != kElfProgramHeaderBytes) return "its program headers are " + std::to_string(phEntry) + " bytes, not 32";
    if (phCount > kMaxElfSegments) return "it has " + std::to_string(phCount) + " program headers";
    // The product is taken in 64 bits, and `within` compares without adding, so a table offset
    // near 4 GiB cannot wrap back into the file.
    if (!within(phOffset, uint64_t{phCount} * phEntry, size)) return "its program headers lie beyond the end of the file";

    std::vector<Segment> loads;
    std::optional<Segment> dynamic;
    for (uint32_t i = 0; i < phCount; ++i) {
        const uint64_t at = phOffset + uint64_t{i} * phEntry;
        // Offsets 12 (the physical address) and 24 (the flags) are skipped; no check here needs
        // them.
        const Segment s{u32At(b, at), u32At(b, at + 4), u32At(b, at + 8), u32At(b, at + 16), u32At(b, at + 20), u32At(b, at + 28)};
        const std::string which = "segment " + std::to_string(i);
        // Applies to segments of every type, not just the loadable ones. One without file bytes
        // may have any offset.
        if (s.fileSize != 0 && !within(s.offset, s.fileSize, size)) {
            return which + " (" + std::to_string(s.fileSize) + " bytes at " + std::to_string(s.offset) +
                   ") lies beyond the end of the file (" + std::to_string(size) + " bytes): the file is cut short";
        }
        if (s.type == kSegmentLoad) {
            // Bytes beyond the memory size would have nowhere to go; the opposite case is normal
            // and is filled with zeros.
            if (s.fileSize > s.memSize) return which + " has more file bytes than memory";
            if (!within(s.vaddr, s.memSize, uint64_t{1} << 32)) return which + " runs past the end of the address space";
            // Address and file offset must agree modulo the alignment for the segment to be mapped
            // from the file. The 32-bit difference may wrap without harm, as the alignment is a
            // power of two: 0x1000 - 0x2000 is 0xFFFFF000, whose remainder by 0x1000 is still 0.
            // Alignments 0 and 1 ask for nothing.
            if (s.align > 1 && (!powerOfTwo(s.align) || (s.vaddr - s.offset) % s.align != 0)) {
                return which + " is not aligned as it says";
            }
            // Keeps `loads` in ascending order without overlap, so an address belongs to at most
            // one segment and the lookups above have one answer. A segment that starts exactly at
            // the end of the previous one is accepted.
            if (!loads.empty() && s.vaddr < uint64_t{loads.back().vaddr} + loads.back().memSize) {
                return which + " overlaps or precedes the segment before it";
            }
            loads.push_back(s);
        } else if (s.type == kSegmentDynamic) {
            if (dynamic) return "it has two dynamic segments";
            dynamic = s;
        }
    }
    if (loads.empty()) return "it has no loadable segment";
    if (!dynamic) return "not a shared object: it has no dynamic segment";
    // The loader reads the table through its address, while dynamicTableFault reads it through its
    // file offset, so the address range has to be backed by file contents too.
    if (!segmentHolding(loads, dynamic->vaddr, dynamic->memSize) || !fileOffsetOf(loads, dynamic->vaddr, dynamic->fileSize)) {
        return "its dynamic segment lies outside its loadable segments";
    }

    if (shOffset != 0 || shCount != 0) {
        if (shEntry != kElfSectionHeaderBytes) return "its section headers are " + std::to_string(shEntry) + " bytes, not 40";
        // Counting one header in that case makes sure that section 0 itself is in the file.
        const uint64_t count = shCount != 0 ? shCount : 1;  // 0 with an offset: the count is in section 0
        if (!within(shOffset, count * shEntry, size)) return "its section headers lie beyond the end of the file";
        if (shNames != kNoSection && shNames != kSectionIndexEscape && shNames >= shCount) {
            return "its section-name table is section " + std::to_string(shNames) + " of " + std::to_string(shCount);
        }
        for (uint32_t i = 0; i < shCount; ++i) {
            const uint64_t at = shOffset + uint64_t{i} * shEntry;
            const uint32_t sectionType = u32At(b, at + 4), offset = u32At(b, at + 16), bytes = u32At(b, at + 20);
            if (sectionType != kSectionNoBits && bytes != 0 && !within(offset, bytes, size)) {
                return "section " + std::to_string(i) + " lies beyond the end of the file";
            }
        }
    }
    // Left for last because it reads through `loads` and `dynamic` without checking their file
    // ranges again.
    return dynamicTableFault(b, *dynamic, loads);
}

namespace {

constexpr uint64_t kDosHeaderBytes = 64;
constexpr uint64_t kPeOffsetField = 0x3C;
constexpr uint64_t kCoffHeaderBytes = 20;
constexpr uint64_t kPe32FixedOptionalBytes = 96;
constexpr uint64_t kPeSectionBytes = 40;
constexpr uint64_t kCoffSymbolBytes = 18;
constexpr uint64_t kPeDirectoryBytes = 8;
constexpr uint32_t kPeMachineI386 = 0x14C, kPeMachineAmd64 = 0x8664;
constexpr uint32_t kPeCharacteristicDll = 0x2000;
constexpr uint32_t kPe32Magic = 0x10B, kPe32PlusMagic = 0x20B;
constexpr uint32_t kMaxPeSections = 96, kMaxPeDirectories = 16;
// Indexed by directory number, so the order is that of the format and must not change.
constexpr const char* kPeDirectoryNames[kMaxPeDirectories] = {
    "export", "import", "resource", "exception", "certificate", "relocation", "debug", "architecture",
    "global pointer", "TLS", "load configuration", "bound import", "import address", "delay import", "CLR", "reserved"};
constexpr uint32_t kCertificateDirectory = 4;  // a file offset, not an address

}  // namespace

// Follows the chain of a PE file: MZ header, PE signature, COFF header, optional header, section
// table, symbol table, data directories. The position of each part comes from an earlier one, so
// each is shown to lie in the file before it is read. The result has the same form as that of
// elfImageFault.
std::optional<std::string> peImageFault(std::span<const uint8_t> b) {
    const uint64_t size = b.size();
    if (size < 2 || b[0] != 'M' || b[1] != 'Z') return "not a Windows DLL: it has no MZ header";
    if (size < kDosHeaderBytes) return "not a Windows DLL: its MZ header is cut short";
    const uint64_t pe = u32At(b, kPeOffsetField);
    // Covers the 4-byte signature and the 20-byte COFF header together, so the reads from both
    // below need no further check.
    if (!within(pe, 4 + kCoffHeaderBytes, size)) return "not a Windows DLL: its PE header lies beyond the end of the file";
    if (std::memcmp(b.data() + pe, "PE\0\0", 4) != 0) return "not a Windows DLL: it has no PE signature";
    const uint64_t coff = pe + 4;
    const uint32_t machine = u16At(b, coff), sections = u16At(b, coff + 2), optionalBytes = u16At(b, coff + 16),
                   characteristics = u16At(b, coff + 18);
    if (machine == kPeMachineAmd64) return "a 64-bit DLL; the bench loads 32-bit modules";
    if (machine != kPeMachineI386) return "built for machine " + hex32(machine) + ", not i386 (0x14C)";
    if ((characteristics & kPeCharacteristicDll) == 0) return "not a DLL: an executable";
    const uint64_t optional = coff + kCoffHeaderBytes;
    if (!within(optional, optionalBytes, size)) return "its optional header lies beyond the end of the file";
    // Two bytes are enough to read the magic, so a PE32+ file is named as such before its header
    // is measured by the PE32 layout.
    if (optionalBytes < 2) return "it has no optional header";
    const uint32_t magic = u16At(b, optional);
    if (magic == kPe32PlusMagic) return "a 64-bit (PE32+) DLL; the bench loads 32-bit modules";
    if (magic != kPe32Magic) return "its optional header has the unknown magic " + hex32(magic);
    if (optionalBytes < kPe32FixedOptionalBytes) return "its optional header is cut short";
    const uint32_t entry = u32At(b, optional + 16), sectionAlign = u32At(b, optional + 32),
                   fileAlign = u32At(b, optional + 36), imageBytes = u32At(b, optional + 56),
                   headerBytes = u32At(b, optional + 60), directories = u32At(b, optional + 92);
    if (!powerOfTwo(sectionAlign) || !powerOfTwo(fileAlign) || fileAlign > sectionAlign) {
        return "its section and file alignments are not powers of two with the file's the smaller";
    }
    if (directories > kMaxPeDirectories) return "it has " + std::to_string(directories) + " data directories, more than 16";
    // The directory count is known to be at most 16 here. With all 16 the header needs 96 + 16 * 8
    // = 224 bytes.
    if (kPe32FixedOptionalBytes + directories * kPeDirectoryBytes > optionalBytes) {
        return "its data directories run past its optional header";
    }
    if (headerBytes > size) return "its headers (" + std::to_string(headerBytes) + " bytes) run past the end of the file";
    if (headerBytes > imageBytes) return "its headers are larger than its image";
    // An entry of 0 means that the DLL has no entry point; it passes, being inside any image that
    // is not empty.
    if (entry >= imageBytes) return "its entry point lies outside its image";
    if (sections == 0 || sections > kMaxPeSections) return "it has " + std::to_string(sections) + " sections";
    // The section table starts after the declared size of the optional header, not after the last
    // directory.
    const uint64_t table = optional + optionalBytes;
    if (!within(table, sections * kPeSectionBytes, size)) return "its section table lies beyond the end of the file";
    for (uint32_t i = 0; i < sections; ++i) {
        const uint64_t at = table + i * kPeSectionBytes;
        // The name field is 8 bytes and has no NUL when the name fills it, so the length is
        // bounded explicitly.
        std::string name(reinterpret_cast<const char*>(b.data() + at), strnlen(reinterpret_cast<const char*>(b.data() + at), 8));
        for (char& c : name) {
            // The name goes into an error message; bytes outside printable ASCII are replaced so
            // that they cannot garble it.
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
        }
        const std::string which = "section " + std::to_string(i) + " (" + name + ")";
        const uint32_t virtualBytes = u32At(b, at + 8), address = u32At(b, at + 12), rawBytes = u32At(b, at + 16),
                       rawOffset = u32At(b, at + 20);
        if (rawBytes != 0 && !within(rawOffset, rawBytes, size)) {
            return which + " (" + std::to_string(rawBytes) + " bytes at " + std::to_string(rawOffset) +
                   ") lies beyond the end of the file (" + std::to_string(size) + " bytes): the file is cut short";
        }
        // Takes the larger of the two sizes, as mapImage() does for its spans. With 0x100 virtual
        // and 0x200 raw bytes, 0x200 must fit in the image.
        if (!within(address, std::max(virtualBytes, rawBytes), imageBytes)) return which + " lies outside its image";
    }
    // The COFF symbol and string tables (section names longer than eight characters live there).
    const uint32_t symbolTable = u32At(b, coff + 8), symbols = u32At(b, coff + 12);
    if (symbolTable != 0) {
        // The string table follows directly after the 18-byte symbol records: 10 symbols at offset
        // 1024 put it at 1204.
        const uint64_t strings = symbolTable + uint64_t{symbols} * kCoffSymbolBytes;
        // The string table begins with its own length in 4 bytes. The first half of the condition
        // proves these are there before the second half reads them.
        if (!within(strings, 4, size) || !within(strings, u32At(b, strings), size)) {
            return "its symbol table lies beyond the end of the file: the file is cut short";
        }
    }
    for (uint32_t d = 0; d < directories; ++d) {
        const uint64_t at = optional + kPe32FixedOptionalBytes + d * kPeDirectoryBytes;
        const uint32_t address = u32At(b, at), bytes = u32At(b, at + 4);
        if (address == 0 && bytes == 0) continue;
        // The certificate entry is measured against the file because its first field is a file
        // offset; the others are addresses relative to the image.
        const uint64_t limit = d == kCertificateDirectory ? size : imageBytes;
        if (!within(address, bytes, limit)) {
            return std::string("its ") + kPeDirectoryNames[d] + " directory lies outside its " +
                   (d == kCertificateDirectory ? "file" : "image");
        }
    }
    return std::nullopt;
}

// The size is tested before the buffer is allocated. An empty file gives an empty vector, which
// both checkers refuse; a file that becomes shorter before the read makes the read fail and is
// reported.
std::vector<uint8_t> readModuleBytes(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code error;
    const uintmax_t bytes = std::filesystem::file_size(file, error);
    if (error) throw ModuleError("cannot load module " + name + ": " + error.message());
    if (bytes > kMaxModuleFileBytes) {
        throw ModuleError(name + " is not a gauge module: " + std::to_string(bytes) + " bytes is too large for one");
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> content(static_cast<size_t>(bytes));
    if (!in || !in.read(reinterpret_cast<char*>(content.data()), static_cast<std::streamsize>(content.size()))) {
        throw ModuleError("cannot load module " + name + ": it cannot be read");
    }
    return content;
}

// ---- the loaded module ---------------------------------------------------------------------

ModuleFile::ModuleFile(const std::filesystem::path& file) : path_(file) {
    const std::string name = file.string();
    std::error_code error;
    // Asked separately from the next test so that a wrong path and a directory get different
    // messages.
    if (!std::filesystem::exists(file, error)) throw ModuleError("cannot load module " + name + ": no such file");
    if (!std::filesystem::is_regular_file(file, error)) throw ModuleError("cannot load module " + name + ": not a regular file");

#if defined(_WIN32)
    // Comes before the load because LoadLibrary runs the module's entry point: after that, code
    // from the file has already been executed.
    if (auto fault = peImageFault(readModuleBytes(file))) throw ModuleError(name + " is not a gauge module: " + *fault);
    // An absolute path keeps the system from searching its library folders for a bare file name.
    handle_ = LoadLibraryW(std::filesystem::absolute(file).wstring().c_str());
    if (!handle_) throw ModuleError(name + " is not a gauge module: " + lastErrorText(name));
#else
    // Comes before dlopen, which maps the file, applies its relocations and runs its initializers,
    // and so may crash the process on a damaged file instead of returning an error.
    if (auto fault = elfImageFault(readModuleBytes(file))) throw ModuleError(name + " is not a gauge module: " + *fault);
    // dlopen searches the library path for a name without a slash; the absolute path makes it open
    // this file.
    const std::string absolute = std::filesystem::absolute(file).string();
    // RTLD_NOW reports unresolved symbols here instead of at the first call. RTLD_LOCAL keeps the
    // module's exports out of the resolution of others, which matters because the modules all use
    // the same export names.
    handle_ = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = dlerror();
        throw ModuleError(name + " is not a gauge module: " + (why ? why : "cannot be loaded"));
    }
#endif
    // The destructor does not run for an object whose constructor throws, so the handle has to be
    // released here before the exception goes on.
    try {
        check();
    } catch (...) {
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
        throw;
    }
}

ModuleFile::~ModuleFile() {
    if (!handle_) return;
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(handle_));
#else
    dlclose(handle_);
#endif
}

// Gives null for a name that is not exported. On Linux dlsym also looks in the libraries the
// module depends on, so a result need not lie in the module itself; check() tests that with
// holds().
void* ModuleFile::symbol(const char* name) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

// ---- where the loaded module lies in memory --------------------------------------------------

#if !defined(_WIN32)
namespace {
// Carries the load address to the dl_iterate_phdr callback and the spans back. Each span is begin,
// end (exclusive) and whether it is executable.
struct ImageSearch {
    uintptr_t base;
    std::vector<std::pair<std::pair<uintptr_t, uintptr_t>, bool>> spans;
};
// Called once for each loaded object. Returning 0 goes on to the next one; 1 ends the iteration
// once the object with the wanted load address has been recorded.
int collectSegments(dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<ImageSearch*>(data);
    if (info->dlpi_addr != search->base) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD) continue;
        const uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        search->spans.push_back({{begin, begin + ph.p_memsz}, (ph.p_flags & PF_X) != 0});
    }
    return 1;
}
}  // namespace
#endif

// Records the address ranges of the loaded module for holds() and holdsCode(). If the lookup fails
// on Linux the list stays empty, so those two answer false and check() refuses the module.
void ModuleFile::mapImage() {
    image_.clear();
#if defined(_WIN32)
    // On Windows a module handle is the address at which the image was loaded.
    const auto base = reinterpret_cast<uintptr_t>(handle_);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    // The headers belong to the image but to no section, so they get a span of their own, not
    // marked as code.
    image_.push_back({base, base + nt->OptionalHeader.SizeOfHeaders, false});
    for (unsigned i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
        const uintptr_t begin = base + section->VirtualAddress;
        const uintptr_t bytes = std::max<uintptr_t>(section->Misc.VirtualSize, section->SizeOfRawData);
        image_.push_back({begin, begin + bytes, (section->Characteristics & IMAGE_SCN_MEM_EXECUTE) != 0});
    }
#else
    link_map* map = nullptr;
    if (dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map) return;
    ImageSearch search{static_cast<uintptr_t>(map->l_addr), {}};
    dl_iterate_phdr(collectSegments, &search);
    for (const auto& [range, code] : search.spans) image_.push_back({range.first, range.second, code});
#endif
}

// The range must fit in a single span; one that crosses from one span into the next is refused.
// The size is compared with what remains, so a large `bytes` cannot overflow the address. In a
// span from 0x1000 to 0x2000, 4 bytes at 0x1FFC pass and 8 do not.
bool ModuleFile::holds(const void* p, size_t bytes) const {
    const auto at = reinterpret_cast<uintptr_t>(p);
    for (const ImageSpan& span : image_) {
        if (at >= span.begin && at < span.end && bytes <= span.end - at) return true;
    }
    return false;
}

// Tests only the first address of the routine, as the length of a routine is not known.
bool ModuleFile::holdsCode(const void* routine) const {
    const auto at = reinterpret_cast<uintptr_t>(routine);
    for (const ImageSpan& span : image_) {
        if (span.code && at >= span.begin && at < span.end) return true;
    }
    return false;
}

// Walks from the two exported records to each gauge and its parts, and tests with holds() that a
// pointer stays in the module before reading through it. Any failure throws, and the constructor
// then unloads the module. New checks should keep that order of test first, read second.
void ModuleFile::check() {
    const std::string name = path_.string();
    mapImage();
    linkage_ = static_cast<MODULE_LINKAGE*>(symbol("Linkage"));
    if (!linkage_) throw ModuleError(name + " is not a gauge module: it exports no 'Linkage' record");
    importTable_ = static_cast<IMPORT_TABLE*>(symbol("ImportTable"));
    if (!importTable_) throw ModuleError(name + " is not a gauge module: it exports no 'ImportTable' record");
    auto pointer = [](const void* p) {
        char text[24];
        std::snprintf(text, sizeof text, " (%p)", p);
        return std::string(text);
    };
    // The lookup may have found a symbol of the same name in a library the module depends on; such
    // a record is refused here.
    if (!holds(linkage_, sizeof(MODULE_LINKAGE)) || !holds(importTable_, sizeof(IMPORT_TABLE))) {
        throw ModuleError(name + ": its Linkage or ImportTable lies outside the module");
    }

    if (importTable_->panelsEntryId != PANELS_ENTRY_ID) {
        throw ModuleError(name + ": ImportTable entry 0 has id " + std::to_string(importTable_->panelsEntryId) +
                          ", expected 15 (0x0F)");
    }
    if (linkage_->moduleId != MODULE_ID_VALUE) {
        throw ModuleError(name + ": Linkage has module id " + std::to_string(linkage_->moduleId) +
                          ", expected 19 (0x13)");
    }
    if (!linkage_->moduleInit || !linkage_->moduleDeinit) {
        throw ModuleError(name + ": Linkage lacks its init or deinit routine");
    }
    // Being non-null is not enough: a pointer into the module's data would pass the test above and
    // crash when called.
    if (!holdsCode(reinterpret_cast<const void*>(linkage_->moduleInit)) ||
        !holdsCode(reinterpret_cast<const void*>(linkage_->moduleDeinit))) {
        throw ModuleError(name + ": Linkage's init or deinit routine lies outside the module's code");
    }
    GAUGEHDR** list = linkage_->gaugeList;
    for (size_t i = 0;; ++i) {
        if (!holds(&list[i], sizeof list[i])) throw ModuleError(name + ": Linkage's gauge list runs out of the module");
        // The end marker is tested before the limit, so 64 gauges followed by a null entry are
        // accepted, and a 65th gauge is refused.
        if (list[i] == nullptr) break;
        if (i == kMaxGauges) throw ModuleError(name + ": Linkage's gauge list has no end within 64 entries");
        GAUGEHDR* gauge = list[i];
        const std::string which = name + ": gauge " + std::to_string(i);
        // A version-800 record is what every panel system reads; later fields are not needed.
        if (!holds(gauge, offsetof(GAUGEHDR, flags))) {
            throw ModuleError(which + " (Linkage's gauge list) points outside the module" + pointer(gauge));
        }
        bool knownVersion = false;
        for (uint32_t v : kKnownHeaderVersions) knownVersion = knownVersion || gauge->headerVersion == v;
        if (!knownVersion) throw ModuleError(which + " has unknown header version " + std::to_string(gauge->headerVersion));
        if (!gauge->name) throw ModuleError(which + " has no name");
        // The scan stops either at the NUL or at the edge of the module. The test after the loop
        // tells the two apart, and proves that the name can be used as a C string later.
        size_t nameLength = 0;
        while (holds(gauge->name + nameLength, 1) && gauge->name[nameLength] != '\0') ++nameLength;
        if (!holds(gauge->name + nameLength, 1)) throw ModuleError(which + "'s name points outside the module" + pointer(gauge->name));
        // The order matters: the list pointer must be non-null and inside the module before its
        // first entry is read.
        if (!gauge->elementList || !holds(gauge->elementList, sizeof(ELEMENT_HEADER*)) || !gauge->elementList[0]) {
            throw ModuleError(which + " has no root element");
        }
        if (!holds(gauge->elementList[0], sizeof(ELEMENT_HEADER))) {
            throw ModuleError(which + "'s root element points outside the module" + pointer(gauge->elementList[0]));
        }
        // The table pairs each routine with its name for the message, so the same two tests serve
        // all seven.
        const struct {
            const void* routine;
            const char* what;
        } routines[] = {{reinterpret_cast<const void*>(gauge->query), "query"},
                        {reinterpret_cast<const void*>(gauge->install), "install"},
                        {reinterpret_cast<const void*>(gauge->initialize), "initialize"},
                        {reinterpret_cast<const void*>(gauge->update), "update"},
                        {reinterpret_cast<const void*>(gauge->generate), "generate"},
                        {reinterpret_cast<const void*>(gauge->draw), "draw"},
                        {reinterpret_cast<const void*>(gauge->kill), "kill"}};
        for (const auto& r : routines) {
            if (!r.routine) throw ModuleError(which + " lacks one of its seven lifecycle routines");
            if (!holdsCode(r.routine)) throw ModuleError(which + "'s " + r.what + " routine lies outside the module's code" + pointer(r.routine));
        }
        // The callback is optional, unlike the routines above; null is accepted.
        if (gauge->serviceCallback && !holdsCode(reinterpret_cast<const void*>(gauge->serviceCallback))) {
            throw ModuleError(which + "'s gauge callback lies outside the module's code");
        }
        if (gauge->mouseRects && !holds(gauge->mouseRects, sizeof(MOUSERECT))) {
            throw ModuleError(which + "'s mouse areas point outside the module" + pointer(gauge->mouseRects));
        }
        // Reached only after the checks above have passed, so gauge() can compare names without
        // testing the pointers again.
        gauges_.push_back(gauge);
    }
    if (gauges_.empty()) throw ModuleError(name + ": Linkage lists no gauge");
}

GAUGEHDR* ModuleFile::gauge(const std::string& name) const {
    // Returns the first match in list order if two gauges share a name, and null if none has it.
    // The pointer refers to the module's own memory and is valid only while the module stays
    // loaded.
    for (GAUGEHDR* g : gauges_) {
        if (name == g->name) return g;
    }
    return nullptr;
}

std::string missingBitmapFolderText(const std::filesystem::path& moduleFile) {
    // Builds the folder by the same rule as bitmapFolder(); the two have to change together, or
    // the message would name a folder that was not searched.
    const std::filesystem::path folder = moduleFile.parent_path() / (moduleFile.stem().string() + ".bitmaps");
    return moduleFile.string() + ": its bitmaps are not there: looked for the folder " + folder.string() +
           "/ beside it, which the build writes with the .so. Copy that folder along with the .so, or use the .gau, "
           "which holds its bitmaps in its resources";
}

std::filesystem::path ModuleFile::bitmapFolder() const {
    // Only the last extension is replaced: panel/clock.so gives panel/clock.bitmaps.
    return path_.parent_path() / (path_.stem().string() + ".bitmaps");
}

#if defined(_WIN32)
static BOOL CALLBACK collectBitmapId(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    // A resource is named by a number or by a string. For a number the pointer itself holds the
    // id, below 0x10000; string names are passed over, as they have no id to return.
    if (IS_INTRESOURCE(name)) {
        reinterpret_cast<std::vector<int32_t>*>(ids)->push_back(static_cast<int32_t>(reinterpret_cast<uintptr_t>(name)));
    }
    // TRUE continues the enumeration; FALSE would end it at the first bitmap.
    return TRUE;
}
#endif

std::vector<int32_t> ModuleFile::bitmapIds() const {
    std::vector<int32_t> ids;
#if defined(_WIN32)
    EnumResourceNamesA(static_cast<HMODULE>(handle_), reinterpret_cast<LPCSTR>(RT_BITMAP), collectBitmapId,
                       reinterpret_cast<LONG_PTR>(&ids));
#else
    std::error_code error;
    // With the error code given, a folder that is missing yields an empty range and so an empty
    // list, not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(bitmapFolder(), error)) {
        if (entry.path().extension() != ".bmp") continue;
        const std::string stem = entry.path().stem().string();
        char* end = nullptr;
        const long id = std::strtol(stem.c_str(), &end, 16);
        // The whole stem must be a hexadecimal number from 1 to FFFF, the range of a resource id.
        // 001A.bmp gives 26; a stem such as 12_old is passed over because the parse stops before
        // its end.
        if (!stem.empty() && *end == '\0' && id > 0 && id <= 0xFFFF) ids.push_back(static_cast<int32_t>(id));
    }
#endif
    // Neither source promises ascending numbers; sorting makes the result independent of directory
    // order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Returns an empty vector when the module has no such bitmap. An RT_BITMAP resource is stored
// without the BITMAPFILEHEADER of a .bmp file, and the bytes are handed over as found in both
// builds.
std::vector<uint8_t> ModuleFile::bitmapResource(int32_t id) const {
#if defined(_WIN32)
    HMODULE module = static_cast<HMODULE>(handle_);
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_BITMAP));
    if (!info) return {};
    HGLOBAL data = LoadResource(module, info);
    const DWORD size = SizeofResource(module, info);
    const void* bytes = data ? LockResource(data) : nullptr;
    if (!bytes || size == 0) return {};
    const auto* begin = static_cast<const uint8_t*>(bytes);
    // The resource memory belongs to the module, so it is copied and the result outlives the
    // handle.
    return std::vector<uint8_t>(begin, begin + size);
#else
    char name[16];
    // At least four digits, upper case and padded with zeros: id 26 opens 001A.bmp. Even eight
    // digits would fit the buffer.
    std::snprintf(name, sizeof name, "%04X.bmp", static_cast<unsigned>(id));
    const std::filesystem::path file = bitmapFolder() / name;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {};
    const std::string bytes = readInputFile(file, kBitmapFile);  // a pipe or one too large is refused, naming it
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
#endif
}

}  // namespace bench
