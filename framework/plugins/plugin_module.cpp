#include "framework/plugins/plugin_module.h"

#include "framework/files/path_utilities.h"
#include "framework/plugins/plugin_images.h"
#include "framework/runtime/kept_address_space.h"

std::vector<std::string> ReadExtensionList(const char* list) {
    std::vector<std::string> out;
    if (!list) return out;
    constexpr std::size_t kMaxEntries = 256;
    // Names up to 255 characters: the longest extension the hosts compare (they take a file's
    // extension into 256 bytes), so no name that could match is cut off.
    constexpr std::size_t kMaxLength = 256;
    while (*list && out.size() < kMaxEntries) {
        const std::size_t length = strnlen(list, kMaxLength);
        if (length == kMaxLength) break;
        out.emplace_back(list, length);
        list += length + 1;
    }
    return out;
}

namespace {

bool InGivenBackSpace(HMODULE module) {
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return kept_address_space::GivenBack(base, base + nt->OptionalHeader.SizeOfImage);
}

}  // namespace

std::int32_t LoadPluginLibrary(const char* path, HMODULE* outModule) {
    char full[kPathCapacity];
    if (MakeFullPath(full, path, nullptr) == 0) return 1;
    HMODULE module = LoadLibraryA(full);
    // A script may still hold a word for address space where freed script memory lay: the
    // image, whose texts scripts read, is loaded again with that space held, so that it lies
    // elsewhere. Where no other room holds it, it stays, and its texts there are refused.
    if (module && InGivenBackSpace(module)) {
        HMODULE elsewhere = nullptr;
        {
            kept_address_space::GivenBackHeld held;
            FreeLibrary(module);
            held.HoldFreeRanges();
            elsewhere = LoadLibraryA(full);
        }
        module = elsewhere ? elsewhere : LoadLibraryA(full);
    }
    *outModule = module;
    return module ? 0 : 2;
}

std::int32_t LoadPluginObjectModule(const char* path, HMODULE* outModule,
                                    PluginObjectExports* outExports) {
    HMODULE module = nullptr;
    const std::int32_t loaded = LoadPluginLibrary(path, &module);
    if (loaded != 0) return loaded;
    PluginObjectExports exports;
    // Looked up in this order; the first one missing is the failure.
    exports.getObjectNum = GetExportAs<PluginGetObjectNumFunc>(module, "GetObjectNum");
    exports.getObject = reinterpret_cast<void*>(GetProcAddress(module, "GetObject"));
    exports.getObjectName = GetExportAs<PluginGetObjectNameFunc>(module, "GetObjectName");
    exports.getObjectType = GetExportAs<PluginGetObjectTypeFunc>(module, "GetObjectType");
    if (!exports.getObjectNum || !exports.getObject || !exports.getObjectName ||
        !exports.getObjectType) {
        FreeLibrary(module);
        return 3;
    }
    *outModule = module;
    *outExports = exports;
    return 0;
}

void FreePluginLibrary(HMODULE module) {
    if (!module) return;
    plugin_images::Unloaded(module);
    FreeLibrary(module);
}

void RemovePluginModuleEntry(std::vector<PluginModule>& modules, HMODULE module) {
    for (auto it = modules.begin(); it != modules.end(); ++it) {
        if (it->module != module) continue;
        if (it->extraCount != 0) {
            --it->extraCount;
        } else {
            FreePluginLibrary(it->module);
            modules.erase(it);
        }
        return;
    }
}

void FreePluginModules(std::vector<PluginModule>& modules) {
    for (const PluginModule& record : modules) FreePluginLibrary(record.module);
    modules.clear();
}

bool IsProgramsOwnObject(const void* object) {
    if (!object) return false;
    const void* table = *static_cast<void* const*>(object);
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(table), &module) &&
           module == GetModuleHandleA(nullptr);
}
