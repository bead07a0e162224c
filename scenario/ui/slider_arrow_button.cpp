/*
 * Steps a slider from a clicked or held arrow and paints that arrow's triangle. OnPointer turns
 * the pointer's state into Fire calls timed by m_repeatDeadline, and Fire steps the slider before
 * it runs the ordinary button activation. DecorateFace picks the colours, and DrawTriangle builds
 * the shape from one-pixel runs cut to the face.
 */
#include "scenario/ui/slider_arrow_button.h"

#include <algorithm>

#include "framework/input/mouse_device.h"
#include "scenario/ui/slider_part_base.h"

namespace {

constexpr std::uint32_t kDisabledShadow = 0xffffff;
constexpr std::uint32_t kDisabledArrow = 0x808080;

}  // namespace

SliderArrowButton::SliderArrowButton(SliderPartBase* slider, std::uint8_t direction, std::uint32_t arrowColour)
    : m_slider(slider), m_direction(direction), m_arrowColour(arrowColour) {}

SliderArrowButton::~SliderArrowButton() { LeaveGroup(); }

bool SliderArrowButton::OnPointer(std::int32_t, std::int32_t, MouseDevice* mouse) {
    if (!mouse) return false;
    if (m_state == kHover && mouse->TakePress(0)) {
        SetState(kPressed);
        // A key deadline left set would make the check below answer false on later calls, so a
        // held pointer button would not repeat.
        m_keyDeadline.reset();
        m_repeatDeadline = m_now.After(SliderPartBase::kFirstRepeat);
        Fire();
        return true;
    }
    // A press by Return ends through the keys.
    if (m_state != kPressed || m_keyDeadline.has_value()) return false;
    if (mouse->IsDown(0)) {
        if (m_now.HasReached(m_repeatDeadline)) {
            // The next deadline counts from now, not from the one just reached, so a late call
            // makes one step and missed steps are not made up.
            m_repeatDeadline = m_now.After(SliderPartBase::kRepeat);
            Fire();
        }
        return true;
    }
    SetState(kHover);
    return true;
}

bool SliderArrowButton::Fire() {
    if (m_slider) m_slider->StepOnce((m_direction & 1) != 0);
    return TextButton::Fire();
}

void SliderArrowButton::DecorateFace(Image* image, const RECT& rect, bool disabled) {
    if (!image) return;
    if (disabled) {
        DrawTriangle(image, rect, m_direction, kDisabledShadow, 1, 1);
        DrawTriangle(image, rect, m_direction, kDisabledArrow, 0, 0);
    } else {
        DrawTriangle(image, rect, m_direction, m_arrowColour, 0, 0);
    }
}

void SliderArrowButton::DrawTriangle(Image* image, const RECT& rect, std::uint8_t direction, std::uint32_t value,
                                     std::int32_t dx, std::int32_t dy) {
    const std::int32_t w = rect.right - rect.left;
    const std::int32_t h = rect.bottom - rect.top;
    if (w <= 0 || h <= 0) return;
    // One run of pixels: (x, y) to (x + width, y + height) in face coordinates, cut to the face.
    auto run = [&](std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
        x += dx;
        y += dy;
        const std::int32_t left = std::max(x, 0);
        const std::int32_t top = std::max(y, 0);
        const std::int32_t right = std::min(x + width, w);
        const std::int32_t bottom = std::min(y + height, h);
        if (left >= right || top >= bottom) return;
        const RECT fill = {rect.left + left, rect.top + top, rect.left + right, rect.top + bottom};
        image->FillValue(value, &fill);
    };
    if (direction == kUp || direction == kDown) {
        // For h = 9, n is 2 and the rows are 3, 4 and 5; for h = 10, n is 3 and the rows are 3 to
        // 6.
        const std::int32_t n = h / 3 - (h % 3 == 0 ? 1 : 0);
        const std::int32_t centre = (w - (w % 2 == 0 ? 1 : 0)) / 2;
        for (std::int32_t i = 0; i <= n; ++i) {
            const std::int32_t y = direction == kUp ? h / 3 + i : h / 3 + n - i;
            run(centre - i, y, 2 * i + 1, 1);
        }
    } else if (direction == kLeft || direction == kRight) {
        // Rounds w / 3 up: w = 10 gives 4 columns, x = 3 to 6, with the left arrow's tip at 3 and
        // the right arrow's at 6.
        const std::int32_t c = (w + 2) / 3;
        const std::int32_t centre = (h - (h % 2 == 0 ? 1 : 0)) / 2;
        for (std::int32_t i = 0; i < c; ++i) {
            const std::int32_t x = direction == kLeft ? w / 3 + i : w / 3 + c - 1 - i;
            run(x, centre - i, 1, 2 * i + 1);
        }
    }
}
