// A frame host whose frame function presents the front screen into a memory device context (so
// a running transition draws a frame and may end), then steps the layer scheduler.
#pragma once

#include <windows.h>

#include "graphics/surfaces/gdi_screen.h"
#include "tests/support/layer_test_content.h"

namespace testsupport {

class PresentingTgsHost : public SteppingTgsHost {
public:
    PresentingTgsHost() : m_dc(CreateCompatibleDC(nullptr)) {}
    ~PresentingTgsHost() { DeleteDC(m_dc); }
    PresentingTgsHost(const PresentingTgsHost&) = delete;
    PresentingTgsHost& operator=(const PresentingTgsHost&) = delete;
    int RunFrame() override {
        if (screen) screen->Present(nullptr, m_dc, nullptr, 0, false);
        return SteppingTgsHost::RunFrame();
    }
    GdiScreen* screen = nullptr;

private:
    HDC m_dc;
};

}  // namespace testsupport
