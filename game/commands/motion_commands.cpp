/*
 * Starts motions of drawables and sprites for scripts. Each command turns its words into a
 * MotionSetup and a Target and passes them to Run with a callable that supplies the points, from a
 * text or from a word array. Run makes the motion through the current factory, gives it its
 * points, starts it on the effect scheduler, enters it in the command task table and answers the
 * task's handle, or 0 if any step fails. The wrapper owns its motion until the scheduler has
 * accepted it.
 */
#include "game/commands/motion_commands.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>

#include "effects/motion/motion_tasks.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/command_task_table.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "graphics/device/device_drawable.h"
#include "graphics/device/screen_device.h"
#include "graphics/sprites/drawable.h"

using command_args::Byte;
using command_args::HandleWord;
using command_args::Int;
using file_script_words::Text;

namespace {

#define MOTION_COMMAND(name, failure)                           \
    std::uint32_t XM_CDECL name(std::uint32_t* arguments) {      \
        return GuardedCommand<name##Body, failure>(arguments);  \
    }

// ---- The real motion classes behind the seam ----

template <class Motion>
class RealMotion final : public ScriptMotion {
public:
    // Takes over the raw motion from the factory and stays responsible for it until a start
    // succeeds.
    explicit RealMotion(Motion* motion) : m_motion(motion) {}
    ~RealMotion() override {
        // A motion that never got into the scheduler is freed here. A queued one must be left
        // alone, since the scheduler still runs it after this wrapper is gone.
        if (!m_queued) m_motion->DeletingDestructor(xm::kDeleteMemory);
    }
    std::int32_t Parse(const char* text) override { return m_motion->Parse(text); }
    std::int32_t SetPoints(std::int32_t count, const std::int32_t* words) override {
        if constexpr (std::is_same_v<Motion, ValueMotion>) {
            // A value motion takes no point array. The nonzero answer makes Run give up, as with a
            // refused array.
            return 1;
        } else {
            return m_motion->SetPoints(count, words);
        }
    }
    std::int32_t StartOnObject(TaskScheduler& scheduler, DeviceDrawable* object) override {
        // The choice is made at compile time because only PathMotion has StartOnObject; the call
        // would not compile for the other two. They answer 1, a failed start.
        if constexpr (std::is_same_v<Motion, PathMotion>) {
            return Queued(m_motion->StartOnObject(&scheduler, object));
        } else {
            return 1;
        }
    }
    std::int32_t StartOnSprite(TaskScheduler& scheduler, Drawable* sprite) override {
        if constexpr (std::is_same_v<Motion, PathMotion>) {
            return Queued(m_motion->StartOnSprite(&scheduler, sprite));
        } else {
            return Queued(m_motion->Start(&scheduler, sprite));
        }
    }
    ScheduledTask* Task() override { return m_motion; }

private:
    std::int32_t Queued(std::int32_t code) {
        // 0 is the only code that hands the motion over. Both start methods go through here, so
        // the destructor knows who owns the motion.
        m_queued = code == 0;
        return code;
    }

    Motion* m_motion;  // held: call
    bool m_queued = false;
};

class RealFactory final : public ScriptMotionFactory {
public:
    // The option slots have no fixed meaning: each kind reads them in the order of its own
    // constructor, slots 0 to 3 for path and value and 0 to 5 for track. A change in PathSetup,
    // TrackSetup or ValueSetup has to match the case here.
    ScriptMotion* Create(ScriptMotionKind kind, const MotionSetup& s) override {
        const std::uint32_t* const o = s.options;
        switch (kind) {
            case ScriptMotionKind::kPath:
                return new RealMotion<PathMotion>(new PathMotion(s.segmentTime, s.delay, s.show, s.power, Byte(o[0]),
                                                                 o[1] != 0, o[2] != 0, Byte(o[3])));
            case ScriptMotionKind::kTrack:
                return new RealMotion<TrackMotion>(new TrackMotion(s.segmentTime, s.delay, s.show, s.power, Byte(o[0]),
                                                                   Byte(o[1]), o[2] != 0, o[3] != 0, o[4] != 0,
                                                                   Byte(o[5])));
            case ScriptMotionKind::kValue:
                return new RealMotion<ValueMotion>(
                    new ValueMotion(s.segmentTime, s.delay, s.show, s.power, o[0] != 0, o[1] != 0, o[2] != 0, Byte(o[3])));
        }
        // Reached only for a value outside the three kinds; Run treats the null as a failed
        // command.
        return nullptr;
    }
};

RealFactory g_realFactory;
ScriptMotionFactory* g_factory = nullptr;

// Null in g_factory means the real factory, so the commands work without any setup call.
ScriptMotionFactory& Factory() { return g_factory ? *g_factory : g_realFactory; }

// ---- Words ----

// A decimal number; false for a null text, no number, or one that is not finite.
bool ReadNumber(const char* text, double* value) {
    if (!text) return false;
    char* end = nullptr;
    const double read = std::strtod(text, &end);
    // Only a text with no number at its start is refused: "12abc" reads as 12 and "abc" fails.
    // Infinity, NaN and an overflow such as "1e999" fail the second test. On failure value is left
    // untouched.
    if (end == text || !std::isfinite(read)) return false;
    *value = read;
    return true;
}

// 0 is no power; a word that is neither 0 nor a text refuses the command (its guard's answer).
double Power(std::uint32_t word) {
    double power = 0.0;
    const char* const text = file_script_words::TextOrNone(word);
    // A text that holds no finite number also counts as no power, so it does not stop the command.
    return text && ReadNumber(text, &power) ? power : 0.0;
}

// count triples of words at the word, all in one region of script memory; null otherwise.
const std::int32_t* PointArray(std::uint32_t countWord, std::uint32_t arrayWord) {
    const std::int64_t count = Int(countWord);
    if (count <= 0) return nullptr;
    // A point is three 32-bit words, 12 bytes. The 64-bit product cannot overflow, and the limit
    // below keeps the cast whole: 357913941 points give 4294967292 bytes and pass, one more gives
    // 4294967304 and is refused.
    const std::int64_t bytes = count * 12;
    if (bytes > 0xFFFFFFFFll) return nullptr;
    return static_cast<const std::int32_t*>(file_script_words::ReadableBytes(arrayWord, static_cast<std::uint32_t>(bytes)));
}

DeviceDrawable* FindDrawable(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    return device ? device->FindDrawable(word) : nullptr;
}

Drawable* FindSprite(std::uint32_t word) {
    ScreenDevice* const device = CommandScreenDevice();
    return device ? device->FindSpriteDrawable(word) : nullptr;
}

// Where the option group sits and what it holds: the first word 65535 leaves the defaults.
// Empty when the span refuses the segment time or the delay (a negative one would move for
// weeks).
std::optional<MotionSetup> Setup(const std::uint32_t* w, std::uint32_t delayWord, std::uint32_t showWord) {
    // The segment time is w1 in every layout, while the delay and show words move with the layout
    // and are passed in.
    const std::optional<TimeSpan> segmentTime = TimeSpan::FromWord(Int(w[1]));
    const std::optional<TimeSpan> delay = TimeSpan::FromWord(Int(delayWord));
    if (!segmentTime || !delay) return std::nullopt;
    MotionSetup setup;
    setup.segmentTime = *segmentTime;
    setup.delay = *delay;
    setup.show = showWord != 0;
    return setup;
}

// Path group: mode, flag, power text, loop flag, last flag.
std::optional<MotionSetup> PathSetup(const std::uint32_t* w, std::size_t at) {
    // at is the index of the group's first word, and delay and show are the two words before it.
    // Text layouts use 5, so delay is w3 and show w4; array layouts have one word more and use 6,
    // so they are w4 and w5.
    std::optional<MotionSetup> setup = Setup(w, w[at - 2], w[at - 1]);
    if (!setup) return setup;
    MotionSetup& s = *setup;
    const std::uint32_t* const g = w + at;
    // With the group absent its other words are not read, and slots not set here keep
    // MotionSetup's defaults.
    if (g[0] == command_args::kGroupAbsent) {
        s.options[0] = 1;
        return setup;
    }
    s.options[0] = Byte(g[0]);
    s.options[1] = g[1] != 0;
    s.power = Power(g[2]);
    s.options[2] = g[3] != 0;
    s.options[3] = Byte(g[4]);
    return setup;
}

// Track group: option byte, option word, flag, flag, power text, flag, flag.
std::optional<MotionSetup> TrackSetup(const std::uint32_t* w, std::size_t at) {
    std::optional<MotionSetup> setup = Setup(w, w[at - 2], w[at - 1]);
    if (!setup) return setup;
    MotionSetup& s = *setup;
    const std::uint32_t* const g = w + at;
    if (g[0] == command_args::kGroupAbsent) {
        s.options[0] = 1;
        s.options[1] = 1;
        s.options[2] = 1;
        s.options[3] = 1;
        return setup;
    }
    s.options[0] = Byte(g[0]);
    s.options[1] = Byte(g[1]);
    s.options[2] = g[2] != 0;
    s.options[3] = g[3] != 0;
    // The power text sits in the middle of the group, so the slots after it lag one word behind:
    // g5 fills slot 4 and g6 slot 5.
    s.power = Power(g[4]);
    s.options[4] = g[5] != 0;
    s.options[5] = Byte(g[6]);
    return setup;
}

// Value group: flag, flag, power text, flag, flag.
std::optional<MotionSetup> ValueSetup(const std::uint32_t* w, std::size_t at) {
    std::optional<MotionSetup> setup = Setup(w, w[at - 2], w[at - 1]);
    if (!setup) return setup;
    MotionSetup& s = *setup;
    const std::uint32_t* const g = w + at;
    // Only the first word marks an absent group, so it has to be tested before it is read as a
    // flag.
    if (g[0] == command_args::kGroupAbsent) {
        s.options[0] = 1;
        s.options[1] = 1;
        return setup;
    }
    s.options[0] = g[0] != 0;
    s.options[1] = g[1] != 0;
    s.power = Power(g[2]);
    s.options[2] = g[3] != 0;
    s.options[3] = Byte(g[4]);
    return setup;
}

// ---- The steps every command runs ----

struct Target {
    DeviceDrawable* object = nullptr;  // held: call
    Drawable* sprite = nullptr;  // held: call
    std::uint32_t word = 0;
};

// Answers the new task's handle, or 0. The setup, scheduler and target are checked first so that
// nothing is allocated for a command that cannot start. Points must be given before the start,
// because the motion is handed over by it.
template <class GivePoints>
std::uint32_t Run(ScriptMotionKind kind, const std::optional<MotionSetup>& setup, const Target& target,
                  GivePoints givePoints) {
    TaskScheduler* const scheduler = CommandEffectScheduler();
    if (!setup || !scheduler || (!target.object && !target.sprite)) return 0;
    // The unique_ptr frees the wrapper on every way out. On a failed step the motion goes with it;
    // after a successful start only the wrapper goes.
    std::unique_ptr<ScriptMotion> motion(Factory().Create(kind, *setup));
    if (!motion || givePoints(*motion) != 0) return 0;
    const std::int32_t code = target.object ? motion->StartOnObject(*scheduler, target.object)
                                            : motion->StartOnSprite(*scheduler, target.sprite);
    if (code != 0) return 0;
    ScheduledTask* const task = motion->Task();
    CommandTaskTable& tasks = CommandTasks();
    tasks.EnterTask(*scheduler, task);
    // Both the script's word and the address of the drawable that was found are recorded for the
    // task, so it is listed under either one.
    tasks.AddObject(task, target.word);
    tasks.AddObject(task, target.object ? HandleWord(target.object) : HandleWord(target.sprite));
    return HandleWord(task);
}

Target ObjectTarget(std::uint32_t word) { return Target{FindDrawable(word), nullptr, word}; }
Target SpriteTarget(std::uint32_t word) { return Target{nullptr, FindSprite(word), word}; }

// The text is read only when Run calls this, after the motion exists. A missing text gives 1, and
// Run then drops the motion.
auto ParseText(std::uint32_t word) {
    return [word](ScriptMotion& m) {
        const char* const text = Text(word);
        return text ? m.Parse(text) : 1;
    };
}

// The points of an array command, checked before anything is made.
template <class Start>
std::uint32_t WithPoints(std::uint32_t countWord, std::uint32_t arrayWord, Start start) {
    const std::int32_t* const points = PointArray(countWord, arrayWord);
    if (!points) return 0;
    return start([countWord, points](ScriptMotion& m) { return m.SetPoints(Int(countWord), points); });
}

// Layouts: target, segment time, text or count (and array), delay, show, group.
std::uint32_t CmdStartDrawablePathTextBody(std::uint32_t* w) {
    return Run(ScriptMotionKind::kPath, PathSetup(w, 5), ObjectTarget(w[0]), ParseText(w[2]));
}
std::uint32_t CmdStartDrawablePathPointsBody(std::uint32_t* w) {
    return WithPoints(w[2], w[3], [w](auto give) { return Run(ScriptMotionKind::kPath, PathSetup(w, 6), ObjectTarget(w[0]), give); });
}
std::uint32_t CmdStartSpritePathTextBody(std::uint32_t* w) {
    return Run(ScriptMotionKind::kPath, PathSetup(w, 5), SpriteTarget(w[0]), ParseText(w[2]));
}
std::uint32_t CmdStartSpritePathPointsBody(std::uint32_t* w) {
    return WithPoints(w[2], w[3], [w](auto give) { return Run(ScriptMotionKind::kPath, PathSetup(w, 6), SpriteTarget(w[0]), give); });
}
std::uint32_t CmdStartSpriteTrackTextBody(std::uint32_t* w) {
    return Run(ScriptMotionKind::kTrack, TrackSetup(w, 5), SpriteTarget(w[0]), ParseText(w[2]));
}
std::uint32_t CmdStartSpriteTrackPointsBody(std::uint32_t* w) {
    return WithPoints(w[2], w[3], [w](auto give) { return Run(ScriptMotionKind::kTrack, TrackSetup(w, 6), SpriteTarget(w[0]), give); });
}
std::uint32_t CmdStartValueMotionTextBody(std::uint32_t* w) {
    return Run(ScriptMotionKind::kValue, ValueSetup(w, 5), SpriteTarget(w[0]), ParseText(w[2]));
}

// drawable, mode (0 or 1), duration, scale text, second parameter text or 0.
std::uint32_t CmdStartSizeMotionBody(std::uint32_t* w) {
    // A duration the span refuses (a negative one would move for weeks).
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(Int(w[2]));
    // The mode is compared as a whole word, so 256 is refused and not cut to 0.
    if (w[0] == 0 || w[1] > 1 || !duration) return 0;
    const char* const scaleText = Text(w[3]);
    if (!scaleText) return 0;
    // Read as the C library's atof reads it: a text without a number is 0, a size of nothing. A
    // value whose sizes do not fit is refused below.
    const double scale = std::strtod(scaleText, nullptr);
    Drawable* const sprite = FindSprite(w[0]);
    if (!sprite) return 0;
    // Rounded to whole pixels, halves away from zero: a sprite of 200 by 100 with a scale of 1.5
    // gives 300 by 150.
    const double width = std::round(sprite->Width() * scale);
    const double height = std::round(sprite->Height() * scale);
    // Written as a negated <= so that NaN is refused too, as each comparison with NaN is false.
    // This has to come before the casts to int32 below.
    if (!(std::fabs(width) <= 2147483647.0) || !(std::fabs(height) <= 2147483647.0)) return 0;
    // Mode word 1 always gives 1. Mode word 0 lets the scale decide: 1.5 gives 1 and 0.5 gives 2.
    const std::uint8_t mode = (w[1] == 1 || scale >= 1.0) ? 1 : 2;

    MotionSetup setup;
    setup.segmentTime = duration->Share(1, 2);
    setup.power = Power(w[4]);
    setup.options[0] = mode;
    setup.options[1] = mode;
    setup.options[2] = 1;
    setup.options[5] = 1;
    // The scaled size comes first and the sprite's present size second, so the motion ends at the
    // size it began with. For 200 by 100 at 1.5 the triples are 300, 150, 255 and 200, 100, 255.
    const std::int32_t points[6] = {static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 255,
                                    sprite->Width(), sprite->Height(), 255};
    // The sprite found above is passed on directly, so it is not looked up twice. The reference to
    // points holds because Run calls the lambda before it returns.
    return Run(ScriptMotionKind::kTrack, setup, Target{nullptr, sprite, w[0]},
               [&points](ScriptMotion& m) { return m.SetPoints(2, points); });
}

}  // namespace

ScriptMotionFactory& RealMotionFactory() { return g_realFactory; }
// Keeps only the pointer: the caller still owns the factory and must reset it with null, which
// brings the real one back, before the factory goes.
void SetScriptMotionFactory(ScriptMotionFactory* factory) { g_factory = factory; }

MOTION_COMMAND(CmdStartSizeMotion, 0)
MOTION_COMMAND(CmdStartDrawablePathText, 0)
MOTION_COMMAND(CmdStartDrawablePathPoints, 0)
MOTION_COMMAND(CmdStartSpritePathText, 0)
MOTION_COMMAND(CmdStartSpritePathPoints, 0)
MOTION_COMMAND(CmdStartSpriteTrackText, 0)
MOTION_COMMAND(CmdStartSpriteTrackPoints, 0)
MOTION_COMMAND(CmdStartValueMotionText, 0)
