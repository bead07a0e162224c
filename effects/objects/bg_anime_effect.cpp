/*
 * Plays a picture animation as a canvas's background: the frame list is walked by the clock,
 * pictures are decoded onto one composite image, and the canvas shows that composite. A loader
 * thread fills two rows of slots, one for the range being played and one for the range that
 * follows, so a range change swaps the rows and refills the one just left. Records without a
 * picture are commands that end a range, set a label or jump back to it. Setup comes first, then
 * loading a range, then starting it; after that Step moves it on.
 */
#include "effects/objects/bg_anime_effect.h"

#include <algorithm>
#include <limits>
#include <new>

#include "effects/interfaces/effect_word_resolver.h"
#include "framework/files/preload_thread.h"
#include "framework/runtime/time_point.h"
#include "graphics/data/qad_animation.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"

namespace {

// Shared by all these effects and read at every step, so a change also reaches animations already
// playing.
std::uint8_t g_catchUp = 0;

// In a record without a picture the time field holds one of these codes instead of a duration;
// values below 0 count as a range end too.
constexpr std::int32_t kRangeEnd = 0;
constexpr std::int32_t kLabel = 1;
constexpr std::int32_t kLoopBack = 2;

bool IsImage(const QadFrame& frame) { return frame.picture >= 0; }

// More than a second behind, a catching-up step advances one frame only.
constexpr TimeSpan kFarBehind = TimeSpan::Of<1001>();

// How long a record holds the animation: none for a record of no time; the loader refuses a
// file with a record past the longest span.
TimeSpan Shown(const QadFrame& record) {
    if (record.time <= 0) return TimeSpan::Zero();
    return TimeSpan::FromWord(record.time).value_or(TimeSpan::Zero());
}

}  // namespace

std::int32_t XM_CDECL SetAnimeCatchUp(const std::int32_t* words) {
    g_catchUp = words && words[0] != 0 ? 1 : 0;
    return 0;
}

bool AnimeCatchUp() { return g_catchUp != 0; }

BgAnimeEffect::BgAnimeEffect(std::unique_ptr<PreloadThread> preload)
    : m_preload(preload ? std::move(preload) : std::unique_ptr<PreloadThread>(new PreloadThread)) {}

BgAnimeEffect::~BgAnimeEffect() {
    // The canvas outlives its effects: it must not keep showing the composite that goes here.
    Hide();
    // Done in the body, while the name rows and the composite still exist, since members are
    // destroyed only afterwards.
    m_preload->StopAndFree();
}

// Bounds a run of records that takes no time. With 5 frames the limit is 6, so the seventh such
// record in a row ends the search instead of looping for ever inside one step.
std::int32_t BgAnimeEffect::ZeroTimeLimit() const { return m_animation->FrameCount() + 1; }

std::int32_t XM_METHOD BgAnimeEffect::Setup(TaskScheduler* scheduler, ScreenBuffer* target,
                                            const std::int32_t* params) {
    if (!scheduler || !target || !params) return 1;
    Canvas* canvas = target->GetCanvas();
    QadAnimation* animation = EffectWords()->Animation(static_cast<std::uint32_t>(params[0]));
    const char* folder = EffectWords()->Text(static_cast<std::uint32_t>(params[1]));
    if (!canvas || !animation || !folder) return 1;
    // The animation pointer doubles as the mark of a finished setup, so a second call is refused
    // before it can touch the composite or the rows.
    if (m_animation) return 2;
    if (animation->RangeCount() <= 0 || animation->FrameCount() <= 0) return 1;
    if (m_composite.Create(animation->Header(0), animation->Header(1), 32, 0) != 0) return 2;
    // Clear, so that what no frame has covered yet shows nothing of old memory.
    m_composite.FillValue(0, nullptr);

    // The rows are sized from the ranges as they are: the distinct pictures of the fullest
    // range and the frames of the longest one.
    std::int32_t imagesPerRow = 0;
    std::int32_t mapLength = 0;
    // Names are compared by pointer, not by their characters, and LoadRange compares them the same
    // way; that keeps its count of pictures within the row sized here.
    std::vector<const char*> seen;
    for (std::int32_t r = 0; r < animation->RangeCount(); ++r) {
        const std::int32_t first = animation->RangeFirstFrame(r);
        const std::int32_t last = animation->RangeLastFrame(r);
        seen.clear();
        for (std::int32_t f = first; f < last; ++f) {
            const QadFrame& frame = animation->Frame(f);
            if (IsImage(frame) && std::find(seen.begin(), seen.end(), frame.text) == seen.end())
                seen.push_back(frame.text);
        }
        imagesPerRow = std::max(imagesPerRow, static_cast<std::int32_t>(seen.size()));
        mapLength = std::max(mapLength, last - first);
    }
    // Slot numbers are 16 bits wide and both rows share them: 32767 pictures per row give 65534
    // slots, which still fits.
    if (imagesPerRow > std::numeric_limits<std::uint16_t>::max() / 2) return 2;
    try {
        for (int row = 0; row < 2; ++row) {
            m_names[row].assign(static_cast<std::size_t>(imagesPerRow), nullptr);
            m_frameMap[row].assign(static_cast<std::size_t>(mapLength), -1);
        }
    } catch (const std::bad_alloc&) {
        return 2;
    }
    m_imagesPerRow = imagesPerRow;
    m_mapLength = mapLength;
    m_preload->AllocateSlots(static_cast<std::uint16_t>(2 * imagesPerRow));
    m_preload->SetDirectory(folder);
    m_canvas = canvas;
    m_animation = animation;
    // -1 marks a row that holds no range; DrawFrame takes nothing from such a row.
    m_rowRange[0] = m_rowRange[1] = -1;
    m_row = 0;
    m_loop = params[4] != 0 ? 1 : 0;
    m_state = kStopped;
    m_release = 0;
    m_label = -1;

    // A negative range leaves the effect stopped with nothing loaded, to wait for command 0 of
    // ChangeParams. Otherwise params[3] is the first frame and params[5] asks for an immediate
    // start.
    if (params[2] >= 0) {
        LoadRangeCode(params[2], params[3]);
        if (params[5] != 0 && StartCode() != 0) return 3;
    }
    if (scheduler->Add(this) != TaskScheduler::kAdded) {
        // The start above may already have put the composite on the canvas, so it is taken off
        // again.
        Hide();
        return 4;
    }
    return 0;
}

// With 3 ranges, range 2 is followed by 0 when looping and by -1, nothing to load, when not.
std::int32_t BgAnimeEffect::FollowingRange(std::int32_t range) const {
    const std::int32_t next = range + 1;
    if (next < m_animation->RangeCount()) return next;
    return m_loop ? 0 : -1;
}

// Replaces what the row held and returns while the pictures are still loading, so a caller that
// draws from the row must wait for the loader first.
std::int32_t BgAnimeEffect::LoadRange(std::int32_t range, std::uint8_t row) {
    if (range < 0 || range >= m_animation->RangeCount()) return 1;
    // A row's slots are queued only while the loader is idle.
    m_preload->WaitIdle();
    const std::int32_t first = m_animation->RangeFirstFrame(range);
    const std::int32_t last = m_animation->RangeLastFrame(range);
    std::vector<const char*>& names = m_names[row];
    std::vector<std::int32_t>& map = m_frameMap[row];
    // A shorter range than the one before would otherwise leave old slot numbers at the end of the
    // map.
    std::fill(map.begin(), map.end(), -1);
    std::size_t count = 0;
    for (std::int32_t f = first; f < last; ++f) {
        const QadFrame& frame = m_animation->Frame(f);
        if (!IsImage(frame)) continue;
        const auto at = std::find(names.begin(), names.begin() + count, frame.text);
        const auto position = static_cast<std::size_t>(at - names.begin());
        if (position == count) names[count++] = frame.text;
        // Repeated pictures share a slot. With 4 pictures per row, frames A, B, A in row 1 map to
        // slots 4, 5 and 4.
        map[static_cast<std::size_t>(f - first)] =
            row * m_imagesPerRow + static_cast<std::int32_t>(position);
    }
    const auto firstSlot = static_cast<std::uint16_t>(row * m_imagesPerRow);
    const auto rowSlots = static_cast<std::uint16_t>(m_imagesPerRow);
    if (rowSlots != 0) m_preload->CountLoaded(firstSlot, rowSlots);
    if (count != 0) m_preload->Queue(firstSlot, static_cast<std::uint16_t>(count), names.data());
    m_rowRange[row] = range;
    return 0;
}

// Moves to the next range, wrapping to 0 after the last, by swapping to the row loaded ahead.
// Playing range 0 from row 0 with range 1 in row 1, it plays range 1 from row 1 and queues range 2
// into row 0. The frame number is left to the caller.
void BgAnimeEffect::AdvanceRange() {
    const std::int32_t ranges = m_animation->RangeCount();
    m_range = m_range + 1 >= ranges ? 0 : m_range + 1;
    // The row swapped to may still be loading; waiting here keeps its first frames from meeting
    // empty slots.
    m_preload->WaitIdle();
    m_row ^= 1;
    // A row that does not hold the range (nothing was queued past the last range without
    // loop) is loaded now, so that no frame is drawn from another range's slots.
    if (m_rowRange[m_row] != m_range) {
        LoadRange(m_range, m_row);
        m_preload->WaitIdle();
    }
    const std::int32_t next = FollowingRange(m_range);
    if (next >= 0) LoadRange(next, static_cast<std::uint8_t>(m_row ^ 1));
}

void BgAnimeEffect::DrawFrame(std::int32_t frame) {
    const QadFrame& record = m_animation->Frame(frame);
    // The map counts from the first frame of the range, so it is valid only while the row holds
    // the range being played. Otherwise the composite stays as it is.
    const std::int32_t offset = frame - m_animation->RangeFirstFrame(m_range);
    if (m_rowRange[m_row] != m_range || offset < 0 || offset >= m_mapLength) return;
    const std::int32_t slot = m_frameMap[m_row][static_cast<std::size_t>(offset)];
    if (slot < 0) return;
    const auto* data = static_cast<const std::uint8_t*>(m_preload->SlotData(static_cast<std::uint16_t>(slot)));
    const std::uint32_t size = m_preload->SlotSize(static_cast<std::uint16_t>(slot));
    if (!data || size == 0 || size > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
        return;
    // The composite is not cleared between frames, so a picture that covers only part of it leaves
    // the rest from earlier frames.
    if (m_composite.Decode(nullptr, data, static_cast<std::int32_t>(size), record.x, record.y, false) == 0)
        m_canvas->InvalidateAll();
}

// Gives 0 for a picture, even one that could not be drawn, -1 for a command that is done and lets
// the walk go on, and 3 for an unknown code.
std::int32_t BgAnimeEffect::HandleFrame(std::int32_t frame) {
    const QadFrame& record = m_animation->Frame(frame);
    if (IsImage(record)) {
        DrawFrame(frame);
        return 0;
    }
    const std::int32_t code = record.time;
    if (code <= kRangeEnd) {
        if (m_animation->RangeCount() > 1) AdvanceRange();
        return -1;
    }
    if (code == kLabel) {
        m_label = frame;
        // A release asked for during an earlier label must not end the loop that begins here.
        m_release = 0;
        return -1;
    }
    if (code != kLoopBack) return 3;
    // A released loop is left by passing its loop-back record once and forgetting the label.
    if (m_release) {
        m_label = -1;
        m_release = 0;
        return -1;
    }
    if (m_label < 0) return -1;
    const std::int32_t labelRange = m_animation->FindRange(m_label, nullptr);
    if (labelRange >= 0 && labelRange != m_range) {
        if (labelRange == m_rowRange[m_row ^ 1]) {
            // AdvanceRange adds one, so the range before the label's is set first: for a label in
            // range 0 this is -1, which becomes 0, and the rows swap without reloading that range.
            m_range = labelRange - 1;
            AdvanceRange();
        } else {
            m_row = 0;
            m_range = labelRange;
            LoadRange(labelRange, 0);
            m_preload->WaitIdle();
            const std::int32_t next = FollowingRange(labelRange);
            if (next >= 0) LoadRange(next, 1);
        }
    }
    // The callers step on before reading the next record, so play resumes after the label: with
    // the label at 10, the next frame is 11.
    m_frame = m_label;
    return -1;
}

// Walks to the next picture and draws it, obeying the commands on the way. With fromCurrent the
// present frame is tried first, as a start needs; otherwise the walk begins one frame on.
std::int32_t BgAnimeEffect::NextImageFrame(bool fromCurrent) {
    const std::int32_t count = m_animation->FrameCount();
    std::int32_t wraps = 0;
    std::int32_t zeroTime = 0;
    bool advance = !fromCurrent;
    for (;;) {
        if (advance && ++m_frame >= count) {
            if (!m_loop) {
                m_state = kStopped;
                return kListEnded;
            }
            // A second wrap means that a whole pass over the list has met no picture.
            if (++wraps == 2) {
                m_state = kStopped;
                return kNoImage;
            }
            m_frame = 0;
            // A label from the last pass must not catch a loop-back record of the new one.
            m_label = -1;
        }
        advance = true;
        const std::int32_t result = HandleFrame(m_frame);
        if (result == 0) return kDrawn;
        if (result > 0) return result;
        // Stops a label and loop-back pair with no picture between them, which would never reach
        // the end of the list.
        if (++zeroTime > ZeroTimeLimit()) {
            m_state = kStopped;
            return kNoImage;
        }
    }
}

std::int32_t BgAnimeEffect::CatchUpStep(TimePoint now) {
    const std::int32_t count = m_animation->FrameCount();
    // Far behind: the present picture is passed and the clock restarts from now, so that one
    // frame is advanced.
    bool pass = now.Since(m_frameClock).Reached(kFarBehind);
    std::int32_t zeroTime = 0;
    for (;;) {
        const QadFrame& current = m_animation->Frame(m_frame);
        if (IsImage(current)) {
            const TimeSpan duration = Shown(current);
            if (!duration.IsZero()) {
                if (!pass && !now.Since(m_frameClock).Reached(duration)) return 0;
                // Adding the duration keeps the time left over. With pictures of 40 ms and 100 ms
                // elapsed, two are passed, the clock stands at 80 and the third is held with 20 ms
                // already counted.
                m_frameClock = pass ? now : m_frameClock.After(duration);
                pass = false;
                zeroTime = 0;
            } else if (++zeroTime > ZeroTimeLimit()) {
                return End(-1);
            }
        }
        if (++m_frame >= count) {
            if (!m_loop) {
                // The last picture stays on the canvas: the state stops, but the composite is not
                // hidden.
                m_state = kStopped;
                return 0;
            }
            m_frame = 0;
            m_label = -1;
        }
        if (IsImage(m_animation->Frame(m_frame))) {
            DrawFrame(m_frame);
            continue;
        }
        if (++zeroTime > ZeroTimeLimit()) return End(-1);
        const std::int32_t result = HandleFrame(m_frame);
        if (result > 0) return End(result);
    }
}

std::int32_t XM_METHOD BgAnimeEffect::Step(std::uint32_t now) {
    if (m_state != kPlaying || !m_animation) return 0;
    const TimePoint at = TimePoint::FromClock(now);
    // The first step after a start or resume only sets the clock, so time spent waiting or paused
    // is not counted against the picture.
    if (m_resync) {
        m_resync = 0;
        m_frameClock = at;
        return 0;
    }
    const TimeSpan duration = Shown(m_animation->Frame(m_frame));
    // A picture without a time is held until a command changes the state or the frame.
    if (duration.IsZero()) return 0;
    if (g_catchUp) return CatchUpStep(at);
    if (!at.Since(m_frameClock).Reached(duration)) return 0;
    const std::int32_t result = NextImageFrame(false);
    // Without catching up the clock restarts at the present time, so lateness is dropped and each
    // step advances by one picture at most.
    m_frameClock = at;
    if (result == kDrawn || result == kListEnded) return 0;
    return End(result);
}

std::int32_t BgAnimeEffect::End(std::int32_t result) {
    m_state = kStopped;
    Hide();
    return result;
}

void BgAnimeEffect::Hide() {
    m_label = -1;
    m_state = kStopped;
    if (m_canvas) {
        Surface* source = nullptr;
        m_canvas->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
        // Only this effect's own composite is removed; a background that someone else has set
        // since then stays.
        if (source == &m_composite) m_canvas->SetSource(nullptr, 0, 0, true);
    }
    // A batch still loading is stopped; the slots stay for a later load.
    if (m_preload->Join() == Thread::kJoined) m_rowRange[0] = m_rowRange[1] = -1;
}

std::int32_t BgAnimeEffect::LoadRangeCode(std::int32_t range, std::int32_t frame) {
    if (range < 0 || range >= m_animation->RangeCount()) range = 0;
    const std::int32_t first = m_animation->RangeFirstFrame(range);
    const std::int32_t last = m_animation->RangeLastFrame(range);
    m_range = range;
    // A frame outside the range falls back to its first: for a range from 10 to 20, 15 is kept,
    // while 25 gives 10.
    m_frame = frame > 0 && frame > first && frame <= last ? frame : first;
    m_row = 0;
    LoadRange(range, 0);
    m_label = -1;
    m_release = 0;
    m_state = kReady;
    return 0;
}

std::int32_t BgAnimeEffect::StartCode() {
    if (m_state != kReady) return 3;
    // The search for a first picture moves both values, so they are kept for going back if it
    // finds none.
    const std::int32_t range = m_range;
    const std::int32_t frame = m_frame;
    m_preload->WaitIdle();
    const std::int32_t next = FollowingRange(m_range);
    // A lone range that loops would follow itself, and loading it a second time would gain
    // nothing.
    if (next >= 0 && m_animation->RangeCount() > 1) LoadRange(next, 1);
    m_label = -1;
    if (NextImageFrame(true) != kDrawn) {
        // Nothing to show: back to the loaded range as code 0 left it.
        LoadRangeCode(range, frame);
        return 4;
    }
    Surface* source = nullptr;
    m_canvas->GetBackground(&source, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (source != &m_composite) m_canvas->SetSource(&m_composite, 0, 0, false);
    m_canvas->InvalidateAll();
    // The first step starts the frame's clock.
    m_resync = 1;
    m_state = kPlaying;
    return 0;
}

// Returns 1 before setup, 2 for null or an unknown command, and 3 when the state or a missing
// label does not allow the command.
std::int32_t XM_METHOD BgAnimeEffect::ChangeParams(const std::int32_t* params) {
    if (!m_animation) return 1;
    if (!params) return 2;
    switch (params[0]) {
    case 0: return LoadRangeCode(params[1], params[2]);
    case 1: return StartCode();
    case 2:
        if (m_state != kPlaying) return 3;
        m_state = kPaused;
        return 0;
    case 3:
        if (m_state != kPaused) return 3;
        m_resync = 1;
        m_state = kPlaying;
        return 0;
    case 4: Hide(); return 0;
    case 5:
        if (m_label < 0) return 3;
        // The loop is not cut short: play goes on to the loop-back record, which then lets it
        // through.
        m_release = 1;
        return 0;
    default: return 2;
    }
}

std::int32_t XM_METHOD BgAnimeEffect::Control(const std::int32_t* arguments) {
    if (!arguments) return -2;
    switch (arguments[0]) {
    case 0: return m_state;
    // 1 while a label is set and no release is pending, so the next loop-back record would jump.
    case 1: return !m_release && m_label >= 0 ? 1 : 0;
    case 2: return m_range;
    case 3: return m_frame;
    // Looks for the next label after the present frame but not beyond the end of the range, giving
    // its frame number or -1.
    case 4: {
        if (!m_animation) return -1;
        for (std::int32_t f = m_frame + 1; f < m_animation->FrameCount(); ++f) {
            const QadFrame& frame = m_animation->Frame(f);
            if (IsImage(frame)) continue;
            if (frame.time <= kRangeEnd) return -1;
            if (frame.time == kLabel) return f;
        }
        return -1;
    }
    case 5: {
        if (!m_animation) return -1;
        // Searches only the later ranges, without wrapping even when looping, for the first that
        // contains a label.
        for (std::int32_t r = m_range + 1; r < m_animation->RangeCount(); ++r) {
            const std::int32_t last = m_animation->RangeLastFrame(r);
            for (std::int32_t f = m_animation->RangeFirstFrame(r); f < last; ++f) {
                const QadFrame& frame = m_animation->Frame(f);
                if (!IsImage(frame) && frame.time == kLabel) return r;
            }
        }
        return -1;
    }
    default: return -2;
    }
}
