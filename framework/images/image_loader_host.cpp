/*
 * Picks an image loader for a block of data or a file and drives it, either straight into a
 * caller's allocator or through a DecodedImage that can also go into the cache. Decoding by name
 * loads the file, tries the loader of its extension and then searches by content. DecodeWithLoader
 * prefers the loader's callback path and turns to DecodeViaBuffers when that path is not offered.
 * The searches walk one shared record list, so registration order decides between loaders that
 * both match.
 */
#include "framework/images/image_loader_host.h"

#include <cstring>
#include <exception>

#include "framework/images/dib_to_allocator.h"
#include "framework/files/author_log.h"
#include "framework/files/file_stream.h"
#include "framework/files/path_utilities.h"
#include "framework/plugins/plugin_folder_scan.h"
#include "framework/plugins/plugin_module.h"
#include "framework/files/virtual_file_system.h"

ImageLoaderHost* g_imageLoaderHost = nullptr;

namespace {

constexpr std::uint64_t kMegabyte = 1024 * 1024;

// Gives the outs their empty values before any decode, so a caller that gets a failure code reads
// zeros and null.
void InitOuts(std::int32_t* outOriginX, std::int32_t* outOriginY, void** outExtra,
              std::uint32_t* outExtraSize) {
    if (outOriginX) *outOriginX = 0;
    if (outOriginY) *outOriginY = 0;
    if (outExtra) *outExtra = nullptr;
    if (outExtraSize) *outExtraSize = 0;
}

// Encode hands this to the loader as its output callback. The argument is the FileStream on
// Encode's stack, so it may be used only during that call.
std::uint32_t XM_CDECL WriteToFile(const void* bytes, std::uint32_t count, void* argument) {
    return static_cast<FileStream*>(argument)->Write(bytes, count);
}

}  // namespace

// The cache is cleared first, so its references are gone before any plug-in library is freed.
ImageLoaderHost::~ImageLoaderHost() {
    m_cache.Clear();
    UnloadAll();
}

// The index advances only past a record that is kept, because erasing moves the next one into the
// same slot. With record types 5, 7, 7 and type 7 to remove, i goes to 1 and stays there for both
// removals.
void ImageLoaderHost::RemoveWhere(bool all, std::int32_t type) {
    for (std::size_t i = 0; i < m_records.size();) {
        if (!all && m_records[i].type != type) {
            ++i;
            continue;
        }
        // Copied out because erase destroys the element. The loader is released before its library
        // is freed, since the release may run code inside that library.
        const ImageLoaderRecord record = m_records[i];
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
        ReleaseObject(record.loader);
        FreePluginLibrary(record.library);
    }
}

void ImageLoaderHost::Unload(std::int32_t type) { RemoveWhere(false, type); }

void ImageLoaderHost::UnloadAll() { RemoveWhere(true, 0); }

std::int32_t ImageLoaderHost::RegisterBuiltin(ImageLoadObject* loader, const char* extensions,
                                              const char* typeString, std::int32_t type,
                                              GllAssistFuncPtr assist, GllAssistFunc2Ptr assist2,
                                              GllConfigDlgFunc configDlg) {
    if (!loader) return 1;
    // Building the strings, reading the extension list and growing the vector can all throw. The
    // reference came with the call, so the failure path has to drop it.
    try {
        m_records.push_back({type, typeString ? typeString : "", ReadExtensionList(extensions),
                             loader, nullptr, assist, assist2, configDlg});
    } catch (const std::exception&) {
        ReleaseObject(loader);
        return 2;
    }
    return 0;
}

std::int32_t ImageLoaderHost::LoadPlugin(const char* path) {
    static const FormatPluginNames kNames = {"GetGllType", "GetGllTypeString", "GetGllSupportExt",
                                             "GllAssistFunc", "GllAssistFunc2", "GetGllLoadObject",
                                             "GllConfigDlg"};
    // The first callback turns a loaded plug-in into a record at the end of the same list the
    // built-in loaders use, so earlier registrations win a search. The second is the way to
    // release a load object.
    return LoadFormatPlugin<ImageLoadObject>(
        path, kNames,
        [this](const FormatPluginEntry<ImageLoadObject>& entry) {
            m_records.push_back({entry.type, entry.typeString ? entry.typeString : "",
                                 entry.extensions, entry.object, entry.library,
                                 ExportAs<GllAssistFuncPtr>(entry.assist),
                                 ExportAs<GllAssistFunc2Ptr>(entry.assist2),
                                 ExportAs<GllConfigDlgFunc>(entry.configDlg)});
        },
        [](ImageLoadObject* loader) { ReleaseObject(loader); });
}

std::int32_t ImageLoaderHost::ScanFolder(const char* folder) {
    return ScanPluginFolder(folder, "*.GLL", [this](const char* path) { return LoadPlugin(path); });
}

// The returned loader is borrowed: no reference is added, so it may be used only while its record
// stays in the list. The same holds for the other two searches.
ImageLoadObject* ImageLoaderHost::FindByContent(const void* data, std::uint32_t size,
                                                const char* name) {
    for (const auto& record : m_records) {
        if (record.loader->IsSupported(data, size, name)) return record.loader;
    }
    return nullptr;
}

ImageLoadObject* ImageLoaderHost::FindByExtension(const char* path, bool mustEncode) {
    char extension[kPathCapacity];
    GetExtensionPart(path, extension);
    // The records list their extensions in upper case and the comparison below is exact, so "bmp"
    // and "BMP" find the same loader.
    UpperCaseName(extension);
    for (const auto& record : m_records) {
        for (const auto& listed : record.extensions) {
            if (listed != extension) continue;
            // This leaves only the extension list of this record. The search goes on with the next
            // loader, which may list the same extension and be able to encode.
            if (mustEncode && !record.loader->CanEncode()) break;
            return record.loader;
        }
    }
    return nullptr;
}

// Registration does not refuse a type that is already present; the first record of the type is the
// one found.
ImageLoadObject* ImageLoaderHost::FindByType(std::int32_t type) {
    for (const auto& record : m_records) {
        if (record.type == type) return record.loader;
    }
    return nullptr;
}

std::int32_t ImageLoaderHost::DecodeWithLoader(
    ImageLoadObject* loader, const void* data, std::uint32_t size, GllAllocator allocator,
    GllRelease release, void* argument, bool want8Bit, GllProgress progress,
    void* progressArgument, const char* cacheName, std::int32_t* outOriginX,
    std::int32_t* outOriginY, void** outExtra, std::uint32_t* outExtraSize) {
    const std::int32_t code = loader->DecodeWithCallbacks(data, size, allocator, argument,
                                                          want8Bit ? 1 : 0, progress,
                                                          progressArgument);
    // This code says that the loader lacks the callback path, not that the data is bad, so the
    // same data goes through the buffer path. The progress callback is not passed on there.
    if (code == kGllNotOffered) {
        return DecodeViaBuffers(data, size, loader, allocator, release, argument, want8Bit,
                                cacheName, outOriginX, outOriginY, outExtra, outExtraSize);
    }
    // Any other loader code is reduced to 1. Release gets the allocator's argument, so the caller
    // can undo what was allocated.
    if (code != 0) {
        if (release) release(argument);
        return 1;
    }
    if (outOriginX) *outOriginX = loader->OriginX();
    if (outOriginY) *outOriginY = loader->OriginY();
    // Extra data is taken only when both outs are given, because the block is of no use without
    // its size. The size is read before the block is taken.
    if (outExtra && outExtraSize && loader->ExtraDataSize() != 0) {
        *outExtraSize = loader->ExtraDataSize();
        *outExtra = loader->TakeExtraData(1);
    }
    return 0;
}

std::int32_t ImageLoaderHost::DecodeWithCallbacks(
    const void* data, std::uint32_t size, GllAllocator allocator, GllRelease release,
    void* argument, bool want8Bit, GllProgress progress, void* progressArgument,
    const char* cacheName, std::int32_t* outOriginX, std::int32_t* outOriginY, void** outExtra,
    std::uint32_t* outExtraSize) {
    InitOuts(outOriginX, outOriginY, outExtra, outExtraSize);
    ImageLoadObject* loader = FindByContent(data, size, cacheName);
    // The allocator has not been called yet, so there is nothing to release.
    if (!loader) return 1;
    return DecodeWithLoader(loader, data, size, allocator, release, argument, want8Bit, progress,
                            progressArgument, cacheName, outOriginX, outOriginY, outExtra,
                            outExtraSize);
}

std::int32_t ImageLoaderHost::DecodeViaBuffers(
    const void* data, std::uint32_t size, ImageLoadObject* loader, GllAllocator allocator,
    GllRelease release, void* argument, bool want8Bit, const char* cacheName,
    std::int32_t* outOriginX, std::int32_t* outOriginY, void** outExtra,
    std::uint32_t* outExtraSize) {
    // The picture is decoded into an image first and copied through the allocator afterwards. It
    // is offered to the cache before the copy, so it can stay cached even when the copy fails.
    DecodedImage* image = DecodeFromMemory(data, size, loader, cacheName);
    if (!image) return 1;
    // Only a stored image counts as cached. If the key is already present, Insert returns -1, and
    // this image and its extra data belong to this call alone.
    const bool cached = cacheName && m_cache.Enabled() &&
                        m_cache.Insert(image, cacheName) == 0;

    const std::int32_t code = CopyDibToAllocator(image->Info(), image->Bits(), image->Stride(),
                                                 image->Colours(), want8Bit, allocator, argument);
    if (code == 0) {
        if (outOriginX) *outOriginX = image->OriginX();
        if (outOriginY) *outOriginY = image->OriginY();
        const std::uint32_t extraSize = image->ExtraDataSize();
        if (outExtra && outExtraSize && extraSize != 0) {
            // The cache keeps its copy; the caller gets one of its own.
            void* extra = image->TakeExtraData(!cached);
            if (cached) {
                // If this allocation fails, the decode still succeeds and the extra outs keep the
                // null and 0 they were given at the start.
                void* copy = GlobalAlloc(GMEM_FIXED, extraSize);
                if (copy) std::memcpy(copy, extra, extraSize);
                extra = copy;
            }
            if (extra) {
                *outExtra = extra;
                *outExtraSize = extraSize;
            }
        }
    }
    // Drops this call's reference; a cached image lives on through the cache's own.
    ReleaseObject(image);
    // The allocator's failure (6) and the conversion's (9) reach the caller as they are.
    if (code != 0 && release) release(argument);
    return code;
}

std::int32_t ImageLoaderHost::DecodeByName(const char* name, GllAllocator allocator,
                                           GllRelease release, void* argument, bool want8Bit,
                                           GllProgress progress, void* progressArgument,
                                           std::int32_t* outOriginX, std::int32_t* outOriginY,
                                           void** outExtra, std::uint32_t* outExtraSize) {
    // Done before the first return, so even a null name or a missing file leaves the outs defined.
    InitOuts(outOriginX, outOriginY, outExtra, outExtraSize);
    FileStream file;
    if (!name) return -3;
    if (file.LoadFile(name) != 0 || !file.Data()) {
        ReportMissingFile("picture", name);
        return -3;
    }
    const void* data = file.Data();
    const std::uint32_t size = file.Size();
    // The name the stream reports becomes the cache name, while the extension is taken from the
    // name as the caller gave it.
    const std::string path = file.FileName();
    // A file whose extension does not fit its content can still be decoded: when this loader
    // fails, the search by content starts over. The allocator and release may therefore each run
    // more than once in one call, so they must cope with a second round.
    if (ImageLoadObject* loader = FindByExtension(name, false)) {
        if (DecodeWithLoader(loader, data, size, allocator, release, argument, want8Bit, progress,
                             progressArgument, path.c_str(), outOriginX, outOriginY, outExtra,
                             outExtraSize) == 0) {
            return 0;
        }
    }
    return DecodeWithCallbacks(data, size, allocator, release, argument, want8Bit, progress,
                               progressArgument, path.c_str(), outOriginX, outOriginY, outExtra,
                               outExtraSize);
}

DecodedImage* ImageLoaderHost::DecodeFromMemory(const void* data, std::uint32_t size,
                                                ImageLoadObject* loader, const char* name) {
    if (!loader) loader = FindByContent(data, size, name);
    if (!loader) return nullptr;
    HGLOBAL info = nullptr;
    HGLOBAL bits = nullptr;
    if (loader->DecodeToBuffers(data, size, &info, &bits, nullptr, nullptr) != 0) return nullptr;
    DecodedImage* image = DecodedImage::Create(info, bits);
    if (!image) return nullptr;
    // The origin and the extra data come from the loader, not from the two handles, so they are
    // moved to the image before the loader is used for another decode.
    image->SetOrigin(loader->OriginX(), loader->OriginY());
    const std::uint32_t extraSize = loader->ExtraDataSize();
    if (extraSize != 0) image->SetExtraData(loader->TakeExtraData(1), extraSize);
    return image;
}

DecodedImage* ImageLoaderHost::DecodeByNameCached(const char* name) {
    if (!name) return nullptr;
    // The cache keys a picture by the path it was found at, and that path is what gets loaded:
    // the name is resolved once, so the picture cached is the one found.
    char path[kPathCapacity] = "";
    if (m_cache.Enabled()) {
        // Without a file system there is no path to use as a key, and a result above zero counts
        // as not found.
        if (!g_virtualFileSystem || g_virtualFileSystem->LocateFile(path, name, nullptr) > 0) {
            ReportMissingFile("picture", name);
            return nullptr;
        }
        // Lookup has already added the caller's reference, so a hit goes out as it is, without
        // loading the file.
        if (DecodedImage* hit = m_cache.Lookup(path)) return hit;
    }
    FileStream file;
    // With the cache off nothing has filled the path, so the name itself is loaded.
    if (file.LoadFile(m_cache.Enabled() ? path : name) != 0 || !file.Data()) {
        ReportMissingFile("picture", name);
        return nullptr;
    }
    DecodedImage* image = nullptr;
    if (ImageLoadObject* loader = FindByExtension(name, false)) {
        image = DecodeFromMemory(file.Data(), file.Size(), loader, name);
    }
    // The null loader asks for a search by content. This is reached when no loader lists the
    // extension or when the listed one failed.
    if (!image) image = DecodeFromMemory(file.Data(), file.Size(), nullptr, name);
    // The result of Insert does not matter here: the caller's reference stays with the returned
    // image whether or not the cache adds its own.
    if (image && m_cache.Enabled()) m_cache.Insert(image, path);
    return image;
}

std::int32_t ImageLoaderHost::Encode(const char* target, std::int32_t mode, const void* pixels,
                                     std::int32_t width, std::int32_t height,
                                     std::int32_t bitDepth, std::int32_t sourceStride,
                                     const std::uint32_t* palette, std::int32_t type,
                                     GllProgress progress, void* progressArgument) {
    // CanEncode is asked only in the search by extension; a loader chosen by type answers with the
    // code of its own Encode.
    ImageLoadObject* loader = type != 0 ? FindByType(type) : FindByExtension(target, true);
    if (!loader) return 1;
    FileStream file;
    if (!target || file.Create(target, true) != 0) return -3;
    // Copied before encoding, because the failure path needs the name after the stream is closed.
    const std::string path = file.FileName();
    const std::int32_t code = loader->Encode(mode, pixels, width, height, bitDepth, sourceStride,
                                             WriteToFile, &file, palette, progress,
                                             progressArgument);
    if (code != 0) {
        // Closed first, since an open handle can keep DeleteFileA from removing the partial file.
        file.Close();
        DeleteFileA(path.c_str());
    }
    return code;
}

std::uint64_t ImageLoaderHost::ChooseCacheLimit(std::int32_t megabytes, std::uint64_t ram) {
    // An explicit size is capped at half the memory: 100 megabytes on a machine with 128 gives 64.
    // Zero gives 0, which turns the cache off.
    if (megabytes >= 0) {
        return std::min<std::uint64_t>(static_cast<std::uint64_t>(megabytes) * kMegabyte, ram / 2);
    }
    std::uint64_t limit;
    // The upper bounds are inclusive: exactly 128 megabytes of memory gives a limit of 10, and one
    // byte more gives 20. Up to 96 the cache stays off.
    if (ram <= 96 * kMegabyte) {
        limit = 0;
    } else if (ram <= 128 * kMegabyte) {
        limit = 10 * kMegabyte;
    } else if (ram <= 192 * kMegabyte) {
        limit = 20 * kMegabyte;
    } else if (ram <= 256 * kMegabyte) {
        limit = 30 * kMegabyte;
    } else if (ram <= 512 * kMegabyte) {
        limit = 64 * kMegabyte;
    } else {
        limit = 80 * kMegabyte;
    }
    return std::min(limit, ram);
}

void ImageLoaderHost::SetCacheLimit(std::int32_t megabytes) {
    MEMORYSTATUS status = {};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    m_cache.SetLimit(ChooseCacheLimit(megabytes, status.dwTotalPhys));
}

std::int32_t ImageLoaderHost::CacheInsert(DecodedImage* image, const char* name) {
    return m_cache.Insert(image, name);
}

DecodedImage* ImageLoaderHost::CacheLookup(const char* name) { return m_cache.Lookup(name); }

std::int32_t ImageLoaderHost::Preload(const char* name) {
    if (!m_cache.Enabled()) return 1;
    DecodedImage* image = DecodeByNameCached(name);
    if (!image) return 2;
    // The cache holds its own reference, so dropping this one leaves a stored picture in place. A
    // picture that was already cached also ends here, now as the most recent.
    ReleaseObject(image);
    return 0;
}
