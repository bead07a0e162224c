/*
 * Loads a plug-in library, finds out from its version string whether it handles images or
 * archives, and binds a matching adapter to the global host for that kind. SpiLoadPlugin holds the
 * library until LoadWithModule returns 0, and frees it on any other code or on an exception. The
 * folder scan sends its matches down the same path.
 */
#include "framework/plugins/spi_plugin_loader.h"

#include <windows.h>

#include <new>

#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "framework/files/virtual_file_system.h"
#include "framework/images/image_loader_host.h"
#include "framework/interfaces/spi_plugin.h"
#include "framework/plugins/plugin_folder_scan.h"
#include "framework/plugins/plugin_module.h"
#include "framework/plugins/spi_archive_plugin.h"
#include "framework/plugins/spi_image_decoder.h"
#include "framework/plugins/spi_support.h"

namespace {

// Makes the adapter of kind `Adapter`, binds it to its host and returns SpiLoadPlugin's code.
// A host that refuses the adapter has deleted it already.
template <class Adapter, class Host>
std::int32_t BindAdapter(Host* host, HMODULE module, const std::string& extensions,
                         const std::string& description, std::int32_t refused) {
    // The nothrow form covers just the adapter's own memory; copying the extension list can still
    // throw, which SpiLoadPlugin turns into 6.
    Adapter* adapter = new (std::nothrow) Adapter(extensions);
    if (!adapter) return 4;
    const std::int32_t bound = adapter->Bind(host, module, description.c_str());
    if (bound == 0) return 0;
    // The refusal code is passed in because it differs by kind: 8 is a refusal from the image
    // decoder but out of memory from the archive adapter. After other failures the adapter is
    // still ours to delete.
    if (bound != refused) adapter->DeletingDestructor(xm::kDeleteMemory);
    return 5;
}

std::int32_t LoadWithModule(HMODULE module, bool archiveAllowed, bool imageAllowed) {
    const auto getPluginInfo = GetExportAs<SpiGetPluginInfoFunc>(module, "GetPluginInfo");
    if (!getPluginInfo) return 3;
    const std::string version = SpiPluginInfo(getPluginInfo, kSpiInfoApiVersion);
    const bool image = version == kSpiImageApi;
    if (!image && version != kSpiArchiveApi) return 4;
    // A known kind that is switched off gives -1, apart from the 4 for a version that is neither
    // kind.
    if (image ? !imageAllowed : !archiveAllowed) return -1;
    std::string extensions;
    std::string description;
    try {
        extensions = SpiFilterToExtensions(SpiPluginInfo(getPluginInfo, kSpiInfoFirstFilter));
        description = SpiPluginInfo(getPluginInfo, kSpiInfoFirstDescription);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    if (image) {
        return BindAdapter<SpiImageDecoder>(g_imageLoaderHost, module, extensions, description, 8);
    }
    return BindAdapter<SpiArchivePlugin>(g_virtualFileSystem, module, extensions, description, 10);
}

}  // namespace

// The filter "*.bmp;*.rle" becomes BMP, NUL, RLE, NUL, NUL: stars and dots drop out, a semicolon
// ends a name, and the two closing NULs end the last name and the list. An empty filter gives just
// the two NULs.
std::string SpiFilterToExtensions(const std::string& filter) {
    std::string list;
    std::string upper = filter;
    if (!upper.empty()) UpperCaseName(&upper[0]);
    ForEachShiftJisCharacter(upper.c_str(), [&list](const char* at, std::size_t bytes) {
        if (bytes == 1 && (*at == '*' || *at == '.')) return;
        if (bytes == 1 && *at == ';') {
            list += '\0';
        } else {
            list.append(at, bytes);
        }
    });
    list += '\0';
    list += '\0';
    return list;
}

std::int32_t SpiLoadPlugin(const char* path, std::uint8_t archiveAllowed, std::uint8_t imageAllowed) {
    HMODULE module = nullptr;
    const std::int32_t loaded = LoadPluginLibrary(path, &module);
    if (loaded != 0) return loaded;
    std::int32_t code;
    try {
        code = LoadWithModule(module, archiveAllowed != 0, imageAllowed != 0);
    } catch (...) {
        code = 6;
    }
    // Once bound, the adapter owns the library; until then it is still ours.
    if (code != 0) {
        // No adapter is left on this path, and m_module was never set, so the library is freed
        // once and nothing of ours still points into it.
        FreeLibrary(module);
        return code;
    }
    plugin_images::Loaded(module);
    return 0;
}

std::int32_t SpiScanFolder(const char* folder, std::uint8_t archiveAllowed, std::uint8_t imageAllowed) {
    return ScanPluginFolder(folder, "*.SPI", [&](const char* path) {
        return SpiLoadPlugin(path, archiveAllowed, imageAllowed);
    });
}
