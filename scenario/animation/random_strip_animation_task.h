// RandomStripAnimationTask: steps through the cells of a CellImage strip on the layer scheduler,
// forward (cycle mode 0), forward and back (1) or in random order (any other mode), with a pause
// of base + random length between cycles: the message windows' wait cursor and the scripts'
// strips. LipSyncTask draws its cells with the same drawing (DrawStripCell).
//
// The cell image, the sprite and a given generator stay the creator's and must outlive the task
// (the windows hold their task through a TaskPointer and cancel it before their cell image goes).
// Once queued the task belongs to the scheduler. Used on the thread that runs the scheduler.
//
// Every live task is in LiveRandomStripAnimationTasks() from construction to destruction.
#pragma once

#include <cstdint>

#include "effects/interfaces/subtractive_random.h"
#include "framework/interfaces/deleting_destructor.h"
#include "framework/runtime/clock.h"
#include "framework/runtime/time_point.h"
#include "framework/runtime/time_span.h"
#include "framework/util/handle_table.h"
#include "scenario/animation/layer_task.h"

class CellImage;
class Image;
class Sprite;
class Surface;
class TaskScheduler;

// Draws cell `cell` of the strip at the cell image's place on target, as both strip tasks do:
// with a draw mode other than 0 the backup image is first put back (clearing the previous
// cell); draw mode 1 blends the cell over at full opacity, else it is copied (the strip's colour
// key honoured). The rectangle is then reported to sprite, or without one to every target layer
// of the cell image. A cell outside the strip draws nothing. False when nothing was drawn.
bool DrawStripCell(CellImage& cells, Surface* target, Sprite* sprite, std::int32_t cell);
// The end state by the cell image's end mode: 1 leaves the last cell; 0 or a negative m draws
// cell -m; 2 and above put the backup image back (erasing the strip). Reported as a cell is.
void DrawStripEndState(CellImage& cells, Surface* target, Sprite* sprite);
// Copies the target's rectangle under the strip into the backup image, when there is one.
void SaveStripBackground(CellImage& cells, Surface* target);

class RandomStripAnimationTask final
    : public WithDeletingDestructor<RandomStripAnimationTask, LayerTask> {
public:
    static constexpr std::int32_t kKind = 13001;
    // Pause states, set by the owner through RequestPause.
    enum : std::uint8_t { kNotPaused = 0, kPauseRequested = 1, kPaused = 2 };

    // clock seeds the task's own generator when the creator gives none.
    explicit RandomStripAnimationTask(Clock& clock = SystemClock());
    ~RandomStripAnimationTask();

    std::int32_t XM_METHOD Kind() override { return kKind; }
    std::int32_t XM_METHOD Step(std::uint32_t now) override;
    // Draws the end state.
    void XM_METHOD Finish() override;

    // 0 queued; 1 a null scheduler, cell image or cell-image target, a cell image with no
    // cells or a cell duration of 0, a cycle (the cell time times the cells it shows) past the
    // longest span, or a pause that could pass it (base + range), or counted cycles that with
    // their pauses could pass it (cycles x (cycle + base + range)); 2 a sprite without an image,
    // or the scheduler refused the task. cycles 0: endless. pauseRange 0: every pause is
    // basePause; else a pause is basePause and a random part of pauseRange. generator null: the
    // task seeds its own from the clock when it needs one (a pause range, or random cells).
    std::int32_t Start(TaskScheduler* scheduler, CellImage* cellImage, Sprite* sprite,
                       std::uint8_t cycles, TimeSpan basePause, TimeSpan pauseRange,
                       bool startWithPause, SubtractiveRandom* generator);
    // Moves the strip. With a backup image and restore, the background is first put back at the
    // old place and saved at the new one. Nothing is drawn until the next cell.
    void Move(std::int32_t x, std::int32_t y, bool restore);

    // The owner's pause: the task draws nothing from its next step until RequestResume, and
    // then goes on with the cell it was in.
    void RequestPause() { m_pauseState = kPauseRequested; }
    void RequestResume() { m_resumeRequest = 1; }
    std::uint8_t PauseState() const { return m_pauseState; }

    std::int32_t LastCell() const { return m_lastCell; }
    // The cell image drawn from; null before Start.
    const CellImage* Cells() const { return m_cells; }
    TimeSpan CurrentPause() const { return m_currentPause; }
    // Zero for random cells, which have no cycle.
    TimeSpan CycleLength() const { return m_cycleLength; }
    std::uint8_t CyclesLeft() const { return m_cyclesLeft; }
    // The generator drawn from: the given one, the task's own, or null when none is needed.
    SubtractiveRandom* Generator() const { return m_generator; }

private:
    // After the last resume the next step draws its cell again.
    void Resumed(Elapsed paused) override;
    TimeSpan NextPause();
    void Draw(std::int32_t cell);

    Clock& m_clock;
    CellImage* m_cells = nullptr;  // held: task-table
    Sprite* m_sprite = nullptr;  // held: task-table
    Surface* m_target = nullptr;  // held: task-table
    TimeSpan m_basePause = TimeSpan::Zero();
    TimeSpan m_pauseRange = TimeSpan::Zero();
    SubtractiveRandom* m_generator = nullptr;
    SubtractiveRandom m_ownGenerator;
    TimeSpan m_currentPause = TimeSpan::Zero();
    TimeSpan m_cycleLength = TimeSpan::Zero();
    // The cells a cycle shows: the strip's, or forward and back without the last twice.
    std::int32_t m_cycleCells = 0;
    std::int32_t m_lastCell = -1;
    TimePoint m_timeBase = TimePoint::FromClock(0);
    Elapsed m_keptSpan = Elapsed::None();
    std::uint8_t m_cyclesLeft = 0;
    std::uint8_t m_pauseState = kNotPaused;
    std::uint8_t m_resumeRequest = 0;
    std::uint8_t m_firstStep = 1;
};

HandleTable<RandomStripAnimationTask>& LiveRandomStripAnimationTasks();

// A strip that runs over a window's image only while shown (a wait cursor). Showing saves what
// lies under the strip now, since the window may have been drawn since it last showed, and
// resumes the task; hiding pauses it and puts the saved background back, marking that area of
// the window's sprite for redraw.
void ShowStripOver(RandomStripAnimationTask& task, CellImage& cells, Image& image);
void HideStripOver(RandomStripAnimationTask& task, CellImage& cells, Image& image, Sprite& sprite);
