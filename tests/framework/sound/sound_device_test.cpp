/*
 * Drives the sound device against an in-memory DirectSound that can be told to refuse single
 * steps, and checks the return codes, the silent and primary buffers, and which buffers the device
 * owns. The fake's first buffer is the device's silent one, because Create makes it before any
 * sound is loaded. The last test uses no fixture and lists the output devices of the machine it
 * runs on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "framework/sound/output_devices.h"
#include "framework/sound/static_sound_buffer.h"
#include "tests/framework/sound/fake_sound_fixture.h"

namespace {

using testsupport::FakeDirectSound;
using testsupport::FakeSoundBuffer;
using testsupport::TsndSound;

class SoundDeviceTest : public FakeSoundTest {};

TEST_F(SoundDeviceTest, CreateReportsEachFailureAndHoldsNothingAfterIt) {
    const struct {
        const char* what;
        void (*arrange)(FakeDirectSound&);
        std::int32_t code;
    } cases[] = {
        {"Initialize refused", [](FakeDirectSound& f) { f.failInitialize = true; },
         kSoundDeviceInitializeFailed},
        {"no cooperative level", [](FakeDirectSound& f) { f.refusePriority = f.refuseNormal = true; },
         kSoundDeviceNoCooperativeLevel},
        {"no silent buffer", [](FakeDirectSound& f) { f.failCreates = 1; }, kSoundDeviceNoSilentBuffer},
    };
    // Each case gets its own fake and device, so a refusal set up for one cannot reach the next.
    // Both cooperative levels have to be refused in the second case, since the device falls back
    // from priority to normal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeDirectSound fake;
        fake.Install();
        c.arrange(fake);
        SoundDevice device;
        EXPECT_EQ(c.code, device.Create(nullptr, false, false, nullptr));
        EXPECT_EQ(nullptr, device.DirectSound());
        EXPECT_EQ(nullptr, device.SilentBuffer());
        // The one reference left is the fake's own, so the failed Create has released what it
        // took.
        EXPECT_EQ(1, fake.References());
    }
    SetDirectSoundFactory([](IDirectSound** out) -> HRESULT {
        *out = nullptr;
        return E_FAIL;
    });
    SoundDevice device;
    EXPECT_EQ(kSoundDeviceCreateFailed, device.Create(nullptr, false, false, nullptr));
}

TEST_F(SoundDeviceTest, FallsBackToTheNormalLevelAndMakesAShortSilentBuffer) {
    FakeDirectSound fake;
    fake.Install();
    fake.refusePriority = true;
    SoundDevice device;
    ASSERT_EQ(0, device.Create(nullptr, true, true, nullptr));
    // DirectSound lets a program set the primary format only from the priority level up, which is
    // why the fallback matters to SetPrimaryFormat below.
    EXPECT_EQ(static_cast<DWORD>(DSSCL_NORMAL), device.CooperativeLevel());
    FakeSoundBuffer* silent = fake.Buffers().at(0);
    // 800 bytes of 8-bit mono at 8000 Hz last 0.1 s.
    EXPECT_EQ(800u, silent->Size());
    EXPECT_EQ(static_cast<DWORD>(DSBCAPS_GLOBALFOCUS | DSBCAPS_LOCSOFTWARE), silent->Flags());
    EXPECT_EQ(8000u, silent->Format().nSamplesPerSec);
    EXPECT_EQ(8, silent->Format().wBitsPerSample);
    EXPECT_EQ(1, silent->Format().nBlockAlign);
    // 18 is the size of WAVEFORMATEX itself.
    EXPECT_EQ(18, silent->Format().cbSize);
    const std::vector<std::uint8_t> memory = silent->Memory();
    // 8-bit PCM is unsigned, so silence is the midpoint 0x80 and not 0.
    EXPECT_TRUE(std::all_of(memory.begin(), memory.end(), [](std::uint8_t b) { return b == 0x80; }));

    // Under the normal level there is no primary buffer to set.
    EXPECT_EQ(-1, device.SetPrimaryFormat(nullptr, true, true, nullptr, 2, 44, 16));
    EXPECT_EQ(nullptr, device.PrimaryBuffer());
}

TEST_F(SoundDeviceTest, PrimaryFormatTakesRateCodesOrRates) {
    const struct {
        std::int32_t code;
        DWORD rate;
    } cases[] = {{8, 8000}, {11, 11025}, {22, 22050}, {44, 44100}, {32000, 32000}};
    // Small codes stand for the usual rates (11 gives 11025), and 32000 is taken as the rate
    // itself. For 44 the block is 2 channels * 16 bits / 8 = 4 bytes, which makes 176400 bytes per
    // second.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(0, m_device.SetPrimaryFormat(nullptr, false, false, nullptr, 2, c.code, 16));
        EXPECT_NE(nullptr, m_device.PrimaryBuffer());
        EXPECT_EQ(c.rate, m_fake.primaryFormat.nSamplesPerSec);
        EXPECT_EQ(2, m_fake.primaryFormat.nChannels);
        EXPECT_EQ(4, m_fake.primaryFormat.nBlockAlign);
        EXPECT_EQ(c.rate * 4, m_fake.primaryFormat.nAvgBytesPerSec);
        EXPECT_EQ(18, m_fake.primaryFormat.cbSize);
    }
    m_fake.failSetFormat = true;
    // A refused format gives -2, apart from the -1 for having no primary buffer to set.
    EXPECT_EQ(-2, m_device.SetPrimaryFormat(nullptr, false, false, nullptr, 1, 22, 8));
}

TEST_F(SoundDeviceTest, PlaySilenceOnlyForABufferThatPlays) {
    StaticSoundBuffer buffer;
    WriteTsnd("a.tsn", TsndSound{});
    ASSERT_EQ(0, buffer.Load("a.tsn", 0));
    FakeSoundBuffer* silent = m_fake.Buffers().at(0);
    EXPECT_EQ(1, m_device.PlaySilence(nullptr));
    // The buffer is loaded but not playing. The call still returns 0, so only the play count tells
    // that no silence was started.
    EXPECT_EQ(0, m_device.PlaySilence(buffer.GetBuffer()));
    EXPECT_EQ(0, silent->Plays());
    ASSERT_EQ(0, buffer.Play());
    EXPECT_EQ(0, buffer.StopAndRewind());
    EXPECT_EQ(1, silent->Plays());
    EXPECT_FALSE(silent->IsLooping());
}

TEST_F(SoundDeviceTest, KeepsOnlyTheBuffersThatLoadedAndDestroysOnlyItsOwn) {
    WriteTsnd("a.tsn", TsndSound{});
    // The pointer starts as a non-null dummy, so the null check after the failed call proves that
    // the device cleared it.
    SoundBuffer* buffer = reinterpret_cast<SoundBuffer*>(1);
    EXPECT_EQ(2, m_device.CreateBufferFromFile(&buffer, "missing.tsn", 0));
    EXPECT_EQ(nullptr, buffer);
    EXPECT_EQ(2, m_device.CreateStreamingBuffer(&buffer, "missing.tsn", nullptr));
    EXPECT_TRUE(m_device.Buffers().empty());

    ASSERT_EQ(0, m_device.CreateBufferFromFile(&buffer, "a.tsn", 0));
    SoundBuffer* copy = nullptr;
    ASSERT_EQ(0, m_device.CreateBufferFromMemory(&copy, static_cast<StaticSoundBuffer*>(buffer)));
    EXPECT_EQ(m_fake.LastBuffer()->Memory(), testsupport::TsndPcm(TsndSound{}));
    SoundBuffer* stream = nullptr;
    ASSERT_EQ(0, m_device.CreateStreamingBuffer(&stream, "a.tsn", "a.tsn"));
    // The list keeps the order of creation, with static and streaming buffers together.
    EXPECT_EQ((std::vector<SoundBuffer*>{buffer, copy, stream}), m_device.Buffers());

    // This buffer lives on the stack and was not made by the device. DestroyBuffer must answer 2
    // and leave it alone, since deleting it would be undefined.
    StaticSoundBuffer foreign;
    EXPECT_EQ(1, m_device.DestroyBuffer(nullptr));
    EXPECT_EQ(2, m_device.DestroyBuffer(&foreign));
    // The copy sits in the middle of the list, so removing it must keep the buffers on both sides.
    EXPECT_EQ(0, m_device.DestroyBuffer(copy));
    EXPECT_EQ(2u, m_device.Buffers().size());
    m_device.DestroyAllBuffers();
    EXPECT_TRUE(m_device.Buffers().empty());
}

TEST(OutputDevices, ListsWhatDirectSoundEnumerates) {
    const std::int32_t result = EnumerateOutputDevices();
    // A machine may have no usable sound output, so -1 is accepted as well. The list must exist
    // exactly when the result is 0.
    ASSERT_TRUE(result == 0 || result == -1) << result;
    EXPECT_EQ(result == 0, OutputDevices() != nullptr);
    for (const OutputDevice* device = OutputDevices(); device; device = device->next) {
        // DirectSound reports its default device without a GUID, hence the null. Otherwise the
        // pointer refers to the entry's own copy.
        EXPECT_TRUE(device->guidPointer == nullptr || device->guidPointer == &device->guid);
        ASSERT_NE(nullptr, device->description);
        ASSERT_NE(nullptr, device->module);
    }
    FreeOutputDevices();
    EXPECT_EQ(nullptr, OutputDevices());
}

}  // namespace
