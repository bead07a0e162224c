#include "framework/plugins/plugin_images.h"

#include <map>
#include <new>
#include <string>

#include "framework/runtime/recursive_lock.h"
#include "framework/util/committed_pages.h"

namespace {

struct Images {
    RecursiveLock lock;
    // The file each module was loaded from: a module handle names a place in the address space,
    // which another DLL may take once the plug-in is gone.
    std::map<HMODULE, std::wstring> files;
};

// Built on first use and never destroyed: plug-ins are freed at exit after other statics went.
Images& All() {
    static Images* images = new Images;
    return *images;
}

std::wstring FileOf(HMODULE module) {
    wchar_t name[MAX_PATH + 1];
    const DWORD length = GetModuleFileNameW(module, name, MAX_PATH + 1);
    return length == 0 || length > MAX_PATH ? std::wstring() : std::wstring(name, length);
}

// The module's extent as its headers give it, which the loader mapped whole.
std::uintptr_t ImageEnd(HMODULE module) {
    const auto base = reinterpret_cast<std::uintptr_t>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return base + nt->OptionalHeader.SizeOfImage;
}

}  // namespace

namespace plugin_images {

void Loaded(HMODULE module) {
    if (!module) return;
    std::wstring file = FileOf(module);
    Images& images = All();
    ScopedLock hold(images.lock);
    try {
        images.files[module] = std::move(file);
    } catch (const std::bad_alloc&) {
        // Unrecorded, its texts are refused as any unknown memory is.
    }
}

std::size_t ReadableBytes(std::uintptr_t address, std::size_t limit) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(address), &module) ||
        !module) {
        return 0;
    }
    {
        Images& images = All();
        ScopedLock hold(images.lock);
        const auto found = images.files.find(module);
        if (found == images.files.end() || found->second.empty() || found->second != FileOf(module)) return 0;
    }
    const std::uintptr_t end = ImageEnd(module);
    if (address >= end) return 0;
    const std::uintptr_t bound = end - address > limit ? address + limit : end;
    return CommittedReadableBytes(address, bound - address);
}

}  // namespace plugin_images
