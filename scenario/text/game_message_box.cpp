/*
 * Draws and runs a modal message box with one or two picture buttons, and slides a short text
 * notice in and out at the bottom left of the screen. Setup has to come first, since Show needs
 * the group it stores and the notice needs the host's sprite list and scheduler. Show paints
 * frame, text and button faces into one image, lays frame buttons over the painted faces, then
 * runs frames until an id or a cancel input arrives. A Session on its stack undoes all this at
 * each return. The notice outlives its call, so its image, sprite and motion are members.
 */
#include "scenario/text/game_message_box.h"

#include <algorithm>
#include <new>
#include <vector>

#include "effects/interfaces/sprite_motions.h"
#include "framework/images/image_loader_host.h"
#include "framework/input/action_map.h"
#include "framework/input/mouse_device.h"
#include "framework/interfaces/task_scheduling.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/text/game_part_group.h"
#include "scenario/ui/frame_button_part.h"
#include "scenario/ui/ui_panel.h"

namespace {

// The fixed game screen that centring, clamping and the parked-pointer test are worked out
// against. kNoticeHiddenY in the header is the same 576, so a hidden notice starts just below the
// last row.
constexpr std::int32_t kScreenWidth = 1024;
constexpr std::int32_t kScreenHeight = 576;
// Short or empty text still gets this much room, so the smallest box is 194 + 60 = 254 wide and 69
// + 73 = 142 high.
constexpr std::int32_t kMinTextWidth = 194;
constexpr std::int32_t kMinTextHeight = 69;
// The two buttons are centred as one block of this width. The second starts 102 after the first,
// which leaves 90 pixels of the block for it.
constexpr std::int32_t kPairWidth = 192;
constexpr std::int32_t kSecondButtonOffset = 102;
constexpr std::int32_t kCancelAction = 5;

const char kGothic[] = "ＭＳ ゴシック";
const char kProportionalGothic[] = "ＭＳ Ｐゴシック";

// Read only by Setup, to preload. The drawing code names its pictures again, in kButtonSets and
// DrawFrameAndFill, so a new picture has to be entered in both places to be preloaded.
const char* const kPictures[] = {"SYS/IF_OK.ELG",  "SYS/IF_CANCL.ELG", "SYS/IF_YES.ELG",  "SYS/IF_NO.ELG",
                                 "SYS/IF_OK2.ELG", "SYS/IF_LT.ELG",    "SYS/IF_RT.ELG",   "SYS/IF_LB.ELG",
                                 "SYS/IF_RB.ELG",  "SYS/IF_LBAR.ELG",  "SYS/IF_RBAR.ELG", "SYS/IF_TBAR.ELG",
                                 "SYS/IF_BBAR.ELG"};

// The button pictures of sets 0-3: one OK button, OK and Cancel, Yes and No twice.
struct ButtonSet {
    const char* first;
    const char* second;
};
const ButtonSet kButtonSets[4] = {{"SYS/IF_OK2.ELG", nullptr},
                                  {"SYS/IF_OK.ELG", "SYS/IF_CANCL.ELG"},
                                  {"SYS/IF_YES.ELG", "SYS/IF_NO.ELG"},
                                  {"SYS/IF_YES.ELG", "SYS/IF_NO.ELG"}};

// A picture of the box, drawn raw at (x, y); a picture that does not load (or a null name)
// leaves its place as it was, as a missing file does everywhere else in the game's screens.
class Piece {
public:
    explicit Piece(const char* name) { m_loaded = name && m_image.Load(name, nullptr, 0, 0) == 0; }
    void DrawAt(Image& target, std::int32_t x, std::int32_t y) {
        if (m_loaded) target.Blit(&m_image, x, y, nullptr, false);
    }
    // A picture that did not load counts as 0 by 0. Show then centres a lone button on a width of
    // 0, and AddButtons raises the size to 1.
    std::int32_t Width() { return m_loaded ? m_image.Width() : 0; }
    std::int32_t Height() { return m_loaded ? m_image.Height() : 0; }

private:
    Image m_image;
    bool m_loaded = false;
};

// The box's frame: four corners, the bars between them, and the inner area filled.
void DrawFrameAndFill(Image& image, std::int32_t w, std::int32_t h) {
    Piece corners[4] = {Piece("SYS/IF_LT.ELG"), Piece("SYS/IF_RT.ELG"), Piece("SYS/IF_LB.ELG"), Piece("SYS/IF_RB.ELG")};
    Piece bars[4] = {Piece("SYS/IF_TBAR.ELG"), Piece("SYS/IF_BBAR.ELG"), Piece("SYS/IF_LBAR.ELG"), Piece("SYS/IF_RBAR.ELG")};
    corners[0].DrawAt(image, 0, 0);
    corners[1].DrawAt(image, w + 46, 0);
    corners[2].DrawAt(image, 0, h + 60);
    corners[3].DrawAt(image, w + 46, h + 60);
    // The bars are laid by drawing the same picture again at each pixel step, from the end of one
    // corner to the start of the next. With w = 194 that is x 14 to 239, and the right corners
    // start at 240.
    for (std::int32_t bx = 14; bx <= w + 45; ++bx) {
        bars[0].DrawAt(image, bx, 0);
        bars[1].DrawAt(image, bx, h + 60);
    }
    for (std::int32_t by = 13; by <= h + 59; ++by) {
        bars[2].DrawAt(image, 0, by);
        bars[3].DrawAt(image, w + 46, by);
    }
    // Right and bottom are exclusive, so the fill meets the frame without covering it: for w = 194
    // and h = 69 it runs from (14, 13) up to (240, 129), where the right and bottom bars begin.
    const RECT inner = {14, 13, 14 + w + 32, 13 + h + 47};
    image.FillValue(GameMessageBox::kFillColour, &inner);
}

// The frame buttons over the drawn button faces, joined to the group: 0 or -2 when one could not
// be made or joined (those already made stay in buttons for the caller to take down).
std::int32_t AddButtons(GamePartGroup& group, SpriteList& spriteList, Piece* const faces[2],
                        std::int32_t buttonCount, std::int32_t firstX, std::int32_t secondX, std::int32_t buttonY,
                        std::vector<std::unique_ptr<FrameButtonPart>>& buttons) {
    for (std::int32_t i = 0; i < buttonCount; ++i) {
        Piece& face = *faces[i];
        std::unique_ptr<FrameButtonPart> button(new (std::nothrow) FrameButtonPart);
        if (!button) return -2;
        const std::int32_t width = std::max(face.Width(), 1);
        const std::int32_t height = std::max(face.Height(), 1);
        if (button->Create(&spriteList, GameMessageBox::kBoxPriority, i == 0 ? firstX : secondX, buttonY, width, height, 0xFFFFFFFFu,
                           0xFFFFFFFFu, 0xFFFFFFFFu, 0) != 0) {
            return -2;
        }
        // The id is what the group reports on activation and what Show finally returns, so the
        // first or only button answers 1 and the second 0.
        button->SetId(i == 0 ? 1 : 0);
        // Ownership moves to the vector before the button joins the group, so when InsertPart
        // fails the Session destructor still finds the button and removes it.
        buttons.push_back(std::move(button));
        if (group.InsertPart(buttons.back().get(), -1) != 0) return -2;
    }
    return 0;
}

}  // namespace

GameMessageBox::GameMessageBox() = default;

GameMessageBox::~GameMessageBox() { m_noticeSprite.Detach(); }

GameMessageBox* GameMessageBox::Box(std::int32_t index) {
    // Both boxes are made at the first call and live until the program ends, longer than the group
    // and host they borrow. That is why Detach exists.
    static GameMessageBox boxes[2];
    return index == 0 || index == 1 ? &boxes[index] : nullptr;
}

void GameMessageBox::Setup(GamePartGroup* group, GameMessageBoxHost* host) {
    m_tooltipFont.SetFont(14, false, 0, kGothic);
    m_tooltipFont.colour[0] = m_tooltipFont.colour[1] = m_tooltipFont.colour[2] = 0;
    m_tooltipFont.lineSpacing = 3;

    m_noticeFont.SetFont(16, true, 0, kProportionalGothic);
    m_noticeFont.colour[0] = 255;
    m_noticeFont.colour[1] = 240;
    m_noticeFont.colour[2] = 0;
    m_noticeFont.effect = 2;
    m_noticeFont.effectColour[0] = m_noticeFont.effectColour[1] = m_noticeFont.effectColour[2] = 0;

    m_boxFont.SetFont(19, false, 0, kGothic);
    m_boxFont.colour[0] = m_boxFont.colour[1] = m_boxFont.colour[2] = 255;
    m_boxFont.effect = 2;
    m_boxFont.effectColour[0] = 84;
    m_boxFont.effectColour[1] = 62;
    m_boxFont.effectColour[2] = 40;
    m_boxFont.lineSpacing = 4;

    m_group = group;
    m_host = host;
    if (m_group) {
        if (m_host) m_group->SetTooltipTiming(m_host->TooltipsOn(), m_host->TooltipDelay(), TimeSpan::UntilStopped());
        // The group gets the address of the font, not a copy, so the box has to stay alive as long
        // as the group draws tooltips with it.
        m_group->SetTooltipFont(&m_tooltipFont);
    }
    if (g_imageLoaderHost) {
        for (const char* name : kPictures) g_imageLoaderHost->Preload(name);
    }
}

SpriteList* GameMessageBox::NoticeList() { return m_host ? m_host->ScreenSpriteList() : nullptr; }

std::int32_t GameMessageBox::ShowNotice(const char* text, TimeSpan delay) {
    CancelNotice();
    if (!text) return 0;
    // CancelNotice only took the sprite out of its list. It must also let go of the old picture
    // before m_noticeImage is rebuilt below.
    m_noticeSprite.Reset();
    if (m_noticeImage.CreateFromText(text, &m_noticeFont, 0) != 0) return 1;
    SpriteList* const list = NoticeList();
    TaskScheduler* const scheduler = m_host ? m_host->MotionScheduler() : nullptr;
    if (!list || !scheduler) return 3;
    if (m_noticeSprite.SetImage(&m_noticeImage, nullptr, kNoticeX, kNoticeHiddenY) != 0) return 1;
    m_noticeSprite.SetAlpha(255);
    m_noticeSprite.SetVisible(true);
    if (list->Add(&m_noticeSprite, 0, 0) != 0) return 3;
    const std::int32_t shown[3] = {kNoticeX, kNoticeShownY, 255};
    std::int32_t points[15];
    // Five points of three values. The first four are the same shown place (12, 551, 255) and the
    // last is (12, 576, 0); the repeats are what hold the notice still between sliding in and
    // sliding out.
    for (int i = 0; i < 4; ++i) std::copy(shown, shown + 3, points + 3 * i);
    points[12] = kNoticeX;
    points[13] = kNoticeHiddenY;
    points[14] = 0;
    std::int32_t failure = 0;
    ScheduledTask* const motion =
        StartSpritePath(scheduler, &m_noticeSprite, kNoticeSegment, delay, 5, points, &failure);
    // The sprite is already listed by now, so a motion that did not start has to take it out again
    // before the failure code goes back.
    if (!motion) {
        m_noticeSprite.Detach();
        return failure;
    }
    m_noticeMotion.Reset(motion);
    if (m_group) m_group->PlaySound(nullptr, 0, 0, 0);
    return 0;
}

std::int32_t GameMessageBox::CancelNotice() {
    std::int32_t result = 0;
    // A motion is returned only when host and scheduler both exist, so m_host needs no check here.
    // The sprite is detached below even when the motion had already finished.
    if (ScheduledTask* const motion = IsNoticeRunning()) result = m_host->MotionScheduler()->Cancel(motion) ? 1 : 0;
    m_noticeMotion.Reset();
    m_noticeSprite.Detach();
    return result;
}

void GameMessageBox::Detach() {
    // Has to run before m_host is cleared, because cancelling reaches the scheduler through the
    // host.
    CancelNotice();
    m_group = nullptr;
    m_host = nullptr;
}

ScheduledTask* GameMessageBox::IsNoticeRunning() {
    ScheduledTask* const motion = m_noticeMotion.Get();
    TaskScheduler* const scheduler = m_host ? m_host->MotionScheduler() : nullptr;
    return motion && scheduler && !motion->IsFinished() ? motion : nullptr;
}

// Parked means the last pixel, (1023, 575), where GamePartGroup::ParkCursor puts the pointer on a
// 1024 by 576 target. Callers check m_group first, as it is used here unchecked.
bool GameMessageBox::PointerParked() {
    std::int32_t x = 0;
    std::int32_t y = 0;
    m_group->GetCursorPos(&x, &y);
    return x == kScreenWidth - 1 && y == kScreenHeight - 1;
}

std::int32_t GameMessageBox::GlideCursorToPart(UiPart* part, bool wait, ScheduledTask** outTask) {
    if (outTask) *outTask = nullptr;
    if (!part || !m_group) return -2;
    Drawable* const sprite = UiPartSprite(part);
    if (!sprite || PointerParked()) {
        m_group->FocusPart(part);
        return 1;
    }
    if (!m_host) return 0;
    RECT bounds;
    sprite->GetBounds(&bounds);
    ScheduledTask* const task = m_host->StartCursorGlide((bounds.left + bounds.right) / 2,
                                                         (bounds.top + bounds.bottom) / 2, kGlide);
    if (outTask) *outTask = task;
    if (wait) {
        // The loop asks the host whether the task is still held and does not touch the task
        // itself, which the scheduler may have deleted after a frame. A null task ends the wait at
        // once.
        while (task && m_host->GlideRunning(task)) {
            if (m_host->RunFrame() == 0) return -1;
        }
    }
    return 0;
}

std::int32_t GameMessageBox::CreateBoxImage(Image& image, std::int32_t width, std::int32_t height) {
    return image.Create(width, height, 32, 0);
}

// Everything one Show puts up, taken down again whichever way the call ends: the buttons leave
// the group and go, the sprite leaves its list, the group's pushed state returns.
class GameMessageBox::Session {
public:
    Session(GamePartGroup& group, Sprite*& shown) : m_group(group), m_shown(shown) {
        // The result is remembered so that the destructor pops only a push that succeeded.
        m_pushed = group.PushState() == 0;
        m_shown = &sprite;
    }
    // The buttons leave the group before they are deleted, otherwise it would keep pointers to
    // dead parts. Only then is the sprite unlisted and the group's earlier state restored.
    ~Session() {
        m_shown = nullptr;
        for (auto& button : buttons) m_group.RemovePart(button.get());
        buttons.clear();
        sprite.Detach();
        if (m_pushed) m_group.PopState();
        m_group.ReleasePointerCapture();
    }

    // Declared before the sprite on purpose of order: members are destroyed in reverse, so the
    // sprite is gone before the image it shows.
    Image image;
    Sprite sprite;
    std::vector<std::unique_ptr<FrameButtonPart>> buttons;

private:
    GamePartGroup& m_group;  // held: call
    Sprite*& m_shown;  // held: call
    bool m_pushed = false;
};

std::int32_t GameMessageBox::Show(std::uint32_t flags, const char* text, std::int32_t x, std::int32_t y,
                                  std::int32_t defaultButton, SpriteList* spriteList) {
    if (!spriteList && m_host) spriteList = m_host->ScreenSpriteList();
    if (!spriteList || !m_group) return -2;
    if (!text) text = "";

    std::int32_t textSize[2] = {0, 0};
    if (*text) m_boxFont.TextExtent(text, textSize, nullptr, nullptr, true, nullptr);
    const std::int32_t w = std::max(textSize[0], kMinTextWidth);
    const std::int32_t h = std::max(textSize[1], kMinTextHeight);
    const std::int32_t boxWidth = w + 60;
    const std::int32_t boxHeight = h + 73;

    // The mask keeps the index within 0 to 3, so any flags value finds a row. Flags 0x81, for
    // example, give set 1 with zoom.
    const ButtonSet& set = kButtonSets[flags & kButtonSetMask];
    const std::int32_t buttonCount = set.second ? 2 : 1;
    Piece firstFace(set.first);
    Piece secondFace(set.second);
    const std::int32_t setWidth = buttonCount == 2 ? kPairWidth : firstFace.Width();
    // The buttons' places inside the box.
    const std::int32_t buttonX[2] = {14 + (w + 32 - setWidth) / 2, 14 + (w + 32 - setWidth) / 2 + kSecondButtonOffset};
    const std::int32_t buttonY = h + 73 - 40;

    Session session(*m_group, m_shownBox);
    if (CreateBoxImage(session.image, boxWidth, boxHeight) != 0) return -2;
    Image& image = session.image;
    DrawFrameAndFill(image, w, h);
    if (*text) {
        // Text smaller than the minimum area is centred in it, larger text starts at its corner.
        // Text of 100 by 19 lands at 32 + 47 = 79 across and 25 + 25 = 50 down.
        const std::int32_t tx = textSize[0] < kMinTextWidth ? 32 + (kMinTextWidth - textSize[0]) / 2 : 32;
        const std::int32_t ty = textSize[1] < kMinTextHeight ? 25 + (kMinTextHeight - textSize[1]) / 2 : 25;
        m_boxFont.DrawText(&image, tx, ty, text, nullptr, nullptr);
    }
    // The button pictures are part of the box; the frame buttons over them take the pointer and
    // light up on hover and press.
    firstFace.DrawAt(image, buttonX[0], buttonY);
    if (buttonCount == 2) secondFace.DrawAt(image, buttonX[1], buttonY);
    image.SetHasAlpha(true);

    // Position.
    const std::int32_t defaultIndex = defaultButton != 0 && buttonCount == 2 ? 1 : 0;
    // With the pointer parked there is nothing to place the box under, so x -2 turns into centring
    // on both axes and the given y is dropped. The smallest box then sits at (385, 217).
    const bool centre = x == -2 && PointerParked();
    if (x == -1 || centre) x = (kScreenWidth - 60 - w) / 2;
    if (y == -1 || centre) y = (kScreenHeight - 73 - h) / 2;
    if (x == -2) {
        Piece& face = defaultIndex == 0 ? firstFace : secondFace;
        const std::int32_t centreX = buttonX[defaultIndex] + face.Width() / 2;
        const std::int32_t centreY = buttonY + face.Height() / 2;
        std::int32_t px = 0;
        std::int32_t py = 0;
        m_group->GetCursorPos(&px, &py);
        // Puts the middle of the default button under the pointer while clamping to the screen; y
        // is replaced too. With the button's centre at 76 in the box and the pointer at 500, x is
        // 422 + 2 = 424, and 424 + 76 is 500 again. A pointer at 10 is clamped to 0, giving x 2.
        x = std::min(std::max(px - centreX - 2, 0), kScreenWidth - boxWidth) + 2;
        y = std::min(std::max(py - centreY, 0), kScreenHeight - boxHeight);
    }

    if (session.sprite.SetImage(&image, nullptr, x, y) != 0) return -2;
    session.sprite.SetAlpha(255);
    if (spriteList->Add(&session.sprite, kBoxPriority, 0) != 0) return -2;
    session.sprite.SetVisible(true);

    Piece* faces[2] = {&firstFace, &secondFace};
    if (AddButtons(*m_group, *spriteList, faces, buttonCount, x + buttonX[0], x + buttonX[1], y + buttonY,
                   session.buttons) != 0) {
        return -2;
    }

    if (flags & kZoom) {
        // The frame buttons already stand at their final places and do not scale with the box, so
        // they stay hidden until it has reached full size.
        for (auto& button : session.buttons) button->SetVisible(false);
        if (Zoom(session.sprite, true) < 0) return -1;
        for (auto& button : session.buttons) button->SetVisible(true);
    }
    // A box that comes up under a resting pointer must find the button there on its first turn.
    m_group->ReleasePointerCapture();
    if (defaultButton >= 0) {
        if (GlideCursorToPart(session.buttons[defaultIndex].get(), true, nullptr) < 0) return -1;
    }
    const std::int32_t result = RunModalLoop();
    // Quitting (-1) plays nothing. kSilentPositive mutes only the positive answers; a cancel is
    // still heard.
    if (result == 0) {
        m_group->PlaySound(nullptr, 2, 0, 0);
    } else if (result > 0 && !(flags & kSilentPositive)) {
        m_group->PlaySound(nullptr, buttonCount == 1 ? 1 : 0, 0, 0);
    }
    if (result >= 0 && (flags & kZoom)) {
        for (auto& button : session.buttons) button->SetVisible(false);
        // If the game quits during the closing zoom, the answer already given is replaced by -1.
        if (Zoom(session.sprite, false) < 0) return -1;
    }
    return result;
}

std::int32_t GameMessageBox::Zoom(Sprite& sprite, bool in) {
    TaskScheduler* const scheduler = m_host ? m_host->MotionScheduler() : nullptr;
    if (!scheduler) return 0;
    const std::int32_t x = sprite.X();
    const std::int32_t y = sprite.Y();
    const std::int32_t width = sprite.Width();
    const std::int32_t height = sprite.Height();
    // The motion keeps the centre where it is from its first size on: a zoom in starts from a
    // point at the box's centre.
    if (in) sprite.SetSizeAndPosition(1, 1, x + width / 2, y + height / 2);
    const std::int32_t point[3] = {in ? width : 1, in ? height : 1, 255};
    ScheduledTask* const motion = StartSpriteSizeTrack(scheduler, &sprite, kZoomTime, 1, point);
    if (!motion) {
        // Without a motion nothing would grow the sprite back from one pixel, so its full size is
        // restored by hand.
        if (in) sprite.SetSizeAndPosition(width, height, x, y);
        return 0;
    }
    while (scheduler->Contains(motion)) {
        if (m_host->RunFrame() == 0) {
            // The motion works on a sprite that lives in Show's Session and dies when Show
            // returns, so it must not stay in the scheduler.
            scheduler->Cancel(motion);
            return -1;
        }
    }
    return 0;
}

std::int32_t GameMessageBox::RunModalLoop() {
    // Clears any id left from before the box, which would otherwise answer it on the first turn.
    m_group->SetResultWord(-1);
    for (;;) {
        if (!m_host || m_host->RunFrame() == 0) return -1;
        m_group->ProcessPointer(m_host->Now());
        // The cancel inputs count on every turn that leaves no id, whatever the processing
        // answered: a focused button reports every turn's keys as taken, so a box whose button
        // has the focus could otherwise never be cancelled.
        const std::int32_t id = m_group->ResultWord();
        // Each id is taken once. One that arrives on the same turn as a cancel input wins, because
        // the inputs are looked at only after both returns below.
        m_group->SetResultWord(-1);
        if (id == 0) return 0;
        if (id > 0) return id;
        ActionMap* const actions = m_group->GetActionMap();
        MouseDevice* const mouse = m_group->GetMouse();
        if ((actions && actions->TakePress(kCancelAction)) || (mouse && mouse->TakePress(1))) return 0;
    }
}
