/*
 * Saves the sound manager's state to bytes, loads it back and compares, both with records the
 * manager wrote and with records spelled out by hand. A record holds the music fields first and
 * then one entry per channel. The main measure is that saving again after a load gives the same
 * bytes, whatever was playing before. Damaged records must be refused as a whole: the cursor stays
 * where it was and the sounds go on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/util/byte_cursor.h"
#include "tests/framework/sound/sound_manager_fixture.h"
#include "tests/support/tsnd_writer.h"

namespace {

class SoundManagerSaveTest : public SoundManagerTest {
protected:
    // Saves through a cursor over exactly SaveSize bytes, which must all be written.
    std::vector<std::uint8_t> SaveAll() {
        std::vector<std::uint8_t> bytes(M().SaveSize());
        ByteCursor cursor(bytes.data(), bytes.size());
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_EQ(0, M().Save(&cursor));
        EXPECT_EQ(0u, cursor.Remaining());
        return bytes;
    }
    // Checks that a successful load consumes the record to its last byte. After a refusal the
    // cursor is left to the caller, as the tests of damaged records check it themselves.
    std::int32_t LoadAll(const std::vector<std::uint8_t>& bytes) {
        const std::uint8_t* data = bytes.data();
        ByteCursor cursor(data, bytes.size());
        const std::int32_t result = M().Load(&cursor);
        if (result == 0) {
            EXPECT_EQ(0u, cursor.Remaining());
        }
        return result;
    }

    // Channels 0-5: a static and a streaming sound in each group, looped or stopped, with pans.
    void FillChannels() {
        // Seven channels for six sounds: the last stays empty, so the record also holds a channel
        // without a sound.
        ASSERT_EQ(0, M().SetChannelCount(7));
        const std::uint8_t groups[] = {1, 1, 2, 2, 4, 4};
        for (int i = 0; i < 6; ++i) {
            ASSERT_EQ(0, M().SetChannelGroup(i, groups[i]));
            // The pans run from -250 for channel 0 to 250 for channel 5, so swapped channels or a
            // lost sign would show.
            ASSERT_EQ(0, M().SetChannelPan(i, 100 * i - 250));
            ASSERT_EQ(0, M().LoadChannel(i, i % 2 ? "effect.tsn" : "voice.tsn",
                                         i % 2 ? 0 : StaticSoundBuffer::kLevelCopy, i % 2 == 1));
            // Channel 2 is static and channel 5 streams, so each kind of buffer is also saved in
            // the stopped state.
            if (i != 2 && i != 5) {
                ASSERT_EQ(0, M().PlayChannel(i, true));
            }
        }
    }
};

TEST_F(SoundManagerSaveTest, FourteenCharacterNamesWithoutChannelsMakeFortyFiveBytes) {
    WriteTsnd("intro_song.tsn", m_intro);
    WriteTsnd("loops_song.tsn", m_loop);
    ASSERT_EQ(0, M().PlayBgm("loops_song.tsn", "intro_song.tsn", true));
    M().SetBgmPan(-120);
    // Pan 4, two names of 1 + 15 bytes, volume 4, loop 1 and channel count 4 make 4 + 16 + 16 + 4
    // + 1 + 4 = 45.
    EXPECT_EQ(45u, M().SaveSize());
    const std::vector<std::uint8_t> bytes = SaveAll();
    ASSERT_EQ(45u, bytes.size());
    EXPECT_EQ(15, bytes[4]);  // strlen + 1
    EXPECT_EQ(0, std::memcmp(&bytes[5], "loops_song.tsn", 15));

    // The music is stopped first, so the playback checked below can only come from the load.
    M().StopBgm();
    ASSERT_EQ(0, LoadAll(bytes));
    BgmPlayer& player = M().CurrentPlayer();
    ASSERT_TRUE(player.buffer.IsPlaying());
    EXPECT_EQ(-120, M().BgmPan());
    // The ring starts with the intro and goes on with the repeated part.
    testsupport::FakeSoundBuffer* ring = Fake(player.buffer);
    ring->Advance(ring->Size());
    const std::vector<std::uint8_t> played = ring->Played();
    const std::vector<std::uint8_t> intro = testsupport::TsndPcm(m_intro);
    const std::vector<std::uint8_t> loop = testsupport::TsndPcm(m_loop);
    // This has to be an ASSERT, since the comparisons below would read past the end of a shorter
    // buffer. Intro and loop are 33075 + 22050 frames, 2.5 s in all.
    ASSERT_GE(played.size(), intro.size() + loop.size());
    EXPECT_TRUE(std::equal(intro.begin(), intro.end(), played.begin()));
    EXPECT_TRUE(std::equal(loop.begin(), loop.end(), played.begin() + intro.size()));
}

TEST_F(SoundManagerSaveTest, RoundTripOfChannelsInEveryGroup) {
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, false));
    M().SetBgmVolume(70, -1, true);
    FillChannels();
    const std::vector<std::uint8_t> saved = SaveAll();

    // Another state entirely, then the saved one back.
    M().StopBgm();
    ASSERT_EQ(0, M().SetChannelCount(2));
    ASSERT_EQ(0, M().SetChannelGroup(0, 2));
    ASSERT_EQ(0, M().LoadChannel(0, "effect.tsn", 0, true));
    ASSERT_EQ(0, M().PlayChannel(0, true));
    ASSERT_EQ(0, LoadAll(saved));

    EXPECT_EQ("track.tsn", M().CurrentPlayer().track);
    EXPECT_EQ(70, M().CurrentPlayer().trackVolume);
    EXPECT_FALSE(M().CurrentPlayer().loop);
    EXPECT_TRUE(M().CurrentPlayer().buffer.IsPlaying());
    ASSERT_EQ(7, M().ChannelCount());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        SoundChannel& channel = Channel(i);
        EXPECT_EQ(i % 2 ? "effect.tsn" : "voice.tsn", channel.name);
        // The cast gives both branches the common base type, which the conditional operator needs
        // for pointers to two different buffer classes.
        EXPECT_EQ(i % 2 ? static_cast<SoundBuffer*>(&channel.streaming) : &channel.staticBuffer,
                  channel.active);
        EXPECT_EQ(100 * i - 250, channel.pan);
        const bool looped = i != 2 && i != 5;
        EXPECT_EQ(looped, M().IsChannelPlaying(i));
        EXPECT_EQ(looped ? kChannelPlayingLooped : kChannelStopped, channel.state);
    }
    EXPECT_EQ(nullptr, Channel(6).active);
    // Comparing the whole record also covers saved fields that are not checked one by one above.
    EXPECT_EQ(saved, SaveAll());
}

TEST_F(SoundManagerSaveTest, StaticRecordsKeepTheNameTheyWereLoadedWith) {
    ASSERT_EQ(0, M().SetChannelCount(1));
    ASSERT_EQ(0, M().LoadChannel(0, "voice.tsn", 0, false));
    const std::vector<std::uint8_t> bytes = SaveAll();
    // pan, no names, volume, loop, count: then kind 2 and "voice.tsn".
    ASSERT_EQ(15u + 11u + 12u, bytes.size());
    EXPECT_EQ(2, bytes[15]);
    EXPECT_EQ(10, bytes[16]);
    EXPECT_EQ(0, std::memcmp(&bytes[17], "voice.tsn", 10));
}

TEST_F(SoundManagerSaveTest, LevelDataModeSurvivesTheRoundTrip) {
    ASSERT_EQ(0, M().SetChannelCount(2));
    ASSERT_EQ(0, M().LoadChannel(0, "voice.tsn", StaticSoundBuffer::kLevelCopy, false));
    ASSERT_EQ(0, M().LoadChannel(1, "voice8.tsn", StaticSoundBuffer::kLevelEnvelope, false));
    struct Reading {
        std::int32_t sample;
        std::uint32_t level;
        std::uint32_t scaled;
        bool operator==(const Reading& other) const {
            return sample == other.sample && level == other.level && scaled == other.scaled;
        }
    };
    // One reading combines the raw sample with the level asked for in two ways, so a load that
    // restored the sound but not its level data would differ.
    auto read = [&](int channel, std::uint32_t offset) {
        StaticSoundBuffer& buffer = Channel(channel).staticBuffer;
        return Reading{buffer.GetSampleAt(offset), buffer.GetLevelAt(offset, 0),
                       buffer.GetLevelAt(offset, 16)};
    };
    const std::uint32_t offsets[] = {0, 200, 4000, 11000};
    std::vector<Reading> before;
    for (int channel = 0; channel < 2; ++channel) {
        for (std::uint32_t offset : offsets) before.push_back(read(channel, offset));
    }
    const std::vector<std::uint8_t> bytes = SaveAll();
    // Both channels are emptied first, so the old level data cannot answer for the reloaded
    // sounds.
    M().UnloadChannel(0);
    M().UnloadChannel(1);
    ASSERT_EQ(0, LoadAll(bytes));
    // k follows the order in which the first pass filled the list, so both passes must nest their
    // loops alike.
    std::size_t k = 0;
    for (int channel = 0; channel < 2; ++channel) {
        for (std::uint32_t offset : offsets) {
            SCOPED_TRACE(offset);
            EXPECT_TRUE(before[k++] == read(channel, offset));
        }
    }
    EXPECT_EQ(StaticSoundBuffer::kLevelCopy, Channel(0).levelMode);
    EXPECT_EQ(StaticSoundBuffer::kLevelEnvelope, Channel(1).levelMode);
}

TEST_F(SoundManagerSaveTest, DamagedRecordsAreRefusedAndChangeNothing) {
    ASSERT_EQ(0, M().PlayBgm("loop.tsn", "intro.tsn", true));
    FillChannels();
    const std::vector<std::uint8_t> good = SaveAll();
    // Offsets: pan 0, track length 4, "loop.tsn" 5..13, intro length 14, "intro.tsn" 15..24,
    // volume 25, loop 29, count 30, first channel 34 (kind), 35 (name length).
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
    };
    // The offsets hold only for the record made above. Length 4 covers "loop" and ends on 'p'
    // instead of a NUL. The record has 7 channels, so a count of 8 runs out of bytes. D8 FF FF FF
    // is -40. In the first channel the level mode is at 46, volume at 47, pan at 51, looped byte
    // at 55 and group at 56.
    const Case corrupted[] = {
        {"track length past the end", 4, {0xFF}},
        {"track name without its NUL", 4, {4}},
        {"intro length past the end", 14, {0xFE}},
        {"channel count past the end", 30, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"one channel too many", 30, {8, 0, 0, 0}},
        {"unknown channel kind", 34, {3}},
        {"channel name length past the end", 35, {0xFF}},
        {"channel name length of one", 35, {1}},
        {"track volume below 0", 25, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"track volume over 100", 25, {101, 0, 0, 0}},
        {"loop byte of 2", 29, {2}},
        {"channel volume below 0", 47, {0xD8, 0xFF, 0xFF, 0xFF}},
        {"channel volume over 100", 47, {101, 0, 0, 0}},
        {"looped byte of 2", 55, {2}},
        {"group without the bits 1, 2, 4", 56, {8}},
    };
    std::vector<std::vector<std::uint8_t>> damaged;
    std::vector<std::string> names;
    for (const Case& c : corrupted) {
        std::vector<std::uint8_t> bytes = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + c.offset);
        damaged.push_back(bytes);
        names.push_back(c.what);
    }
    // Takes each shorter prefix of the good record, from 0 bytes to one less than all, so no field
    // at the end may be treated as optional.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        damaged.emplace_back(good.begin(), good.begin() + cut);
        names.push_back("cut at " + std::to_string(cut));
    }

    // The state the refused loads must leave alone.
    M().StopBgm();
    ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
    ASSERT_EQ(0, M().SetChannelCount(1));
    ASSERT_EQ(0, M().LoadChannel(0, "effect.tsn", 0, false));
    ASSERT_EQ(0, M().PlayChannel(0, true));
    // The address of the ring is kept because music that was stopped and started again could have
    // the same name and still be playing, but in another buffer.
    IDirectSoundBuffer* musicRing = M().CurrentPlayer().buffer.GetBuffer();
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::uint8_t* data = damaged[i].data();
        ByteCursor cursor(data, damaged[i].size());
        EXPECT_EQ(SoundManager::kDamagedRecord, M().Load(&cursor));
        // A refused load must not move the cursor, not even when the damage lies near the end of
        // the record.
        EXPECT_EQ(damaged[i].size(), cursor.Remaining());
        EXPECT_EQ("track.tsn", M().CurrentPlayer().track);
        EXPECT_EQ(musicRing, M().CurrentPlayer().buffer.GetBuffer());
        EXPECT_TRUE(M().IsBgmPlaying());
        // An ASSERT, because the lines after it use channel 0.
        ASSERT_EQ(1, M().ChannelCount());
        EXPECT_EQ("effect.tsn", Channel(0).name);
        EXPECT_TRUE(M().IsChannelPlaying(0));
    }
    EXPECT_EQ(SoundManager::kNoCursor, M().Load(nullptr));
    // The undamaged record still loads.
    ASSERT_EQ(0, LoadAll(good));
    EXPECT_EQ(7, M().ChannelCount());
}

// Records spelled field by field: pan, track, intro, track volume, loop byte, channel count,
// then per channel kind, name and level mode (with a sound), volume, pan, looped byte, group.
class SoundManagerRecordTest : public SoundManagerSaveTest {
protected:
    // These files hold TSND data under .OGG and .WAV names, so the extension does not tell what is
    // inside, and loading them relies on the host trying its other decoders.
    void SetUp() override {
        SoundManagerSaveTest::SetUp();
        testsupport::TsndSound sound;
        sound.frames = 22050;
        WriteTsnd("T.OGG", sound);
        sound.tag = 7;
        WriteTsnd("A.WAV", sound);
        sound.tag = 8;
        WriteTsnd("B.OGG", sound);
    }

    static std::vector<std::uint8_t> Bytes(std::initializer_list<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> all;
        for (const std::vector<std::uint8_t>& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    }
    // Writes the low byte first. The value is made unsigned so that the shifts are well defined
    // for negative numbers: -300 becomes D4 FE FF FF.
    static std::vector<std::uint8_t> I32(std::int32_t value) {
        const std::uint32_t bits = static_cast<std::uint32_t>(value);
        return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    }
    // The length byte counts the NUL, so "T.OGG" gives 6 followed by 6 bytes. A missing name is
    // the single byte 0, which the records write as {0}; Name("") would give 1 and a NUL instead.
    static std::vector<std::uint8_t> Name(const char* text) {
        std::vector<std::uint8_t> name{static_cast<std::uint8_t>(std::strlen(text) + 1)};
        name.insert(name.end(), text, text + std::strlen(text) + 1);
        return name;
    }

    struct Record {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };

    // Three channels sounding, the music on the other player with its loop flag set, so a load
    // that leaves anything of it behind shows in the next save.
    void PlayThreeChannels() {
        ASSERT_EQ(0, M().PlayBgm("loop.tsn", nullptr, true));
        // Each player now gets its own track, so a load has two players to put in order and not
        // just the current one.
        M().SwapBgmPlayer();
        ASSERT_EQ(0, M().PlayBgm("track.tsn", nullptr, true));
        ASSERT_EQ(0, M().SetChannelCount(3));
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(0, M().SetChannelGroup(i, i == 2 ? 4 : 2));
            // Volumes 70, 71 and 72 differ from those in the hand-written records, so a value left
            // over is noticed.
            ASSERT_EQ(0, M().SetChannelVolume(i, 70 + i, 128));
            ASSERT_EQ(0, M().LoadChannel(i, i == 1 ? "effect.tsn" : "voice.tsn", 0, i == 1));
            ASSERT_EQ(0, M().PlayChannel(i, true));
        }
    }
};

TEST_F(SoundManagerRecordTest, EveryRecordSavesBackAsItWasWhateverTheStateBefore) {
    const Record records[] = {
        {"a track and a static sound at volume 40",
         Bytes({I32(0), Name("T.OGG"), {0}, I32(100), {1}, I32(1),
                {2}, Name("A.WAV"), {0}, I32(40), I32(0), {0}, {1}})},
        {"no track and no channels",
         Bytes({I32(0), {0}, {0}, I32(100), {0}, I32(0)})},
        {"no track, the loop flag set",
         Bytes({I32(-300), {0}, {0}, I32(55), {1}, I32(0)})},
        {"a looped stream at volume 0 in group 4, a looped empty channel in group 2",
         Bytes({I32(0), Name("T.OGG"), {0}, I32(0), {0}, I32(2),
                {1}, Name("B.OGG"), {0}, I32(0), I32(-500), {1}, {4},
                {0}, I32(55), I32(300), {1}, {2}})},
    };
    for (const Record& record : records) {
        SCOPED_TRACE(record.what);
        // Each record is loaded three times: into a fresh manager, over playing music and
        // channels, and after all the records have been loaded in turn, itself included.
        for (int before = 0; before < 3; ++before) {
            SCOPED_TRACE(before);
            // The new manager is built before the old one is deleted. It knows nothing of the
            // test's scheduler, so that has to be set again, as the fixture does.
            m_manager.reset(new SoundManager);
            m_manager->SetFadeScheduler(&m_scheduler);
            if (before == 1) PlayThreeChannels();
            if (before == 2) {
                // Each earlier record loaded in turn.
                for (const Record& earlier : records) ASSERT_EQ(0, LoadAll(earlier.bytes));
            }
            ASSERT_EQ(0, LoadAll(record.bytes));
            EXPECT_EQ(record.bytes, SaveAll());
        }
    }
}

TEST_F(SoundManagerRecordTest, ARestoredChannelSoundsAtItsSavedVolume) {
    const std::vector<std::uint8_t> record =
        Bytes({I32(0), {0}, {0}, I32(100), {0}, I32(1),
               {2}, Name("A.WAV"), {0}, I32(40), I32(0), {1}, {1}});
    // Channel 0 is at volume 70 before the load, so 40 can only come from the record.
    PlayThreeChannels();
    ASSERT_EQ(0, LoadAll(record));
    ASSERT_EQ(1, M().ChannelCount());
    EXPECT_TRUE(M().IsChannelPlaying(0));
    EXPECT_EQ(40, Channel(0).volume);
    // The buffer plays at the level a volume command of 40 gives.
    const LONG restored = Fake(*Channel(0).active)->Volume();
    ASSERT_EQ(0, M().SetChannelVolume(0, 100, -1));
    ASSERT_NE(restored, Fake(*Channel(0).active)->Volume());
    ASSERT_EQ(0, M().SetChannelVolume(0, 40, -1));
    EXPECT_EQ(restored, Fake(*Channel(0).active)->Volume());
}

TEST_F(SoundManagerRecordTest, FieldsSaveCannotWriteAreRefused) {
    // These records are complete in length and differ from valid ones in a single value or
    // combination, so the refusal must come from checking the contents and not from running out of
    // bytes.
    const Record damaged[] = {
        {"an intro without a track", Bytes({I32(0), {0}, Name("T.OGG"), I32(100), {0}, I32(0)})},
        {"track volume -1", Bytes({I32(0), {0}, {0}, I32(-1), {0}, I32(0)})},
        {"channel volume -40",
         Bytes({I32(0), {0}, {0}, I32(100), {0}, I32(1), {0}, I32(-40), I32(0), {0}, {1}})},
        {"channel volume 101",
         Bytes({I32(0), {0}, {0}, I32(100), {0}, I32(1), {0}, I32(101), I32(0), {0}, {1}})},
        {"group 0", Bytes({I32(0), {0}, {0}, I32(100), {0}, I32(1), {0}, I32(1), I32(0), {0}, {0}})},
    };
    PlayThreeChannels();
    const std::vector<std::uint8_t> before = SaveAll();
    for (const Record& record : damaged) {
        SCOPED_TRACE(record.what);
        ByteCursor cursor(record.bytes.data(), record.bytes.size());
        EXPECT_EQ(SoundManager::kDamagedRecord, M().Load(&cursor));
        EXPECT_EQ(record.bytes.size(), cursor.Remaining());
        // Equal bytes show that the saved state is untouched. The playing channel is checked on
        // its own, since the record describes a sound without proving that it is still heard.
        EXPECT_EQ(before, SaveAll());
        EXPECT_EQ(3, M().ChannelCount());
        EXPECT_TRUE(M().IsChannelPlaying(2));
    }
}

}  // namespace
