/*
 * Loads the decoder DLL, binds its exports all or nothing, and makes one stream decoder for each
 * opened file. The constructor reports no error: a failed load leaves the module null, and Open
 * then answers with a code instead of a decoder. Open either hands back a working decoder with
 * code 0, or null with the reason.
 */
#include "framework/sound/ogg_vorbis_dll.h"

#include <new>

#include "framework/files/path_utilities.h"
#include "framework/plugins/plugin_module.h"
#include "framework/sound/ogg_vorbis_stream.h"

// The written zero and the literal's own terminator make two in a row, which marks the end of a
// list of strings.
const char OggVorbisDll::kExtensions[] = "OGG\0";
const char OggVorbisDll::kTypeString[] = "Ogg Vorbis format";
const char OggVorbisDll::kLibraryName[] = "kqvorbis.dll";

namespace {

template <class F>
bool Bind(HMODULE module, const char* name, F* out) {
    *out = GetExportAs<F>(module, name);
    return *out != nullptr;
}

bool BindAll(HMODULE module, KqVorbisEntryPoints* entry) {
    // Looked up in this order; the state size is checked as soon as it can be asked.
    if (!Bind(module, "Query_sizeof_OggVorbis_File", &entry->querySizeof)) return false;
    // Each stream keeps the DLL's decoder state in a fixed array of its own, so a DLL whose state
    // is larger would write past it.
    const int stateSize = entry->querySizeof();
    if (stateSize < 0 || stateSize > KQ_OGG_VORBIS_FILE_CAPACITY) return false;
    return Bind(module, "kq_ov_clear", &entry->clear) &&
           Bind(module, "kq_ov_open_callbacks", &entry->openCallbacks) &&
           Bind(module, "kq_ov_seekable", &entry->seekable) &&
           Bind(module, "kq_ov_pcm_total", &entry->pcmTotal) &&
           Bind(module, "kq_ov_time_total", &entry->timeTotal) &&
           Bind(module, "kq_ov_raw_seek", &entry->rawSeek) &&
           Bind(module, "kq_ov_time_seek", &entry->timeSeek) &&
           Bind(module, "kq_ov_raw_tell", &entry->rawTell) &&
           Bind(module, "kq_ov_pcm_tell", &entry->pcmTell) &&
           Bind(module, "kq_ov_time_tell", &entry->timeTell) &&
           Bind(module, "kq_ov_info", &entry->info) && Bind(module, "kq_ov_read", &entry->read) &&
           Bind(module, "kq_SetCPUType", &entry->setCpuType) &&
           Bind(module, "kq_DetectCPU", &entry->detectCpu);
}

}  // namespace

OggVorbisDll::OggVorbisDll(const char* path) {
    HMODULE module = nullptr;
    if (LoadPluginLibrary(path, &module) != 0) return;
    // Bound into a local table first, so that a DLL lacking an export leaves the members empty.
    KqVorbisEntryPoints entry{};
    if (!BindAll(module, &entry)) {
        FreeLibrary(module);
        return;
    }
    // The DLL is told which processor it runs on before any stream can be opened through it.
    entry.setCpuType(entry.detectCpu());
    plugin_images::Loaded(module);
    m_module = module;
    m_entry = entry;
}

OggVorbisDll::~OggVorbisDll() {
    FreePluginLibrary(m_module);
}

SoundDecoder* XM_METHOD OggVorbisDll::Open(FileStreamBase* stream, std::int32_t* outCode) {
    std::int32_t code = 0;
    OggVorbisStream* decoder = nullptr;
    if (!m_module) {
        code = -2;
    } else if (!stream) {
        code = kSllNoStream;
    } else {
        try {
            decoder = new (std::nothrow) OggVorbisStream(m_entry);
            code = decoder ? decoder->Open(stream) : kSllOutOfMemory;
        } catch (...) {
            code = kSllFailed;
        }
        // When the decoder's Open returns a refusal it has already forgotten the stream, so
        // deleting the decoder leaves the stream with the caller, rewound for another decoder to
        // try.
        if (code != 0) {
            delete decoder;
            decoder = nullptr;
            stream->SeekSet(0);
        }
    }
    if (outCode) *outCode = code;
    return decoder;
}
