/*
 * Plays the game's music through two players, of which m_current is the active one, and its other
 * sounds through a table of channels, each with a streaming and a static buffer. The level a
 * buffer gets is worked out from the track or channel volume, a user volume and the master volume,
 * so a change to one of them has to be applied to the buffers again. The enable switches silence
 * sounds but keep the music names and the looped state, from which playback starts again later.
 * Fades and ducking run as tasks on outside schedulers and are cancelled before what they act on
 * goes away. Save writes this state as a byte record, and Load checks such a record in full before
 * it rebuilds the players and channels.
 */
#include "framework/sound/sound_manager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/files/path_utilities.h"
#include "framework/sound/audio_fade_tasks.h"
#include "framework/util/byte_cursor.h"

namespace {

std::int32_t Clamp(std::int32_t value, std::int32_t low, std::int32_t high) {
    return std::min(std::max(value, low), high);
}

bool SameName(const std::string& kept, const char* name) { return SameNameIgnoringCase(kept.c_str(), name); }

bool HasName(const char* name) { return name && *name; }

// strlen + 1 as stored in a save's length byte, 0 for no name.
std::uint32_t StoredLength(const std::string& name) {
    // The count includes the closing NUL: "door" gives 5. The length byte itself is not counted,
    // so SaveSize adds it separately.
    return name.empty() ? 0 : static_cast<std::uint32_t>(name.size() + 1);
}

bool WriteName(ByteCursor& cursor, const std::string& name) {
    const std::uint32_t length = StoredLength(name);
    // With no name the length is 0, and only the length byte is written.
    return cursor.WriteU8(static_cast<std::uint8_t>(length)) &&
           cursor.WriteBytes(name.c_str(), length);
}

// A stored name: a length byte of 0 (none) or strlen + 1 with the NUL last and nowhere
// before it. False when the bytes run out or the name is malformed.
bool ReadName(ByteCursor& cursor, std::string& name) {
    std::uint8_t length = 0;
    if (!cursor.ReadU8(length)) return false;
    name.clear();
    if (length == 0) return true;
    std::vector<char> bytes(length);
    if (!cursor.ReadBytes(bytes.data(), length)) return false;
    // A length of 1 would be a lone NUL, which StoredLength cannot produce because it gives 0 for
    // no name. For "abc" the length is 4: byte 3 must be NUL and bytes 0 to 2 must not be.
    if (length < 2 || bytes[length - 1] != '\0' || std::memchr(bytes.data(), 0, length - 1)) {
        return false;
    }
    name.assign(bytes.data(), length - 1);
    return true;
}

// One channel as read from a record. For kind 0 the record has no name or level mode, and those
// fields keep their defaults.
struct SavedChannel {
    std::uint8_t kind = 0;  // 0 none, 1 streaming, 2 static
    std::string name;
    std::uint8_t levelMode = 0;
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    std::uint8_t looped = 0;
    std::uint8_t group = 1;
};

// Holds the parsed record apart from the live players and channels until the whole of it has been
// accepted.
struct SavedState {
    std::int32_t pan = 0;
    std::string track;
    std::string intro;
    std::int32_t trackVolume = 0;
    std::uint8_t loop = 0;
    std::vector<SavedChannel> channels;
};

// The smallest channel record: kind 0 and its fixed fields.
constexpr std::uint32_t kEmptyChannelRecord = 11;

// Reads the whole record before anything is changed, so a damaged one leaves the game's sound
// as it was. Every field must be one Save can write: volumes 0..100, flag bytes 0 or 1, a group
// with one of the bits 1, 2, 4, an intro only with a track, at most kMaxChannels channels.
bool ParseSave(ByteCursor& cursor, SavedState& state) {
    std::uint32_t count = 0;
    if (!cursor.ReadI32(state.pan) || !ReadName(cursor, state.track) ||
        !ReadName(cursor, state.intro) || !cursor.ReadI32(state.trackVolume) ||
        !cursor.ReadU8(state.loop) || !cursor.ReadU32(count)) {
        return false;
    }
    if (state.track.empty() && !state.intro.empty()) return false;
    if (state.trackVolume < 0 || state.trackVolume > 100 || state.loop > 1) return false;
    // The count is checked against the bytes left before the resize, so a damaged count cannot ask
    // for a huge table. With 40 bytes left, 40 / 11 allows at most 3 channels.
    if (count > static_cast<std::uint32_t>(SoundManager::kMaxChannels) ||
        count > cursor.Remaining() / kEmptyChannelRecord) {
        return false;
    }
    state.channels.resize(count);
    for (SavedChannel& channel : state.channels) {
        if (!cursor.ReadU8(channel.kind) || channel.kind > 2) return false;
        if (channel.kind != 0) {
            if (!ReadName(cursor, channel.name) || channel.name.empty() ||
                !cursor.ReadU8(channel.levelMode) ||
                channel.levelMode > StaticSoundBuffer::kLevelEnvelope) {
                return false;
            }
        }
        if (!cursor.ReadI32(channel.volume) || !cursor.ReadI32(channel.pan) ||
            !cursor.ReadU8(channel.looped) || !cursor.ReadU8(channel.group)) {
            return false;
        }
        if (channel.volume < 0 || channel.volume > 100 || channel.looped > 1 ||
            !(channel.group & 7)) {
            return false;
        }
    }
    return true;
}

}  // namespace

SoundManager::SoundManager() = default;

// The fade tasks are cancelled while the players and channels they work on still exist.
SoundManager::~SoundManager() {
    CancelBgmFades();
    DestroyChannels();
}

// Null passes because PlayBgm takes an optional intro; callers that need a name test it with
// HasName as well.
bool SoundManager::NameFits(const char* name) {
    return !name || std::strlen(name) <= kMaxNameLength;
}

// Knows only single groups. A combination such as 3 gives false, so PlayChannel decides such
// channels by itself.
bool SoundManager::GroupEnabled(std::uint8_t group) const {
    switch (group) {
    case 1: return m_group1Enabled;
    case 2: return m_group2Enabled;
    case 4: return m_group4Enabled;
    default: return false;
    }
}

std::int32_t SoundManager::BgmEffectiveVolume(const BgmPlayer& player) const {
    // The track volume is a percentage and the other two are parts of 256; the shift comes last
    // because it binds weaker than * and /. For example 80 * 128 / 100 = 102, and with a master
    // volume of 128, 102 * 128 >> 8 = 51. The maximum is 256.
    return player.trackVolume * m_bgmUserVolume / 100 * m_masterVolume >> 8;
}

// Scales as BgmEffectiveVolume does, with one more step for a group of exactly 4. User 200, volume
// 50 and master 128 give 100, then 50; a group 4 volume of 64 brings that to 12.
std::int32_t SoundManager::ChannelEffectiveVolume(const SoundChannel& channel) const {
    std::int32_t volume = channel.userVolume * channel.volume / 100 * m_masterVolume >> 8;
    if (channel.group == 4) volume = volume * m_group4Volume >> 8;
    return volume;
}

// Sets both buffers whichever one is active, so neither is left at an old level.
void SoundManager::ApplyChannelVolume(SoundChannel& channel) {
    const std::int32_t volume = ChannelEffectiveVolume(channel);
    channel.streaming.SetVolume(volume);
    channel.staticBuffer.SetVolume(volume);
}

void SoundManager::CancelBgmFades() {
    if (!m_fadeScheduler) return;
    m_fadeScheduler->CancelKind(kBgmFadeKind);
    m_fadeScheduler->CancelKind(kBgmChangeKind);
    m_fadeScheduler->CancelKind(kBgmReservedKind);
}

// The scheduler pointer is cleared before the cancel. If ending the task leads back into this
// method, the second call returns at once.
void SoundManager::CancelDucking() {
    if (!m_duckScheduler) return;
    TaskScheduler* scheduler = m_duckScheduler;
    m_duckScheduler = nullptr;
    scheduler->CancelKind(kBgmDuckKind);
}

// The new master state is stored first because the group calls read it. They get their own current
// switch values, which are no change, so force is needed to make them act.
void SoundManager::SetMasterEnable(bool on, bool keepPlaying) {
    if (on == m_masterEnabled) return;
    m_masterEnabled = on;
    SetBgmEnable(m_bgmEnabled, true);
    SetGroupEnable(m_group1Enabled, 1, keepPlaying, true);
    SetGroupEnable(m_group2Enabled, 2, keepPlaying, true);
    SetGroupEnable(m_group4Enabled, 4, keepPlaying, true);
}

void SoundManager::SetMasterVolume(std::int32_t volume, bool longSoundsOnly) {
    m_masterVolume = Clamp(volume, 0, 256);
    // The ducking task puts back the level it lowered before the music volume is re-applied;
    // re-applying the lowered level would keep it as the player's setting for good.
    CancelDucking();
    // The user volume argument is read before SetBgmVolume runs, so the cancel inside that call
    // would come too late to supply the restored level. The -1 keeps the track volume.
    SetBgmVolume(-1, m_bgmUserVolume, true);
    for (std::int32_t i = 0; i < m_channelCount; ++i) {
        SoundChannel& channel = *m_channels[i];
        // With longSoundsOnly, only channels with group bit 1 that loop or stream are updated now.
        // The others take the new master volume the next time their level is applied.
        if (longSoundsOnly &&
            !((channel.group & 1) && (channel.state == kChannelPlayingLooped ||
                                     channel.active == &channel.streaming))) {
            continue;
        }
        ApplyChannelVolume(channel);
    }
}

void SoundManager::SetGroup4Volume(std::int32_t volume) {
    m_group4Volume = Clamp(volume, 0, 256);
    for (std::int32_t i = 0; i < m_channelCount; ++i) {
        if (m_channels[i]->group & 4) ApplyChannelVolume(*m_channels[i]);
    }
}

// With an intro, the intro is opened as the first file and the track as the second, repeated one.
// Without an intro the track is the only file.
std::int32_t SoundManager::OpenPlayer(BgmPlayer& player) {
    if (!player.intro.empty()) return player.buffer.Open(player.intro.c_str(), player.track.c_str());
    return player.buffer.Open(player.track.c_str(), nullptr);
}

std::int32_t SoundManager::StartPlayer(BgmPlayer& player) {
    return player.loop ? player.buffer.PlayLoop() : player.buffer.Play();
}

// Starts the current track again or silences both players. The result is the open's code when a
// track is opened, otherwise 0. The names stay in the player while it is silent, which is what
// lets a later call reopen the track.
std::int32_t SoundManager::SetBgmEnable(bool on, bool force) {
    if (on == m_bgmEnabled && !force) return 0;
    ScopedLock hold(m_lock);
    m_bgmEnabled = on;
    BgmPlayer& player = *m_current;
    if (IsBgmAudible()) {
        // A paused track is left alone: the pause count outlives the switch, so turning the music
        // on does not undo a pause.
        if (player.buffer.IsPlaying() || player.pauseCount != 0 || !player.HasTrack()) return 0;
        const std::int32_t opened = OpenPlayer(player);
        // Only a positive code is a failure. A negative one is a note, so the track still starts
        // and the note is returned.
        if (opened <= 0) {
            player.buffer.SetPan(m_bgmPan);
            StartPlayer(player);
        }
        return opened;
    }
    // Both players are stopped, because SwapBgmPlayer leaves the former one playing.
    for (BgmPlayer& each : m_players) {
        if (each.buffer.IsPlaying()) each.buffer.StopAndRewind();
    }
    return 0;
}

// Only stores the switches. Sounds already playing are not touched, unlike in SetGroupEnable.
void SoundManager::StoreGroupEnable(bool on, std::uint8_t mask) {
    if (mask & 1) m_group1Enabled = on;
    if (mask & 2) m_group2Enabled = on;
    if (mask & 4) m_group4Enabled = on;
}

// Sets the switches chosen by mask, then starts or stops the channels that share a bit with it.
// With force the channels are gone through even when no switch changed, as SetMasterEnable needs.
void SoundManager::SetGroupEnable(bool on, std::uint8_t mask, bool keepPlaying, bool force) {
    bool changed = false;
    bool* switches[] = {&m_group1Enabled, &m_group2Enabled, &m_group4Enabled};
    const std::uint8_t bits[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        if ((mask & bits[i]) && *switches[i] != on) {
            *switches[i] = on;
            changed = true;
        }
    }
    if (!changed && !force) return;
    ScopedLock hold(m_lock);
    const bool audible = on && m_masterEnabled;
    for (std::int32_t i = 0; i < m_channelCount; ++i) {
        SoundChannel& channel = *m_channels[i];
        if (!(channel.group & mask)) continue;
        // A looped channel keeps its state while it is silent. That state is the mark by which a
        // later call finds it and starts it again, from the beginning because of the rewind.
        if (channel.state == kChannelPlayingLooped && channel.active) {
            if (audible) {
                channel.active->PlayLoop();
            } else {
                channel.active->StopAndRewind();
            }
        } else if (!audible && !keepPlaying) {
            // StopChannel also clears the state, so a sound played once does not come back when
            // the group is turned on again. With keepPlaying it is left to run out.
            StopChannel(i);
        }
    }
}

// Gives the matching channels a new user volume. A negative userVolume leaves each channel's own
// value and only applies the level again.
void SoundManager::RefreshGroup(std::int32_t userVolume, bool longSoundsOnly, std::uint8_t mask) {
    for (std::int32_t i = 0; i < m_channelCount; ++i) {
        SoundChannel& channel = *m_channels[i];
        if (!(channel.group & mask)) continue;
        if (longSoundsOnly && channel.state != kChannelPlayingLooped &&
            channel.active != &channel.streaming) {
            continue;
        }
        SetChannelVolume(i, -1, userVolume);
    }
}

// A negative argument leaves that volume as it is, and values above 100 or 256 are cut to those
// limits. With cancelDucking false, the user volume can change while a ducking task goes on. The
// level reaches the current player only.
std::int32_t SoundManager::SetBgmVolume(std::int32_t track, std::int32_t user, bool cancelDucking) {
    if (track >= 0) m_current->trackVolume = std::min(track, 100);
    if (user >= 0) {
        if (cancelDucking) CancelDucking();
        m_bgmUserVolume = std::min(user, 256);
    }
    return m_current->buffer.SetVolume(BgmEffectiveVolume(*m_current));
}

// The pan is also kept in m_bgmPan because PlayBgm and SetBgmEnable set it again on each track
// they open.
void SoundManager::SetBgmPan(std::int32_t pan) {
    m_bgmPan = pan;
    m_current->buffer.SetPan(pan);
}

// Returns 0 when started, 1 for a missing or too long name, -1 when the same track is already
// playing, -2 when it is stored but the music is off, or the open's positive code. Fades are
// cancelled in every case, even when nothing new starts.
std::int32_t SoundManager::PlayBgm(const char* track, const char* intro, bool loop) {
    CancelBgmFades();
    ScopedLock hold(m_lock);
    if (!HasName(track) || !NameFits(track) || !NameFits(intro)) return 1;
    BgmPlayer& player = *m_current;
    player.pauseCount = 0;
    // A null intro matches whatever intro the playing track has. A given one must match too,
    // otherwise the track is opened again.
    if (player.HasTrack() && SameName(player.track, track) &&
        (!intro || SameName(player.intro, intro)) && player.buffer.IsPlaying()) {
        return -1;
    }
    // Both names are dropped first, so the old intro does not stay with a new track that has none.
    player.ForgetNames();
    player.track = track;
    if (HasName(intro)) player.intro = intro;
    player.loop = loop;
    // The names and the loop flag are stored before this test, so SetBgmEnable can open the track
    // once the music is on.
    if (!IsBgmAudible()) return -2;
    const std::int32_t opened = OpenPlayer(player);
    if (opened > 0) {
        // Without this, a track that could not be opened would stay stored, to be tried again by
        // SetBgmEnable and written by Save.
        player.ForgetNames();
        return opened;
    }
    player.buffer.SetPan(m_bgmPan);
    StartPlayer(player);
    return 0;
}

void SoundManager::StopBgm() {
    CancelBgmFades();
    ReleaseCurrentPlayer();
}

// Unlike StopBgm this cancels no fades, and it leaves the other player alone.
void SoundManager::ReleaseCurrentPlayer() {
    ScopedLock hold(m_lock);
    m_current->buffer.Release();
    m_current->ForgetNames();
    m_current->pauseCount = 0;
}

// This count is kept beside the buffer's own because SetBgmEnable needs it to tell a paused track
// from one that is merely silent.
std::int32_t SoundManager::PauseBgm() {
    ++m_current->pauseCount;
    return m_current->buffer.Pause();
}

std::int32_t SoundManager::ResumeBgm() {
    // A resume without a pause changes nothing, as the buffer's own count does: below zero, the
    // count would let the next turn of the music on start a paused track.
    if (m_current->pauseCount > 0) --m_current->pauseCount;
    return m_current->buffer.Resume();
}

// Only changes which player is current (0 to 1, 1 to 0). The former one keeps its track and its
// sound until something stops it.
void SoundManager::SwapBgmPlayer() {
    m_currentIndex = 1 - m_currentIndex;
    m_current = &m_players[m_currentIndex];
}

bool SoundManager::IsBgmPlaying() {
    return m_players[0].buffer.IsPlaying() || m_players[1].buffer.IsPlaying();
}

// Ducking and fades are cancelled while the channels still exist: the ducking task was started for
// a channel, and each fade is found through its channel's fields.
void SoundManager::DestroyChannels() {
    if (m_channelCount > 0) CancelDucking();
    for (std::int32_t i = 0; i < m_channelCount; ++i) CancelChannelFade(i);
    m_channels.reset();
    m_channelCount = 0;
}

// Returns 0 when done, 1 for a count of zero or less that differs from the present one, and 2 for
// too many channels or no memory. Channels below both counts move over with their sounds and
// settings: going from 8 to 5 keeps 0 to 4 and drops 5 to 7.
std::int32_t SoundManager::SetChannelCount(std::int32_t count) {
    if (count == m_channelCount) return 0;
    if (count <= 0) return 1;
    if (count > kMaxChannels) return 2;
    std::unique_ptr<std::unique_ptr<SoundChannel>[]> table(
        new (std::nothrow) std::unique_ptr<SoundChannel>[count]);
    if (!table) {
        DestroyChannels();
        return 2;
    }
    if (m_channelCount > 0) CancelDucking();
    const std::int32_t kept = std::min(count, m_channelCount);
    // The moved entries of the old table are null from here on, so the next loop must start at
    // kept.
    for (std::int32_t i = 0; i < kept; ++i) table[i] = std::move(m_channels[i]);
    for (std::int32_t i = kept; i < m_channelCount; ++i) CancelChannelFade(i);
    for (std::int32_t i = kept; i < count; ++i) {
        table[i].reset(new (std::nothrow) SoundChannel);
        if (!table[i]) {
            m_channels.reset();
            m_channelCount = 0;
            return 2;
        }
    }
    m_channels = std::move(table);
    m_channelCount = count;
    return 0;
}

SoundChannel* SoundManager::GetChannel(std::int32_t index) {
    return ValidIndex(index) ? m_channels[index].get() : nullptr;
}

// A negative volume or user value keeps the present one, and larger values are cut to 100 and 256.
// The level is applied in either case.
std::int32_t SoundManager::SetChannelVolume(std::int32_t index, std::int32_t volume,
                                            std::int32_t user) {
    if (!ValidIndex(index)) return 1;
    SoundChannel& channel = *m_channels[index];
    if (volume >= 0) channel.volume = std::min(volume, 100);
    if (user >= 0) channel.userVolume = std::min(user, 256);
    ApplyChannelVolume(channel);
    return 0;
}

// The pan is stored even when nothing is loaded, and LoadChannel gives it to the next sound.
std::int32_t SoundManager::SetChannelPan(std::int32_t index, std::int32_t pan) {
    if (!ValidIndex(index)) return 1;
    SoundChannel& channel = *m_channels[index];
    channel.pan = pan;
    if (channel.active) channel.active->SetPan(pan);
    return 0;
}

// At least one of the bits 1, 2 and 4 must be set, so 8 gives 2. Nothing playing changes here: the
// new group counts from the next load, play or volume change.
std::int32_t SoundManager::SetChannelGroup(std::int32_t index, std::uint8_t group) {
    if (!ValidIndex(index)) return 1;
    if (!(group & 7)) return 2;
    m_channels[index]->group = group;
    return 0;
}

// The task and scheduler are copied out and the channel's fields cleared before the cancel, so
// anything that cancel sets off finds no fade on this channel.
void SoundManager::CancelChannelFade(std::int32_t index) {
    if (!ValidIndex(index)) return;
    SoundChannel& channel = *m_channels[index];
    ScheduledTask* task = channel.fadeTask.Get();
    TaskScheduler* scheduler = channel.fadeScheduler;
    channel.fadeTask.Reset();
    channel.fadeScheduler = nullptr;
    if (task && scheduler) scheduler->Cancel(task);
}

// Only records the fade so that CancelChannelFade can find it. A fade recorded earlier is replaced
// without being cancelled.
void SoundManager::SetChannelFadeTask(std::int32_t index, ScheduledTask* task,
                                      TaskScheduler* scheduler) {
    if (!ValidIndex(index)) return;
    m_channels[index]->fadeTask.Reset(task);
    m_channels[index]->fadeScheduler = scheduler;
}

// Drops the sound, its name and its fade, but keeps the volumes, pan and group for the next sound.
std::int32_t SoundManager::UnloadChannel(std::int32_t index) {
    if (!ValidIndex(index)) return 1;
    SoundChannel& channel = *m_channels[index];
    CancelChannelFade(index);
    if (channel.active) channel.active->Release();
    channel.active = nullptr;
    channel.name.clear();
    channel.levelMode = StaticSoundBuffer::kNoLevelData;
    channel.state = kChannelStopped;
    return 0;
}

// Returns 0 when loaded, 1 for a bad index or no name, and 2 for a name that is too long or a
// sound that fails to load. The old sound is unloaded before the length test, so a result of 2
// leaves the channel empty.
std::int32_t SoundManager::LoadChannel(std::int32_t index, const char* name,
                                       std::int32_t levelMode, bool streaming) {
    if (!ValidIndex(index) || !HasName(name)) return 1;
    UnloadChannel(index);
    if (!NameFits(name)) return 2;
    SoundChannel& channel = *m_channels[index];
    // A group volume below zero means not set, and the default stands. Only a group of exactly 2
    // or 4 has a value of its own.
    std::int32_t user = m_defaultUserVolume;
    if (channel.group == 2 && m_group2UserVolume >= 0) user = m_group2UserVolume;
    if (channel.group == 4 && m_group4UserVolume >= 0) user = m_group4UserVolume;
    channel.userVolume = Clamp(user, 0, 256);
    channel.volume = 100;
    const std::int32_t effective = ChannelEffectiveVolume(channel);
    SoundBuffer* buffer = nullptr;
    if (streaming) {
        channel.streaming.SetVolume(effective);
        if (channel.streaming.Open(name, nullptr) > 0) return 2;
        buffer = &channel.streaming;
        channel.levelMode = StaticSoundBuffer::kNoLevelData;
    } else {
        channel.staticBuffer.SetVolume(effective);
        if (channel.staticBuffer.Load(name, levelMode) > 0) return 2;
        buffer = &channel.staticBuffer;
        channel.levelMode = levelMode;
    }
    // The name and the active buffer are set only after the load succeeds, so a failed load leaves
    // active null.
    channel.name = name;
    channel.active = buffer;
    buffer->SetPan(channel.pan);
    return 0;
}

// Returns 1 for a bad index, 0 when the sound may be heard, and -1 when it is switched off. A
// failed play comes back one higher, so a play result of 1 is 2 and does not look like a bad
// index.
std::int32_t SoundManager::PlayChannel(std::int32_t index, bool loop) {
    if (!ValidIndex(index)) return 1;
    CancelChannelFade(index);
    ScopedLock hold(m_lock);
    SoundChannel& channel = *m_channels[index];
    // Cleared first, so a play that fails leaves the channel stopped.
    channel.state = kChannelStopped;
    // A channel in several groups at once has no single switch: its looped sounds count as on and
    // its others as off.
    const bool groupOn =
        (channel.group == 1 || channel.group == 2 || channel.group == 4) ? GroupEnabled(channel.group)
                                                                         : loop;
    const bool audible = groupOn && m_masterEnabled;
    if (audible && channel.active) {
        const std::int32_t played = loop ? channel.active->PlayLoop() : channel.active->Play();
        if (played != 0) return played + 1;
    }
    // The state is stored even when the sound is switched off. That is how SetGroupEnable knows to
    // start a loop later.
    channel.state = loop ? kChannelPlayingLooped : kChannelPlayingOnce;
    return audible ? 0 : -1;
}

// The sound stays loaded, so PlayChannel can start it again without a load.
std::int32_t SoundManager::StopChannel(std::int32_t index) {
    if (!ValidIndex(index)) return 1;
    CancelChannelFade(index);
    SoundChannel& channel = *m_channels[index];
    if (channel.active) channel.active->StopAndRewind();
    channel.state = kChannelStopped;
    return 0;
}

// Asks the buffer and not the channel state, which still says playing after a sound has run out or
// while a loop is switched off.
bool SoundManager::IsChannelPlaying(std::int32_t index) {
    SoundChannel* channel = GetChannel(index);
    return channel && channel->active && channel->active->IsPlaying();
}

bool SoundManager::IsChannelLooping(std::int32_t index) {
    SoundChannel* channel = GetChannel(index);
    return channel && channel->active && channel->active->Loops() && channel->active->IsPlaying();
}

bool SoundManager::IsBgmLooping() {
    for (BgmPlayer& player : m_players)
        if (player.buffer.Loops() && player.buffer.IsPlaying()) return true;
    return false;
}

std::uint8_t SoundManager::GetChannelTag(std::int32_t index) {
    SoundChannel* channel = GetChannel(index);
    return channel ? channel->fadeState : 0;
}

// The value is only stored for GetChannelTag to return, which also gives 0 for a bad index.
std::int32_t SoundManager::SetChannelTag(std::int32_t index, std::uint8_t value) {
    if (!ValidIndex(index)) return 1;
    m_channels[index]->fadeState = value;
    return 0;
}

// Returns null when there is no memory or the task does not start; a task that fails to start is
// deleted here. The scheduler is remembered only on success, so CancelDucking has nothing to
// cancel after a failure.
BgmDuckTask* SoundManager::StartBgmDuck(TaskScheduler* scheduler, std::int32_t voiceChannel,
                                        float level) {
    BgmDuckTask* task = new (std::nothrow) BgmDuckTask;
    if (!task) return nullptr;
    if (task->Start(scheduler, this, voiceChannel, level) != 0) {
        task->DeletingDestructor(xm::kDeleteMemory);
        return nullptr;
    }
    m_duckScheduler = scheduler;
    return task;
}

std::uint32_t SoundManager::SaveSize() {
    // The 15 bytes are pan 4, two length bytes, track volume 4, loop flag 1 and channel count 4. A
    // track stored as "bgm01" without an intro adds 6, which makes 21.
    std::uint32_t size = 15 + StoredLength(m_current->track) + StoredLength(m_current->intro);
    for (std::int32_t i = 0; i < m_channelCount; ++i) {
        const SoundChannel& channel = *m_channels[i];
        size += kEmptyChannelRecord;
        // The 2 bytes are the name's length byte and the level mode. A channel with "door" loaded
        // takes 11 + 5 + 2 = 18 bytes.
        if (channel.active) size += StoredLength(channel.name) + 2;
    }
    return size;
}

// The room is checked once for the whole record, so a result of 1 has written nothing and the
// single writes are not checked. SaveSize must therefore change together with the fields written
// here, and ParseSave must read them in the same order.
std::int32_t SoundManager::Save(ByteCursor* cursor) {
    if (!cursor || cursor->Remaining() < SaveSize()) return 1;
    const BgmPlayer& player = *m_current;
    cursor->WriteI32(m_bgmPan);
    WriteName(*cursor, player.track);
    WriteName(*cursor, player.intro);
    cursor->WriteI32(player.trackVolume);
    cursor->WriteU8(player.loop ? 1 : 0);
    cursor->WriteU32(static_cast<std::uint32_t>(m_channelCount));
    for (std::int32_t i = 0; i < m_channelCount; ++i) {
        const SoundChannel& channel = *m_channels[i];
        if (!channel.active) {
            cursor->WriteU8(0);
        } else {
            const bool streaming = channel.active == &channel.streaming;
            cursor->WriteU8(streaming ? 1 : 2);
            WriteName(*cursor, channel.name);
            cursor->WriteU8(static_cast<std::uint8_t>(streaming ? 0 : channel.levelMode));
        }
        cursor->WriteI32(channel.volume);
        cursor->WriteI32(channel.pan);
        // Only loops are marked as playing. A sound played once is saved as loaded but silent, so
        // it does not sound again after a load.
        cursor->WriteU8(channel.state == kChannelPlayingLooped ? 1 : 0);
        cursor->WriteU8(channel.group);
    }
    return 0;
}

std::int32_t SoundManager::Load(ByteCursor* cursor) {
    if (!cursor) return kNoCursor;
    // Parsing moves a copy of the cursor. The caller's cursor moves past the record only when the
    // whole record is good.
    ByteCursor reader = *cursor;
    SavedState saved;
    if (!ParseSave(reader, saved)) return kDamagedRecord;
    *cursor = reader;

    // StopBgm releases only the current player, so the swap between the two calls empties both.
    StopBgm();
    SwapBgmPlayer();
    StopBgm();
    m_bgmPan = saved.pan;
    m_current->loop = saved.loop != 0;
    // The -1 keeps the user volume, which is a setting and not part of the record.
    SetBgmVolume(saved.trackVolume, -1, true);
    if (!saved.track.empty()) {
        // The result is not checked: a track that cannot be opened, or music that is switched off,
        // does not make the load fail.
        PlayBgm(saved.track.c_str(), saved.intro.empty() ? nullptr : saved.intro.c_str(),
                saved.loop != 0);
    }
    // Fresh channels, so nothing of the table from before the load (sounds, fades, user
    // volumes) outlives it; a record of no channels leaves none.
    DestroyChannels();
    if (saved.channels.empty()) return kLoaded;
    if (SetChannelCount(static_cast<std::int32_t>(saved.channels.size())) != 0) {
        return kOutOfMemory;
    }
    for (std::int32_t i = 0; i < m_channelCount; ++i) {
        const SavedChannel& channel = saved.channels[i];
        // The group first: loading a sound takes the user volume of the channel's group.
        m_channels[i]->group = channel.group;
        // The channel has no sound yet, so this only stores the pan, which LoadChannel then sets
        // on the buffer.
        SetChannelPan(i, channel.pan);
        if (channel.kind != 0) {
            LoadChannel(i, channel.name.c_str(), channel.levelMode, channel.kind == 1);
        }
        // After the load, which starts every sound at 100.
        SetChannelVolume(i, channel.volume, -1);
        // If the channel's group is switched off, this still records the loop, and the sound
        // starts when the group is turned on.
        if (channel.looped == 1) PlayChannel(i, true);
    }
    return kLoaded;
}
