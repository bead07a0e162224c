#include "game/commands/animation_data_commands.h"

#include <memory>
#include <optional>
#include <vector>

#include "effects/objects/subtractive_random.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/sound/sound_buffer.h"
#include "framework/sound/sound_buffer_going.h"
#include "framework/sound/static_sound_buffer.h"
#include "game/app/application.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/command_task_table.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "game/commands/script_object_lists.h"
#include "game/commands/surface_resolution.h"
#include "game/commands/ui_part_operation_commands.h"
#include "game/script/script_memory.h"
#include "graphics/data/qgm_image_set.h"
#include "graphics/device/screen_device.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "scenario/animation/cel_animation_task.h"
#include "scenario/animation/lip_sync_task.h"
#include "scenario/animation/random_strip_animation_task.h"
#include "scenario/ui/ui_panel.h"
#include "framework/util/lookup_report.h"

using command_args::Bool;
using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;
using command_args::Result;
using file_script_words::Text;

namespace {

#define ANIMATION_COMMAND(name, failure)                        \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {      \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

constexpr std::int32_t kQadAnimationKind = 15000;

template <class Picks>
std::int32_t CancelTasksOfKind(std::int32_t kind, Picks picks);

QgmPartPlace g_partPlace;

// The panel and group a test set, else the application's.
QgmPartPlace PartPlace() {
    if (g_partPlace.panel || g_partPlace.group) return g_partPlace;
    Application* const app = Application::Current();
    if (!app) return QgmPartPlace();
    return QgmPartPlace{&app->Panel().QgmServices(), &app->PartGroup()};
}

TaskScheduler* Scheduler() { return CommandEffectScheduler(); }

const void* Key(std::uint32_t word) { return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word)); }

// The scheduler's own unfinished task with that word, or null; the word is only compared until
// the scheduler says it holds it.
ScheduledTask* HeldTask(std::uint32_t word) {
    TaskScheduler* const scheduler = Scheduler();
    if (word == 0 || !scheduler || !scheduler->Contains(Key(word))) return nullptr;
    ScheduledTask* const task = reinterpret_cast<ScheduledTask*>(static_cast<std::uintptr_t>(word));
    return lookup_report::Kind(word, !task->IsFinished()) ? task : nullptr;
}

// A held task of kind 13000 that is one of ours, or null.
CelAnimationTask* HeldCelAnimation(std::uint32_t word) {
    ScheduledTask* const task = HeldTask(word);
    if (!task || !lookup_report::Kind(word, task->Kind() == CelAnimationTask::kKind)) return nullptr;
    return LiveCelAnimationTasks().Find(word);
}

Sprite* SpriteOf(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    return device ? device->FindSprite(word) : nullptr;
}

// A sprite word of a set-up: 0 for none (ok), else a live sprite (ok) or a bad word.
bool SetUpSprite(std::uint32_t word, Sprite** out) {
    *out = word == 0 ? nullptr : SpriteOf(word);
    return word == 0 || *out != nullptr;
}

// Starts a task the command made and enters it with the words of the objects it uses; 0 and the
// task deleted when the start fails (an answer or an exception). A task that joined the
// scheduler before an exception is ended through it, which then deletes it.
template <class Task, class Start>
std::uint32_t StartTask(TaskScheduler* scheduler, Start start, std::initializer_list<std::uint32_t> objects) {
    if (!scheduler) return 0;
    std::unique_ptr<Task> task(new Task);
    std::int32_t code;
    try {
        code = start(*task);
    } catch (...) {
        if (scheduler->Contains(task.get())) {
            scheduler->Cancel(task.release());
        }
        return 0;
    }
    if (code != 0) {
        // A refused task never joined; one that did (no start answers so) stays the scheduler's.
        if (scheduler->Contains(task.get())) task.release();
        return 0;
    }
    Task* const started = task.release();
    CommandTaskTable& tasks = CommandTasks();
    tasks.EnterTask(*scheduler, started);
    for (std::uint32_t word : objects) tasks.AddObject(started, word);
    return HandleWord(static_cast<ScheduledTask*>(started));
}

// A release by the address of the script's handle variable: 1 for a null or bad address, the
// list's code otherwise; the variable is cleared on 0.
template <class T, class Cancel>
std::uint32_t ReleaseMember(std::uint32_t variable, ScriptObjectList<T>& list, Cancel cancel) {
    std::uint32_t handle = 0;
    if (!file_script_words::ReadWord(variable, &handle)) return 1;
    if (T* const member = list.Find(handle)) cancel(member);
    const std::int32_t code = list.Remove(handle);
    if (code == 0) script_memory::WriteWord(variable, 0);
    return Result(code);
}

// The outs of a command, checked before anything is written: 0 is allowed, another word outside
// writable script memory raises the script fault.
void CheckOuts(const std::uint32_t* outs, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (outs[i] != 0 && !script_memory::IsWritable(outs[i], sizeof(std::uint32_t))) file_script_words::Fault();
}
void PutOut(std::uint32_t out, std::uint32_t value) {
    if (out != 0) script_memory::WriteWord(out, value);
}

// One item of an image set as the commands hand it out: the handles, then the three record
// values widened to words.
struct ItemWords {
    std::uint32_t handles[2];  // held: key (the script's handle words of the item's picture and sprite)
    std::uint32_t values[3];
};
ItemWords Widened(const QgmEntryInfo& info) {
    ItemWords item{};
    item.values[0] = static_cast<std::uint32_t>(static_cast<std::int32_t>(info.width));
    item.values[1] = static_cast<std::uint32_t>(static_cast<std::int32_t>(info.height));
    item.values[2] = info.flag;
    return item;
}
ItemWords SpriteItem(std::int32_t i) {
    const QgmSpriteGroup& group = ScriptQgmSprites();
    ItemWords item = Widened(group.Info(i));
    item.handles[0] = HandleWord(static_cast<Surface*>(group.ImageAt(i)));
    item.handles[1] = HandleWord(static_cast<Drawable*>(group.SpriteAt(i)));
    return item;
}
ItemWords PartItem(std::int32_t i) {
    const QgmPartGroup& group = ScriptQgmParts();
    ItemWords item = Widened(group.Info(i));
    item.handles[0] = HandleWord(group.PartAt(i));
    return item;
}

// 525 and 530: outs are the item's handles (handleCount of them), then its three values.
template <class Item>
std::uint32_t GetItem(const std::uint32_t* w, std::int32_t count, std::size_t handleCount, Item item) {
    const std::uint32_t* const outs = w + 1;
    CheckOuts(outs, handleCount + 3);
    if (w[0] >= static_cast<std::uint32_t>(count)) return 0;
    const ItemWords words = item(Int(w[0]));
    for (std::size_t k = 0; k < handleCount; ++k) PutOut(outs[k], words.handles[k]);
    for (std::size_t k = 0; k < 3; ++k) PutOut(outs[handleCount + k], words.values[k]);
    return 1;
}

// 526 and 531: arrays filled at the items' own indexes. The number of items copied.
template <class Item>
std::int32_t GetItems(const std::uint32_t* w, std::int32_t count, std::size_t handleCount, Item item) {
    const std::int32_t first = Int(w[0]) < 0 ? 0 : Int(w[0]);
    const std::uint32_t* const arrays = w + 2;
    const std::size_t arrayCount = handleCount + 3;
    const std::int32_t available = first < count ? count - first : 0;
    const std::int32_t n = w[1] == 0 || w[1] > static_cast<std::uint32_t>(available) ? available : Int(w[1]);
    // Every array's slice is checked before anything is written, reckoned in 64 bits.
    for (std::size_t k = 0; k < arrayCount; ++k) {
        if (arrays[k] == 0 || n == 0) continue;
        const std::uint64_t at = arrays[k] + 4ull * static_cast<std::uint64_t>(first);
        if (at > 0xFFFFFFFFull || !script_memory::IsWritable(static_cast<std::uint32_t>(at), 4u * n)) {
            file_script_words::Fault();
        }
    }
    for (std::int32_t i = first; i < first + n; ++i) {
        const ItemWords words = item(i);
        for (std::size_t k = 0; k < arrayCount; ++k) {
            if (arrays[k] == 0) continue;
            const std::uint32_t value = k < handleCount ? words.handles[k] : words.values[k - handleCount];
            script_memory::WriteWord(arrays[k] + 4u * static_cast<std::uint32_t>(i), value);
        }
    }
    return n;
}

// The last three set-up words of a cell image: without options (sentinel 65535) no draw flag,
// not indexed and no colour key.
struct CellOptions {
    std::uint8_t flag = 0;
    bool indexed = false;
    std::int32_t colourKey = -1;
};

// ---- QAG data and cel animations ----

std::uint32_t CmdLoadQagBody(std::uint32_t* w) {
    std::uint32_t handle = 0;
    AddQagAnimation(&handle, Text(w[0]), Bool(w[1]));
    return handle;
}

std::uint32_t CmdReleaseQagBody(std::uint32_t* w) {
    return ReleaseMember(w[0], QagList(), [](QagAnimation* qag) { CancelCelAnimationsOf(qag); });
}

std::uint32_t CmdReleaseAllQagBody(std::uint32_t*) {
    QagList().ForEach([](QagAnimation& qag) { CancelCelAnimationsOf(&qag); });
    QagList().Clear();
    return 0;
}

std::uint32_t CmdReloadQagBody(std::uint32_t* w) {
    QagAnimation* const qag = QagList().Find(w[0]);
    if (!qag) return Result(-2);
    CancelCelAnimationsOf(qag);
    return Result(qag->Load(Text(w[1]), Bool(w[2])));
}

// screen, QAG, range, loops, then the option group: priority (65535: none), x, y, catch-up,
// finish-when-held, start delay.
std::uint32_t CmdStartCelAnimationBody(std::uint32_t* w) {
    Canvas* const canvas = CanvasOfScreen(w[0]);
    if (!canvas) return 0;
    QagAnimation* const qag = QagList().Find(w[1]);
    const bool options = command_args::GroupPresent(w + 4);
    const std::uint32_t priority = options ? w[4] : 0;
    const std::int32_t x = options ? Int(w[5]) : 0;
    const std::int32_t y = options ? Int(w[6]) : 0;
    const bool catchUp = options ? Bool(w[7]) : true;
    const bool finishWhenHeld = options ? Bool(w[8]) : true;
    // A start delay the span refuses (a negative one, or one past a day) would hold the
    // animation back for weeks: no task.
    const std::optional<TimeSpan> delay = TimeSpan::FromWord(options ? Int(w[9]) : 0);
    if (!delay) return 0;
    TaskScheduler* const scheduler = Scheduler();
    return StartTask<CelAnimationTask>(
        scheduler,
        [&](CelAnimationTask& task) {
            return task.Start(scheduler, canvas, qag, Int(w[2]), Int(w[3]), priority, x, y, catchUp, finishWhenHeld,
                              false, *delay);
        },
        // The canvas by its own word too: a canvas swap moves it to another screen.
        {w[0], w[1], HandleWord(canvas)});
}

std::uint32_t CmdGetCelAnimationValueBody(std::uint32_t* w) {
    CelAnimationTask* const task = HeldCelAnimation(w[0]);
    return task ? Result(task->CurrentEntry()) : 0;
}

std::uint32_t CmdStopCelAnimationBody(std::uint32_t* w) {
    if (w[0] == 0) return Result(-1);
    ScheduledTask* const task = HeldTask(w[0]);
    if (!task) return Result(-2);
    CelAnimationTask* const cel = HeldCelAnimation(w[0]);
    if (!cel) return Result(-3);
    if (w[1] != 0) return Result(-4);
    // A loop count that would play the next range past the longest span asks nothing.
    return cel->RequestNextRange(Int(w[2])) ? 0 : Result(-5);
}

// ---- QAD data ----

std::uint32_t CmdLoadQadBody(std::uint32_t* w) {
    std::uint32_t handle = 0;
    AddQadAnimation(&handle, Text(w[0]));
    return handle;
}

std::uint32_t CmdReleaseQadBody(std::uint32_t* w) {
    return ReleaseMember(w[0], QadList(), [](QadAnimation* qad) { CancelQadAnimationsOf(qad); });
}

std::uint32_t CmdReleaseAllQadBody(std::uint32_t*) {
    // Every QAD animation goes, also one whose data the script's list never held: none may
    // outlive the data that is being freed.
    CancelTasksOfKind(kQadAnimationKind, [](std::uint32_t) { return true; });
    QadList().Clear();
    return 0;
}

std::uint32_t CmdReloadQadBody(std::uint32_t* w) {
    QadAnimation* const qad = QadList().Find(w[0]);
    if (!qad) return Result(-2);
    CancelQadAnimationsOf(qad);
    return Result(qad->Load(Text(w[1])));
}

// The header words follow the 4-byte magic: file offset 4 + 2i holds word i.
std::uint32_t CmdGetQadValueBody(std::uint32_t* w) {
    const QadAnimation* const qad = QadList().Find(w[0]);
    if (!qad) return 0;
    switch (w[1]) {
        case 0: return qad->Header(3);
        case 1: return Result(qad->FrameCount());
        case 2: return qad->Header(0);
        case 3: return qad->Header(1);
        default: return 0;
    }
}

// ---- QGM image sets ----

std::uint32_t CmdLoadQgmSpritesBody(std::uint32_t* w) {
    if (!BackBufferOfScreen(w[0])) return Result(-2);
    return Result(ScriptQgmSprites().Load(CommandScreenDevice(), CanvasOfScreen(w[0]), Text(w[1]), Int(w[2]),
                                          Bool(w[3]), Bool(w[4])));
}

std::uint32_t CmdReleaseQgmSpritesBody(std::uint32_t*) {
    ScriptQgmSprites().Release();
    return 0;
}

std::uint32_t CmdQgmSpriteCountBody(std::uint32_t*) { return Result(ScriptQgmSprites().Count()); }

std::uint32_t CmdGetQgmSpriteBody(std::uint32_t* w) { return GetItem(w, ScriptQgmSprites().Count(), 2, SpriteItem); }

std::uint32_t CmdGetQgmSpritesBody(std::uint32_t* w) {
    GetItems(w, ScriptQgmSprites().Count(), 2, SpriteItem);
    return 1;
}

std::uint32_t CmdLoadQgmPartsBody(std::uint32_t* w) {
    const QgmPartPlace place = PartPlace();
    return Result(ScriptQgmParts().Load(place.panel, place.group, Text(w[0]), Int(w[1]), Bool(w[2]), Bool(w[3]),
                                        CommandScreenDevice()));
}

std::uint32_t CmdReleaseQgmPartsBody(std::uint32_t*) {
    ScriptQgmParts().Release();
    return 0;
}

std::uint32_t CmdQgmPartCountBody(std::uint32_t*) { return Result(ScriptQgmParts().Count()); }

std::uint32_t CmdGetQgmPartBody(std::uint32_t* w) { return GetItem(w, ScriptQgmParts().Count(), 1, PartItem); }

std::uint32_t CmdGetQgmPartsBody(std::uint32_t* w) {
    return GetItems(w, ScriptQgmParts().Count(), 1, PartItem) > 0 ? 1 : 0;
}

// ---- Cell images and their tasks ----

// Set-up words: file, cell count, cell time, sprite, x, y, play mode (byte), end state; the
// sprite and the target image come resolved, the options after them.
std::int32_t SetUpCells(CellImage& cells, const std::uint32_t* words, Sprite* sprite, Image* target,
                        const CellOptions& o) {
    return cells.Load(Text(words[0]), Int(words[1]), Int(words[2]), sprite, target, Int(words[4]), Int(words[5]),
                      Byte(words[6]), Int(words[7]), o.flag, o.indexed, o.colourKey);
}

std::uint32_t CmdCreateCellImageBody(std::uint32_t* w) {
    Image* const target = ImageOfSurface(w[4]);
    if (!target) return 1;
    Sprite* sprite = nullptr;
    if (!SetUpSprite(w[3], &sprite)) return 0;
    CellOptions options;
    if (command_args::GroupPresent(w + 9)) options = CellOptions{static_cast<std::uint8_t>(Bool(w[9])), Bool(w[10]), Int(w[11])};
    std::uint32_t handle = 0;
    const std::uint32_t words[8] = {w[0], w[1], w[2], w[3], w[5], w[6], w[7], w[8]};
    AddCellImage(&handle, [&](CellImage& cells) { return SetUpCells(cells, words, sprite, target, options); });
    return handle;
}

std::uint32_t CmdAddCellTargetBody(std::uint32_t* w) {
    CellImage* const cells = CellImageList().Find(w[0]);
    Sprite* const sprite = SpriteOf(w[1]);
    if (cells && sprite) cells->AddTarget(sprite);
    return 0;
}

std::uint32_t CmdRemoveCellTargetBody(std::uint32_t* w) {
    CellImage* const cells = CellImageList().Find(w[0]);
    Sprite* const sprite = SpriteOf(w[1]);
    if (cells && sprite) cells->RemoveTarget(sprite);
    return 0;
}

std::uint32_t CmdReleaseCellImageBody(std::uint32_t* w) {
    return ReleaseMember(w[0], CellImageList(), [](CellImage* cells) {
        CancelCellAnimationsOf(cells);
        UiPartsForgetCellImage(cells);
    });
}

std::uint32_t CmdReleaseAllCellImagesBody(std::uint32_t*) {
    CellImageList().ForEach([](CellImage& cells) {
        CancelCellAnimationsOf(&cells);
        UiPartsForgetCellImage(&cells);
    });
    CellImageList().Clear();
    return 0;
}

// The option sentinel of 537 is its end-state word w9, which is also passed on as the end state.
std::uint32_t CmdResetCellImageBody(std::uint32_t* w) {
    CellImage* const cells = CellImageList().Find(w[0]);
    if (!cells) return Result(-2);
    CancelCellAnimationsOf(cells);
    Image* const target = ImageOfSurface(w[5]);
    Sprite* sprite = nullptr;
    if (!target || !SetUpSprite(w[4], &sprite)) return 1;
    CellOptions options;
    if (command_args::GroupPresent(w + 9)) options = CellOptions{static_cast<std::uint8_t>(Bool(w[10])), Bool(w[11]), Int(w[12])};
    const std::uint32_t words[8] = {w[1], w[2], w[3], w[4], w[6], w[7], w[8], w[9]};
    return Result(SetUpCells(*cells, words, sprite, target, options));
}

std::uint32_t CmdStartRandomStripAnimationBody(std::uint32_t* w) {
    CellImage* const cells = CellImageList().Find(w[0]);
    if (!cells) return 0;
    // A base pause or a pause range the span refuses (read unsigned, 0xFFFFFFFF held the strip
    // for 49 days) starts no task.
    const std::optional<TimeSpan> basePause = TimeSpan::FromWord(Int(w[2]));
    const std::optional<TimeSpan> pauseRange = TimeSpan::FromWord(Int(w[3]));
    if (!basePause || !pauseRange) return 0;
    TaskScheduler* const scheduler = Scheduler();
    return StartTask<RandomStripAnimationTask>(
        scheduler,
        [&](RandomStripAnimationTask& task) {
            return task.Start(scheduler, cells, nullptr, Byte(w[1]), *basePause, *pauseRange, Bool(w[4]),
                              &ScriptRandom());
        },
        {w[0]});
}

// A lip sync reads its buffer at every step: whoever destroys the buffer (602 and 607, 668 with
// a smaller count, the sound manager at the end of the run), the task reaches its end state and
// leaves its scheduler first.
void EndUsersOfGoingBuffer(const SoundBuffer* buffer) { CommandTasks().CancelUsersOf(HandleWord(buffer)); }

std::uint32_t CmdStartLipSyncBody(std::uint32_t* w) {
    // Lip sync is the one command task that keeps a buffer: no such task exists before the hook.
    SetSoundBufferGoingHook(EndUsersOfGoingBuffer);
    SoundBuffer* const buffer = SoundBuffers().Find(w[1]);
    if (!buffer || !lookup_report::Kind(w[1], !buffer->IsStreaming())) return 0;
    CellImage* const cells = CellImageList().Find(w[0]);
    if (!cells) return 0;
    TaskScheduler* const scheduler = Scheduler();
    return StartTask<LipSyncTask>(
        scheduler,
        [&](LipSyncTask& task) { return task.Start(scheduler, cells, static_cast<StaticSoundBuffer*>(buffer)); },
        {w[0], w[1]});
}

std::uint32_t CmdCellImageImageBody(std::uint32_t* w) {
    CellImage* const cells = CellImageList().Find(w[0]);
    ScreenDevice* const device = CommandScreenDevice();
    if (!cells || !device) return 0;
    // A borrowed strip is a surface the script named: its word is known already.
    Surface* const strip = cells->Strip();
    if (strip != cells->OwnStrip()) return device->FindSurface(HandleWord(strip)) ? HandleWord(strip) : 0;
    return device->LendImage(cells->OwnStrip());
}

// Cancels the unfinished tasks of the kind on the second scheduler that the test picks.
template <class Picks>
std::int32_t CancelTasksOfKind(std::int32_t kind, Picks picks) {
    TaskScheduler* const scheduler = Scheduler();
    if (!scheduler) return 0;
    std::int32_t cancelled = 0;
    for (ScheduledTask* const task : scheduler->TasksOfKind(kind)) {
        // Looked up again for each: a cancel runs the task's Finish, which may end others.
        if (picks(HandleWord(task)) && scheduler->Cancel(task)) ++cancelled;
    }
    return cancelled;
}

}  // namespace

QgmPartPlace& QgmPartServices() { return g_partPlace; }

QgmSpriteGroup& ScriptQgmSprites() {
    static QgmSpriteGroup group;
    return group;
}

QgmPartGroup& ScriptQgmParts() {
    static QgmPartGroup group;
    return group;
}

std::int32_t CancelCelAnimationsOf(const QagAnimation* animation) {
    if (!animation) return 0;
    return CancelTasksOfKind(CelAnimationTask::kKind, [animation](std::uint32_t word) {
        const CelAnimationTask* const task = LiveCelAnimationTasks().Find(word);
        return task && task->Animation() == animation;
    });
}

std::int32_t CancelQadAnimationsOf(const QadAnimation* animation) {
    if (!animation) return 0;
    return CancelTasksOfKind(kQadAnimationKind, [animation](std::uint32_t word) {
        return CommandTasks().Uses(word, HandleWord(animation));
    });
}

std::int32_t CancelCellAnimationsOf(const CellImage* cells) {
    if (!cells) return 0;
    const std::int32_t strips = CancelTasksOfKind(RandomStripAnimationTask::kKind, [cells](std::uint32_t word) {
        const RandomStripAnimationTask* const task = LiveRandomStripAnimationTasks().Find(word);
        return task && task->Cells() == cells;
    });
    const std::int32_t lipSyncs = CancelTasksOfKind(LipSyncTask::kKind, [cells](std::uint32_t word) {
        const LipSyncTask* const task = LiveLipSyncTasks().Find(word);
        return task && task->Cells() == cells;
    });
    return strips + lipSyncs;
}

void CancelAnimationsOfScriptObjects() {
    QagList().ForEach([](QagAnimation& qag) { CancelCelAnimationsOf(&qag); });
    QadList().ForEach([](QadAnimation& qad) { CancelQadAnimationsOf(&qad); });
    CellImageList().ForEach([](CellImage& cells) { CancelCellAnimationsOf(&cells); });
}

void CellImagesOnObjectDeleting(ListedObjectFamily family, const void* object) {
    if (!object) return;
    if (family == ListedObjectFamily::kSprite) {
        const Drawable* const dying = static_cast<const Drawable*>(object);
        CellImageList().ForEach([dying](CellImage& cells) {
            std::vector<Sprite*> leaving;
            for (Sprite* const target : cells.Targets())
                if (static_cast<const Drawable*>(target) == dying) leaving.push_back(target);
            for (Sprite* const target : leaving) cells.RemoveTarget(target);
        });
        return;
    }
    if (family != ListedObjectFamily::kSurface) return;
    const Surface* const face = static_cast<const Surface*>(object);
    Image* const image = ImageOfSurface(HandleWord(face));
    const Surface* const drawnOn = image ? static_cast<const Surface*>(image) : nullptr;
    CellImageList().ForEach([&](CellImage& cells) {
        const Surface* const target = cells.Target();
        if (!target || (target != face && target != drawnOn)) return;
        CancelCellAnimationsOf(&cells);
        cells.ForgetTargetImage();
    });
}

ANIMATION_COMMAND(CmdLoadQag, 0)
ANIMATION_COMMAND(CmdReleaseQag, 1)
ANIMATION_COMMAND(CmdReleaseAllQag, 0)
ANIMATION_COMMAND(CmdReloadQag, -2)
ANIMATION_COMMAND(CmdStartCelAnimation, 0)
ANIMATION_COMMAND(CmdGetCelAnimationValue, 0)
ANIMATION_COMMAND(CmdStopCelAnimation, -1)
ANIMATION_COMMAND(CmdLoadQad, 0)
ANIMATION_COMMAND(CmdReleaseQad, 1)
ANIMATION_COMMAND(CmdReleaseAllQad, 0)
ANIMATION_COMMAND(CmdReloadQad, -2)
ANIMATION_COMMAND(CmdGetQadValue, 0)
ANIMATION_COMMAND(CmdLoadQgmSprites, -1)
ANIMATION_COMMAND(CmdReleaseQgmSprites, 0)
ANIMATION_COMMAND(CmdQgmSpriteCount, 0)
ANIMATION_COMMAND(CmdGetQgmSprite, 0)
ANIMATION_COMMAND(CmdGetQgmSprites, 1)
ANIMATION_COMMAND(CmdLoadQgmParts, -1)
ANIMATION_COMMAND(CmdReleaseQgmParts, 0)
ANIMATION_COMMAND(CmdQgmPartCount, 0)
ANIMATION_COMMAND(CmdGetQgmPart, 0)
ANIMATION_COMMAND(CmdGetQgmParts, 0)
ANIMATION_COMMAND(CmdCreateCellImage, 0)
ANIMATION_COMMAND(CmdAddCellTarget, 0)
ANIMATION_COMMAND(CmdRemoveCellTarget, 0)
ANIMATION_COMMAND(CmdReleaseCellImage, 1)
ANIMATION_COMMAND(CmdReleaseAllCellImages, 0)
ANIMATION_COMMAND(CmdResetCellImage, -2)
ANIMATION_COMMAND(CmdStartRandomStripAnimation, 0)
ANIMATION_COMMAND(CmdStartLipSync, 0)
ANIMATION_COMMAND(CmdCellImageImage, 0)
