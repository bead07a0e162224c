/*
 * Decodes Ogg Vorbis samples through OggVorbisDll and checks format, length, pitch, seeking and
 * the refusal of unsuitable data. Open hands a FileStream to the DLL wrapper: when a decoder comes
 * back it has taken the stream over, and when none does the test still owns the stream and
 * releases it. A refused stream must stand at its start again, because the plugin host offers the
 * same stream to the next decoder. The tests with claimed lengths and damage write altered copies
 * of a good sample and open those.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <float.h>
#include <memory>
#include <vector>

#include "framework/files/file_stream.h"
#include "framework/sound/ogg_vorbis_dll.h"
#include "tests/framework/sound/sound_test_fixture.h"
#include "tests/support/ogg_page_editor.h"

namespace {

// Sign changes of one channel of interleaved 16-bit PCM.
int ZeroCrossings(const std::vector<std::uint8_t>& pcm, int channels, int channel) {
    // A sine changes sign twice in each cycle, so a 440 Hz tone of one second gives about 880
    // crossings. Zero counts as positive, and the first sample only sets the sign to compare with.
    int crossings = 0;
    bool wasNegative = false;
    const std::size_t frames = pcm.size() / 2 / channels;
    for (std::size_t i = 0; i < frames; ++i) {
        std::int16_t sample;
        std::memcpy(&sample, &pcm[(i * channels + channel) * 2], 2);
        const bool negative = sample < 0;
        if (i > 0 && negative != wasNegative) ++crossings;
        wasNegative = negative;
    }
    return crossings;
}

class OggVorbisTest : public SoundTestBase {
protected:
    // A FileStream (made with new, as decoders take them over) loaded with a sample.
    static FileStream* Open(const char* sample) {
        FileStream* stream = new FileStream;
        EXPECT_EQ(0, stream->LoadFile(Sample(sample).c_str()));
        return stream;
    }

    OggVorbisDll m_dll{KqVorbisPath().c_str()};
};

TEST_F(OggVorbisTest, BindsOnlyAWholeDllWithAStateThatFits) {
    EXPECT_TRUE(m_dll.IsLoaded());
    const struct {
        const char* name;
        bool loaded;
    } cases[] = {
        {"kqvorbis_unseekable.dll", true},
        {"kqvorbis_size961.dll", false},
        {"kqvorbis_no_read.dll", false},
        {"kqvorbis_absent.dll", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OggVorbisDll dll(plugintest::BinaryFile(c.name).c_str());
        EXPECT_EQ(c.loaded, dll.IsLoaded());
        // The checks below are for the refused DLLs: the module must not stay loaded, and Open
        // must give -2 and leave the stream to the caller.
        if (c.loaded) continue;
        EXPECT_FALSE(plugintest::IsModuleLoaded(c.name));
        std::int32_t code = 0;
        FileStream* stream = Open("mono22050.ogg");
        EXPECT_EQ(nullptr, dll.Open(stream, &code));
        EXPECT_EQ(-2, code);
        ReleaseObject(stream);
    }
}

TEST_F(OggVorbisTest, MonoFileHasItsFormatLengthAndPitch) {
    std::int32_t code = -1;
    ASSERT_TRUE(m_dll.IsLoaded());
    SoundDecoderPtr decoder(m_dll.Open(Open("mono22050.ogg"), &code));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(0, code);
    const WAVEFORMATEX& format = *decoder->Format();
    EXPECT_EQ(WAVE_FORMAT_PCM, format.wFormatTag);
    EXPECT_EQ(1, format.nChannels);
    EXPECT_EQ(22050u, format.nSamplesPerSec);
    EXPECT_EQ(44100u, format.nAvgBytesPerSec);
    EXPECT_EQ(2, format.nBlockAlign);
    EXPECT_EQ(16, format.wBitsPerSample);
    EXPECT_EQ(18, format.cbSize);
    EXPECT_EQ(1000u, decoder->Length());
    const std::vector<std::uint8_t> pcm = ReadAll(*decoder);
    EXPECT_EQ(decoder->DataSize(), pcm.size());
    // One second of 22050 samples at 2 bytes each.
    EXPECT_EQ(44100u, pcm.size());
    // That is a tone of 440 Hz; the 2 % leaves room for what lossy coding does to samples near
    // zero.
    EXPECT_NEAR(880, ZeroCrossings(pcm, 1, 0), 880 * 0.02);
}

TEST_F(OggVorbisTest, StereoChannelsKeepTheirOrderAndPitch) {
    SoundDecoderPtr decoder(m_dll.Open(Open("stereo44100.ogg"), nullptr));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(2, decoder->Format()->nChannels);
    EXPECT_EQ(176400u, decoder->Format()->nAvgBytesPerSec);
    const std::vector<std::uint8_t> pcm = ReadAll(*decoder, 4096);
    ASSERT_EQ(decoder->DataSize(), pcm.size());
    EXPECT_EQ(44100u * 4, pcm.size());
    EXPECT_NEAR(880, ZeroCrossings(pcm, 2, 0), 880 * 0.02);
    // The second channel holds a tone of about 1000 Hz, so swapped channels would show as swapped
    // counts.
    EXPECT_NEAR(2000, ZeroCrossings(pcm, 2, 1), 2000 * 0.02);
}

TEST_F(OggVorbisTest, TheSamplesDoNotDependOnTheCallersFloatingPointPrecision) {
    // A refill thread decodes at the precision its thread started with, the main thread at its
    // own: the same file must give the same samples on both.
    const unsigned int saved = _controlfp(0, 0);
    std::vector<std::vector<std::uint8_t>> outputs;
    for (unsigned int precision : {_PC_64, _PC_53, _PC_24}) {
        // Sets the precision for this thread only, to stand in for threads that start with
        // different settings.
        _controlfp(precision, _MCW_PC);
        SoundDecoderPtr decoder(m_dll.Open(Open("stereo44100.ogg"), nullptr));
        outputs.push_back(decoder ? ReadAll(*decoder, 5000) : std::vector<std::uint8_t>());
        // Decoding must also leave the caller's precision as it found it.
        EXPECT_EQ(precision, _controlfp(0, 0) & _MCW_PC);
    }
    // Put back before the first ASSERT, which would leave the test on failure and let the lowest
    // precision reach later tests.
    _controlfp(saved, _MCW_PC);
    ASSERT_EQ(176400u, outputs[0].size());
    EXPECT_TRUE(outputs[0] == outputs[1]);
    EXPECT_TRUE(outputs[0] == outputs[2]);
}

TEST_F(OggVorbisTest, TheEndIsShortThenEmptyUntilASeek) {
    SoundDecoderPtr decoder(m_dll.Open(Open("mono22050.ogg"), nullptr));
    ASSERT_TRUE(decoder);
    const std::uint32_t size = decoder->DataSize();
    std::vector<std::uint8_t> first(size + 1000);
    // Asking for 1000 bytes more than there are gives a short count, not an error; only the read
    // after that returns 0.
    EXPECT_EQ(size, decoder->Read(first.data(), size + 1000));
    EXPECT_NE(0, decoder->IsAtEnd());
    EXPECT_EQ(0u, decoder->Read(first.data(), 100));

    const struct {
        std::uint32_t ms;
        std::int32_t result;
        std::uint32_t remaining;  // bytes left after the seek, when it succeeds
    } cases[] = {
        {1000, kSoundSeekPastEnd, 0},
        {5000, kSoundSeekPastEnd, 0},
        {500, kSoundSeekDone, 22050},
        {0, kSoundSeekDone, 44100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        // The sound lasts 1000 ms, so a seek to exactly 1000 is already past the end. A seek to
        // 500 leaves 44100 - 22050 = 22050 bytes.
        EXPECT_EQ(c.result, decoder->Seek(c.ms));
        if (c.result != kSoundSeekDone) continue;
        EXPECT_EQ(0, decoder->IsAtEnd());
        EXPECT_EQ(c.ms, static_cast<std::uint32_t>(decoder->Tell()));
        const std::vector<std::uint8_t> rest = ReadAll(*decoder, 3000);
        EXPECT_EQ(c.remaining, rest.size());
        // The bytes after a seek must equal the tail of the first full read, which shows that the
        // seek lands on the exact sample.
        EXPECT_TRUE(std::equal(rest.begin(), rest.end(), first.begin() + (size - rest.size())));
    }
}

TEST_F(OggVorbisTest, UnseekableStreamsAreRefusedAtTheirStartForTheNextDecoder) {
    auto* unseekable = new OggVorbisDll(plugintest::BinaryFile("kqvorbis_unseekable.dll").c_str());
    FileStream* stream = Open("mono22050.ogg");
    std::int32_t code = -1;
    EXPECT_EQ(nullptr, unseekable->Open(stream, &code));
    EXPECT_EQ(2, code);
    EXPECT_EQ(0, stream->Tell());
    ReleaseObject(stream);

    ASSERT_EQ(0, m_host.RegisterBuiltin(unseekable, OggVorbisDll::kExtensions,
                                        OggVorbisDll::kTypeString, 2, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, m_host.RegisterBuiltin(new OggVorbisDll(KqVorbisPath().c_str()), "OGX\0",
                                        OggVorbisDll::kTypeString, 2, nullptr, nullptr, nullptr));
    // The first DLL refuses this file, as shown above, so the host has to go on to the second,
    // although that one is registered under another extension.
    SoundDecoderPtr decoder(m_host.OpenDecoder(Sample("mono22050.ogg").c_str(), nullptr, true, &code));
    ASSERT_TRUE(decoder);
    EXPECT_EQ(44100u, ReadAll(*decoder).size());
}

TEST_F(OggVorbisTest, OtherDataIsRefusedWithTheStreamBackAtItsStart) {
    WriteTsnd("a.tsn", testsupport::TsndSound{});
    FileStream* stream = new FileStream;
    ASSERT_EQ(0, stream->OpenStream("a.tsn"));
    std::int32_t code = -1;
    EXPECT_EQ(nullptr, m_dll.Open(stream, &code));
    EXPECT_EQ(1, code);
    EXPECT_EQ(0, stream->Tell());
    // A null stream has a code of its own, apart from the 1 for data that is not Ogg Vorbis.
    EXPECT_EQ(nullptr, m_dll.Open(nullptr, &code));
    EXPECT_EQ(kSllNoStream, code);
    ReleaseObject(stream);
}

TEST_F(OggVorbisTest, StreamedArchiveReadsMatchTheLoadedFile) {
    SoundDecoderPtr loaded(m_dll.Open(Open("stereo44100.ogg"), nullptr));
    FileStream* streamed = new FileStream;
    ASSERT_EQ(0, streamed->OpenStream(Sample("stereo44100.ogg").c_str()));
    SoundDecoderPtr decoder(m_dll.Open(streamed, nullptr));
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(decoder);
    // Uneven chunks of 777 whole 4-byte frames make the streamed reads break at other places than
    // the loaded ones, and the samples must still agree.
    EXPECT_EQ(ReadAll(*loaded), ReadAll(*decoder, 777 * 4));
}

// The length a stream claims is its last page's granule position, 64 bits a file may set to
// anything (with the page's checksum right): a claim past what a decoder's sizes hold is refused,
// never cut to 32 bits; a claim that fits is the size, whatever the pages hold.
TEST_F(OggVorbisTest, AClaimedLengthPastTheSizesIsRefusedNotCut) {
    const std::vector<std::uint8_t> good = testsupport::ReadFile(Sample("mono22050.ogg"));
    ASSERT_EQ(22050u, testsupport::LastGranule(good)) << "one second, mono 16-bit";
    const struct {
        const char* what;
        std::uint64_t granule;
        std::uint32_t dataSize;  // 0: refused
    } rows[] = {
        {"as made", 22050, 44100},
        {"2^31 + 11,025 samples: 2^32 + 22,050 bytes", (1ull << 31) + 11025, 0},
        {"2^32 + 11,025 samples", (1ull << 32) + 11025, 0},
        {"2^30 samples: 2^31 bytes", 1ull << 30, 0},
        {"a sample fewer: the most bytes", (1ull << 30) - 1, 0x7FFFFFFE},
        {"two seconds", 44100, 88200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The refused claims are chosen to look harmless when cut: 2^31 + 11,025 samples are 2^32
        // + 22,050 bytes, which 32 bits would keep as 22,050. The largest accepted claim gives
        // (2^30 - 1) x 2 = 0x7FFFFFFE bytes.
        const std::vector<std::uint8_t> claimed = testsupport::WithLastGranule(good, row.granule);
        ASSERT_FALSE(claimed.empty());
        ASSERT_TRUE(testsupport::WriteFile(Game("claimed.ogg"), claimed));
        FileStream* stream = new FileStream;
        ASSERT_EQ(0, stream->LoadFile("claimed.ogg"));
        std::int32_t code = -1;
        SoundDecoderPtr decoder(m_dll.Open(stream, &code));
        if (row.dataSize == 0) {
            EXPECT_FALSE(decoder);
            EXPECT_EQ(1, code);
            EXPECT_EQ(0, stream->Tell()) << "the stream is left for the next decoder";
            ReleaseObject(stream);
            continue;
        }
        ASSERT_TRUE(decoder);
        EXPECT_EQ(row.dataSize, decoder->DataSize());
        // The granule is 64 bits wide, so the product does not wrap: 2^30 - 1 samples give
        // 48,695,774 ms.
        EXPECT_EQ(row.granule * 1000 / 22050, decoder->Length());
    }
}

TEST_F(OggVorbisTest, DamagedFilesAreRefusedOrDecodeConsistently) {
    const std::vector<std::uint8_t> good = testsupport::ReadFile(Sample("mono22050.ogg"));
    ASSERT_FALSE(good.empty());
    // A fixed seed repeats the same damage in every run, so a failing round can be found again by
    // its number.
    std::uint32_t seed = 20240611;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 60; ++round) {
        std::vector<std::uint8_t> damaged = good;
        const int flips = 1 + next() % 8;
        for (int i = 0; i < flips; ++i) {
            // The value is between 1 and 255, never 0, so each of these steps really changes a
            // byte.
            damaged[next() % damaged.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
        }
        // Every fourth round also cuts the file at a random length, which may be 0.
        if (round % 4 == 0) damaged.resize(next() % damaged.size());
        ASSERT_TRUE(testsupport::WriteFile(Game("d.ogg"), damaged));
        FileStream* stream = new FileStream;
        ASSERT_EQ(0, stream->LoadFile("d.ogg"));
        std::int32_t code = -1;
        SoundDecoderPtr decoder(m_dll.Open(stream, &code));
        if (!decoder) {
            EXPECT_NE(0, code);
            EXPECT_EQ(0, stream->Tell());
            ReleaseObject(stream);
            continue;
        }
        const std::vector<std::uint8_t> pcm = ReadAll(*decoder, 5000);
        // Damaged pages may lose samples, so fewer bytes than claimed are fine, but more would
        // overrun a buffer made from DataSize.
        EXPECT_LE(pcm.size(), decoder->DataSize()) << "round " << round;
        EXPECT_EQ(0u, pcm.size() % decoder->Format()->nBlockAlign);
    }
}

}  // namespace
