// Message window placement and visibility: which window is current, where each stands and how
// it looks (its WindowPlacement record), and how the windows, the choice list and the button bar
// are shown, hidden, cleared and faded (ops 22-24, 29, 30, 117, 118). The click wait, the
// button-bar actions, the history screen and the state load use these too.
#include <string>
#include <vector>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "scenario/screens/image_anchors.h"
#include "scenario/text/tgs_message_window.h"
#include "framework/interfaces/effect_plugin.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_wait_services.h"

namespace {

// Settings bytes (the FrameSettings block).
constexpr std::uint32_t kBarHidesItselfByte = 11;
constexpr std::uint32_t kFrameModeByte = 73;
constexpr std::uint32_t kWindowOpacityByte = 74;
constexpr std::uint32_t kWindowColourWord = 76;

constexpr std::int32_t kDefaultY = 534;
constexpr std::uint32_t kBarFadeMs = 200;
// SetAutoPlacement's clamp left that keeps the window's clamp rectangle.
constexpr std::int32_t kKeepClamp = -2;
// Op 24 places a window by anchor entry 0, whose x is stored 100 short.
constexpr std::int32_t kAnchorXBias = 100;

// Script offsets wrap instead of overflowing.
std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace

namespace {

// Fades entry `entry` of the bar's fade to shown or hidden; without the effect the sprite
// switches at once, at full opacity.
void FadeBarSprite(void* fade, std::int32_t entry, Sprite* sprite, bool show, std::uint32_t ms) {
    if (!fade) {
        sprite->SetAlpha(255);
        sprite->SetVisible(show ? 1 : 0);
        return;
    }
    // Mode (1 in, 2 out), entry, sprite, duration, no delay, no move, no target, no easing.
    const std::int32_t words[9] = {show ? 1 : 2, entry,
                                   static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(sprite)),
                                   static_cast<std::int32_t>(ms), 0, 0, 0, 0, 0};
    static_cast<EffectObject*>(fade)->ChangeParams(words);
}

// The windows a window argument selects: false above 4.
bool SelectedWindows(std::int32_t window, std::int32_t current, std::int32_t* first, std::int32_t* last) {
    if (window > TgsFrame::kWindowCount - 1) return false;
    *first = window == -1 ? current : window < -1 ? 0 : window;
    *last = window < -1 ? TgsFrame::kWindowCount - 1 : *first;
    return true;
}

}  // namespace

std::int32_t TgsFrame::SelectWindow(std::int32_t window) {
    if (window < 0 || window >= kWindowCount) return 0;
    const WaitParts& parts = Parts();
    if (TgsWindowView* old = parts.windows[m_currentWindow]) old->SetWaitCursorAtEnd(false);
    if (m_executor.outputLength != 0) {
        // The pending text counts as unread from here on.
        m_modes.textRead = 0;
        if (window != m_currentWindow) m_pageNumbering = 1;
        if (m_modes.resuming) {
            // A loaded game reads its line again only to reach the saved wait: the rebuilt
            // windows and the loaded history hold this part already, and the current window is
            // the one the line had reached, not the one this part was written for.
            ResetOutput();
        } else {
            // It goes to the window it was written for.
            FlushText();
            ShowWindows(true, -1);
        }
    }
    SelectCurrentWindow(window);
    if (TgsWindowView* now = parts.windows[window]) {
        now->FinishReveal();
        now->SetWaitCursorAtEnd(true);
    }
    return 0;
}

std::int32_t TgsFrame::SetWindowPlacement(std::int32_t anchorMode, std::int32_t x, std::int32_t y,
                                          std::int32_t frameImage, std::int32_t opacity, std::int32_t window) {
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (!SelectedWindows(window, m_currentWindow, &first, &last)) return 1;
    const WaitParts& parts = Parts();
    for (std::int32_t i = first; i <= last; ++i) {
        WindowPlacement& placement = m_placements[i];
        TgsWindowView* const view = parts.windows[i];
        if (anchorMode >= 0) {
            placement.anchorMode = static_cast<std::uint8_t>(anchorMode);
            const std::int32_t ax = x >= 0 ? x : anchorMode == 1 ? 0 : anchorMode == 2 ? kScreenWidth : kScreenWidth / 2;
            const std::int32_t ay = y >= 0 ? y : kDefaultY;
            placement.x = placement.anchorX = ax;
            placement.y = placement.anchorY = ay;
            if (view) view->SetAutoPlacement(placement.anchorMode, ax, ay, kKeepClamp, 0, 0, 0);
        }
        bool recompose = false;
        if (frameImage >= -1 && frameImage <= 7) {
            placement.frameImage = frameImage;
            if (frameImage >= 0) {
                Image* const decoration = view ? view->Decoration() : nullptr;
                if (!decoration) return 2;
                if (m_frameImages[frameImage]) decoration->Blit(m_frameImages[frameImage], 0, 0, nullptr, false);
                placement.frameImageShown = frameImage;
                recompose = true;
            }
        }
        if (opacity >= -1) {
            placement.opacity = opacity;
            const std::uint8_t alpha =
                opacity == -1 ? SettingByte(kWindowOpacityByte) : static_cast<std::uint8_t>(opacity);
            if (view && alpha != view->BackgroundAlpha()) {
                // SetBackground recomposes the skin itself.
                const std::uint32_t colour = m_waits ? m_waits->SettingWord(kWindowColourWord) : 0;
                view->SetBackground(SettingByte(kFrameModeByte), colour, alpha, false);
                continue;
            }
        }
        if (recompose && view) view->ComposeFrame(true, true, true);
    }
    return 0;
}

void TgsFrame::LayOutWindowsAgain() {
    const WaitParts& parts = Parts();
    const std::uint32_t colour = m_waits ? m_waits->SettingWord(kWindowColourWord) : 0;
    const std::int32_t current = m_currentWindow;
    for (std::int32_t i = 0; i < kWindowCount; ++i) {
        TgsWindowView* const view = parts.windows[i];
        if (!view) continue;
        WindowPlacement& placement = m_placements[i];
        TgsMessageWindow* const window = m_windows[i];
        const bool hasText = window && window->Text() && window->TextSize() > 2;
        view->SetAutoPlacement(placement.anchorMode, placement.x, placement.y, kKeepClamp, 0, 0, 0);
        if (Image* const decoration = view->Decoration()) {
            const std::uint8_t alpha =
                placement.opacity < 0 ? SettingByte(kWindowOpacityByte) : static_cast<std::uint8_t>(placement.opacity);
            view->SetBackground(SettingByte(kFrameModeByte), colour, alpha, false);
            std::int32_t image = placement.frameImage;
            if (image == -1 && hasText) image = FrameImageForVoice(m_windowNames[i].voice.c_str());
            if (image >= 0 && image <= 7) {
                if (m_frameImages[image]) decoration->Blit(m_frameImages[image], 0, 0, nullptr, false);
                placement.frameImageShown = image;
            }
            view->ComposeFrame(true, true, true);
        }
        if (!hasText) continue;
        // The message is laid out again with the fonts and settings as they are now and shown
        // whole; the window keeps the visibility the settings action gave it.
        const bool visible = view->IsVisible();
        const std::string message(window->Text(), static_cast<std::size_t>(window->TextSize() - 2));
        SelectCurrentWindow(i);
        window->SetText(message.data(), static_cast<std::int32_t>(message.size()));
        window->SetSpeakerNames(m_windowNames[i].speaker.c_str(), m_windowNames[i].voice.c_str());
        window->msPerChar = 0;
        window->Show(true);
        view->SetVisible(visible);
    }
    SelectCurrentWindow(current);
    if (choiceCount > 0 && !m_shownChoices.choices.empty()) {
        TgsChoiceListView* const list = parts.choices;
        const bool visible = list && list->IsVisible();
        FillChoiceList();
        if (list) list->SetVisible(visible);
    }
}

std::int32_t TgsFrame::PlaceWindowAtSlot(std::int32_t slot, std::int32_t dx, std::int32_t dy, std::int32_t group) {
    WindowPlacement& placement = m_placements[m_currentWindow];
    std::int32_t x = 0;
    std::int32_t y = 0;
    if (slot >= 0) {
        SlotGroup& slots = Slots(group);
        const SpriteSlot* const record = slot < slots.count ? slots.pages[slot] : nullptr;
        if (!record || !record->image) return 0;
        x = WrapAdd(WrapAdd(record->x, -record->anchorX), dx);
        y = WrapAdd(WrapAdd(record->y, -record->anchorY), dy);
        ImageAnchor anchor;
        if (ImageAnchors(*record->image).Entry(0, &anchor) && anchor.number == 0) {
            x = WrapAdd(x, anchor.x + kAnchorXBias);
            y = WrapAdd(y, anchor.y);
        }
    } else {
        x = WrapAdd(placement.anchorX, dx);
        y = WrapAdd(placement.anchorY, dy);
    }
    placement.x = x;
    placement.y = y;
    if (TgsWindowView* view = Parts().windows[m_currentWindow]) {
        view->SetAutoPlacement(placement.anchorMode, x, y, kKeepClamp, 0, 0, 0);
    }
    return 0;
}

std::int32_t TgsFrame::ShowWindows(bool show, std::int32_t window) {
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (!SelectedWindows(window, m_currentWindow, &first, &last)) return 1;
    const WaitParts& parts = Parts();
    for (std::int32_t i = first; i <= last; ++i) {
        if (parts.windows[i]) parts.windows[i]->SetVisible(show);
        m_placements[i].shown = show ? 1 : 0;
    }
    return 0;
}

std::int32_t TgsFrame::ClearWindows(std::int32_t window) {
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (!SelectedWindows(window, m_currentWindow, &first, &last)) return 1;
    const WaitParts& parts = Parts();
    for (std::int32_t i = first; i <= last; ++i) {
        WindowPlacement& placement = m_placements[i];
        TgsWindowView* const view = parts.windows[i];
        if (view) view->Home(true);
        for (void*& effect : placement.effects) StopLayerEffect(&effect);
        if (!view) continue;
        view->ClearText();
        if (view->SelfSizing()) {
            view->SetVisible(false);
            placement.shown = 0;
        }
    }
    if (window < -1) {
        if (TgsWindowView* old = parts.windows[m_currentWindow]) old->SetWaitCursorAtEnd(false);
        SelectCurrentWindow(0);
        if (parts.windows[0]) parts.windows[0]->SetWaitCursorAtEnd(true);
    }
    return 0;
}

std::int32_t TgsFrame::SetBarVisible(bool show, bool fade) {
    if (m_barShown == show) return 0;
    m_barShown = show;
    const WaitParts& parts = Parts();
    if (fade) {
        for (std::int32_t n = 0; n < kButtonCount; ++n) {
            TgsPartView* const button = parts.buttons[n];
            if (!button) continue;
            // The part takes the new state at once (focus and hover follow it); its sprite gets
            // there through the fade.
            Sprite* const sprite = button->PartSprite();
            const bool wasShown = sprite && sprite->IsVisible();
            button->SetVisible(show);
            if (!sprite) continue;
            sprite->SetVisible(wasShown ? 1 : 0);
            FadeBarSprite(m_barFade, n, sprite, show, kBarFadeMs);
        }
        if (m_barSprite) FadeBarSprite(m_barFade, kButtonCount, m_barSprite.get(), show, kBarFadeMs);
        return 0;
    }
    EndBarFade();
    for (TgsPartView* button : parts.buttons)
        if (button) button->SetVisible(show);
    if (m_barSprite) m_barSprite->SetVisible(show ? 1 : 0);
    return 0;
}

void TgsFrame::EndBarFade() {
    if (!m_barFade) return;
    // Mode 0 ends every running fade in its end state.
    const std::int32_t complete[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    static_cast<EffectObject*>(m_barFade)->ChangeParams(complete);
}

void TgsFrame::SetWindowsVisible(bool show, bool withBar) {
    ShowWindows(show, -2);
    if (choicesShown && Parts().choices) Parts().choices->SetVisible(show);
    // A bar that hides itself is shown by the pointer, never by this.
    if (withBar && !(show && SettingByte(kBarHidesItselfByte) != 0)) SetBarVisible(show, false);
}

std::int32_t TgsFrame::FadeWindows(bool fadeIn, TimeSpan ms, bool cuttable) {
    const bool barTakesPart = fadeIn ? SettingByte(kBarHidesItselfByte) == 0 && !m_barShown : m_barShown;
    if (!m_waits || IsSkipping()) {
        SetWindowsVisible(fadeIn, false);
        if (barTakesPart) SetBarVisible(fadeIn, false);
        return 0;
    }
    if (fadeIn) {
        SetWindowsVisible(true, false);
        if (barTakesPart) SetBarVisible(true, false);
    }

    const WaitParts& parts = Parts();
    // A self-sizing window without text stays hidden whatever happens, so it is left alone.
    std::vector<TgsPartView*> faded;
    for (TgsWindowView* window : parts.windows)
        if (window && (!window->SelfSizing() || window->HasText())) faded.push_back(window);
    if (choicesShown && parts.choices) faded.push_back(parts.choices);
    const std::size_t windowParts = faded.size();
    Sprite* const barSprite = barTakesPart ? m_barSprite.get() : nullptr;
    if (barTakesPart) {
        for (TgsPartView* button : parts.buttons)
            if (button) faded.push_back(button);
    }

    TimeSpan length = ms;
    const TimePoint start = m_waits->Now();
    m_stopwatch[0] = start;
    for (;;) {
        const Elapsed t = m_waits->Now().Since(start);
        const std::uint8_t a = static_cast<std::uint8_t>(t.Fraction(length, 255));
        const std::uint8_t opacity = fadeIn ? a : static_cast<std::uint8_t>(255 - a);
        for (TgsPartView* part : faded) part->SetOpacity(opacity);
        if (barSprite) barSprite->SetAlpha(opacity);
        if (!Turn()) return -1;
        if (t.Reached(length)) break;
        if (cuttable && IsSkipRequested(3)) length = TimeSpan::Zero();
    }

    if (!fadeIn) {
        SetWindowsVisible(false, false);
        for (std::size_t i = 0; i < windowParts; ++i) faded[i]->SetOpacity(255);
        if (barTakesPart) {
            SetBarVisible(false, false);
            for (std::size_t i = windowParts; i < faded.size(); ++i) faded[i]->SetOpacity(255);
            if (barSprite) barSprite->SetAlpha(255);
        }
    }
    return 0;
}
