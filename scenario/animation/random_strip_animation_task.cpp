#include "scenario/animation/random_strip_animation_task.h"

#include <optional>

#include "framework/util/kind_taken.h"
#include "graphics/data/cell_image.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"

namespace {

// The strip's cells are drawn into software images only.
Image* DrawingTarget(Surface* target) { return lookup_report::KindTaken(target, dynamic_cast<Image*>(target)); }

RECT StripRect(const CellImage& cells, std::int32_t height) {
    return RECT{cells.X(), cells.Y(), cells.X() + cells.CellWidth(), cells.Y() + height};
}

void PutBackground(CellImage& cells, Image* target) {
    if (Image* backup = cells.Scratch()) target->Blit(backup, cells.X(), cells.Y(), nullptr, false);
}

void Report(CellImage& cells, Sprite* sprite, std::int32_t height) {
    const RECT rect = StripRect(cells, height);
    if (sprite) {
        sprite->InvalidateArea(rect);
        return;
    }
    for (Sprite* layer : cells.Targets()) layer->InvalidateArea(rect);
}

}  // namespace

bool DrawStripCell(CellImage& cells, Surface* target, Sprite* sprite, std::int32_t cell) {
    Image* into = DrawingTarget(target);
    Surface* strip = cells.Strip();
    if (!into || !strip || cell < 0 || cell >= cells.CellCount()) return false;
    const std::int32_t height = strip->Height();
    const RECT source{cell * cells.CellWidth(), 0, (cell + 1) * cells.CellWidth(), height};
    if (cells.DrawMode() != 0) PutBackground(cells, into);
    if (cells.DrawMode() == 1) {
        into->BlendOpacity(strip, 255, cells.X(), cells.Y(), &source);
    } else {
        // A strip with alpha is copied with it; Blit skips a keyed strip's key colour.
        into->Blit(strip, cells.X(), cells.Y(), &source, false);
    }
    Report(cells, sprite, height);
    return true;
}

void DrawStripEndState(CellImage& cells, Surface* target, Sprite* sprite) {
    const std::int32_t mode = cells.State();
    if (mode == 1) return;
    if (mode <= 0) {
        DrawStripCell(cells, target, sprite, -mode);
        return;
    }
    Image* into = DrawingTarget(target);
    Surface* strip = cells.Strip();
    if (!into || !strip) return;
    PutBackground(cells, into);
    Report(cells, sprite, strip->Height());
}

void SaveStripBackground(CellImage& cells, Surface* target) {
    Image* backup = cells.Scratch();
    Surface* strip = cells.Strip();
    if (!backup || !strip || !target) return;
    const RECT under = StripRect(cells, strip->Height());
    backup->Blit(target, 0, 0, &under, false);
}

HandleTable<RandomStripAnimationTask>& LiveRandomStripAnimationTasks() {
    static HandleTable<RandomStripAnimationTask> table;
    return table;
}

RandomStripAnimationTask::RandomStripAnimationTask(Clock& clock) : m_clock(clock) {
    LiveRandomStripAnimationTasks().Add(this);
}

RandomStripAnimationTask::~RandomStripAnimationTask() { LiveRandomStripAnimationTasks().Remove(this); }

std::int32_t RandomStripAnimationTask::Start(TaskScheduler* scheduler, CellImage* cellImage,
                                             Sprite* sprite, std::uint8_t cycles,
                                             TimeSpan basePause, TimeSpan pauseRange,
                                             bool startWithPause, SubtractiveRandom* generator) {
    if (!scheduler || !cellImage || !cellImage->Target() || !cellImage->Strip()) return 1;
    // No cells would divide by zero in random mode; a cell duration of 0 would leave modes 0
    // and 1 without a cycle (they would turn random, a new cell every drawn frame). The cell
    // image loaders refuse both.
    if (cellImage->CellCount() <= 0 || cellImage->FrameTime().IsZero() || cellImage->FrameTime().IsEndless())
        return 1;
    // A pause that runs until stopped, or one that could pass a day, would hold the strip for
    // weeks between its cycles.
    const std::optional<TimeSpan> longestPause = basePause.Plus(pauseRange);
    if (!longestPause || longestPause->IsEndless()) return 1;
    const std::int32_t count = cellImage->CellCount();
    switch (cellImage->PlayMode()) {
        case 0: m_cycleCells = count; break;
        case 1: m_cycleCells = 2 * count - 1; break;
        default: m_cycleCells = 0; break;
    }
    // The cycle is a count times a span: one past a day is refused, where 32 bits wrapped it
    // (four cells of 2^30 ms made a cycle of 0, random cells without end).
    const std::optional<TimeSpan> cycle = cellImage->FrameTime().Times(static_cast<std::uint32_t>(m_cycleCells));
    if (!cycle) return 1;
    // Counted cycles, each with its pause, are one length: 255 cycles of minutes with hours of
    // pause between them held the strip, and a wait on it, for weeks. Random cells have no cycle
    // to count.
    if (cycles != 0 && !cycle->IsZero()) {
        const std::optional<TimeSpan> cycleAndPause = cycle->Plus(*longestPause);
        if (!cycleAndPause || !cycleAndPause->Times(cycles)) return 1;
    }
    if (sprite && !sprite->GetImage()) return 2;
    m_cells = cellImage;
    m_sprite = sprite;
    m_target = sprite ? sprite->GetImage() : cellImage->Target();
    SaveStripBackground(*cellImage, m_target);

    m_cycleLength = *cycle;
    // Random cells need a generator even without pauses.
    m_generator = nullptr;
    if (!pauseRange.IsZero() || m_cycleLength.IsZero()) {
        if (generator) {
            m_generator = generator;
        } else {
            m_ownGenerator.Seed(m_clock.Milliseconds());
            m_generator = &m_ownGenerator;
        }
    }
    m_basePause = basePause;
    m_pauseRange = pauseRange;
    m_cyclesLeft = cycles;
    m_currentPause = startWithPause ? NextPause() : TimeSpan::Zero();
    m_firstStep = 1;
    m_lastCell = -1;
    m_pauseState = kNotPaused;
    m_resumeRequest = 0;
    return scheduler->Add(this) == TaskScheduler::kAdded ? 0 : 2;
}

TimeSpan RandomStripAnimationTask::NextPause() {
    if (m_pauseRange.IsZero()) return m_basePause;
    // Start refused a base and range past a day, so the sum is a span.
    const std::uint32_t extra = m_generator->Next() % m_pauseRange.Ms();
    return *m_basePause.Plus(*TimeSpan::FromWord(static_cast<std::int32_t>(extra)));
}

void RandomStripAnimationTask::Draw(std::int32_t cell) {
    if (DrawStripCell(*m_cells, m_target, m_sprite, cell)) m_lastCell = cell;
}

std::int32_t XM_METHOD RandomStripAnimationTask::Step(std::uint32_t nowWord) {
    const TimePoint now = TimePoint::FromClock(nowWord);
    if (!m_cells) return 1;
    if (m_pauseState != kNotPaused) {
        // Before the first step there is no time base to keep: the first step sets it.
        if (!m_firstStep && m_pauseState == kPauseRequested) {
            m_pauseState = kPaused;
            m_keptSpan = now.Since(m_timeBase);
        }
        if (!m_resumeRequest) return 0;
        if (!m_firstStep) m_timeBase = now.Before(m_keptSpan);
        m_pauseState = kNotPaused;
        m_resumeRequest = 0;
    }
    if (m_firstStep) {
        m_firstStep = 0;
        m_timeBase = now;
    }
    if (!m_currentPause.IsZero()) {
        if (!now.Since(m_timeBase).Reached(m_currentPause)) return 0;
        m_timeBase = now;
        m_currentPause = TimeSpan::Zero();
    }
    const Elapsed elapsed = now.Since(m_timeBase);
    const std::int32_t count = m_cells->CellCount();
    const TimeSpan duration = m_cells->FrameTime();
    if (!m_cycleLength.IsZero()) {
        std::int32_t cell;
        if (elapsed.Reached(m_cycleLength)) {
            if (m_cyclesLeft != 0 && m_cyclesLeft-- == 1) {
                DrawStripEndState(*m_cells, m_target, m_sprite);
                return 1;
            }
            m_currentPause = NextPause();
            m_timeBase = now;
            // The cycle's last cell shows through the pause.
            cell = m_cycleCells - 1;
        } else {
            cell = static_cast<std::int32_t>(elapsed.Cycles(duration));
        }
        if (m_cells->PlayMode() == 1 && cell >= count) cell = 2 * count - cell - 2;
        if (cell != m_lastCell) Draw(cell);
        return 0;
    }
    if (elapsed.Reached(duration)) {
        std::int32_t cell = static_cast<std::int32_t>(m_generator->Next() % count);
        if (cell == m_lastCell) cell = (cell + 1) % count;
        Draw(cell);
        m_timeBase = now;
    }
    return 0;
}

void XM_METHOD RandomStripAnimationTask::Finish() {
    if (m_cells) DrawStripEndState(*m_cells, m_target, m_sprite);
}

void RandomStripAnimationTask::Move(std::int32_t x, std::int32_t y, bool restore) {
    if (!m_cells) return;
    if (restore && m_cells->Scratch()) {
        if (Image* into = DrawingTarget(m_target)) PutBackground(*m_cells, into);
        m_cells->SetPosition(x, y);
        SaveStripBackground(*m_cells, m_target);
        return;
    }
    m_cells->SetPosition(x, y);
}

void RandomStripAnimationTask::Resumed(Elapsed paused) {
    (void)paused;
    m_lastCell = -1;
}

void ShowStripOver(RandomStripAnimationTask& task, CellImage& cells, Image& image) {
    SaveStripBackground(cells, &image);
    task.RequestResume();
}

void HideStripOver(RandomStripAnimationTask& task, CellImage& cells, Image& image, Sprite& sprite) {
    task.RequestPause();
    if (Image* backup = cells.Scratch()) {
        image.Blit(backup, cells.X(), cells.Y(), nullptr, false);
        sprite.InvalidateArea(
            RECT{cells.X(), cells.Y(), cells.X() + backup->Width(), cells.Y() + backup->Height()});
    }
}
