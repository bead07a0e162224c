/*
 * Keeps an ordered list of decoder records and uses it to turn a file or stream into a
 * SoundDecoder. Built-in and plug-in decoders both enter through AddRecord, which puts the decode
 * object and its library under a shared source. OpenDecoder gets a stream, Search offers it to the
 * records, and Hosted wraps the decoder that comes back so that it holds the same source. Inside,
 * failures travel as exceptions, which OpenDecoder turns into a code and a null result.
 */
#include "framework/sound/sound_decoder_host.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "framework/files/author_log.h"
#include "framework/files/file_stream.h"
#include "framework/interfaces/deleting_destructor.h"
#include "framework/files/path_utilities.h"
#include "framework/plugins/plugin_folder_scan.h"
#include "framework/plugins/plugin_module.h"

SoundDecoderHost* g_soundDecoderHost = nullptr;

namespace {

// Extensions are compared in a buffer of this size; a longer one matches nothing.
constexpr std::size_t kExtensionCapacity = 256;

void DeleteDecodeObject(SoundDecodeObject* object) {
    if (object) object->DeletingDestructor(xm::kDeleteMemory);
}

// A decoder handed out by the host: the plug-in's decoder, with a hold on the source that made
// it, dropped only after the plug-in's decoder is deleted.
class HostedDecoder final : public WithDeletingDestructor<HostedDecoder, SoundDecoder> {
public:
    HostedDecoder(SoundDecoder* decoder, std::shared_ptr<SllDecoderSource> source)
        : m_source(std::move(source)), m_decoder(decoder) {}
    // The body runs before the members are destroyed, so the plug-in's decoder is deleted while
    // m_source still keeps its library loaded.
    ~HostedDecoder() { m_decoder->DeletingDestructor(xm::kDeleteMemory); }

    std::uint32_t XM_METHOD Length() override { return m_decoder->Length(); }
    std::uint32_t XM_METHOD DataSize() override { return m_decoder->DataSize(); }
    std::int32_t XM_METHOD Seek(std::uint32_t milliseconds) override { return m_decoder->Seek(milliseconds); }
    std::int64_t XM_METHOD Tell() override { return m_decoder->Tell(); }
    std::uint8_t XM_METHOD IsAtEnd() override { return m_decoder->IsAtEnd(); }
    std::uint32_t XM_METHOD Read(void* buffer, std::uint32_t count) override { return m_decoder->Read(buffer, count); }
    const WAVEFORMATEX* XM_METHOD Format() override { return m_decoder->Format(); }

private:
    std::shared_ptr<SllDecoderSource> m_source;
    SoundDecoder* m_decoder;
};

// The wrapper copies `source`, so the share it holds outlasts the record when that is unloaded.
SoundDecoder* Hosted(SoundDecoder* decoder, const std::shared_ptr<SllDecoderSource>& source) {
    HostedDecoder* const hosted = new (std::nothrow) HostedDecoder(decoder, source);
    if (!hosted) {
        decoder->DeletingDestructor(xm::kDeleteMemory);
        throw kSllOutOfMemory;
    }
    return hosted;
}

}  // namespace

SllDecoderSource::~SllDecoderSource() {
    // A plug-in's decode object has its code in the library, so it must go before the library is
    // freed.
    DeleteDecodeObject(decodeObject);
    FreePluginLibrary(module);
}

SoundDecoderHost::~SoundDecoderHost() { UnloadAll(); }

// Gives the record a fresh source. The pointers go into it only once it exists, and are cleared
// again if the list cannot grow; otherwise the dying source would free what the caller is about to
// free too.
bool SoundDecoderHost::AddRecord(SllDecoderRecord record) {
    try {
        record.source = std::make_shared<SllDecoderSource>();
    } catch (const std::exception&) {
        return false;
    }
    record.source->decodeObject = record.decodeObject;
    record.source->module = record.module;
    try {
        m_records.push_back(record);
    } catch (const std::exception&) {
        // Not taken over: the caller still frees both.
        record.source->decodeObject = nullptr;
        record.source->module = nullptr;
        return false;
    }
    return true;
}

// After an erase the next record slides into slot i, so i moves on only past a record that stays.
// With types 1, 2, 2 and type 2 to remove, i stops at 1 and both go from that slot.
void SoundDecoderHost::RemoveWhere(bool all, std::int32_t type) {
    for (std::size_t i = 0; i < m_records.size();) {
        if (!all && m_records[i].type != type) {
            ++i;
            continue;
        }
        // Its source goes now, or with the last decoder it made.
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void SoundDecoderHost::UnloadByType(std::int32_t type) { RemoveWhere(false, type); }

void SoundDecoderHost::UnloadAll() { RemoveWhere(true, 0); }

// Both out-of-memory paths delete the decode object here, because AddRecord leaves it with its
// caller when it fails. The library is null, as a built-in has none.
std::int32_t SoundDecoderHost::RegisterBuiltin(SoundDecodeObject* decodeObject,
                                               const char* extensions, const char* typeString,
                                               std::int32_t type, SllAssistFuncPtr assist,
                                               SllAssistFunc2Ptr assist2,
                                               SllConfigDlgFunc configDlg) {
    if (!decodeObject) return 1;
    std::vector<std::string> list;
    try {
        list = ReadExtensionList(extensions);
    } catch (const std::exception&) {
        DeleteDecodeObject(decodeObject);
        return 2;
    }
    if (AddRecord({type, typeString, std::move(list), decodeObject, nullptr, assist, assist2, configDlg, nullptr})) {
        return 0;
    }
    DeleteDecodeObject(decodeObject);
    return 2;
}

// LoadFormatPlugin hands over an entry and the lambda turns it into a record. A failed AddRecord
// is thrown as bad_alloc, since it leaves the object and library with the loader, which is given
// DeleteDecodeObject for the object.
std::int32_t SoundDecoderHost::LoadPlugin(const char* path) {
    static const FormatPluginNames kNames = {"GetSllType", "GetSllTypeString", "GetSllSupportExt",
                                             "SllAssistFunc", "SllAssistFunc2",
                                             "GetSllDecodeObject", "SllConfigDlg"};
    return LoadFormatPlugin<SoundDecodeObject>(
        path, kNames,
        [this](const FormatPluginEntry<SoundDecodeObject>& entry) {
            if (!AddRecord({entry.type, entry.typeString, entry.extensions, entry.object, entry.library,
                            ExportAs<SllAssistFuncPtr>(entry.assist), ExportAs<SllAssistFunc2Ptr>(entry.assist2),
                            ExportAs<SllConfigDlgFunc>(entry.configDlg), nullptr})) {
                throw std::bad_alloc();
            }
        },
        DeleteDecodeObject);
}

std::int32_t SoundDecoderHost::ScanFolder(const char* folder) {
    return ScanPluginFolder(folder, "*.SLL", [this](const char* path) { return LoadPlugin(path); });
}

// The name's extension is put in upper case because the lists are, so "theme.ogg" looks for "OGG".
// A name without an extension gives null, as does an extension of 256 characters or more.
SoundDecodeObject* SoundDecoderHost::FindByExtension(const char* fileName) {
    if (!fileName) return nullptr;
    char extension[kPathCapacity];
    GetExtensionPart(fileName, extension);
    if (extension[0] == '\0' || std::strlen(extension) >= kExtensionCapacity) return nullptr;
    UpperCaseName(extension);
    for (const auto& record : m_records) {
        for (const auto& listed : record.extensions) {
            if (listed == extension) return record.decodeObject;
        }
    }
    return nullptr;
}

SoundDecodeObject* SoundDecoderHost::FindByType(std::int32_t type) {
    for (const auto& record : m_records) {
        if (record.type == type) return record.decodeObject;
    }
    return nullptr;
}

SllAssistFunc2Ptr SoundDecoderHost::FindAssistFunc2(std::int32_t type) {
    for (const auto& record : m_records) {
        if (record.type == type) return record.assist2;
    }
    return nullptr;
}

// The first pass tries the record whose extension matched, the second the others in order: with
// records A, B, C and C listing the extension, the order is C, A, B. When `first` is null no
// record equals it, so the first pass does nothing and the second tries them all.
SoundDecoder* SoundDecoderHost::Search(const char* fileName, FileStreamBase* stream) {
    SoundDecodeObject* first = fileName ? FindByExtension(fileName) : nullptr;
    for (const auto& record : m_records) {
        if (record.decodeObject != first) continue;
        if (SoundDecoder* decoder = first->Open(stream, nullptr)) return Hosted(decoder, record.source);
        break;
    }
    for (const auto& record : m_records) {
        if (record.decodeObject == first) continue;
        if (SoundDecoder* decoder = record.decodeObject->Open(stream, nullptr)) return Hosted(decoder, record.source);
    }
    throw kSllNoDecoder;
}

SoundDecoder* SoundDecoderHost::OpenDecoder(const char* fileName, FileStreamBase* stream,
                                            bool streaming, std::int32_t* outCode) {
    std::unique_ptr<FileStream> made;
    SoundDecoder* decoder = nullptr;
    std::int32_t code = kSllOk;
    try {
        if (!stream) {
            made.reset(new (std::nothrow) FileStream);
            if (!made) throw kSllOutOfMemory;
            // Starts as a failure so that LoadFile also runs when streaming was not asked for or
            // the whole-file flag is set.
            std::int32_t opened = 1;
            if (streaming && !m_wholeFile) opened = made->OpenStream(fileName);
            // A compressed archive entry has no stream: it is decoded from memory instead.
            if (opened != 0) opened = made->LoadFile(fileName);
            if (opened != 0) {
                ReportMissingFile("sound", fileName);
                throw kSllCannotOpen;
            }
            stream = made.get();
        }
        decoder = Search(fileName, stream);
        // Search returns only with a decoder, which now owns the stream, so the hold is dropped
        // without deleting it.
        made.release();
        // A plug-in's decoder whose claimed size or length is past what the buffers hold is
        // refused; it has the stream, which goes with it.
        if (decoder->DataSize() > kMostDecodedBytes || decoder->Length() > kMostDecodedBytes) {
            decoder->DeletingDestructor(xm::kDeleteMemory);
            // Cleared before the throw, because the return after the catch blocks hands back this
            // variable.
            decoder = nullptr;
            throw kSllFailed;
        }
    } catch (ESllErrorCode failure) {
        code = failure;
    } catch (...) {
        code = kSllFailed;
    }
    if (outCode) *outCode = code;
    return decoder;
}
