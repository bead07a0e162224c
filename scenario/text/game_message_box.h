// GameMessageBox: the game's own modal message box (one OK button, OK and Cancel, or Yes and
// No, as image buttons in a framed box) and the short notice that slides in at the bottom left.
// It owns the fonts of the tooltips, the notices and the box.
//
// The game keeps two boxes (Box(0) and Box(1)); scripts, the scenario frame and the system menu
// use box 0. The script engine sets it up when it starts; when it ends it cancels the notice and
// detaches the box from the group and host it gave.
//
// Where they draw: the box in the sprite list it is given, the notice always in the screen
// device's list, both as the host names it (the game's display canvas). The notice's sprite is
// listed at most once: a new notice reuses it, CancelNotice takes it out, so nothing of the box
// stays in a list the engine leaves behind.
//
// Borrowed: the part group and the host (both outlive the box's use). The box and its buttons
// exist only inside Show. Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/time_span.h"
#include "graphics/image/image.h"
#include "graphics/sprites/sprite.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/gdi_font.h"

class GamePartGroup;
class SpriteList;
class UiPart;

// What the box takes from the game program. The game implements it over the application
// (game/script/game_message_box_host.*); tests script it per turn.
class GameMessageBoxHost {
public:
    virtual ~GameMessageBoxHost() = default;
    // The framework's clock, ms.
    virtual std::uint32_t Now() = 0;
    // The application's frame function: 0 when the game is quitting.
    virtual std::int32_t RunFrame() = 0;
    // The second task scheduler, which runs the notice's motion; null when none.
    virtual TaskScheduler* MotionScheduler() = 0;
    // The screen device's sprite list; null when there is no display.
    virtual SpriteList* ScreenSpriteList() = 0;
    // The pointer glide to a game point (the game's StartCursorGlide): the task, or null when
    // none started (the glide setting is off, or the pointer is there).
    virtual ScheduledTask* StartCursorGlide(std::int32_t x, std::int32_t y, TimeSpan ms) = 0;
    // The first scheduler still holds the glide task.
    virtual bool GlideRunning(ScheduledTask* task) = 0;
    // The player's tooltip switch and delay.
    virtual bool TooltipsOn() = 0;
    virtual TimeSpan TooltipDelay() = 0;
};

class GameMessageBox {
public:
    // Show's flags.
    static constexpr std::uint32_t kButtonSetMask = 3;
    static constexpr std::uint32_t kSilentPositive = 0x40;
    static constexpr std::uint32_t kZoom = 0x80;
    // The notice's place and timing.
    static constexpr std::int32_t kNoticeX = 12;
    static constexpr std::int32_t kNoticeHiddenY = 576;
    static constexpr std::int32_t kNoticeShownY = 551;
    static constexpr TimeSpan kNoticeSegment = TimeSpan::Of<400>();
    static constexpr TimeSpan kGlide = TimeSpan::Of<140>();
    static constexpr TimeSpan kZoomTime = TimeSpan::Of<150>();
    static constexpr std::int32_t kBoxPriority = 100;
    static constexpr std::uint32_t kFillColour = 0xBFFFF7E8u;

    GameMessageBox();
    virtual ~GameMessageBox();
    GameMessageBox(const GameMessageBox&) = delete;
    GameMessageBox& operator=(const GameMessageBox&) = delete;

    // The game's boxes 0 and 1; null for any other index.
    static GameMessageBox* Box(std::int32_t index);

    // The three fonts, the group's tooltip font and timing, the box pictures preloaded into the
    // decoded-image cache; keeps the group and the host.
    void Setup(GamePartGroup* group, GameMessageBoxHost* host);
    // A running notice is cancelled, then text slides in after `delay`, stays and slides out.
    // 0; 1 the text cannot be rendered; 2 or 3 the motion cannot be set up or started (3 when
    // the delay and the slides together pass the longest span). A null text only removes a
    // notice (0).
    std::int32_t ShowNotice(const char* text, TimeSpan delay);
    // Cancels a running notice's motion and takes its sprite out of its list: the scheduler's
    // answer, 0 when none runs.
    std::int32_t CancelNotice();
    // Forgets the group and the host, whose owner ends; the box shows nothing until the next
    // Setup.
    void Detach();
    // The notice's motion while the scheduler still holds it, else null.
    ScheduledTask* IsNoticeRunning();
    // -2 without a part or group. A part without a sprite, or a parked pointer: the part gets
    // the focus, 1. Otherwise the pointer glides to the centre of the part's sprite over 140 ms
    // (the task to outTask when given); with wait the call runs frames until the glide ends
    // (-1 when the game quits); 0.
    std::int32_t GlideCursorToPart(UiPart* part, bool wait, ScheduledTask** outTask);
    // The modal box: 1 OK or Yes, 0 Cancel, No or the cancel input, -1 the game is quitting,
    // -2 without a sprite list (spriteList null and no screen list) or group, or when the box
    // cannot be made. x -1 centres horizontally, y -1 vertically; x -2 puts the default button
    // under the pointer. defaultButton >= 0 glides the pointer to that button first.
    std::int32_t Show(std::uint32_t flags, const char* text, std::int32_t x, std::int32_t y,
                      std::int32_t defaultButton, SpriteList* spriteList);

    Font* TooltipFont() { return &m_tooltipFont; }
    Font* NoticeFont() { return &m_noticeFont; }
    Font* BoxFont() { return &m_boxFont; }
    Image& NoticeImage() { return m_noticeImage; }
    Sprite& NoticeSprite() { return m_noticeSprite; }
    GamePartGroup* Group() const { return m_group; }
    // The box's sprite while Show runs, else null.
    Sprite* ShownBox() const { return m_shownBox; }

protected:
    // Makes the box picture; 0 made. Tests refuse it to show that a box that cannot be made
    // leaves nothing behind.
    virtual std::int32_t CreateBoxImage(Image& image, std::int32_t width, std::int32_t height);

private:
    struct Layout;
    class Session;

    std::int32_t RunModalLoop();
    // Scales the box in from (or out to) its centre over kZoomTime and waits for it: 0, -1 when
    // the game quits. Without a scheduler, or when the motion cannot start, the box just shows
    // (or goes).
    std::int32_t Zoom(Sprite& sprite, bool in);
    bool PointerParked();
    SpriteList* NoticeList();

    AntialiasFont m_tooltipFont;
    GdiFont m_noticeFont;
    AntialiasFont m_boxFont;
    Image m_noticeImage;
    Sprite m_noticeSprite;
    // Null once the scheduler deleted the motion.
    TaskPointer<ScheduledTask> m_noticeMotion;
    GamePartGroup* m_group = nullptr;  // held: outlives
    GameMessageBoxHost* m_host = nullptr;
    Sprite* m_shownBox = nullptr;  // held: call
};
