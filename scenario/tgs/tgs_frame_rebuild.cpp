// The scenario screen rebuilt after a state load, and the message text a save keeps as its
// comment.
//
// A committed load leaves records only: names, positions, filters, effect words, the screen
// block. The rebuild turns them back into pictures, sprites, effects and windows through the
// frame's own operations, in this order: sprite slots, backgrounds, screen-effect slots, looping
// sounds and the quake filter, choices and windows, music; then the new screen fades in when
// nothing on it moves.
//
// The screen block was read and checked with the state (tgs_frame_state.h describes it): its
// choices are the shown ones, its windows wait in the frame until the rebuild shows them.
#include <algorithm>
#include <cstring>
#include <string>

#include "framework/files/shift_jis.h"
#include "framework/runtime/time_span.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_wait_services.h"

namespace {

// Settings bytes (the FrameSettings block).
constexpr std::uint32_t kBarHidesItselfByte = 11;
constexpr std::uint32_t kFrameModeByte = 73;
constexpr std::uint32_t kWindowOpacityByte = 74;
constexpr std::uint32_t kWindowColourWord = 76;

constexpr TimeSpan kBgmFade = TimeSpan::Of<1000>();
constexpr TimeSpan kScreenFade = TimeSpan::Of<500>();
// The player's click or the skip keys cut the fade in short.
constexpr std::uint32_t kFadeCuts = 3;
constexpr std::int32_t kKeepClamp = -2;
// Sprite::SetPivot's type for a point of its own.
constexpr std::int32_t kPivotAtPoint = 5;
constexpr std::int32_t kAnimeStart = 1;
constexpr std::int32_t kSlotPanime = 1;
constexpr std::int32_t kSlotParts = 2;

// Full-width space and the name brackets, as the program's texts are encoded.
constexpr unsigned char kWideSpace[2] = {0x81, 0x40};
constexpr const char* kNameOpen = "【";
constexpr const char* kNameClose = "】";

// Names in records may come from a damaged file: they end inside their field.
template <std::size_t N>
void Terminate(char (&name)[N]) {
    name[N - 1] = 0;
}

}  // namespace

std::int32_t TgsFrame::RebuildAfterLoad() {
    // The layer operations below stop the screen effects and the quake filter bound to a page:
    // the loaded records are taken out first and restarted once the pages stand.
    TgsScreenEffectSlot kept[3];
    for (std::int32_t n = 0; n < 3; ++n) {
        kept[n] = m_screenEffects[n];
        kept[n].effect = nullptr;
        Terminate(kept[n].name);
        StopLayerEffect(&m_screenEffects[n].effect);
        m_screenEffects[n].kind = 0;
    }
    const bool quake = m_scenario.endlessQuake != 0;
    std::int32_t quakeWords[5];
    std::memcpy(quakeWords, m_scenario.quakeWords, sizeof quakeWords);
    m_scenario.endlessQuake = 0;

    RebuildSlots();
    RebuildBackground(0);
    RebuildBackground(1);
    for (std::int32_t n = 0; n < 3; ++n) RestartScreenEffect(n, kept[n]);

    RestartLoopingSounds();
    if (m_waits && m_waits->HasChoiceSnapshot()) SetButtonState(2, 1);
    if (quake) {
        StartQuakeFilter(quakeWords[0], quakeWords[1], quakeWords[2], 0, 0, quakeWords[3], quakeWords[4], 0);
    }

    // The screen block was read and checked with the state; its choices are the shown ones.
    if (m_hasLoadedScreen) {
        if (m_currentWindow < 0 || m_currentWindow >= kWindowCount) SelectCurrentWindow(0);
        const std::int32_t current = m_currentWindow;
        RebuildChoices();
        RebuildWindows(m_loadedScreen, current);
    }
    DropLoadedScreenBlock();

    const bool moves = ScreenMoves();
    PlayBgmTrack(m_scenario.bgmTrack, moves ? TimeSpan::Zero() : kBgmFade, 1);
    if (!SettingByte(kBarHidesItselfByte)) SetBarVisible(true, false);
    if (moves) return 0;
    return PresentRebuiltScreen();
}

void TgsFrame::RebuildSlots() {
    // The recorded filter already holds any tint the slot took when it was loaded.
    const std::uint8_t tint = m_scenario.characterTint;
    for (std::int32_t group = 0; group < 3; ++group) {
        std::int32_t count = 0;
        GetSlotGroup(group, &count, nullptr);
        for (std::int32_t page = 0; page < 2; ++page) {
            for (std::int32_t i = 0; i < count; ++i) {
                SpriteSlot* slot = GetSlot(i, page, group);
                Terminate(slot->name);
                Terminate(slot->animationName);
                if (slot->name[0] == 0) continue;
                // The recorded look; the operations below put it back one field at a time.
                const SpriteSlot look = *slot;
                slot->filter = slot->flipH = slot->flipV = slot->blur = 0;
                StopLayerEffect(&slot->effect);
                m_scenario.characterTint = 0;
                const std::int32_t loaded = LoadSlotImage(group, i, page, 0);
                m_scenario.characterTint = tint;
                if (loaded != 0) continue;
                if (look.blur) BlurSlot(i, look.blur, page, group);
                if (look.filter || look.flipH || look.flipV) FilterSlot(i, look.filter, look.flipH, look.flipV, page, group);
                slot->alpha = look.alpha;
                slot->effectZoom = look.effectZoom;
                slot->effectAngle = look.effectAngle;
                slot->effectPivotX = look.effectPivotX;
                slot->effectPivotY = look.effectPivotY;
                if (Sprite* sprite = slot->sprite) {
                    sprite->SetAlpha(look.alpha);
                    if (look.effectZoom != 0.0f) {
                        sprite->SetPivot(kPivotAtPoint, look.effectPivotX, look.effectPivotY);
                        sprite->SetRotationZoom(look.effectAngle, look.effectZoom);
                    }
                }
                if (look.animation == kSlotPanime) {
                    StartSlotPanime(i, look.animationName, look.animationArg, page, group, 1);
                } else if (look.animation == kSlotParts) {
                    StartSlotParts(i, look.animationArg, 1, page, group);
                }
            }
        }
    }
}

void TgsFrame::RebuildBackground(std::int32_t page) {
    BackgroundLayer& layer = Background(page);
    Terminate(layer.name);
    Terminate(layer.animeName);
    // The look as the state recorded it; the operations below set it again one by one.
    char name[BackgroundLayer::kNameSize];
    char animeName[BackgroundLayer::kNameSize];
    std::memcpy(name, layer.name, sizeof name);
    std::memcpy(animeName, layer.animeName, sizeof animeName);
    const std::int32_t tintClass = layer.tintClass;
    const std::uint32_t colour = layer.colour;
    const std::uint8_t filter = layer.filter;
    const std::uint8_t flipH = layer.flipH;
    const std::uint8_t flipV = layer.flipV;
    const std::uint8_t letterbox = layer.letterbox;
    const std::uint8_t blur = layer.blur;
    const std::int32_t x = layer.x;
    const std::int32_t y = layer.y;
    std::int32_t rect[4];
    std::memcpy(rect, layer.rect, sizeof rect);
    const float zoom = layer.zoom;
    const std::int32_t angle = layer.angle;
    const std::int32_t animePlaying = layer.animePlaying;
    const std::int32_t animeRange = layer.animeRange;
    const std::int32_t animeFrame = layer.animeFrame;
    StopLayerEffect(&layer.effect);
    StopLayerEffect(&layer.quakeEffect);

    if (animeName[0] != 0 && SetBackgroundAnime(animeName, animeRange, animeFrame, page) == 0 && animePlaying == 1) {
        // Starting clears the background; the recorded picture goes back on below.
        ControlBackgroundAnime(page, kAnimeStart, 0, 0);
    }
    std::memcpy(layer.name, name, sizeof name);
    layer.tintClass = tintClass;
    layer.colour = colour;
    layer.frozen = 0;
    layer.filter = layer.flipH = layer.flipV = layer.letterbox = layer.blur = 0;
    layer.x = layer.y = 0;
    layer.rect[0] = -1;
    layer.zoom = 0.0f;
    layer.animeRange = animeRange;
    layer.animeFrame = animeFrame;

    Canvas* canvas = PageScreen(page) ? PageScreen(page)->GetCanvas() : nullptr;
    if (name[0] == 0) {
        FreeBackgroundImage(page);
        // A running animation shows its own pictures: the page keeps them as its background, and
        // the colour is kept for when it stops.
        const bool animationShows = layer.animeEffect && layer.animePlaying == 1;
        if (canvas && animationShows) canvas->StoreColour(colour);
        else if (canvas) canvas->SetBackgroundColour(colour, true);
        return;
    }
    ShowBackgroundImage(page);
    if (canvas) canvas->StoreColour(colour);
    if (!layer.image) return;
    if (blur) BlurBackground(blur, page);
    if (filter || flipH || flipV || letterbox) FilterBackground(filter, flipH, flipV, letterbox, page);
    if (rect[0] >= 0) {
        const auto span = [](std::int32_t from, std::int32_t to) {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(to) - static_cast<std::uint32_t>(from));
        };
        SetBackgroundRect(rect[0], rect[1], span(rect[0], rect[2]), span(rect[1], rect[3]), page);
    } else if (zoom != 0.0f) {
        layer.x = x;
        layer.y = y;
        layer.angle = angle;
        layer.zoom = zoom;
        if (canvas && canvas->SetZoom(x, y, angle, zoom) != 0) layer.zoom = 0.0f;
    } else if (x != 0 || y != 0) {
        ScrollBackground(x, y, page);
    }
}

// Each kind starts again through the command that made it, on the slot it had, with the words it
// recorded. What the record does not keep starts at its neutral value: no damping text for the
// quake, no fade-in for rast and haze, the second sprite list shown for a motion script, and a
// random start for the weather (its particles were spread over the screen when it was saved).
// The kept words go through the same set-up as a script's: an effect reads its period, fades and
// wave length as spans there and refuses one past the longest span, so a saved state (a damaged
// or a hand-made one among them) makes no effect that holds a wait for weeks.
void TgsFrame::RestartScreenEffect(std::int32_t slot, const TgsScreenEffectSlot& kept) {
    const std::int32_t* p = kept.p;
    const char* name = kept.name[0] != 0 ? kept.name : nullptr;
    const std::int32_t endless = -slot;
    switch (kept.kind) {
    case 1: StartNoise(slot, p[0], p[1], p[2]); break;
    case 2:
        if (name) StartBgPanime(p[0], name, p[1], p[2], p[3], 0, slot);
        break;
    case 3: StartQuakeEffect(p[0], p[1], p[2], endless, nullptr, p[3], p[4], p[5], 0, 0); break;
    case 4:
    case 5:
    case 6: StartBgRastHaze(p[0], kept.kind - 4, p[1], p[2], p[3], endless, 0, p[4], p[5]); break;
    case 7: StartBgLoop(p[0], p[1], p[2], endless); break;
    case 9:
        if (name) StartScreenParts(name, p[0], p[3], slot, p[1], p[2], p[4]);
        break;
    case 10: StartBgCross(p[0], endless, p[1], p[2]); break;
    case 11:
    case 12:
    case 13:
    case 14: StartWeather(slot, kept.kind - 11, p[0], 1, name, p[1], p[2]); break;
    default: break;
    }
}

void TgsFrame::RebuildChoices() {
    const std::size_t count = std::min<std::size_t>(m_shownChoices.choices.size(), kMaxChoiceRows);
    if (count == 0) return;
    choiceCount = static_cast<std::uint8_t>(count);
    m_choiceFlagBase = m_shownChoices.base;
    FillChoiceList();
    // The choice wait records the taken choice in the history's newest entry when that is the list.
    const HistoryEntry* newest = m_history.Entry(m_history.Count() - 1);
    m_choiceEntryHeld = newest && newest->kind == TextHistoryStore::kChoiceList;
    if (m_choiceEntryHeld) m_choiceEntrySequence = newest->sequence;
    if (TgsChoiceListView* const list = Parts().choices) list->SetVisible(true);
}

void TgsFrame::RebuildWindows(const TgsScreenBlock& block, std::int32_t current) {
    const WaitParts& parts = Parts();
    const bool choicesPending = !m_shownChoices.choices.empty();
    const std::uint32_t colour = m_waits ? m_waits->SettingWord(kWindowColourWord) : 0;
    for (std::int32_t i = 0; i < kWindowCount; ++i) {
        WindowPlacement& placement = m_placements[i];
        TgsWindowView* const view = parts.windows[i];
        TgsMessageWindow* const window = m_windows[i];
        placement.frameImageShown = 0;
        if (view) view->SetAutoPlacement(placement.anchorMode, placement.x, placement.y, kKeepClamp, 0, 0, 0);
        Image* const decoration = view ? view->Decoration() : nullptr;
        if (decoration) {
            const std::uint8_t alpha =
                placement.opacity < 0 ? SettingByte(kWindowOpacityByte) : static_cast<std::uint8_t>(placement.opacity);
            view->SetBackground(SettingByte(kFrameModeByte), colour, alpha, false);
            const std::int32_t fixed = placement.frameImage;
            if (fixed >= 0 && fixed <= 7) {
                if (m_frameImages[fixed]) decoration->Blit(m_frameImages[fixed], 0, 0, nullptr, false);
                placement.frameImageShown = fixed;
            }
        }
        const TgsSavedWindow& kept = block.windows[i];
        if (!kept.hasMessage || !window) {
            if (decoration) view->ComposeFrame(true, true, true);
            placement.shown = 0;
        } else {
            SelectCurrentWindow(i);
            window->SetText(kept.message.data(), static_cast<std::int32_t>(kept.message.size()));
            if (decoration && placement.frameImage == -1) {
                const std::int32_t image = FrameImageForVoice(kept.voice.c_str());
                if (image != placement.frameImageShown) {
                    if (m_frameImages[image]) decoration->Blit(m_frameImages[image], 0, 0, nullptr, false);
                    placement.frameImageShown = image;
                }
            }
            if (decoration) view->ComposeFrame(true, true, true);
            window->SetSpeakerNames(kept.speaker.c_str(), kept.voice.c_str());
            m_windowNames[i].speaker = window->SpeakerName();
            m_windowNames[i].voice = window->SpeakerName2();
            // The saved screen showed its text whole.
            window->msPerChar = 0;
            const bool waiting = m_modes.clickWait != 0;
            if (waiting && i == m_pendingVoiceWindow && !m_windowNames[i].voice.empty()) {
                m_pendingVoice = m_windowNames[i].voice;
            }
            const bool cursor = waiting && i == current && !choicesPending;
            if (view) view->SetWaitCursorAtEnd(cursor);
            window->Show(true);
            if (placement.zoom != 0.0f && view && view->PartSprite()) {
                view->PartSprite()->SetPivot(kPivotAtPoint, placement.pivotX, placement.pivotY);
                view->PartSprite()->SetRotationZoom(placement.angle, placement.zoom);
            }
        }
        if (view) view->SetVisible(placement.shown != 0);
    }
    // Only the current window shows the wait cursor at the end of its next reveal.
    SelectCurrentWindow(current);
    for (std::int32_t i = 0; i < kWindowCount; ++i) {
        if (TgsWindowView* view = parts.windows[i]) view->SetWaitCursorAtEnd(i == current);
    }
}

bool TgsFrame::ScreenMoves() const {
    if (m_transition.running && m_scenario.endlessQuake) return true;
    for (const TgsScreenEffectSlot& slot : m_screenEffects) {
        if (slot.effect) return true;
    }
    for (const BackgroundLayer& layer : m_backgroundStore) {
        if (layer.effect || layer.quakeEffect || (layer.animeEffect && layer.animePlaying == 1)) return true;
    }
    for (const SlotGroup& group : m_slotGroups) {
        for (std::int32_t i = 0; i < 2 * group.count; ++i) {
            if (group.slots[i].effect) return true;
        }
    }
    for (const WindowPlacement& placement : m_placements) {
        if (placement.effects[0] || placement.effects[1]) return true;
    }
    return false;
}

std::int32_t TgsFrame::PresentRebuiltScreen() {
    ScreenBuffer* const front = PageScreen(0);
    ScreenBuffer* const back = PageScreen(1);
    Canvas* const canvas = front ? front->GetCanvas() : nullptr;
    Canvas* const backCanvas = back ? back->GetCanvas() : nullptr;
    Image* const picture = back ? back->GetImage() : nullptr;
    if (!canvas || !picture) return 0;
    // The back page's picture takes the rebuilt screen for the fade; its own canvas draws itself
    // whole again afterwards.
    std::int32_t result = 0;
    if (canvas->Render(picture, 0, -1, true) == 0) result = CrossFade(kScreenFade, 0, kFadeCuts, front);
    if (backCanvas) backCanvas->InvalidateAll();
    canvas->InvalidateAll();
    return result == -1 ? -1 : 0;
}

std::int32_t TgsFrame::GetMessageTextForSave(std::string* text) {
    if (m_currentWindow < 0 || m_currentWindow >= kWindowCount) return 1;
    TgsMessageWindow* const window = m_windows[m_currentWindow];
    if (!text || !window || !window->Text()) return 1;
    const auto* at = reinterpret_cast<const std::uint8_t*>(window->Text());
    const std::uint8_t* const end = at + (window->TextSize() > 0 ? window->TextSize() : 0);
    std::string message;
    while (at < end) {
        if (*at == 0) {
            // An embedded command, 0x00 '[' and the 32-bit length of what follows; any other
            // zero ends the message.
            std::uint32_t length = 0;
            if (end - at < 6 || at[1] != '[') break;
            std::memcpy(&length, at + 2, 4);
            if (length > static_cast<std::size_t>(end - at - 2)) break;
            at += 2 + length;
            continue;
        }
        if (IsShiftJisLeadByte(*at) && end - at >= 2 && at[1] != 0) {
            if (at[0] != kWideSpace[0] || at[1] != kWideSpace[1]) message.append(reinterpret_cast<const char*>(at), 2);
            at += 2;
            continue;
        }
        message.push_back(static_cast<char>(*at));
        ++at;
    }
    if (message.empty()) return 2;
    text->clear();
    const std::string& speaker = m_windowNames[m_currentWindow].speaker;
    if (!speaker.empty()) {
        *text += kNameOpen;
        *text += speaker;
        *text += kNameClose;
        *text += '\n';
    }
    *text += message;
    return 0;
}
