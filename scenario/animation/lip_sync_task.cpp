/*
 * Start saves the background and queues the task; each Step then maps the voice's level at its
 * play position to a cell, until the voice stops and the end state is drawn. Drawing goes through
 * the strip functions shared with RandomStripAnimationTask.
 */
#include "scenario/animation/lip_sync_task.h"

#include <algorithm>

#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/time_span.h"
#include "framework/sound/static_sound_buffer.h"
#include "graphics/data/cell_image.h"
#include "scenario/animation/random_strip_animation_task.h"

HandleTable<LipSyncTask>& LiveLipSyncTasks() {
    static HandleTable<LipSyncTask> table;
    return table;
}

LipSyncTask::LipSyncTask() { LiveLipSyncTasks().Add(this); }

LipSyncTask::~LipSyncTask() { LiveLipSyncTasks().Remove(this); }

std::int32_t LipSyncTask::Start(TaskScheduler* scheduler, CellImage* cellImage,
                                StaticSoundBuffer* voiceBuffer) {
    if (!scheduler || !cellImage || !voiceBuffer || !voiceBuffer->GetBuffer()) return 1;
    if (!cellImage->Target() || !cellImage->Strip() || cellImage->CellCount() <= 0) return 1;
    // Must precede the first cell drawn, or the backup put back later would contain a cell.
    SaveStripBackground(*cellImage, cellImage->Target());
    if (!voiceBuffer->GetPlayState(nullptr, nullptr)) return 2;
    m_cells = cellImage;
    m_voice = voiceBuffer;
    // No cell has index -1, so the first Step draws even cell 0.
    m_lastCell = -1;
    // The cell time is a span since the cell image was set up; 0 steps at every run.
    return scheduler->Add(this, TimeSpan::Zero(), cellImage->FrameTime()) == TaskScheduler::kAdded ? 0 : 3;
}

std::int32_t XM_METHOD LipSyncTask::Step(std::uint32_t now) {
    (void)now;
    if (!m_cells) return 1;
    DWORD position = 0;
    if (!m_voice->GetPlayState(&position, nullptr)) {
        DrawStripEndState(*m_cells, m_cells->Target(), nullptr);
        return 1;
    }
    const std::int32_t cell = static_cast<std::int32_t>(
        m_voice->GetLevelAt(position, static_cast<std::uint32_t>(m_cells->CellCount())));
    // An unchanged cell is not redrawn; a failed draw leaves m_lastCell alone, so the next step
    // tries again.
    if (cell != m_lastCell && DrawStripCell(*m_cells, m_cells->Target(), nullptr, cell))
        m_lastCell = cell;
    return 0;
}

void XM_METHOD LipSyncTask::Finish() {
    // m_cells is null until Start's checks have passed, and then there is no strip to draw.
    if (m_cells) DrawStripEndState(*m_cells, m_cells->Target(), nullptr);
}
