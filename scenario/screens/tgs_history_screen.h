// TgsHistoryScreen: what the TGS frame's history screen holds while it is open (built by
// TgsFrame::ShowHistoryScreen, read by the page drawing): its pictures and sprites, the sixteen
// voice rows with their icons, the return button, the scroll bar, the line height and the total
// height of the history, the snapshot screen a voice's scene is shown on, and what the screen
// changed in the frame and the application, so that every way out puts it back.
//
// The sprites live in the shown screen's overlay list until a scene snapshot moves them onto the
// snapshot screen. The parts belong to this object and leave the part group when it deletes
// them. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "scenario/ui/history_row_button.h"
#include "scenario/ui/slider_part.h"
#include "scenario/ui/text_button.h"

class GdiScreen;
class SpriteList;
class UiPartGroup;
struct HistoryEntry;

class TextHistoryStore;

// T: the text lines' and choice lists' heights (a speaker name's line of lineHeight, a choice's
// line each) and the gaps between them, summed in 64 bits and clamped to the int range.
std::int32_t HistoryTotalHeight(const TextHistoryStore& history, std::int32_t lineHeight);

class TgsHistoryScreen {
public:
    static constexpr std::int32_t kRows = 16;
    // The page: the history window's height, at (160, 75) on the screen.
    static constexpr std::int32_t kPageHeight = 446;
    static constexpr std::int32_t kPageX = 160;
    static constexpr std::int32_t kPageY = 75;
    static constexpr std::int32_t kPageWidth = 690;
    // Pixels between two entries.
    static constexpr std::int32_t kEntryGap = 7;

    struct VoiceButton {
        std::unique_ptr<HistoryRowButton> row;
        Sprite icon;
        std::string voice;
        // The scene entry the voice was spoken in; null when the history kept none.
        const HistoryEntry* snapshot = nullptr;
    };

    TgsHistoryScreen() = default;
    ~TgsHistoryScreen();
    TgsHistoryScreen(const TgsHistoryScreen&) = delete;
    TgsHistoryScreen& operator=(const TgsHistoryScreen&) = delete;

    // The scroll position: the scroll bar's value, or the screen's own when the bar could not be
    // made. SetScroll clamps to 0 .. Bottom().
    std::int32_t Scroll() const;
    void SetScroll(std::int64_t value);
    // The scroll position of the last page: T - 446, 0 when the history fits on one page.
    std::int32_t Bottom() const { return total > kPageHeight ? total - kPageHeight : 0; }
    bool Scrollable() const { return total > kPageHeight; }
    // Releases the parts (they leave the group), takes every sprite out of its list and frees the
    // snapshot screen. Safe to call twice.
    void Release();

    UiPartGroup* group = nullptr;  // held: call
    Image baseImage;
    Image lineImage;
    Image voiceImage;
    Sprite base;
    VoiceButton buttons[kRows];
    std::int32_t buttonsInUse = 0;
    std::unique_ptr<TextButton> back;
    std::unique_ptr<SliderPart> slider;
    // The bar was laid out scrollable (a history taller than the page).
    bool sliderScrolls = false;
    // L and T (T clamped to the int range).
    std::int32_t lineHeight = 0;
    std::int32_t total = 0;
    std::int32_t ownScroll = 0;
    // The scroll position the page shows.
    std::int32_t shown = 0;
    // The voice's scene: a screen of its own, shown in place of the frame's.
    GdiScreen* snapshotScreen = nullptr;  // held: own
    std::unique_ptr<Image> snapshotImage;
    // The snapshot screen's last picture, fading out over the frame's screen on the way out.
    Image fadeImage;
    Sprite fadeSprite;
    // The frame's screen is shown again after the snapshot screen.
    bool frameShownAgain = false;
    // The player left from hide mode: no fade-out.
    bool leaveAtOnce = false;
    bool voicePlayed = false;
    bool effectsPaused = false;
    bool statePushed = false;
    bool featureDisabled[4] = {false, false, false, false};
    bool barWasShown = false;
    // Where the history window's sprite was before the screen took it to priority 4500.
    SpriteList* windowList = nullptr;  // held: call
    std::uint32_t windowPriority = 0;
};
