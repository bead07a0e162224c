// The frame functions and the run loops: one frame presents the last one, pumps or waits, runs
// the due timed tasks, waits for the frame time, polls input and draws; the run loop (single-
// threaded) or the game thread's step (threaded) runs as many script steps as the frame says.
#include <cstring>

#include "game/app/application.h"
#include "game/commands/device_command_services.h"
#include "graphics/device/screen_device.h"
#include "graphics/surfaces/gdi_screen.h"

namespace {

namespace B3 = SettingsFiles::Block3;

const char kRestartFailed[] = "スクリプト割り込みに失敗しました";

// The message of a script step that ended the run, null for none.
const char* StepFailureText(int result) {
    switch (result) {
    case kStepInvalidScript: return "不正なスクリプトを実行しました";
    case kStepJumpFailed: return "Jump命令でスクリプトのロードに失敗";
    case kStepCallFailed: return "Call命令でスクリプトのロードに失敗";
    default: return nullptr;
    }
}

}  // namespace

std::int32_t SingleFrameResult(std::int32_t catchUp) { return catchUp >= 1 && catchUp <= 4 ? catchUp : -1; }

std::int32_t WorkerScriptSteps(std::int32_t catchUp) { return 1 + (catchUp >= 1 && catchUp <= 4 ? catchUp : 0); }

std::int32_t DueFrameVSyncWait(DueFrameCaller caller, bool direct3D, std::uint8_t vsyncMode,
                               std::uint8_t displayCanvas, bool shortSleep) {
    if (direct3D || vsyncMode == 0) return -1;
    if (caller == DueFrameCaller::kWorkerStep && displayCanvas != 0) return -1;
    return shortSleep ? 0 : 3;
}

std::uint32_t Application::SchedulerNow() { return m_sources.frameClock->Milliseconds(); }

bool Application::MovieCovers() { return moviePlaying != 0; }

bool Application::Inactive() {
    if (active) return false;
    const bool exclusiveFullScreen = Screen() != nullptr && Screen()->IsFullScreen() && Screen()->HoldsExclusiveLevel();
    return m_userCfg.block2[13] != 0 || restorePending != 0 || exclusiveFullScreen;
}

void Application::IdleSleep(bool threaded) {
    const std::uint32_t wait = m_frameRate.SuggestedWait();
    if (!threaded) {
        Sleep(wait);
    } else if (wait == 0 && m_frameRate.UsesCounter()) {
        Sleep(0);
    } else {
        GameThread().WaitStop(wait);
    }
}

std::int32_t Application::PresentSingle() {
    if (m_screenFrame->PresentGdi() != 2) return 1;
    if (Screen()->RestoreLostSurfaces() <= 1) return 1;
    fatalError = 1;
    return 0;
}

// False when the redraw lost the surfaces for good (the fatal-error byte is set).
bool Application::BusyRedraw(bool threaded, bool direct3D) {
    if (direct3D) {
        if (threaded && MovieCovers() && Screen()->HasPrimarySurface()) return true;
        ScopedLock lock(ScreenLock());
        m_scheduler2.RunDue(SchedulerNow());
        m_screenFrame->Present();
        return true;
    }
    if (MovieCovers()) return true;
    ScopedLock lock(ScreenLock());
    if (pixelFormatRefresh) m_screenFrame->UpdatePixelFormat();
    m_scheduler2.RunDue(SchedulerNow());
    ClearScreenForFrame();
    m_screenFrame->DrawDeviceDrawables();
    if (threaded) {
        m_screenFrame->PresentGdi();
        return true;
    }
    return PresentSingle() != 0;
}

std::int32_t Application::DueFrame(DueFrameCaller caller, bool direct3D) {
    const bool threaded = caller != DueFrameCaller::kSingle;
    const std::int32_t wait = DueFrameVSyncWait(caller, direct3D, m_screenFrame->VSyncMode(),
                                                Settings().block1[kDisplayCanvas], shortVSyncSleep != 0);
    if (wait >= 0) {
        if (m_sources.vsyncWait) m_sources.vsyncWait(static_cast<std::uint32_t>(wait), threaded);
        else if (wait > 0 && threaded) GameThread().WaitStop(static_cast<std::uint32_t>(wait));
        else Sleep(static_cast<DWORD>(wait));
    }
    TrackCursor();
    {
        ScopedLock lock(ScreenLock());
        Input().Poll();
        const bool covered =
            direct3D ? threaded && MovieCovers() && Screen()->HasPrimarySurface() : MovieCovers();
        if (covered) {
            // A window movie covers the window: nothing is presented, but time moves on for
            // every screen and task alike, so that a wait on one ends whether or not the movie
            // ever stops drawing.
            m_scheduler2.RunDue(SchedulerNow());
        } else if (direct3D) {
            m_scheduler2.RunDue(SchedulerNow());
            m_screenFrame->Present();
        } else {
            if (pixelFormatRefresh) m_screenFrame->UpdatePixelFormat();
            m_scheduler2.RunDue(SchedulerNow());
            ClearScreenForFrame();
            m_screenFrame->DrawDeviceDrawables();
        }
        StepUnshownScreens(covered);
    }
    const std::int32_t catchUp = m_frameRate.CatchUpCount();
    if (catchUp != 0 && m_frameRate.SuggestedWait() != 0) Sleep(m_frameRate.SuggestedWait());
    return catchUp;
}

// Once a frame, whatever loop runs it (a wait of the scenario frame, a block's yield, plain SOB
// code, a question box): the shown screen's present moves its own transition, and nothing else
// would move the others'. While a movie covers the window no present comes, and the shown
// screen is stepped with the others.
void Application::StepUnshownScreens(bool nothingPresented) {
    ScreenDevice* const device = CommandScreenDevice();
    ScreenBuffer* const shown = device && !nothingPresented ? device->GameImage() : nullptr;
    ScreenCore::StepUnshownTransitions(shown, SchedulerNow());
}

std::int32_t Application::FrameLoopSingle(bool direct3D) {
    if (!direct3D && !MovieCovers() && PresentSingle() == 0) return 0;
    for (;;) {
        if (PumpMessages(m_userCfg.block3[B3::kSystemCursor] != 0) != 0 || QuitReceived()) return 0;
        if (fatalError != 0 || restartRequest != 0) return 0;
        m_scheduler1.RunDue(SchedulerNow());
        if (Inactive()) {
            WaitMessage();
            continue;
        }
        if (m_frameRate.WaitFrame()) return SingleFrameResult(DueFrame(DueFrameCaller::kSingle, direct3D));
        if (BusyCount() > 0) {
            if (!BusyRedraw(false, direct3D)) return 0;
        } else {
            IdleSleep(false);
        }
    }
}

std::int32_t Application::FrameLoopWorker(bool direct3D) {
    if (!direct3D && !MovieCovers()) {
        ScopedLock lock(ScreenLock());
        m_screenFrame->PresentGdi();
    }
    for (;;) {
        if (!GameThread().KeepRunning()) return 0;
        if (restartRequest != 0) return 0;
        {
            ScopedLock lock(m_soundLock);
            m_scheduler1.RunDue(SchedulerNow());
        }
        if (Inactive()) {
            Sleep(50);
            continue;
        }
        if (fatalError != 0) return 0;
        if (m_frameRate.WaitFrame()) return SingleFrameResult(DueFrame(DueFrameCaller::kWorker, direct3D));
        if (BusyCount() > 0) BusyRedraw(true, direct3D);
        else IdleSleep(true);
    }
}

std::int32_t Application::FrameSingle() { return FrameLoopSingle(false); }
std::int32_t Application::FrameSingleDirect3D() { return FrameLoopSingle(true); }
std::int32_t Application::FrameWorker() { return FrameLoopWorker(false); }
std::int32_t Application::FrameWorkerDirect3D() { return FrameLoopWorker(true); }

std::int32_t Application::StartScripts() {
    m_frameRate.SetSkipEnabled(m_userCfg.block3[B3::kFrameSkip] != 0);
    if (StartScriptEngine(*this, m_engine) != 0) return 1;
    m_engine->SetAppCfg(m_appCfg.bytes);
    m_engine->SettingsServices().appCfg = m_appCfg.bytes;
    m_engine->SettingsServices().settingsChanged = &settingsChanged;
    m_engine->SettingsServices().tooltips = &m_tooltips;
    m_partGroup.SetSoundManager(&m_engine->Sound());
    ApplySoundSettings();
    const bool direct3D = Screen() != nullptr && Screen()->HasDirect3DDevice();
    if (ThreadedMode()) m_frame = direct3D ? &Application::FrameWorkerDirect3D : &Application::FrameWorker;
    else m_frame = direct3D ? &Application::FrameSingleDirect3D : &Application::FrameSingle;
    return 0;
}

std::int32_t Application::RestartMain(std::uint32_t argument) {
    const std::int32_t result = m_engine->RestartMain(argument);
    while (m_forceVSyncCount > 0) ForceVSyncEnd();
    while (m_preciseWaitCount > 0) SuspendPreciseWaitEnd();
    return result;
}

bool Application::ServeRestart() {
    const std::uint8_t request = restartRequest;
    if (request == 0) return true;
    restartRequest = 0;
    if (request > 2) return true;
    if (RestartMain(request - 1u) == 0) return true;
    ShowStopMessage(kRestartFailed);
    return false;
}

std::int32_t Application::RunOnce() {
    if (StartScripts() != 0) return 0;
    for (;;) {
        const std::int32_t frames = RunFrame();
        if (frames == 0) {
            // A frame function also ends on a restart request (the modal loops unwind on it):
            // the run serves the request instead of ending.
            if (restartRequest == 0 || QuitReceived() || fatalError != 0) return 0;
            if (!ServeRestart()) return 0;
            continue;
        }
        for (std::int32_t step = 0; step < (frames < 0 ? 1 : frames); ++step) {
            const int result = m_engine->Step();
            if (result != kStepYielded) {
                if (const char* text = StepFailureText(result)) ShowStopMessage(text);
                return 0;
            }
            if (!ServeRestart()) return 0;
        }
    }
}

std::int32_t Application::WorkerStart() { return StartScripts(); }

std::int32_t Application::FrameStep() {
    {
        ScopedLock lock(m_soundLock);
        m_scheduler1.RunDue(SchedulerNow());
    }
    if (Inactive()) {
        Sleep(50);
        return 0;
    }
    if (fatalError != 0) return 1;
    const bool direct3D = Screen()->HasDirect3DDevice();
    if (!m_frameRate.WaitFrame()) {
        if (BusyCount() > 0) BusyRedraw(true, direct3D);
        else IdleSleep(true);
        return 0;
    }
    const std::int32_t steps = WorkerScriptSteps(DueFrame(DueFrameCaller::kWorkerStep, direct3D));
    for (std::int32_t step = 0; step < steps; ++step) {
        const int result = m_engine->Step();
        if (result == kStepEnded) return -1;
        if (result != kStepYielded) {
            if (const char* text = StepFailureText(result)) ShowStopMessage(text);
            return result + 1;
        }
        if (restartRequest != 0) return ServeRestart() ? 0 : 6;
    }
    ScopedLock lock(ScreenLock());
    if (direct3D) {
        if (!(MovieCovers() && Screen()->HasPrimarySurface())) {
            m_scheduler2.RunDue(SchedulerNow());
            m_screenFrame->Present();
        }
    } else if (!MovieCovers()) {
        m_screenFrame->PresentGdi();
    }
    return 0;
}

void Application::WorkerEnd() {
    if (g_currentSoundDevice == &m_soundDevice) m_soundDevice.DestroyAllBuffers();
}
