#include "framework/plugins/plugin_images.h"

#include <cwchar>
#include <map>
#include <new>
#include <string>

#include "framework/runtime/recursive_lock.h"
#include "framework/util/committed_pages.h"

namespace {

struct Image {
    // The file it was loaded from: a module handle names a place in the address space, which
    // another DLL may take once the plug-in is gone.
    std::wstring file;
    // The hosts' holds on it (a DLL may serve several hosts, or one twice).
    std::uint32_t holds = 0;
};

struct Images {
    RecursiveLock lock;
    std::map<HMODULE, Image> loaded;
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

// A module of the system's folder (kernel32, user32 ...): a script may name one as a plug-in,
// and the process had it before and keeps it after, so its image is never a plug-in's.
bool IsSystemFile(const std::wstring& file) {
    wchar_t folder[MAX_PATH + 1];
    const UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH || file.size() <= length) return false;
    return _wcsnicmp(file.c_str(), folder, length) == 0 && (file[length] == L'\\' || folder[length - 1] == L'\\');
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
    if (!module || module == GetModuleHandleW(nullptr)) return;
    std::wstring file = FileOf(module);
    if (file.empty() || IsSystemFile(file)) return;
    Images& images = All();
    ScopedLock hold(images.lock);
    try {
        Image& image = images.loaded[module];
        // A record left by a DLL that went without its host letting it go names another file.
        if (image.file != file) {
            image.file = std::move(file);
            image.holds = 0;
        }
        ++image.holds;
    } catch (const std::bad_alloc&) {
        // Unrecorded, its texts are refused as any unknown memory is.
    }
}

void Unloaded(HMODULE module) {
    Images& images = All();
    ScopedLock hold(images.lock);
    const auto found = images.loaded.find(module);
    if (found == images.loaded.end()) return;
    if (--found->second.holds == 0) images.loaded.erase(found);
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
        const auto found = images.loaded.find(module);
        if (found == images.loaded.end() || found->second.file != FileOf(module)) return 0;
    }
    const std::uintptr_t end = ImageEnd(module);
    if (address >= end) return 0;
    const std::uintptr_t bound = end - address > limit ? address + limit : end;
    return CommittedReadableBytes(address, bound - address);
}

}  // namespace plugin_images
