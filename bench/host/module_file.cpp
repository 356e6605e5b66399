#include "module_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <fstream>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace bench {

namespace {

constexpr size_t kMaxGauges = 64;
constexpr uint32_t kKnownHeaderVersions[] = {610, 625, 650, 700, 750, 800, 900, 1000};

#if defined(_WIN32)
std::string lastErrorText() {
    char* message = nullptr;
    const DWORD code = GetLastError();
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
    std::string text = message ? message : ("error " + std::to_string(code));
    if (message) LocalFree(message);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}
#endif

[[maybe_unused]] bool startsLikeElf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, 4);
    return in.gcount() == 4 && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

[[maybe_unused]] bool startsLikePe(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    return in.gcount() == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

ModuleFile::ModuleFile(const std::filesystem::path& file) : path_(file) {
    const std::string name = file.string();
    std::error_code error;
    if (!std::filesystem::exists(file, error)) throw ModuleError("cannot load module " + name + ": no such file");
    if (!std::filesystem::is_regular_file(file, error)) throw ModuleError("cannot load module " + name + ": not a regular file");

#if defined(_WIN32)
    if (!startsLikePe(file)) throw ModuleError(name + " is not a gauge module: not a Windows DLL");
    handle_ = LoadLibraryW(std::filesystem::absolute(file).wstring().c_str());
    if (!handle_) throw ModuleError(name + " is not a gauge module: " + lastErrorText());
#else
    if (!startsLikeElf(file)) throw ModuleError(name + " is not a gauge module: not a shared object");
    const std::string absolute = std::filesystem::absolute(file).string();
    handle_ = dlopen(absolute.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        throw ModuleError(name + " is not a gauge module: " + (why ? why : "cannot be loaded"));
    }
#endif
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

void* ModuleFile::symbol(const char* name) const {
#if defined(_WIN32)
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
    return dlsym(handle_, name);
#endif
}

void ModuleFile::check() {
    const std::string name = path_.string();
    linkage_ = static_cast<MODULE_LINKAGE*>(symbol("Linkage"));
    if (!linkage_) throw ModuleError(name + " is not a gauge module: it exports no 'Linkage' record");
    importTable_ = static_cast<IMPORT_TABLE*>(symbol("ImportTable"));
    if (!importTable_) throw ModuleError(name + " is not a gauge module: it exports no 'ImportTable' record");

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
    GAUGEHDR** list = linkage_->gaugeList;
    for (size_t i = 0; list[i] != nullptr; ++i) {
        if (i == kMaxGauges) throw ModuleError(name + ": Linkage's gauge list has no end within 64 entries");
        GAUGEHDR* gauge = list[i];
        const std::string which = name + ": gauge " + std::to_string(i);
        bool knownVersion = false;
        for (uint32_t v : kKnownHeaderVersions) knownVersion = knownVersion || gauge->headerVersion == v;
        if (!knownVersion) throw ModuleError(which + " has unknown header version " + std::to_string(gauge->headerVersion));
        if (!gauge->name) throw ModuleError(which + " has no name");
        if (!gauge->elementList || !gauge->elementList[0]) throw ModuleError(which + " has no root element");
        if (!gauge->query || !gauge->install || !gauge->initialize || !gauge->update || !gauge->generate ||
            !gauge->draw || !gauge->kill) {
            throw ModuleError(which + " lacks one of its seven lifecycle routines");
        }
        gauges_.push_back(gauge);
    }
    if (gauges_.empty()) throw ModuleError(name + ": Linkage lists no gauge");
}

GAUGEHDR* ModuleFile::gauge(const std::string& name) const {
    for (GAUGEHDR* g : gauges_) {
        if (name == g->name) return g;
    }
    return nullptr;
}

std::filesystem::path ModuleFile::bitmapFolder() const {
    return path_.parent_path() / (path_.stem().string() + ".bitmaps");
}

#if defined(_WIN32)
static BOOL CALLBACK collectBitmapId(HMODULE, LPCSTR, LPSTR name, LONG_PTR ids) {
    if (IS_INTRESOURCE(name)) {
        reinterpret_cast<std::vector<int32_t>*>(ids)->push_back(static_cast<int32_t>(reinterpret_cast<uintptr_t>(name)));
    }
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
    for (const auto& entry : std::filesystem::directory_iterator(bitmapFolder(), error)) {
        if (entry.path().extension() != ".bmp") continue;
        const std::string stem = entry.path().stem().string();
        char* end = nullptr;
        const long id = std::strtol(stem.c_str(), &end, 16);
        if (!stem.empty() && *end == '\0' && id > 0 && id <= 0xFFFF) ids.push_back(static_cast<int32_t>(id));
    }
#endif
    std::sort(ids.begin(), ids.end());
    return ids;
}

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
    return std::vector<uint8_t>(begin, begin + size);
#else
    char name[16];
    std::snprintf(name, sizeof name, "%04X.bmp", static_cast<unsigned>(id));
    std::ifstream in(bitmapFolder() / name, std::ios::binary);
    if (!in) return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
#endif
}

}  // namespace bench
