// The system menu: the pop-up menu of bar action 10. Twelve items from "SYS/SM_BG.GMP" on the
// base picture "SYS/SM_BASE.ELG", placed at the pointer in the screen's overlay list, faded in
// and out by an "sp_fade" effect; a nested loop of frames that either ends with a result the bar
// turns into its action, or does the work of an item itself (back to the previous choice, quick
// save, quick load, the title, quitting).
//
// Every way out takes the menu down in full: the fade effect is cancelled, the items leave the
// panel, the part group's state comes back and the base picture goes. That holds for a quit too,
// because the frame function also answers 0 for the restart back to the title, after which the
// program goes on with whatever the menu left behind.
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/interfaces/effect_plugin.h"
#include "framework/interfaces/task_scheduling.h"
#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "framework/runtime/time_span.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_wait_services.h"
#include "scenario/ui/check_part.h"
#include "scenario/ui/text_button.h"
#include "scenario/ui/ui_part.h"

namespace {

constexpr std::int32_t kItemCount = 12;
constexpr std::int32_t kSpriteCount = kItemCount + 1;
// The panel tag of the items, and the priorities of the items and the base picture in the
// overlay list (a lower priority is drawn in front).
constexpr std::int32_t kMenuTag = 5;
constexpr std::int32_t kItemPriority = 899;
constexpr std::uint32_t kBasePriority = 900;
constexpr std::uint32_t kFadeMs = 150;

// Menu geometry on the 1024 x 576 screen.
constexpr std::int32_t kMenuWidth = 133;
constexpr std::int32_t kMenuHeight = 280;
constexpr std::int32_t kMaxLeft = 1024 - kMenuWidth;
constexpr std::int32_t kMaxTop = 576 - kMenuHeight;
constexpr std::int32_t kItemSpacing = 21;
constexpr std::int32_t kFirstItemCentre = 33;
constexpr std::int32_t kPointerFromLeft = 66;
// Where the part group parks the pointer.
constexpr std::int32_t kParkedX = 1023;
constexpr std::int32_t kParkedY = 575;
// The glide's target inside an item.
constexpr std::int32_t kGlideX = 57;
constexpr std::int32_t kGlideY = 10;

// Items and the results of those that close the menu at once (0: the item works inside).
enum Item : std::int32_t {
    kAuto = 0,
    kSkip = 1,
    kPreviousChoice = 2,
    kHistory = 3,
    kHide = 4,
    kSave = 5,
    kLoad = 6,
    kQuickSave = 7,
    kQuickLoad = 8,
    kSettings = 9,
    kTitle = 10,
    kQuit = 11,
};
constexpr std::int32_t kItemResults[kItemCount] = {9, 8, 0, 10, 11, 12, 13, 0, 0, 16, 0, 0};

constexpr std::int32_t kQuickBank = 11;
constexpr std::int32_t kAtPointer = -2;
constexpr std::int32_t kCentred = -1;

// The quit item's closing sequence.
constexpr TimeSpan kBgmFade = TimeSpan::Of<1000>();
constexpr TimeSpan kBlackFade = TimeSpan::Of<1000>();

// One axis of the placement: the pointer less its offset inside the menu, kept on the screen.
std::int32_t PlaceAxis(std::int32_t pointer, std::int32_t offset, std::int32_t maxStart, bool* moved) {
    std::int32_t start = pointer - offset;
    if (start < 0) {
        start = 0;
        *moved = true;
    }
    if (start > maxStart) {
        start = maxStart;
        *moved = true;
    }
    return start;
}

// The item's hit test takes its face rectangle, not the picture's opaque pixels.
void HitByFaceRectangle(UiPart* part) {
    switch (lookup_report::KindTaken(part, part->TypeCode())) {
    case kUiTextButton: static_cast<TextButton*>(part)->SetRectHit(true); break;
    case kUiCheck: static_cast<CheckPart*>(part)->SetRectHit(true); break;
    default: break;
    }
}

}  // namespace

struct TgsFrame::SystemMenuRun {
    TgsPartGroupView* group = nullptr;  // held: call
    // The twelve items in file order (views owned by the builder until the items are removed).
    std::vector<TgsPartView*> items;  // held: call
    bool itemsLoaded = false;
    bool statePushed = false;
    std::unique_ptr<Image> baseImage;
    std::unique_ptr<Sprite> baseSprite;
    SpriteList* baseList = nullptr;  // held: call
    // The fade effect's handle (empty: none, or byte 189 asks for none).
    void* fade = nullptr;  // held: owner-slot
    std::int32_t left = 0;
    std::int32_t top = 0;
    // The item that opens under the pointer (settings byte 192).
    std::int32_t focusItem = 0;
    bool parked = false;
    bool moved = false;
};

std::int32_t TgsFrame::ShowSystemMenu() {
    if (!m_builder || !m_waits || !m_screen) return -1;
    ShowHiddenCursor();
    SystemMenuRun run;
    run.group = &m_builder->Group();
    std::int32_t result = -1;
    if (BuildSystemMenu(run) == 0) result = RunSystemMenuLoop(run);
    TakeDownSystemMenu(run);
    return result;
}

std::int32_t TgsFrame::BuildSystemMenu(SystemMenuRun& run) {
    TgsPartGroupView& group = *run.group;
    // The scenario's own parts rest while the menu is open. A group with no members saves
    // nothing, and then nothing may be popped at the close.
    run.statePushed = group.PushState() == 0;

    const std::int32_t loaded = m_builder->LoadButtons("SYS/SM_BG.GMP", kMenuTag, kItemPriority, &run.items);
    run.itemsLoaded = true;
    // The menu has exactly twelve places and works item 0 as a check part: a set of any other
    // size or kind does not open (its parts go again at the take-down).
    if (loaded != 0 || run.items.size() != static_cast<std::size_t>(kItemCount)) return -1;
    for (TgsPartView* item : run.items) {
        if (!item || !item->Part()) return -1;
    }
    UiPart* const autoPart = run.items[kAuto]->Part();
    if (!lookup_report::KindOf(autoPart, autoPart->TypeCode() == kUiCheck)) return -1;

    // Placement at the pointer.
    std::int32_t x = 0;
    std::int32_t y = 0;
    group.GetCursorPos(&x, &y);
    run.focusItem = SettingByte(192);
    // The byte names an item; one past the last names none, and the first stands in for it.
    if (run.focusItem >= kItemCount) run.focusItem = 0;
    run.parked = x == kParkedX && y == kParkedY;
    const std::int32_t itemOffset = kItemSpacing * run.focusItem + kFirstItemCentre;
    const std::int32_t edge = m_waits->PointerEdgeZone();
    if (x >= 0 && y >= 0) {
        run.left = PlaceAxis(x, kPointerFromLeft, kMaxLeft, &run.moved);
        run.top = PlaceAxis(y, itemOffset, kMaxTop, &run.moved);
    } else if (x == -2) {
        run.top = PlaceAxis(y, itemOffset, kMaxTop, &run.moved);
        run.left = edge == 4 ? 0 : kMaxLeft;
        run.moved = true;
    } else if (y == -2) {
        run.left = PlaceAxis(x, kPointerFromLeft, kMaxLeft, &run.moved);
        run.top = edge == 8 ? 0 : kMaxTop;
        run.moved = true;
    } else {
        run.left = kMaxLeft;
        run.top = 0;
        run.moved = true;
    }

    // The base picture, shown at once in the list drawn over the layers. A picture that does not
    // load leaves the sprite empty: a click then counts as outside the menu.
    run.baseSprite.reset(new (std::nothrow) Sprite);
    if (!run.baseSprite) return -1;
    run.baseList = OwnPartsList(m_screen->GetCanvas());
    run.baseImage.reset(new (std::nothrow) Image);
    if (run.baseImage && run.baseImage->Load("SYS/SM_BASE.ELG", nullptr, 0, 0) == 0) {
        run.baseSprite->SetImage(run.baseImage.get(), nullptr, run.left, run.top);
    } else {
        run.baseImage.reset();
    }
    run.baseSprite->SetBlendMode(2);
    run.baseSprite->SetAlpha(255);
    run.baseSprite->SetVisible(1);
    if (run.baseList && run.baseList->Add(run.baseSprite.get(), kBasePriority, 0) != 0) run.baseList = nullptr;

    for (std::int32_t i = 0; i < kItemCount; ++i) {
        UiPart* const part = run.items[i]->Part();
        HitByFaceRectangle(part);
        part->SetPosition(part->GetX() + run.left, part->GetY() + run.top);
        m_menuSprites[i] = run.items[i]->PartSprite();
    }
    m_menuSprites[kItemCount] = run.baseSprite.get();

    static_cast<CheckPart*>(run.items[kAuto]->Part())->SetChecked(m_modes.autoMode != 0);
    const bool enabled[kItemCount] = {
        ButtonState(6) != 0,
        ButtonState(5) != 0,
        ButtonState(2) != 0,
        ButtonState(7) != 0,
        true,
        m_waits->MenuFeatureEnabled(1),
        m_waits->MenuFeatureEnabled(2),
        m_waits->MenuFeatureEnabled(1),
        m_waits->MenuFeatureEnabled(2),
        m_waits->MenuFeatureEnabled(0),
        m_waits->MenuFeatureEnabled(3),
        true,
    };
    for (std::int32_t i = 0; i < kItemCount; ++i) {
        if (!enabled[i]) run.items[i]->SetEnabled(false);
    }
    if (enabled[kSkip]) run.items[kSkip]->SetTooltip("次の選択肢までスキップ");

    m_waits->PlaySystemSound(1);
    if (!SettingByte(189)) {
        // Words: 13 entries, no auto-finish, not counted as busy.
        const std::int32_t words[3] = {kSpriteCount, 0, 0};
        CreateLayerEffect(&run.fade, "sp_fade", nullptr, words);
    }
    FadeSystemMenu(&run.fade, true);
    return 0;
}

void TgsFrame::FadeSystemMenu(void** fade, bool show) {
    EffectObject* const effect = fade ? static_cast<EffectObject*>(*fade) : nullptr;
    for (std::int32_t i = 0; i < kSpriteCount; ++i) {
        Sprite* const sprite = m_menuSprites[i];
        if (!sprite) continue;
        if (!effect) {
            sprite->SetVisible(show ? 1 : 0);
            continue;
        }
        // Hidden before a fade-in it starts from opacity 0; shown before a fade-out it fades
        // from the opacity it has.
        sprite->SetVisible(show ? 0 : 1);
        // Mode (1 in, 2 out), entry, sprite, duration, delay, no move, target, easing.
        const std::int32_t words[9] = {show ? 1 : 2, i,
                                       static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(sprite)),
                                       static_cast<std::int32_t>(kFadeMs), 0, 0, 0, 0, 0};
        effect->ChangeParams(words);
    }
    m_menuShown = show;
}

std::int32_t TgsFrame::WaitSystemMenuFade(void** fade) {
    // Without a fade (byte 189) there is nothing to wait for.
    if (!fade || !*fade) return 0;
    for (;;) {
        if (!Turn()) return -1;
        EffectObject* const effect = static_cast<EffectObject*>(*fade);
        TaskScheduler* const scheduler = LayerScheduler();
        if (!effect || !scheduler || !scheduler->Contains(effect)) return 0;
        // A fade a block's pause (215) holds would never end.
        if (effect->PauseCount() > 0) return 0;
        const std::int32_t none[1] = {0};
        if (effect->Control(none) == 0) return 0;
    }
}

std::int32_t TgsFrame::RunSystemMenuLoop(SystemMenuRun& run) {
    TgsPartGroupView& group = *run.group;
    if (!run.parked && run.moved) {
        UiPart* const target = run.items[run.focusItem]->Part();
        if (GlideCursorTo(target->GetX() + kGlideX, target->GetY() + kGlideY) < 0) return -2;
    }
    // A parked pointer leaves the choice to the keys: item G takes the focus on the first turn,
    // once the fade-in has shown the items (a hidden part takes no focus).
    bool focusPending = run.parked;
    for (;;) {
        if (!Turn()) return -2;
        if (focusPending) {
            group.FocusPart(run.items[run.focusItem]);
            focusPending = false;
        }
        const std::int32_t id = group.Poll(m_waits->Now().ClockWord());
        if (id >= kItemCount) {
            group.ResetPointer();
            continue;
        }
        if (id >= 0) {
            if (kItemResults[id] != 0) return kItemResults[id];
            bool closeAtOnce = false;
            const std::int32_t result = RunSystemMenuItem(run, id, &closeAtOnce);
            return closeAtOnce ? result : FadeOutSystemMenu(run, result);
        }
        // A press on the menu's own ground is the menu's too: it does nothing there.
        bool cancel = m_waits->TakeActionPress(5) || m_waits->TakePointerPress(1);
        if (!cancel && m_waits->TakePointerPress(0)) {
            std::int32_t x = 0;
            std::int32_t y = 0;
            group.GetCursorPos(&x, &y);
            cancel = !run.baseSprite->HitTest(x, y, false);
        }
        if (cancel) {
            m_waits->PlaySystemSound(1);
            return FadeOutSystemMenu(run, -1);
        }
    }
}

// The items that work inside the menu. closeAtOnce: the result closes the menu without its fade
// (results 5, 6, 7 and the quit's -2); otherwise the menu closes with a fade.
std::int32_t TgsFrame::RunSystemMenuItem(SystemMenuRun& run, std::int32_t item, bool* closeAtOnce) {
    *closeAtOnce = true;
    const auto ask = [&](const char* text, std::int32_t x) {
        m_waits->PlaySystemSound(1);
        FadeSystemMenu(&run.fade, false);
        return m_waits->AskOkCancel(text, x, kCentred);
    };
    switch (item) {
    case kPreviousChoice:
        if (SettingByte(172)) {
            const std::int32_t answer = ask("前の選択肢に戻ります。\nよろしいですか？", kAtPointer);
            if (answer < 0) return -2;
            if (answer != 1) {
                *closeAtOnce = false;
                return -1;
            }
        }
        pendingRunResult = kRunPreviousChoice;
        return 5;
    case kQuickSave: {
        FadeSystemMenu(&run.fade, false);
        const bool failed = m_waits->WriteSaveFile(kQuickBank, -1) != 0;
        ShowNotice(failed ? "クイックセーブに失敗しました" : "クイックセーブを実行しました", kNoticeDelay);
        if (WaitSystemMenuFade(&run.fade) < 0) return -2;
        *closeAtOnce = false;
        return -1;
    }
    case kQuickLoad: {
        FadeSystemMenu(&run.fade, false);
        bool asked = false;
        bool missing = false;
        if (SettingByte(173)) {
            // A save whose caption cannot be read (gone, or damaged) is not there to load.
            std::string caption;
            if (m_waits->FormatSaveSlotCaption(&caption, kQuickBank, -1) != 0) {
                missing = true;
            } else {
                m_waits->PlaySystemSound(1);
                const std::int32_t answer = m_waits->AskOkCancel((caption + "をロードしますか？").c_str(), kCentred,
                                                                 kCentred);
                if (answer < 0) return -2;
                if (answer != 1) {
                    *closeAtOnce = false;
                    return -1;
                }
                asked = true;
            }
        }
        std::int32_t result = -1;
        std::string file;
        if (missing || m_waits->FormatSaveFileName(&file, kQuickBank, -1) != 0) {
            ShowNotice("クイックセーブデータは存在しません", kNoticeDelay);
        } else {
            m_waits->SetPendingLoadFile(file.c_str());
            if (asked) {
                ShowNotice(nullptr, TimeSpan::Zero());
                m_waits->PlaySystemSound(0);
            } else {
                ShowNotice("クイックロードを実行しました", SettingByte(3) ? kNoticeDelay : kLoadNoticeDelay);
            }
            pendingRunResult = kRunLoad;
            result = 6;
        }
        if (!asked && WaitSystemMenuFade(&run.fade) < 0) {
            if (result == 6) pendingRunResult = 0;
            return -2;
        }
        *closeAtOnce = result == 6;
        return result;
    }
    case kTitle: {
        const std::int32_t answer = ask("タイトルに戻ります。\nよろしいですか？", kAtPointer);
        if (answer < 0) return -2;
        if (answer != 1) {
            *closeAtOnce = false;
            return -1;
        }
        pendingRunResult = kRunTitle;
        return 7;
    }
    case kQuit: {
        const std::int32_t answer = ask("ゲームを終了します。\nよろしいですか？", kAtPointer);
        if (answer < 0) return -2;
        if (answer != 1) {
            *closeAtOnce = false;
            return -1;
        }
        // Settings byte 85 gates the fade to black. The player settings name that byte "choice
        // sound on"; the menu reads it as its own switch, as the game's settings files set it.
        if (SettingByte(85)) FadeGameToBlack();
        return -2;
    }
    default: return -1;
    }
}

std::int32_t TgsFrame::FadeOutSystemMenu(SystemMenuRun& run, std::int32_t result) {
    if (SettingByte(189) || !run.fade) return result;
    if (m_menuShown) FadeSystemMenu(&run.fade, false);
    return WaitSystemMenuFade(&run.fade) < 0 ? -2 : result;
}

void TgsFrame::TakeDownSystemMenu(SystemMenuRun& run) {
    // The effect holds the items' sprites: it goes first, its completion putting every sprite
    // in its end state.
    StopLayerEffect(&run.fade);
    for (Sprite*& sprite : m_menuSprites) sprite = nullptr;
    m_menuShown = false;
    // The pop takes the items out of the group (hover and focus with them) before they are
    // deleted, and brings the scenario's parts back.
    if (run.statePushed) run.group->PopState();
    if (run.itemsLoaded) m_builder->RemoveParts(kMenuTag);
    run.items.clear();
    if (m_modes.autoMode) m_stopwatch[1] = m_waits->Now();
    if (run.baseList && run.baseSprite) run.baseList->Remove(run.baseSprite.get());
    run.baseList = nullptr;
    run.baseSprite.reset();
    run.baseImage.reset();
}

void TgsFrame::FadeGameToBlack() {
    PlayBgmTrack(0, kBgmFade, 1);
    ScreenBuffer* const front = m_screen;
    // A running transition stops on the picture it shows now, without its page change.
    if (front->InTransition()) {
        Image* const own = front->GetImage();
        if (Image* const shown = front->GetTransitionImage()) {
            if (own) own->Blit(shown, 0, 0, nullptr, false);
        }
        front->EndTransition(false);
    }
    m_transition.running = 0;
    m_scenario.endlessQuake = 0;
    for (TgsScreenEffectSlot& slot : m_screenEffects) StopLayerEffect(&slot.effect);
    for (std::int32_t page = 0; page < 2; ++page) {
        StopLayerEffect(&Background(page).effect);
        StopLayerEffect(&Background(page).quakeEffect);
    }
    // The front page stops drawing its sprites and keeps its picture; the back page is black,
    // and the cross-fade goes there.
    if (Canvas* const canvas = front->GetCanvas()) {
        canvas->SetHideSprites(true);
        canvas->SetHideOverlay(true);
    }
    if (ScreenBuffer* const back = PageScreen(1)) {
        if (Image* const image = back->GetImage()) image->FillValue(0, nullptr);
    }
    // The front draws its background plainly (drawn, at its own offsets) under the fade.
    if (Canvas* const canvas = front->GetCanvas()) {
        canvas->SetNoBackground(false);
        canvas->SetOffsetSwitches(false, false);
    }
    CrossFade(kBlackFade, 0, 0);
}
