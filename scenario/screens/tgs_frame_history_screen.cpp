// The history screen: the text history as a scrollable page over the scenario screen, with a
// scroll bar, a return button and a row over every voiced passage that plays the voice again and
// shows the scene it was spoken in. It runs as a nested loop of frames inside a wait of the
// frame and builds its parts in the game's part group, whose state it saves first.
//
// Every way out, a quit included, puts everything back as a normal close does: the screen
// effects run again, the frame's screen is shown, the parts and sprites go, the windows, fonts
// and the group come back and the menu features are enabled again. A quit is also what the
// return to the title looks like from here, and the game goes on after it.
#include <algorithm>
#include <new>

#include "framework/interfaces/task_scheduling.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/gdi_screen.h"
#include "scenario/screens/tgs_history_screen.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_wait_services.h"
#include "scenario/ui/slider_arrow_button.h"
#include "scenario/ui/ui_part_group.h"

namespace {

constexpr std::uint32_t kBasePriority = 5000;
constexpr std::uint32_t kWindowPriority = 4500;
constexpr std::int32_t kPartPriority = 4000;
constexpr std::uint32_t kIconPriority = 3999;
// The snapshot's last picture fades out in front of everything of the frame's screen.
constexpr std::uint32_t kFadePriority = 0;
constexpr TimeSpan kFade = TimeSpan::Of<200>();
constexpr std::uint32_t kScreenEffectKind = 14003;
constexpr std::int32_t kVoiceChannel = 6;
constexpr std::int32_t kSnapshotWidth = 1024;
constexpr std::int32_t kSnapshotHeight = 576;

// Keys (the keyboard's codes), actions of the action map and the mouse's wheel codes.
constexpr std::int32_t kKeyHome = 199;
constexpr std::int32_t kKeyPageUp = 201;
constexpr std::int32_t kKeyEnd = 207;
constexpr std::int32_t kKeyPageDown = 209;
constexpr std::int32_t kActionCancel = 5;
constexpr std::int32_t kActionHide = 11;
constexpr std::int32_t kActionLineUp = 18;
constexpr std::int32_t kActionLineDown = 19;
constexpr std::int32_t kWheelForward = 3;
constexpr std::int32_t kWheelBackward = 4;

// Settings bytes: no screen fades; unload the voice on leaving; lower the music under a voice.
constexpr std::uint32_t kNoFadeByte = 189;
constexpr std::uint32_t kUnloadVoiceByte = 108;
constexpr std::uint32_t kDuckByte = 109;

// The menu features the screen switches off while open: save, load, return to the title.
constexpr std::int32_t kFirstFeature = 1;
constexpr std::int32_t kLastFeature = 3;

// The rows' colours: none, hovered, pressed.
constexpr std::uint32_t kRowHover = 0x400080FF;
constexpr std::uint32_t kRowPressed = 0x4040B0FF;
// A highlighted row leaves its colour in the window's picture while the screen fades out.
constexpr std::uint8_t kKeptHighlightAlpha = 64;

// The list area (x 160-849, y 75-520), where the rows follow the pointer after a scroll.
constexpr std::int32_t kListBottom = 520;
bool InListArea(std::int32_t x, std::int32_t y) {
    return x >= TgsHistoryScreen::kPageX && x < TgsHistoryScreen::kPageX + TgsHistoryScreen::kPageWidth &&
           y >= TgsHistoryScreen::kPageY && y <= kListBottom;
}

// The list of the screen's own parts (drawn over the layers).
SpriteList* OwnList(ScreenBuffer* screen) { return OwnPartsList(screen ? screen->GetCanvas() : nullptr); }

void MoveDrawable(Drawable& drawable, SpriteList* list, std::uint32_t priority) {
    drawable.Detach();
    if (list) list->Add(&drawable, priority, 0);
}

}  // namespace

// ---- the screen's members ----

TgsHistoryScreen::~TgsHistoryScreen() { Release(); }

std::int32_t TgsHistoryScreen::Scroll() const { return sliderScrolls ? slider->Value() : ownScroll; }

void TgsHistoryScreen::SetScroll(std::int64_t value) {
    const std::int64_t bottom = Bottom();
    const std::int32_t clamped = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::min(bottom, value)));
    if (sliderScrolls) {
        slider->SetValue(clamped);
    } else {
        ownScroll = clamped;
    }
}

void TgsHistoryScreen::Release() {
    slider.reset();
    sliderScrolls = false;
    back.reset();
    for (VoiceButton& button : buttons) {
        button.row.reset();
        button.icon.Detach();
    }
    buttonsInUse = 0;
    base.Detach();
    fadeSprite.Detach();
    if (snapshotScreen) snapshotScreen->DeletingDestructor(1);
    snapshotScreen = nullptr;
    snapshotImage.reset();
}

// ---- the frame's side ----

std::int32_t TgsFrame::ShowHistoryScreen() {
    UiPartGroup* const group = m_builder ? m_builder->Group().RealGroup() : nullptr;
    if (!group || !m_waits || !OwnList(m_screen) || !m_historyView || !m_historyWindow || m_historyScreen) return 0;
    TgsHistoryScreen screen;
    screen.group = group;
    m_historyScreen = &screen;
    const std::int32_t result = RunHistoryScreen(screen);
    TearDownHistoryScreen(screen);
    m_historyScreen = nullptr;
    return result;
}

std::int32_t TgsFrame::RunHistoryScreen(TgsHistoryScreen& screen) {
    for (std::int32_t feature = kFirstFeature; feature <= kLastFeature; ++feature) {
        if (!m_waits->MenuFeatureEnabled(feature)) continue;
        m_waits->EnableMenuFeature(feature, false);
        screen.featureDisabled[feature] = true;
    }
    SetHistoryDrawing(true);
    screen.barWasShown = m_barShown;
    SetWindowsVisible(false, true);
    screen.statePushed = screen.group->PushState() == 0;
    BuildHistoryScreen(screen);
    screen.shown = screen.Scroll();
    DrawHistoryPage(screen.shown);

    Drawable* const pictures[3] = {&screen.base, screen.back ? &screen.back->ButtonSprite() : nullptr,
                                   &m_historyWindow->WindowSprite()};
    if (!SettingByte(kNoFadeByte)) {
        if (FadeHistoryParts(true, kFade, pictures, 3, screen.slider.get()) != 0) return -1;
    }
    m_waits->PlaySystemSound(1);

    TgsPartGroupView& group = m_builder->Group();
    for (;;) {
        if (!Turn()) return -1;
        const std::int32_t id = group.Poll(m_waits->Now().ClockWord());
        if (id < 0) {
            const std::int32_t input = HistoryInput(screen);
            if (input < 0) return -1;
            if (input > 0) break;
        } else if (id == 0) {
            m_waits->PlaySystemSound(2);
            break;
        } else if (id <= TgsHistoryScreen::kRows) {
            PlayHistoryVoice(screen, id - 1);
        }
        if (screen.Scroll() != screen.shown) {
            screen.shown = screen.Scroll();
            DrawHistoryPage(screen.shown);
            std::int32_t x = 0;
            std::int32_t y = 0;
            group.GetCursorPos(&x, &y);
            if (InListArea(x, y) && !screen.group->PointerCaptured()) {
                group.ResetPointer();
                group.Poll(m_waits->Now().ClockWord());
            }
        }
    }
    return LeaveHistoryScreen(screen);
}

void TgsFrame::BuildHistoryScreen(TgsHistoryScreen& screen) {
    SpriteList* const list = OwnList(m_screen);
    // A picture that does not load leaves its sprite empty; the screen works without it.
    if (screen.baseImage.Load("SYS/TH_BASE.ELG", nullptr, 0, 0) == 0)
        screen.base.SetImage(&screen.baseImage, nullptr, 0, 0);
    list->Add(&screen.base, kBasePriority, 0);
    if (screen.lineImage.Load("SYS/TH_LINE.ELG", nullptr, 0, 0) != 0) screen.lineImage.Free();
    const bool icons = screen.voiceImage.Load("SYS/TH_VOICE.ELG", nullptr, 0, 0) == 0;

    Sprite& windowSprite = m_historyWindow->WindowSprite();
    screen.windowList = windowSprite.List();
    if (screen.windowList) screen.windowPriority = screen.windowList->Find(&windowSprite)->priority;
    MoveDrawable(windowSprite, list, kWindowPriority);

    for (std::int32_t i = 0; i < TgsHistoryScreen::kRows; ++i) {
        TgsHistoryScreen::VoiceButton& button = screen.buttons[i];
        if (icons) {
            const RECT cell{0, 0, HistoryRowButton::kIconWidth, HistoryRowButton::kIconHeight};
            button.icon.SetImage(&screen.voiceImage, &cell, 0, 0);
        }
        button.icon.SetVisible(0);
        list->Add(&button.icon, kIconPriority, 0);
        button.row.reset(new (std::nothrow) HistoryRowButton(icons ? &button.icon : nullptr));
        if (!button.row || button.row->Create(list, kPartPriority, TgsHistoryScreen::kPageX, 0,
                                              TgsHistoryScreen::kPageWidth, 1, 0, kRowHover, kRowPressed, 0) != 0) {
            button.row.reset();
            continue;
        }
        button.row->SetId(i + 1);
        button.row->SetVisible(false);
        button.row->SetEnabled(false);
        screen.group->InsertPart(button.row.get(), -1);
    }

    // Homing brings the window's line metrics up to its fonts.
    m_historyWindow->Home(true);
    screen.lineHeight = m_historyWindow->LinePitch() + m_historyWindow->lineGap;
    screen.total = HistoryTotalHeight(m_history, screen.lineHeight);
    screen.ownScroll = screen.Bottom();
    screen.slider.reset(new (std::nothrow) SliderPart);
    if (screen.slider &&
        screen.slider->CreateFromImages(list, kPartPriority, 862, 72, -1, 0, "SYS/TH_BAR.ELG", 3, 4, nullptr, 0, 0,
                                        "SYS/TH_UP.ELG", "SYS/TH_DOWN.ELG", true, true, 2, 255, -1, -1, 0) == 0) {
        const std::int32_t laidOut =
            screen.slider->Setup(452, screen.total, TgsHistoryScreen::kPageHeight, screen.Bottom(), 0, 16);
        if (laidOut <= 1) {
            screen.sliderScrolls = laidOut == 0;
            screen.slider->JoinGroup(screen.group, -1);
        } else {
            screen.slider.reset();
        }
    } else {
        screen.slider.reset();
    }

    screen.back.reset(new (std::nothrow) TextButton);
    if (screen.back &&
        screen.back->CreateFromFile(list, kPartPriority, "SYS/TH_RET.ELG", false, true, 789, 544, 2, 255, -1, -1, 0) ==
            0) {
        screen.back->SetId(0);
        screen.group->InsertPart(screen.back.get(), -1);
    } else {
        screen.back.reset();
    }
}

std::int32_t TgsFrame::HistoryInput(TgsHistoryScreen& screen) {
    if (m_waits->TakeActionPress(kActionCancel) || m_waits->TakePointerPress(1)) {
        m_waits->PlaySystemSound(2);
        return 1;
    }
    if (m_waits->TakeActionPress(kActionHide)) return HistoryHideMode(screen);
    const bool wheelDown = m_waits->WheelTurned(kWheelBackward);
    // A history that fits on one page only leaves by the wheel.
    if (!screen.Scrollable()) return wheelDown ? 1 : 0;
    const std::int64_t at = screen.Scroll();
    const std::int64_t line = screen.lineHeight;
    if (m_waits->TakeKeyPress(kKeyPageUp)) {
        screen.SetScroll(at - TgsHistoryScreen::kPageHeight);
    } else if (m_waits->TakeKeyPress(kKeyPageDown)) {
        screen.SetScroll(at + TgsHistoryScreen::kPageHeight);
    } else if (m_waits->WheelTurned(kWheelForward) || m_waits->TakeActionPress(kActionLineUp)) {
        screen.SetScroll(at - line);
    } else if (wheelDown) {
        if (at >= screen.Bottom()) return 1;
        screen.SetScroll(at + line);
    } else if (m_waits->TakeActionPress(kActionLineDown)) {
        screen.SetScroll(at + line);
    } else if (m_waits->TakeKeyPress(kKeyHome)) {
        screen.SetScroll(0);
    } else if (m_waits->TakeKeyPress(kKeyEnd)) {
        screen.SetScroll(screen.Bottom());
    }
    return 0;
}

std::int32_t TgsFrame::HistoryHideMode(TgsHistoryScreen& screen) {
    m_waits->PlaySystemSound(3);
    m_builder->Group().ResetPointer();
    screen.base.SetVisible(0);
    if (screen.back) screen.back->SetVisible(false);
    m_historyView->SetVisible(false);
    bool iconShown[TgsHistoryScreen::kRows] = {};
    for (std::int32_t i = 0; i < TgsHistoryScreen::kRows; ++i) {
        iconShown[i] = screen.buttons[i].icon.IsVisible();
        screen.buttons[i].icon.SetVisible(0);
    }
    if (screen.slider) screen.slider->SetVisible(false);
    for (;;) {
        if (!Turn()) return -1;
        if (m_waits->TakeActionPress(kActionHide)) break;
        if (m_waits->TakeActionPress(kActionCancel) || m_waits->TakePointerPress(1)) {
            m_waits->PlaySystemSound(2);
            screen.leaveAtOnce = true;
            return 1;
        }
    }
    screen.base.SetVisible(1);
    if (screen.back) screen.back->SetVisible(true);
    m_historyView->SetVisible(true);
    for (std::int32_t i = 0; i < TgsHistoryScreen::kRows; ++i)
        if (iconShown[i]) screen.buttons[i].icon.SetVisible(1);
    if (screen.slider) screen.slider->SetVisible(true);
    m_waits->PlaySystemSound(3);
    return 0;
}

void TgsFrame::PlayHistoryVoice(TgsHistoryScreen& screen, std::int32_t index) {
    if (index < 0 || index >= screen.buttonsInUse) return;
    TgsHistoryScreen::VoiceButton& button = screen.buttons[index];
    m_waits->SetChannelPan(kVoiceChannel, 0);
    if (PlayVoiceByName(button.voice.c_str(), 0) == 0) {
        screen.voicePlayed = true;
        if (SettingByte(kDuckByte) && m_waits->BgmPlaying()) m_waits->StartBgmDuck();
    }
    if (button.snapshot) ShowHistorySnapshot(screen, *button.snapshot);
}

void TgsFrame::ShowHistorySnapshot(TgsHistoryScreen& screen, const HistoryEntry& snapshot) {
    if (!screen.snapshotScreen) {
        std::unique_ptr<GdiScreen> shown(new (std::nothrow) GdiScreen);
        std::unique_ptr<Image> image(new (std::nothrow) Image);
        if (!shown || !image || shown->Create(kSnapshotWidth, kSnapshotHeight, 32, 1) != 0 ||
            image->Create(kSnapshotWidth, kSnapshotHeight, 32, 0) != 0 ||
            !shown->GetCanvas()->SetSource(image.get(), 0, 0, false)) {
            if (shown) shown.release()->DeletingDestructor(1);
            return;
        }
        FinishTransition();
        if (TaskScheduler* const scheduler = LayerScheduler()) {
            scheduler->PauseKind(static_cast<std::int32_t>(kScreenEffectKind));
            screen.effectsPaused = true;
        }
        screen.snapshotScreen = shown.release();
        screen.snapshotImage = std::move(image);
        if (m_screenServices) m_screenServices->AttachScreen(screen.snapshotScreen);
        SpriteList* const list = &screen.snapshotScreen->GetCanvas()->Sprites();
        MoveDrawable(screen.base, list, kBasePriority);
        MoveDrawable(m_historyWindow->WindowSprite(), list, kWindowPriority);
        for (TgsHistoryScreen::VoiceButton& button : screen.buttons) {
            MoveDrawable(button.icon, list, kIconPriority);
            if (button.row) button.row->MoveToSpriteList(list);
        }
        // A bar that cannot scroll has no thumb in a list and refuses to move: its arrows go alone.
        if (screen.slider && screen.slider->MoveToSpriteList(list) != 0) {
            if (SliderArrowButton* const arrow = screen.slider->DecArrow()) arrow->MoveToSpriteList(list);
            if (SliderArrowButton* const arrow = screen.slider->IncArrow()) arrow->MoveToSpriteList(list);
        }
        if (screen.back) screen.back->MoveToSpriteList(list);
    }
    RenderSceneSnapshot(snapshot, screen.snapshotImage.get());
    screen.snapshotScreen->GetCanvas()->InvalidateAll();
}

std::int32_t TgsFrame::LeaveHistoryScreen(TgsHistoryScreen& screen) {
    const bool fade = !SettingByte(kNoFadeByte) && !screen.leaveAtOnce;
    if (screen.snapshotScreen) {
        if (m_screenServices) m_screenServices->AttachScreen(static_cast<GdiScreen*>(m_screen));
        screen.frameShownAgain = true;
        if (!fade) return 0;
        for (TgsHistoryScreen::VoiceButton& button : screen.buttons)
            if (button.row) button.row->SetVisible(false);
        if (screen.fadeImage.Create(kSnapshotWidth, kSnapshotHeight, 32, 0) == 0 &&
            screen.snapshotScreen->GetCanvas()->Render(&screen.fadeImage, 0, 0, true) == 0) {
            screen.fadeSprite.SetImage(&screen.fadeImage, nullptr, 0, 0);
            OwnList(m_screen)->Add(&screen.fadeSprite, kFadePriority, 0);
        }
        Drawable* const picture = &screen.fadeSprite;
        return FadeHistoryParts(false, kFade, &picture, 1, nullptr) != 0 ? -1 : 0;
    }
    if (!fade) return 0;
    // The highlighted row goes, but its colour stays in the page while it fades.
    UiPart* const hovered = screen.group->HoveredPart();
    for (TgsHistoryScreen::VoiceButton& button : screen.buttons) {
        if (!button.row || button.row.get() != hovered || !button.row->IsVisible()) continue;
        const RECT area{button.row->GetX() - TgsHistoryScreen::kPageX, button.row->GetY() - TgsHistoryScreen::kPageY,
                        button.row->GetX() - TgsHistoryScreen::kPageX + button.row->GetWidth(),
                        button.row->GetY() - TgsHistoryScreen::kPageY + button.row->GetHeight()};
        button.row->SetVisible(false);
        m_historyWindow->WindowImage().FillAlpha(0x00, 0x80, 0xFF, kKeptHighlightAlpha, &area);
        m_historyWindow->WindowSprite().InvalidateArea(area);
    }
    Drawable* const pictures[3] = {&screen.base, screen.back ? &screen.back->ButtonSprite() : nullptr,
                                   &m_historyWindow->WindowSprite()};
    return FadeHistoryParts(false, kFade, pictures, 3, screen.slider.get()) != 0 ? -1 : 0;
}

void TgsFrame::TearDownHistoryScreen(TgsHistoryScreen& screen) {
    if (screen.snapshotScreen && !screen.frameShownAgain && m_screenServices)
        m_screenServices->AttachScreen(static_cast<GdiScreen*>(m_screen));
    if (screen.effectsPaused) {
        if (TaskScheduler* const scheduler = LayerScheduler())
            scheduler->ResumeKind(static_cast<std::int32_t>(kScreenEffectKind));
    }
    // The window goes back to its place, hidden, before the snapshot screen's list goes.
    Sprite& windowSprite = m_historyWindow->WindowSprite();
    m_historyView->SetVisible(false);
    windowSprite.SetAlpha(255);
    MoveDrawable(windowSprite, screen.windowList, screen.windowPriority);
    screen.Release();

    SetWindowsVisible(true, screen.barWasShown);
    SetHistoryDrawing(false);
    if (screen.voicePlayed && SettingByte(kUnloadVoiceByte)) m_waits->UnloadChannel(kVoiceChannel);
    if (screen.statePushed) {
        screen.group->PopState();
    } else {
        screen.group->Clear();
    }
    for (std::int32_t feature = kFirstFeature; feature <= kLastFeature; ++feature)
        if (screen.featureDisabled[feature]) m_waits->EnableMenuFeature(feature, true);
}
