/*
 * Turns whatever a sound decoder delivers into a RIFF/WAVE stream. The header goes out first with
 * provisional sizes, the data follows in pieces, and both size fields are patched at the end with
 * the count really written, so the output must be able to seek. The put helpers throw on a short
 * write, and WriteSoundAsWave turns that into a result code. The file-level function opens both
 * ends and deletes its file when the code is not success.
 */
#include "framework/sound/wave_export.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/files/file_stream.h"
#include "framework/sound/sound_decoder_host.h"

namespace {

constexpr std::uint32_t kPieceBytes = 32768;
constexpr std::uint32_t kFormatChunkBytes = 18;
// The RIFF size counts everything after its own field but the data: "WAVE", the format chunk and
// the data chunk's header.
constexpr std::uint32_t kRiffOverhead = 4 + 8 + kFormatChunkBytes + 8;

class WriteFailed {};

void Put(FileStreamBase& out, const void* bytes, std::uint32_t count) {
    if (out.Write(bytes, count) != count) throw WriteFailed();
}

// RIFF numbers are little-endian, so the low byte goes first: 38 is written as the bytes 38, 0, 0,
// 0.
void PutWord(FileStreamBase& out, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    Put(out, bytes, 4);
}

void PutHalf(FileStreamBase& out, std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                   static_cast<std::uint8_t>(value >> 8)};
    Put(out, bytes, 2);
}

// Leaves the stream just after the patched word, so it may run only once all the data is out. A
// negative position counts as a failed write.
void PutWordAt(FileStreamBase& out, std::int32_t position, std::uint32_t value) {
    if (position < 0 || out.SeekSet(position) != 0) throw WriteFailed();
    PutWord(out, value);
}

}  // namespace

std::int32_t WriteSoundAsWave(SoundDecoder& decoder, FileStreamBase& out) {
    try {
        const WAVEFORMATEX* format = decoder.Format();
        if (!format) return kWaveExportFailed;
        // An upper limit, not the expected length: one second beyond the stated size lets a
        // decoder deliver slightly more than it announced, yet ends the loop for one that never
        // stops.
        std::uint32_t remaining = decoder.DataSize() + format->nAvgBytesPerSec;
        Put(out, "RIFF", 4);
        const std::int32_t riffSizeAt = out.Tell();
        PutWord(out, kRiffOverhead);
        Put(out, "WAVEfmt ", 8);
        PutWord(out, kFormatChunkBytes);
        PutHalf(out, format->wFormatTag);
        PutHalf(out, format->nChannels);
        PutWord(out, format->nSamplesPerSec);
        PutWord(out, format->nAvgBytesPerSec);
        PutHalf(out, format->nBlockAlign);
        PutHalf(out, format->wBitsPerSample);
        // The record goes out as the decoder gives it, its last field included.
        PutHalf(out, format->cbSize);
        Put(out, "data", 4);
        const std::int32_t dataSizeAt = out.Tell();
        PutWord(out, remaining);

        std::unique_ptr<std::uint8_t[]> piece(new (std::nothrow) std::uint8_t[kPieceBytes]);
        if (!piece) return kWaveExportOutOfMemory;
        std::uint32_t total = 0;
        while (remaining > 0) {
            const std::uint32_t read = decoder.Read(piece.get(), kPieceBytes);
            // A count above the buffer size cannot be valid data, so it ends the sound just as
            // zero does.
            if (read == 0 || read > kPieceBytes) break;
            const std::uint32_t take = read < remaining ? read : remaining;
            Put(out, piece.get(), take);
            total += take;
            remaining -= take;
        }
        // With 1000 data bytes the RIFF field becomes 38 + 1000 = 1038 and the data field 1000, in
        // a file of 1046 bytes.
        PutWordAt(out, riffSizeAt, kRiffOverhead + total);
        PutWordAt(out, dataSizeAt, total);
        return kWaveExportOk;
    } catch (const WriteFailed&) {
        return kWaveExportFailed;
    } catch (...) {
        return kWaveExportFailed;
    }
}

std::int32_t ExportSoundAsWave(const char* source, const char* destination,
                               SoundDecoderHost* host) {
    if (!host) host = g_soundDecoderHost;
    if (!source || !destination || !host) return kWaveExportBadArgument;
    SoundDecoderPtr decoder(host->OpenDecoder(source, nullptr, true, nullptr));
    if (!decoder) return kWaveExportNoDecoder;
    FileStream out;
    if (out.Create(destination, true) != 0) return kWaveExportCannotCreate;
    const std::int32_t code = WriteSoundAsWave(*decoder, out);
    if (code != kWaveExportOk) {
        // A file that lacks part of the sound must not pass for a whole one.
        char written[kPathCapacity];
        // The name is copied while the stream is still open, and the stream is closed before the
        // deletion because Windows normally refuses to delete an open file.
        std::strcpy(written, out.FileName());
        out.Close();
        DeleteFileA(written);
    }
    return code;
}
