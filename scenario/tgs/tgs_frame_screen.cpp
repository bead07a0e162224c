// The scenario screen's set-up: binding, opening and closing, and the player's settings.
#include <cstdio>
#include <cstring>
#include <new>

#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/surfaces/screen_core.h"
#include "graphics/text/antialias_font.h"
#include "graphics/text/default_font.h"
#include "graphics/text/font.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_screen_adapters.h"
#include "scenario/tgs/tgs_wait_services.h"
#include "scenario/ui/ui_part.h"

namespace {

const char kFace[] = "ＭＳ ゴシック";
constexpr std::int32_t kLargeSize = 24;
constexpr std::int32_t kSmallSize = 13;
constexpr std::int32_t kBoldWeight = 700;
// The frame's own parts (windows, choice list, bar) stand just in front of the sprite slots:
// the front slot group starts at 10000, and an equal priority would leave it to the order of
// insertion whether a character covers the text. Effects put their sprites one step in front of
// a slot (z - 1), so the parts keep clear of that too.
constexpr std::uint32_t kOwnPartsPriority = 9900;
constexpr std::int32_t kBarY = 543;

const char* const kTooltips[TgsFrame::kButtonCount] = {
    "クイックセーブ", "クイックロード", "前の選択肢に戻る", "セーブ", "ロード",
    "次の選択肢までスキップ", "オートプレイ", "テキスト履歴", "環境設定", "ウィンドウを消去",
};

// Settings bytes (the FrameSettings block).
constexpr std::size_t kListOptionByte = 4;
constexpr std::size_t kSkipReadOnlyByte = 5;
constexpr std::size_t kHistoryByte = 29;
constexpr std::size_t kFaceByte = 36;
constexpr std::size_t kFaceBytes = 32;
// The weights of the large and the small message font.
constexpr std::size_t kBoldBytes[2] = {71, 72};
// The message fonts are always outlined, whatever the player's decoration setting.
constexpr std::uint8_t kMessageDecoration = 2;

// The frame's parts stay on its screen whichever canvas a page change or a block's swap gives it:
// they go into the screen's overlay list, which a screen made without one (canvas mode 1) gets
// here, before the part group and the panel take the canvas's lists.
void GiveOverlay(ScreenBuffer* screen) {
    if (ScreenCore* const core = dynamic_cast<ScreenCore*>(screen)) core->MakeOverlay();
}

std::uint8_t ByteAt(const std::uint8_t* block, std::size_t size, std::size_t at) {
    return block && at < size ? block[at] : 0;
}

void SetRgb(std::uint8_t rgb[3], std::uint32_t colour) {
    rgb[0] = static_cast<std::uint8_t>(colour >> 16);
    rgb[1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[2] = static_cast<std::uint8_t>(colour);
}

}  // namespace

const std::uint8_t* TgsFrame::SettingsBlock(std::size_t* size) {
    *size = 0;
    return m_screenServices ? m_screenServices->Settings(size) : nullptr;
}

// ---- binding ----

std::int32_t TgsFrame::BindScreen(std::uint32_t screenWord) {
    m_screenServices = m_host.ScreenServices();
    if (!m_screenServices) {
        m_screenBound = true;
        return 0;
    }
    GdiScreen* shown = nullptr;
    if (screenWord != 0) {
        shown = m_screenServices->ScriptScreen(screenWord);
        if (!shown || !shown->GetImage() || shown->Width() <= 0 || shown->Height() <= 0) return 2;
        for (GdiScreen*& own : m_ownScreens) {
            if (own) own->DeletingDestructor(1);
            own = nullptr;
        }
    } else {
        if (!m_ownScreens[0]) {
            std::int32_t width = kScreenWidth;
            std::int32_t height = kScreenHeight;
            m_screenServices->GameSize(&width, &height);
            for (GdiScreen*& own : m_ownScreens) {
                own = new (std::nothrow) GdiScreen;
                if (!own || own->Create(width, height, 32, 2) != 0) {
                    for (GdiScreen*& made : m_ownScreens) {
                        if (made) made->DeletingDestructor(1);
                        made = nullptr;
                    }
                    return -1;
                }
            }
            m_ownScreens[0]->SetAlternate(m_ownScreens[1]);
        }
        shown = m_ownScreens[0];
    }
    m_screenServices->AttachScreen(shown);
    m_screen = shown;
    KeepScreens();
    m_screenWidth = shown->Width();
    m_screenHeight = shown->Height();
    ReadBackgroundList();
    if (MakeFonts() != 0) return -1;
    GiveOverlay(m_screen);
    m_builder = m_screenServices->BindParts(m_screen);
    if (!m_builder) return 1;
    m_sounds = m_screenServices->Sounds();
    LoadScreenImages();
    ResetLayers();
    m_screenBound = true;
    return 0;
}

void TgsFrame::KeepScreens() {
    KeepScreen(0, m_screen);
    KeepScreen(1, m_screen ? m_screen->GetAlternate() : nullptr);
}

void TgsFrame::KeepScreen(int slot, ScreenBuffer* screen) {
    ScreenBuffer*& held = m_heldScreens[slot];
    if (held == screen || !m_screenServices) return;
    if (held) m_screenServices->LetGoScreen(held);
    held = screen && m_screenServices->HoldScreen(screen) ? screen : nullptr;
}

std::int32_t TgsFrame::MakeFonts() {
    const std::int32_t sizes[4] = {kLargeSize, kSmallSize, kLargeSize, kSmallSize};
    for (int i = 0; i < 4; ++i) {
        if (m_fonts[i]) continue;
        std::unique_ptr<AntialiasFont> font(new (std::nothrow) AntialiasFont);
        if (!font) return -1;
        font->SetFont(sizes[i], false, 0, kFace);
        font->effect = 1;
        if (i < 2) {
            // The message pair takes the choice list's pair for its normal rows, 0xFFEB00 edged in
            // 0xFF4646, but only up to the first message holding an in-text font change (op 28):
            // undoing that change (RestoreMessageFont, after the message is measured and again
            // after it is drawn) sets white text edged in black, and nothing sets the pair back.
            // That message is drawn white edged in black but for colours its op 28 names, and so
            // is every later line.
            SetRgb(font->colour, 0xFFEB00);
            SetRgb(font->effectColour, 0xFF4646);
        } else {
            // The history pair starts as undoing an in-text change leaves it while the history
            // lays a line out (white edged in 0x543E28, also op 28's default edge there), so a
            // line looks the same in the history whether or not its message changed the font.
            SetRgb(font->colour, 0xFFFFFF);
            SetRgb(font->effectColour, 0x543E28);
        }
        m_fonts[i] = std::move(font);
    }
    SetMessageFonts(m_fonts[0].get(), m_fonts[1].get());
    return 0;
}

void TgsFrame::LoadScreenImages() {
    // An image that does not load stays null; every user skips it.
    auto load = [](const char* name) -> std::unique_ptr<Image> {
        std::unique_ptr<Image> image(new (std::nothrow) Image);
        if (!image || image->Load(name, nullptr, 0, 0) != 0) return nullptr;
        return image;
    };
    char name[32];
    for (int i = 0; i < 8; ++i) {
        std::snprintf(name, sizeof name, "SYS/MS_FRM%d.ELG", i);
        m_frameImageStore[i] = load(name);
        SetFrameImage(i, m_frameImageStore[i].get());
    }
    for (int i = 0; i < 2; ++i) {
        std::snprintf(name, sizeof name, "SYS/MS_CUR%d.ELG", i);
        m_cursorImages[i] = load(name);
    }
}

void TgsFrame::UnbindScreen() {
    CloseScreen();
    for (const auto& font : m_fonts) {
        if (font && DefaultFont == font.get()) DefaultFont = nullptr;
    }
    SetMessageFonts(nullptr, nullptr);
    SetHistoryWindow(nullptr, nullptr, nullptr);
    for (int i = 0; i < 8; ++i) {
        SetFrameImage(i, nullptr);
        m_frameImageStore[i].reset();
    }
    for (auto& image : m_cursorImages) image.reset();
    for (auto& font : m_fonts) font.reset();
    if (m_screenServices) {
        m_screenServices->UnbindParts();
        for (GdiScreen* own : m_ownScreens) {
            if (own) m_screenServices->DetachScreen(own);
        }
    }
    KeepScreen(0, nullptr);
    KeepScreen(1, nullptr);
    for (GdiScreen*& own : m_ownScreens) {
        if (own) own->DeletingDestructor(1);
        own = nullptr;
    }
    m_screen = nullptr;
    m_builder = nullptr;
    m_screenBound = false;
}

ScreenBuffer* TgsFrame::PageScreen(std::int32_t page) const {
    if (!m_screen) return nullptr;
    return PageIndex(page) == 0 ? m_screen : m_screen->GetAlternate();
}

// ---- opening ----

std::int32_t TgsFrame::OpenScreen(bool restore) {
    if (!m_screenBound) return -2;
    // An open without the close of the last run takes the old parts down first.
    if (m_screenOpen) ReleaseScreenParts();
    m_executor.skipChain = 0;
    // A resumed state keeps its click-wait flag: the resumed op 16 takes it as fresh text.
    const std::uint8_t clickWait = restore ? m_modes.clickWait : 0;
    m_modes = TgsModeBytes{};
    m_modes.clickWait = clickWait;
    m_modes.inputActive = 1;
    m_modes.resuming = restore ? 1 : 0;
    // A page exchange moves canvases between the screen and its partner: the part group and the
    // panel take the canvas the screen shows now, not the one it showed when it was bound.
    if (m_builder && m_screenServices && m_screen) {
        GiveOverlay(m_screen);
        if (TgsScreenBuilder* const builder = m_screenServices->BindParts(m_screen)) m_builder = builder;
    }
    KeepScreens();
    if (m_builder) {
        const std::int32_t built = BuildScreenParts();
        if (built != 0) {
            ReleaseScreenParts();
            return -1;
        }
    }
    if (!restore) ResetScenarioState();

    SetMessageFonts(m_fonts[0].get(), m_fonts[1].get());
    if (m_fonts[0]) DefaultFont = m_fonts[0].get();
    // A resumed state comes back in the window it saved as current.
    const bool savedWindow = restore && m_currentWindow >= 0 && m_currentWindow < kWindowCount;
    SelectCurrentWindow(savedWindow ? m_currentWindow : m_rememberedWindow);
    if (TgsWindowView* current = WindowView(m_currentWindow)) current->SetWaitCursorAtEnd(true);
    m_executor.outputLength = 0;
    m_historyDrawing = 0;
    m_pageNumbering = 0;
    m_pageCounter = 1;
    m_speakerName[0] = 0;
    m_voiceName[0] = 0;
    m_pendingVoice.clear();
    m_modes.cursorHidden = 0;
    pendingRunResult = 0;
    RestoreMessageFont();

    ApplyUserSettings(true, true, true, false, true);
    for (const auto& window : m_windowViews) {
        if (window) window->Home(true);
    }
    if (m_screenServices) {
        if (!m_screenServices->SaveAllowed()) {
            for (int n : {0, 3})
                if (TgsPartView* button = Button(n)) button->SetEnabled(false);
        }
        if (!m_screenServices->LoadAllowed()) {
            for (int n : {1, 4})
                if (TgsPartView* button = Button(n)) button->SetEnabled(false);
        }
    }
    if (restore) {
        m_modes.textRead = TestReadFlag(static_cast<std::uint32_t>(m_scenario.readFlagNumber)) ? 1 : 0;
        std::size_t size = 0;
        const std::uint8_t* settings = SettingsBlock(&size);
        if (TgsPartView* skip = Button(5)) {
            skip->SetEnabled(ByteAt(settings, size, kSkipReadOnlyByte) == 0 || m_modes.textRead != 0);
        }
        // The parts stand: a quit during the rebuild leaves a screen that closes as usual.
        m_screenOpen = true;
        if (RebuildAfterLoad() != 0) return -1;
    }
    if (m_builder) m_builder->Group().ResetPointer();
    m_screenOpen = true;
    return 0;
}

std::int32_t TgsFrame::BuildScreenParts() {
    TgsPartGroupView& group = m_builder->Group();
    // The builder makes the windows and the list in the screen's overlay list, which the canvas
    // the screen shows now carries.
    m_partsList = m_screen ? OwnPartsList(m_screen->GetCanvas()) : nullptr;
    for (int i = 0; i < kWindowCount; ++i) {
        std::unique_ptr<TgsWindowView> window = m_builder->NewWindow();
        if (!window) return 1;
        window->SetNineSlice(9, 9, 1, 1);
        window->SetBackground(1, 0, 255, false);
        // No mask image, but the decoration stays a picture of its own: ops 23 and the speaker's
        // frame draw the other frame images into it.
        window->SetSkinImages("SYS/MS_FRM0.ELG", TgsWindowView::kNoMask(), TgsWindowView::kNoMask(), true);
        if (window->Create(kOwnPartsPriority, 1, 1, 0, 0, m_fonts[0].get(), m_fonts[1].get()) != 0) return 1;
        window->SetMargins(11, 11, 12, 11, true);
        window->SetFrame(this);
        window->SetFadeWidth(72);
        window->SetAutoPlacement(0, 512, 534, 0, 0, kScreenWidth, 534);
        if (m_cursorImages[0]) window->SetWaitCursorImage(m_cursorImages[0].get());
        group.InsertPart(window.get(), -1);
        SetMessageWindow(i, window->Window());
        m_windowViews[i] = std::move(window);
    }

    m_choiceList = m_builder->NewChoiceList();
    if (!m_choiceList) return 2;
    if (m_choiceList->Create(kOwnPartsPriority, 161, 250, 9, m_fonts[0].get()) != 0) return 2;
    m_choiceList->SetFacesFromFiles(3, true, "SYS/MS_SEL.ELG");
    m_choiceList->SetTextColours(0xFFFFFF, 0x8FDFDF, 0xFFF000, 0x909090);
    static const std::uint32_t kEdges[4][2] = {
        {0xFFEB00, 0xFF4646}, {0x00FFEB, 0x26DD26}, {0xFFFF46, 0xFF9292}, {0xB0B0B0, 0x595959}};
    m_choiceList->SetEdgeColours(kEdges);
    m_choiceList->SetMargins(0, 0, 0, 0);
    m_choiceList->SetTextOffset(11, 7);
    m_choiceList->SetId(kChoiceIdBase);
    m_choiceList->SetVisible(false);
    group.InsertPart(m_choiceList.get(), -1);

    if (m_partsList) {
        std::unique_ptr<Image> bar(new (std::nothrow) Image);
        if (bar && bar->Load("SYS/MS_BAR.ELG", nullptr, 0, 0) == 0) {
            std::unique_ptr<Sprite> sprite(new (std::nothrow) Sprite);
            if (sprite) {
                sprite->SetImage(bar.get(), nullptr, 0, kBarY);
                // Beside the windows.
                m_partsList->Add(sprite.get(), kOwnPartsPriority, 0);
                m_barImage = std::move(bar);
                m_barSprite = std::move(sprite);
            }
        }
    }
    m_buttons.clear();
    m_builder->LoadButtons("SYS/SYS_FRAM.GMP", kButtonTag, -1, &m_buttons);
    for (int n = 0; n < kButtonCount; ++n) {
        if (TgsPartView* button = Button(n)) button->SetTooltip(kTooltips[n]);
    }
    // The bar's fade lives as long as the screen: no auto-finish, not counted as busy. Without
    // the effect the bar switches at once.
    const std::int32_t fadeWords[3] = {kBarFadeEntries, 0, 0};
    StopLayerEffect(&m_barFade);
    CreateLayerEffect(&m_barFade, "sp_fade", nullptr, fadeWords);

    m_historyView = m_builder->NewWindow();
    if (!m_historyView) return 3;
    m_historyView->SetMargins(29, 2, 2, 2, false);
    m_historyView->SetBackground(0, 0, 0, false);
    if (m_historyView->Create(0, 690, 446, 160, 75, m_fonts[2].get(), m_fonts[3].get()) != 0) return 3;
    m_historyView->SetFrame(this);
    m_historyView->SetIndentChars("「");
    m_historyView->SetVisible(false);
    SetHistoryWindow(m_historyView->Window(), m_fonts[2].get(), m_fonts[3].get());

    for (const auto& window : m_windowViews) {
        window->SetVisible(false);
        window->SetWaitCursorAtEnd(false);
    }
    SetBarShownMark(false);
    if (m_barSprite) m_barSprite->SetVisible(0);
    for (TgsPartView* button : m_buttons) {
        button->SetEnabled(true);
        button->SetVisible(false);
    }
    if (TgsPartView* back = Button(2)) back->SetEnabled(false);
    if (TgsPartView* history = Button(7)) history->SetEnabled(m_history.Count() > 1);

    m_clickCatcher = m_builder->NewClickCatcher(0, 0, kScreenWidth, kScreenHeight);
    if (!m_clickCatcher) return 4;
    group.InsertPart(m_clickCatcher.get(), -1);
    m_clickCatcher->SetEnabled(true);
    clickCatcherEnabled = 1;
    return 0;
}

void TgsFrame::ResetScenarioState() {
    m_scenario = TgsScenarioState{};
    m_scenario.characterTint = m_backgroundList.empty() ? 0 : 1;
    m_currentWindow = 0;
    m_rememberedWindow = 0;
    choicesShown = 0;
    m_pendingVoiceWindow = -1;
    for (TgsScreenEffectSlot& slot : m_screenEffects) slot = TgsScreenEffectSlot{};
    sceneTitle[0] = 0;
    for (WindowPlacement& placement : m_placements) placement = WindowPlacement{};
    m_shownChoices = TgsChoiceRecord{};
    DropLoadedScreenBlock();
}

// ---- closing ----

void TgsFrame::ReleaseScreenParts() {
    // The bar's fade lets go of the sprites, and the windows' effects stop, before they go:
    // cancelling the fade completes every entry.
    StopLayerEffect(&m_barFade);
    for (WindowPlacement& placement : m_placements)
        for (void*& effect : placement.effects) StopLayerEffect(&effect);
    if (m_builder) m_builder->Group().Clear();
    for (int i = 0; i < kWindowCount; ++i) {
        SetMessageWindow(i, nullptr);
        if (m_windowViews[i]) {
            m_windowViews[i]->SetFrame(nullptr);
            m_windowViews[i]->SetWaitCursorImage(nullptr);
            m_windowViews[i]->Release();
        }
        m_windowViews[i].reset();
    }
    if (m_choiceList) m_choiceList->Release();
    m_choiceList.reset();
    choiceCount = 0;
    if (m_clickCatcher) m_clickCatcher->SetEnabled(false);
    clickCatcherEnabled = 0;
    m_clickCatcher.reset();
    SetHistoryWindow(nullptr, m_fonts[2].get(), m_fonts[3].get());
    if (m_historyView) {
        m_historyView->SetFrame(nullptr);
        m_historyView->Release();
    }
    m_historyView.reset();
    m_buttons.clear();
    if (m_builder) m_builder->RemoveParts(kButtonTag);
    if (m_barSprite && m_partsList) m_partsList->Remove(m_barSprite.get());
    m_partsList = nullptr;
    m_barSprite.reset();
    m_barImage.reset();
    m_barShown = false;
}

void TgsFrame::LetGoOfPartsList() {
    SpriteList* const list = m_partsList;
    m_partsList = nullptr;
    if (m_barSprite) list->Remove(m_barSprite.get());
    // The parts stay whole and go on without a list: their sprites show nowhere.
    auto drop = [list](TgsPartView* view) {
        if (UiPart* const part = view ? view->Part() : nullptr) part->DropReferencesTo(list);
    };
    for (const auto& window : m_windowViews) drop(window.get());
    drop(m_historyView.get());
    drop(m_choiceList.get());
}

void TgsFrame::CloseScreen() {
    // A cursor the click wait hid (settings byte 7) comes back with the end of the run.
    ShowHiddenCursor();
    if (!m_screenBound) {
        ReleaseModules();
        return;
    }
    m_stage->FinishPageChange();
    m_transition.ruleImage.Free();
    m_transition.ruleNumber = -1;
    ReleaseScreenParts();
    // No effect outlives the screen it draws on: the screen-effect slots and the quakes stop
    // here, the pages' other effects with their layers below.
    for (std::int32_t slot = 0; slot < 3; ++slot) StopScreenEffect(slot, true);
    for (std::int32_t page = 0; page < 2; ++page) StopLayerEffect(&Background(page).quakeEffect);
    for (std::int32_t page = 0; page < 2; ++page) {
        // Thawed first, so that the canvas shows its sprite lists again on the next opening.
        FreezeBackground(false, page, 0);
        ClearSlots(page, -1);
        SetBackgroundAnime(nullptr, 0, 0, page);
        SetBackgroundImage(nullptr, page);
    }
    ResetLayers();
    ForgetLoopingSounds();
    ReleaseModules();
    m_history.Clear();
    if (DefaultFont && (DefaultFont == m_fonts[0].get() || DefaultFont == m_fonts[1].get())) DefaultFont = nullptr;
    m_screenOpen = false;
}

// ---- settings ----

bool TgsFrame::ApplyUserSettings(bool listOption, bool fonts, bool history, bool onlyWhenChanged, bool clearChanged) {
    const bool changed = m_screenServices && m_screenServices->SettingsChanged();
    if (onlyWhenChanged && !changed) return false;
    std::size_t size = 0;
    const std::uint8_t* settings = SettingsBlock(&size);
    if (listOption) {
        m_listOption = ByteAt(settings, size, kListOptionByte);
        if (TgsChoiceListView* const list = Parts().choices) list->SetMarkRead(m_listOption != 0);
    }
    if (fonts && settings) {
        const std::string wanted = PlayerFace();
        const std::int32_t sizes[2] = {kLargeSize, kSmallSize};
        for (int i = 0; i < 2; ++i) {
            Font* const font = m_fonts[i].get();
            if (!font) continue;
            // The colours stay the frame's own: op 28 and the end of each message set them.
            if (m_screenServices) m_screenServices->ApplyFontEffectSettings(*font, kMessageDecoration);
            char current[LF_FACESIZE + 1] = {};
            std::memcpy(current, font->logFont.lfFaceName, LF_FACESIZE);
            const bool bold = PlayerFontBold(i);
            const bool boldNow = font->logFont.lfWeight >= kBoldWeight;
            if (wanted != current || bold != boldNow) font->SetFont(sizes[i], bold, 0, wanted.c_str());
        }
    }
    if (history) {
        const std::uint8_t n = ByteAt(settings, size, kHistoryByte);
        const std::int32_t capacity = n == 0 ? 0 : n + 1;
        if (capacity != m_history.Capacity()) m_history.Resize(capacity);
    }
    if (clearChanged && m_screenServices) m_screenServices->ClearSettingsChanged();
    return changed;
}

std::string TgsFrame::PlayerFace() {
    std::size_t size = 0;
    const std::uint8_t* settings = SettingsBlock(&size);
    char face[kFaceBytes + 1] = {};
    for (std::size_t i = 0; settings && i < kFaceBytes && kFaceByte + i < size; ++i) {
        face[i] = static_cast<char>(settings[kFaceByte + i]);
    }
    return face[0] != 0 ? face : kFace;
}

bool TgsFrame::PlayerFontBold(std::int32_t font) {
    std::size_t size = 0;
    const std::uint8_t* settings = SettingsBlock(&size);
    return font >= 0 && font < 2 && ByteAt(settings, size, kBoldBytes[font]) != 0;
}

// ---- views ----

TgsWindowView* TgsFrame::WindowView(std::int32_t index) const {
    return index >= 0 && index < kWindowCount ? m_windowViews[index].get() : nullptr;
}

TgsPartView* TgsFrame::Button(std::int32_t n) const {
    return n >= 0 && n < static_cast<std::int32_t>(m_buttons.size()) ? m_buttons[n] : nullptr;
}

Font* TgsFrame::ScreenFont(std::int32_t index) const { return index >= 0 && index < 4 ? m_fonts[index].get() : nullptr; }

Image* TgsFrame::FrameImage(std::int32_t index) const {
    return index >= 0 && index < 8 ? m_frameImageStore[index].get() : nullptr;
}

Image* TgsFrame::CursorImage(std::int32_t index) const {
    return index >= 0 && index < 2 ? m_cursorImages[index].get() : nullptr;
}
