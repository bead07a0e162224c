/*
 * Finds the sound objects and runs the sound jobs that scripts ask for by track number, voice name
 * or task handle. The accessors first look in one shared SoundCommandServices and then fall back
 * on the running Application or ScriptEngine, so the routines below test what they get for null.
 * Music requests become file names and then a direct start or a fade task, and the shared
 * currentTrack remembers the result for the next request. Voice names are matched against the
 * voice table before a channel is loaded. Looks at scheduled tasks are made while
 * SoundSchedulerLock is held.
 */
#include "game/commands/sound_routines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/files/author_log.h"
#include "framework/files/virtual_file_system.h"
#include "framework/runtime/time_span.h"
#include "framework/sound/audio_fade_tasks.h"
#include "framework/sound/sound_device.h"
#include "framework/sound/sound_manager.h"
#include "game/app/application.h"
#include "game/commands/command_services.h"
#include "game/interfaces/settings_files.h"
#include "game/script/script_engine.h"
#include "game/script/voice_table.h"

namespace {

constexpr std::size_t kWholeFileByte = 22;

// The program's settings: the warning byte of USER.CFG, the player's whole-file decoding choice
// (block 1 byte 22) and the window thread of the application.
// The BGM-duck and voice-replay settings are not kept by the settings files yet: ducking is
// automatic and voices are not marked for replay.
class ProgramSoundSettings final : public SoundCommandPort {
public:
    // StartBgmDuck turns 50 into the level -1, so with this port a null level text hands the
    // manager -1.
    std::int32_t BgmDuckSetting() override { return 50; }
    bool VoiceReplayOn() override { return false; }
    bool WholeFileSetting() override {
        Application* const app = Application::Current();
        return app && app->Settings().block1[kWholeFileByte] != 0;
    }
    bool DeviceWarningOn() override {
        Application* const app = Application::Current();
        return app && app->UserCfg().block3[SettingsFiles::Block3::kWarnNoSound] != 0;
    }
    void ClearDeviceWarning() override {
        if (Application* const app = Application::Current()) app->UserCfg().block3[SettingsFiles::Block3::kWarnNoSound] = 0;
    }
    void ShowDeviceWarning(const char* text) override {
        if (Application* const app = Application::Current()) app->RequestMessageDialog(text, 1, nullptr, nullptr, true);
    }
    // With no window port the block gets code 1 here. Otherwise the block's address itself travels
    // in the message, so the block must stay alive until the window thread has left its code
    // there.
    void OpenDevice(std::int32_t* block) override {
        AppWindowPort* const window = Services().window;
        if (!window) {
            block[0] = 1;
            return;
        }
        window->SendToMainWindow(WM_COMMAND, kCmdSoundFormat, static_cast<LPARAM>(reinterpret_cast<std::uintptr_t>(block)));
    }
};

// A started task (code 0) belongs to the scheduler and must not be touched here; any other code
// leaves it with the caller, and it is deleted.
template <class Task>
void StartOrDelete(Task* task, std::int32_t code) {
    if (code != 0) delete task;
}

}  // namespace

// One instance, built on first use and returned by reference, so whatever a caller sets stays in
// force for later calls.
SoundCommandServices& SoundServices() {
    static SoundCommandServices services;
    return services;
}

SoundDevice* CommandSoundDevice() {
    if (SoundServices().device) return SoundServices().device;
    Application* const app = Application::Current();
    return app ? &app->Sound() : nullptr;
}

SoundManager* CommandSoundManager() {
    if (SoundServices().manager) return SoundServices().manager;
    ScriptEngine* const engine = ScriptEngine::Current();
    return engine ? &engine->Sound() : nullptr;
}

// The fallback goes through CommandSoundManager, so replacing only the manager also brings in that
// manager's own fade scheduler.
TaskScheduler* CommandSoundScheduler() {
    if (SoundServices().scheduler) return SoundServices().scheduler;
    SoundManager* const manager = CommandSoundManager();
    return manager ? manager->FadeScheduler() : nullptr;
}

VoiceTable* CommandVoiceTable() {
    if (SoundServices().voices) return SoundServices().voices;
    ScriptEngine* const engine = ScriptEngine::Current();
    return engine ? &engine->Voices() : nullptr;
}

// Unlike the other accessors this one does not return null, and its callers below rely on that.
SoundCommandPort* CommandSoundSettings() {
    static ProgramSoundSettings program;
    return SoundServices().settings ? SoundServices().settings : &program;
}

// The lock is chosen once and kept in m_lock, so the destructor leaves the same lock that was
// entered even if the services change in between. With no lock to be found the guard does nothing.
SoundSchedulerLock::SoundSchedulerLock() : m_lock(SoundServices().schedulerLock) {
    if (!m_lock) {
        Application* const app = Application::Current();
        m_lock = app ? &app->SoundLock() : nullptr;
    }
    if (m_lock) m_lock->Enter();
}

SoundSchedulerLock::~SoundSchedulerLock() {
    if (m_lock) m_lock->Leave();
}

std::int32_t PlayBgmTrack(std::int32_t track, TimeSpan fadeTime, bool loop) {
    SoundManager* const manager = CommandSoundManager();
    if (!manager) return 0;
    std::int32_t& current = SoundServices().currentTrack;
    // Asking again for the current track leaves the playback as it is, whatever fadeTime and loop
    // say; a repeated 0 still stops the player.
    if (track == current) {
        if (track == 0) manager->StopBgm();
        return 0;
    }
    const std::int32_t previous = current;
    TaskScheduler* const scheduler = CommandSoundScheduler();
    if (track == 0) {
        current = 0;
        if (fadeTime.IsZero()) {
            manager->StopBgm();
        } else {
            auto* const task = new BgmFadeOutTask(fadeTime);
            // The current track is already 0 here, so if the fade cannot start, a second call with
            // track 0 takes the plain StopBgm above.
            StartOrDelete(task, task->Start(scheduler, manager, &manager->CurrentPlayer()));
        }
        return 0;
    }
    char loopFile[32];
    char introFile[32];
    // At least two digits: track 7 gives BGM\BGM07.OGG and track 123 gives BGM\BGM123.OGG. Even
    // the longest number with its letter needs 24 of the 32 bytes.
    std::snprintf(loopFile, sizeof loopFile, "BGM\\BGM%02d.OGG", track);
    const char* intro = nullptr;
    char found[1024];
    // Codes 0 and -1 keep the single file. Any other code, including the 2 used without a file
    // system, switches to the pair: track 7 then loops BGM07B.OGG after the intro BGM07A.OGG.
    const std::int32_t located = g_virtualFileSystem ? g_virtualFileSystem->LocateFile(found, loopFile, nullptr) : 2;
    if (located != 0 && located != -1) {
        std::snprintf(loopFile, sizeof loopFile, "BGM\\BGM%02dB.OGG", track);
        std::snprintf(introFile, sizeof introFile, "BGM\\BGM%02dA.OGG", track);
        intro = introFile;
    }
    std::int32_t code;
    if (fadeTime.IsZero()) {
        code = manager->PlayBgm(loopFile, intro, loop);
    } else if (previous != 0) {
        // With the whole fade as overlap the new track starts at once: its length is the fade's.
        auto* const task = new BgmChangeTask(*BgmChangeTask::Lengths(fadeTime, fadeTime));
        code = task->Start(scheduler, manager, loopFile, intro, loop, -1);
        StartOrDelete(task, code);
    } else {
        // No earlier track is recorded, so there is nothing to cross over from and the new one
        // simply fades in.
        auto* const task = new BgmFadeInTask(fadeTime);
        code = task->Start(scheduler, manager, &manager->CurrentPlayer(), loopFile, intro, loop);
        StartOrDelete(task, code);
    }
    // A start that failed leaves the previous track current, so the same call tries again.
    if (code <= 0) current = track;
    // A faded start that failed also returns 0; only the unchanged currentTrack tells of it.
    return fadeTime.IsZero() && code > 0 ? 1 : 0;
}

ScheduledTask* StartBgmDuck(std::int32_t channel, const char* levelText) {
    SoundManager* const manager = CommandSoundManager();
    if (!manager) return nullptr;
    float level;
    if (levelText) {
        // Text that holds no number reads as 0, which passes the test below.
        level = static_cast<float>(std::strtod(levelText, nullptr));
    } else {
        const std::int32_t setting = CommandSoundSettings()->BgmDuckSetting();
        // A setting of 30 gives 0.30, while 100 gives 1.0 and is refused below, since keeping the
        // whole level lowers nothing.
        level = setting == 50 ? -1.0f : static_cast<float>(setting) * 0.01f;
    }
    // "nan" reads as a number that compares with nothing: refused like a level of 1 or more.
    if (!(level < 1.0f)) return nullptr;
    return manager->StartBgmDuck(CommandSoundScheduler(), channel, level);
}

bool IsSoundTaskScheduled(const void* task) {
    if (!task) return false;
    SoundSchedulerLock hold;
    TaskScheduler* const scheduler = CommandSoundScheduler();
    // The pointer may be a stale handle from a script, so it is only compared until Contains has
    // confirmed it. The lock stays held through IsFinished, so a scheduler pass cannot delete the
    // task between the two steps.
    if (!scheduler || !scheduler->Contains(task)) return false;
    // A queued task's key is the task itself; one that has ended waits only to be deleted.
    return !static_cast<const ScheduledTask*>(task)->IsFinished();
}

std::int32_t CancelSoundTask(std::uint32_t* taskVariable) {
    if (!taskVariable) return 0;
    // The handle is copied and its variable cleared before any later return, so the variable ends
    // at 0 even when no scheduler exists, and a second call finds nothing to cancel.
    const std::uint32_t word = *taskVariable;
    *taskVariable = 0;
    if (word == 0) return 0;
    SoundSchedulerLock hold;
    TaskScheduler* const scheduler = CommandSoundScheduler();
    if (!scheduler) return 0;
    return scheduler->Cancel(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word))) ? 1 : 0;
}

namespace {

// The table's text is the prefix and the requested name the longer string: an entry KAI matches
// KAI_001. An empty entry matches every name, and as PlayVoice takes the first match, a short
// prefix hides longer ones after it.
bool StartsWith(const std::string& prefix, const char* name) {
    return std::strncmp(prefix.c_str(), name, prefix.size()) == 0;
}

std::int32_t LoadVoiceFile(SoundManager& manager, std::int32_t channel, const std::string& path, std::int32_t mode) {
    return manager.LoadChannel(channel, path.c_str(), mode, false) == 0 ? 0 : -4;
}

}  // namespace

std::int32_t PlayVoice(std::int32_t channel, const char* name, std::int32_t count, const std::uint32_t* list,
                       std::size_t listWords) {
    VoiceTable* const table = CommandVoiceTable();
    SoundManager* const manager = CommandSoundManager();
    if (!table || !manager || table->voices.empty()) return -5;
    if (!name) return -3;
    const bool voicesOn = SoundServices().switches.voiceEnabled && manager->MasterEnabled();
    // Voices without a name list: the name is used directly as an OGG file, and success returns -1
    // because there is no entry index to give.
    if (table->names.empty()) {
        if (!voicesOn) return -2;
        if (LoadVoiceFile(*manager, channel, std::string("VOICE\\") + name + ".OGG", 0) != 0) return -4;
        return -1;
    }
    std::int32_t entry = -1;
    for (std::size_t i = 0; i < table->names.size(); ++i) {
        if (StartsWith(table->names[i].name, name)) {
            entry = static_cast<std::int32_t>(i);
            break;
        }
    }
    // The entry test must come first, as it keeps -1 from being used as an index; the second test
    // keeps the voice number inside the voices array.
    if (entry < 0 || table->names[entry].voice >= table->voices.size()) {
        // A voice played (not a look-up) that the table does not name is the author's slip.
        if (channel >= 0) ReportAuthorFault(std::string("voice not listed in VOICEINF.DAT: ") + name);
        return -3;
    }
    const std::uint32_t voiceNumber = table->names[entry].voice;
    // Look-ups are answered before the switches are tested and before the record is changed, so
    // they work with voices off.
    if (channel < 0) return channel == -1 ? entry : static_cast<std::int32_t>(voiceNumber);
    VoiceEntry& record = table->voices[voiceNumber];
    // Cleared before the enabled test, so a voice that is refused with -2 loses its marker too.
    record.marker = 0;
    if (!voicesOn || record.enabled == 0) return -2;
    std::int32_t position = -1;
    // Both limits apply: count comes from the script, listWords says how much can be read. With
    // the list 4, 9, 2 and entry 9 the position is 1.
    for (std::int32_t j = 0; j < count && static_cast<std::size_t>(j) < listWords; ++j) {
        if (list[j] == static_cast<std::uint32_t>(entry)) {
            position = j;
            break;
        }
    }
    // The text may fill its whole field without a closing null, so its length is bounded by the
    // field size.
    const std::string extension(table->folder, strnlen(table->folder, VoiceTable::kFolderTextSize));
    const std::int32_t mode =
        position >= 0 && CommandSoundSettings()->VoiceReplayOn() ? StaticSoundBuffer::kLevelEnvelope : StaticSoundBuffer::kNoLevelData;
    if (LoadVoiceFile(*manager, channel, std::string("VOICE\\") + name + "." + extension, mode) != 0) return -4;
    manager->SetChannelVolume(channel, -1, record.volume);
    // With a list, -1 means only that the entry is not in it; the voice has been loaded all the
    // same.
    return count > 0 ? position : entry;
}

