// GatedPreload: the preloader with a gate before one slot, for tests that must know where its
// thread is when they look.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/files/preload_thread.h"

// The loader thread, held at one slot until the test lets it go: by Release, or, after
// OpenOnWait, as soon as another thread waits for the batch to end, so that the wait is sure to
// find the batch still running however fast the loader is; with holdUntilStop, until it is
// asked to stop.
class GatedPreload : public PreloadThread {
public:
    explicit GatedPreload(std::uint16_t gateSlot, bool holdUntilStop = false, PreloadSlotWatcher* watcher = nullptr)
        : PreloadThread(watcher), m_gateSlot(gateSlot), m_holdUntilStop(holdUntilStop) {}
    ~GatedPreload() override {
        Release();
        StopAndFree();
        CloseHandle(m_entered);
        CloseHandle(m_release);
    }
    // True once the loader waits at the gate.
    bool WaitEntered() { return WaitForSingleObject(m_entered, INFINITE) == WAIT_OBJECT_0; }
    void Release() { SetEvent(m_release); }
    // The next wait of a thread other than the loader's opens the gate.
    void OpenOnWait() { m_openOnWait.store(true); }
    // Holds the next batch at the gate again.
    void Close() {
        ResetEvent(m_entered);
        ResetEvent(m_release);
    }
    // The slots the loader came to; read after the batch has ended.
    const std::vector<std::uint16_t>& Reached() const { return m_reached; }

    bool WaitStop(std::uint32_t ms) override {
        if (GetCurrentThreadId() != ThreadId() && m_openOnWait.exchange(false)) Release();
        return PreloadThread::WaitStop(ms);
    }

protected:
    void BeforeLoad(std::uint16_t slot) override {
        m_reached.push_back(slot);
        if (slot != m_gateSlot) return;
        SetEvent(m_entered);
        if (m_holdUntilStop) {
            WaitStop(INFINITE);
        } else {
            WaitForSingleObject(m_release, INFINITE);
        }
    }

private:
    HANDLE m_entered = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE m_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::uint16_t m_gateSlot;
    bool m_holdUntilStop;
    std::atomic<bool> m_openOnWait{false};
    std::vector<std::uint16_t> m_reached;
};
