/*
 * Carries a message from the script to its window, and runs the font changes and screen flashes
 * that go with it. Text and speaker names gather in the frame until FlushText hands them to the
 * current window, notes them in the history and empties them. Drawing goes through an active
 * window and a current font pair, which SetHistoryDrawing switches between the message and the
 * history set, so the setters here respect that switch. Flashes are built from two cross-fades,
 * each of which turns frames until its transition ends, is cut or the run stops.
 */
#include <algorithm>
#include <cstring>

#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "framework/interfaces/transition_plugin.h"
#include "framework/plugins/transition_registry.h"
#include "framework/runtime/time_span.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/text/font.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;
// The history window's shadow; message windows shade in black.
constexpr std::uint32_t kHistoryShadow = 0x543E28;
constexpr std::int32_t kLargeSize = 24;
constexpr std::int32_t kSmallSize = 13;
// A face name fills a LOGFONT's 32 bytes with its terminator.
constexpr std::size_t kFaceNameLimit = 32;

// The highest of the three bytes goes first: 0x543E28 becomes 54, 3E, 28 in hex.
void SetColour(std::uint8_t rgb[3], std::uint32_t colour) {
    rgb[0] = static_cast<std::uint8_t>(colour >> 16);
    rgb[1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[2] = static_cast<std::uint8_t>(colour);
}

// An operand is two words, its kind and then its value, so operand 2 has its kind in word 4 and
// its value in word 5. A kind of 0 means it was left out. The count is tested first, so no word
// past the operands is read.
bool Given(const std::uint32_t* operands, std::uint32_t count, std::uint32_t i) {
    return i < count && operands[2 * i] != 0;
}

}  // namespace

void TgsFrame::InstallTextOutputOps() {
    SetOpHandler(25, [](TgsFrame& frame, std::uint32_t* operands) {
        const TgsOpOperands o(frame, operands);
        frame.SetSpeaker(o.Text(0), o.Text(1));
        return 0;
    });
    // Deferred: outside the text the change joins the text output and acts when a window shows it.
    // Its face list is read first either way: a number given for it is refused at the op.
    SetOpHandler(28, [](TgsFrame& frame, std::uint32_t* operands) {
        const std::uint32_t count = frame.m_executor.operandCount;
        if (Given(operands, count, 3)) TgsOpOperands(operands, count).Text(3);
        if (!frame.m_executor.inText) {
            // The encoded instruction has the form RunTextCommand decodes, which then runs it as
            // an op in the text.
            frame.EncodeInstruction(28, operands, count);
        } else {
            frame.ChangeMessageFont(operands, count);
        }
        return 0;
    });
    SetOpHandler(115, [](TgsFrame& frame, std::uint32_t* operands) {
        const TgsOpOperands o(frame, operands);
        // A length the span refuses (a negative one would cross-fade for weeks): no flash.
        const std::optional<TimeSpan> ms = TimeSpan::FromWord(o.Int(0));
        if (!ms) return 0;
        // Only -1, a run that ended during a fade, is passed on; the other codes let the script
        // continue.
        return frame.FlashColour(*ms, static_cast<std::uint32_t>(o.Int(1))) == -1 ? -1 : 0;
    });
    SetOpHandler(116, [](TgsFrame& frame, std::uint32_t* operands) {
        const TgsOpOperands o(frame, operands);
        const char* const name = o.Text(0);
        const std::optional<TimeSpan> ms = TimeSpan::FromWord(o.Int(1));
        if (!ms) return 0;
        return frame.FlashToImage(name, *ms, static_cast<std::uint32_t>(o.Int(2))) == -1 ? -1 : 0;
    });
}

void TgsFrame::SetMessageWindow(std::int32_t index, TgsMessageWindow* window) {
    if (index < 0 || index >= kWindowCount) return;
    m_windows[index] = window;
    if (window) window->SetFrame(this);
    // The active window is a second pointer to the same window, so it must follow when the current
    // slot changes. While the history is drawn it stays on the history window, and
    // SetHistoryDrawing(false) picks up the new one.
    if (index == m_currentWindow && !m_historyDrawing) m_activeWindow = window;
}

// These are only stored here; SetHistoryDrawing(true) puts them in use.
void TgsFrame::SetHistoryWindow(TgsMessageWindow* window, Font* large, Font* small) {
    m_historyWindow = window;
    if (window) window->SetFrame(this);
    m_historyFonts[0] = large;
    m_historyFonts[1] = small;
}

void TgsFrame::SetMessageFonts(Font* large, Font* small) {
    m_messageFonts[0] = large;
    m_messageFonts[1] = small;
    // During history drawing the current fonts are the history's, so the new pair waits for
    // SetHistoryDrawing(false).
    if (!m_historyDrawing) {
        m_currentFonts[0] = large;
        m_currentFonts[1] = small;
    }
}

void TgsFrame::SetFrameImage(std::int32_t index, Image* image) {
    if (index >= 0 && index < 8) m_frameImages[index] = image;
}

void TgsFrame::SelectCurrentWindow(std::int32_t index) {
    if (index < 0 || index >= kWindowCount) return;
    m_currentWindow = index;
    if (!m_historyDrawing) m_activeWindow = m_windows[index];
}

// Window and fonts switch together, so that text is never measured with the fonts of the other
// set. Whoever turns this on must turn it off again before message text is drawn.
void TgsFrame::SetHistoryDrawing(bool on) {
    m_historyDrawing = on ? 1 : 0;
    m_activeWindow = on ? m_historyWindow : m_windows[m_currentWindow];
    Font* const* fonts = on ? m_historyFonts : m_messageFonts;
    m_currentFonts[0] = fonts[0];
    m_currentFonts[1] = fonts[1];
}

// The names wait here for the next FlushText and are gone after it, so they belong to one message
// only.
void TgsFrame::SetSpeaker(const char* name, const char* voice) {
    CopyCutToField(m_speakerName, kSpeakerNameSize, name);
    CopyCutToField(m_voiceName, kVoiceNameSize, voice);
}

// --- For the windows ---

std::int32_t TgsFrame::RunTextCommand(const std::uint8_t* block, std::uint32_t size) {
    const std::uint8_t* cursor = block;
    std::uint32_t opcode = 0;
    std::uint32_t count = 0;
    // The operands are decoded above the operand area's top, which keeps the words already in use
    // below it. Only the space left is offered: with top at 100, that is 3996 words.
    const std::uint32_t base = m_operands.top;
    std::uint32_t* const operands = m_operands.words + base;
    // A block the frame cannot read is passed over: the window goes on with the text after it.
    if (DecodeInstruction(cursor, block + size, &opcode, operands, TgsOperandArea::kWords - base,
                          &count) != 0) {
        return 0;
    }
    m_executor.operandCount = count;
    return RunOpInText(opcode, operands);
}

std::int32_t TgsFrame::RevealMode() {
    // The order sets the priority: shown choices (2) win over skipping (3), and skipping wins over
    // auto mode (1). With skip and auto both on, the answer is 3.
    if (choicesShown) return 2;
    if (m_modes.skipMode || m_modes.settingSkip) return 3;
    return m_modes.autoMode ? 1 : 0;
}

// --- The hand-over ---

std::int32_t TgsFrame::FrameImageForVoice(const char* voice) {
    if (voice == nullptr || voice[0] == 0) return 0;
    // The frame images are one per speaker class, so the look-up is read as the character index
    // of the voice's record (not the record's number, which changes with every line).
    const std::int32_t index = m_stage->VoiceCharacter(voice);
    if (index < 0) return 0;
    // Image 0 is for lines without a voice or a known character. Character 0 gets image 1, and
    // from character 6 on all share image 7, the last slot SetFrameImage accepts.
    return std::min(index + 1, 7);
}

void TgsFrame::ResetOutput() {
    m_executor.outputLength = 0;
    m_speakerName[0] = 0;
    m_voiceName[0] = 0;
}

// --- The application's answers ---

std::int32_t TgsFrame::WaitStage::VoiceCharacter(const char* voice) {
    // The stage is asked for at each call, as the host may have none; the answers are then -1 and
    // false, and the two setters do nothing.
    TgsFrameStage* const stage = m_frame.Host().FrameStage();
    return stage ? stage->VoiceCharacter(voice) : -1;
}

bool TgsFrame::WaitStage::FrameSkipping() {
    TgsFrameStage* const stage = m_frame.Host().FrameStage();
    return stage && stage->FrameSkipping();
}

void TgsFrame::WaitStage::SetFrameSkipping(bool on) {
    if (TgsFrameStage* const stage = m_frame.Host().FrameStage()) stage->SetFrameSkipping(on);
}

void TgsFrame::WaitStage::FillFontList(FontList& list) {
    if (TgsFrameStage* const stage = m_frame.Host().FrameStage()) stage->FillFontList(list);
}

void TgsFrame::EndResume() {
    m_modes.resuming = 0;
    // A loaded game runs its line again from the start only to reach the wait it was saved in;
    // the rebuilt window already shows that line. Its text, name and voice read again on the
    // way would stand in front of the next message and its history line, and text left in the
    // buffer would keep op 17 from showing a saved choice.
    ResetOutput();
}

// Answers 0 when the text was handed over, 1 when there was none and 2 when the window or its
// decoration is missing. In the last case the text is dropped.
std::int32_t TgsFrame::FlushText() {
    if (m_executor.outputLength == 0) return 1;
    TgsMessageWindow* const window = m_windows[m_currentWindow];
    if (!window) {
        ResetOutput();
        return 2;
    }
    m_stage->StopWindowEffect(m_currentWindow);
    WindowPlacement& placement = m_placements[m_currentWindow];
    // A frame image of -1 means the frame follows the speaker. It is composed again only when the
    // image differs from the one shown.
    if (placement.frameImage == -1) {
        const std::int32_t image = FrameImageForVoice(m_voiceName);
        if (image != placement.frameImageShown) {
            // Nothing is handed over, and the text must not stay in front of the next message.
            if (!window->Decoration()) {
                ResetOutput();
                return 2;
            }
            if (m_frameImages[image]) window->Decoration()->Blit(m_frameImages[image], 0, 0, nullptr, false);
            window->ComposeFrame(true, true, true);
            placement.frameImageShown = image;
        }
    }
    placement.zoom = 0.0f;
    window->msPerChar = m_stage->CheckSettingSkip();
    window->SetText(m_executor.output, static_cast<std::int32_t>(m_executor.outputLength));
    window->SetSpeakerNames(m_speakerName, m_voiceName);
    // The names are read back from the window, because the frame's own fields are emptied by
    // ResetOutput below.
    m_windowNames[m_currentWindow].speaker = window->SpeakerName();
    m_windowNames[m_currentWindow].voice = window->SpeakerName2();
    window->Show(true);
    // A voice already waiting is kept; this one is noted only when none is.
    if (m_voiceName[0] != 0 && m_pendingVoice.empty()) {
        m_pendingVoice = window->SpeakerName2();
        m_pendingVoiceWindow = m_currentWindow;
    }
    if (m_history.Capacity() > 0 && m_historyWindow && window->Text()) {
        // The history line's height depends on the history's window and fonts, so they are
        // switched in just for the measuring.
        SetHistoryDrawing(true);
        m_historyWindow->Home(false);
        RECT box{0, 0, 0, 0};
        const std::int32_t lines = m_historyWindow->MeasureText(window->Text(), window->TextSize(), &box, true, true);
        SetHistoryDrawing(false);
        if (lines >= 1) {
            // The height is that of the measured box plus 4: a box from 0 to 48 gives 52. Empty
            // names go in as null, and a page number of 0 means the page is not numbered.
            m_history.AddTextLine(window->Text(), static_cast<std::uint32_t>(window->TextSize() - 2),
                                  box.bottom - box.top + 4, m_speakerName[0] ? m_speakerName : nullptr,
                                  m_voiceName[0] ? m_voiceName : nullptr, m_pageNumbering ? m_pageCounter : 0);
        }
    }
    // This comes last, since the history line above still reads the names.
    ResetOutput();
    return 0;
}

std::int32_t TgsFrame::NewPage() {
    if (m_pageNumbering) {
        m_pageNumbering = 0;
        // The counter runs from 1 to 255 and then starts at 1 again, skipping 0, which the history
        // lines use for no number. It moves on only when the page that ends was numbered.
        m_pageCounter = m_pageCounter == 255 ? 1 : static_cast<std::uint8_t>(m_pageCounter + 1);
    }
    m_pendingVoiceWindow = -1;
    return 0;
}

// --- Fonts ---

void TgsFrame::RestoreMessageFont() {
    // The mark says how much to undo: 0 nothing, 1 colours and the large font's size, 2 the face
    // as well.
    if (m_fontChanged == 0) return;
    for (Font* font : m_currentFonts) {
        if (!font) continue;
        SetColour(font->colour, kWhite);
        SetColour(font->effectColour, m_historyDrawing ? kHistoryShadow : 0);
    }
    Font* const large = m_currentFonts[0];
    Font* const small = m_currentFonts[1];
    if (m_fontChanged == 2) {
        const std::string face = m_stage->PlayerFace();
        if (large) large->SetFont(kLargeSize, m_stage->PlayerFontBold(0), 0, face.c_str());
        if (small) small->SetFont(kSmallSize, m_stage->PlayerFontBold(1), 0, face.c_str());
    } else if (large) {
        // Without a new face the small font kept its size, so only the large one is reset.
        large->SetSize(kLargeSize);
    }
    m_fontChanged = 0;
}

void TgsFrame::ChangeMessageFont(const std::uint32_t* operands, std::uint32_t count) {
    Font* const large = m_currentFonts[0];
    Font* const small = m_currentFonts[1];
    const bool history = m_historyDrawing != 0;
    // The face list is read first: a number given for it refuses the change before any of it.
    const char* const faces = Given(operands, count, 3) ? TgsOpOperands(operands, count).Text(3) : nullptr;
    std::int32_t size = 0;
    if (Given(operands, count, 0)) {
        // A size given as 0 or less asks for the default 24, which leaves 0 free to mean that no
        // size was given.
        size = static_cast<std::int32_t>(operands[1]);
        if (size < 1) size = kLargeSize;
    }
    if (Given(operands, count, 1)) {
        // All bits set asks for the default colour; the shadow below does the same with its own
        // default, which depends on the history switch.
        const std::uint32_t colour = operands[3] == 0xFFFFFFFFu ? kWhite : operands[3];
        for (Font* font : m_currentFonts)
            if (font) SetColour(font->colour, colour);
    }
    if (Given(operands, count, 2)) {
        const std::uint32_t colour = operands[5] == 0xFFFFFFFFu ? (history ? kHistoryShadow : 0) : operands[5];
        for (Font* font : m_currentFonts)
            if (font) SetColour(font->effectColour, colour);
    }
    bool newFace = false;
    // A face change is left out while the history is drawn; size and colours still apply.
    if (faces && !history) {
        const char* list = faces;
        std::string player;
        // The word "user" stands for the player's own face. The string is declared outside this
        // block because list points into it until the face is resolved.
        if (std::strcmp(list, "user") == 0) {
            player = m_stage->PlayerFace();
            list = player.c_str();
        }
        std::string face;
        const bool vertical = m_activeWindow && m_activeWindow->Vertical();
        if (ResolveFontFace(&face, list, vertical) == 0 && !face.empty() && large) {
            // Without a given size the present height is kept. A LOGFONT height may be negative,
            // so -24 is read as 24.
            const std::int32_t s = size != 0 ? size : std::abs(large->logFont.lfHeight);
            large->SetFont(s, large->logFont.lfWeight >= FW_BOLD, large->logFont.lfItalic, face.c_str());
            if (small) small->SetFace(face.c_str());
            newFace = true;
        }
    }
    // With a new face, SetFont has already applied the size.
    if (!newFace && size != 0 && large) large->SetSize(size);
    // A 2 is never lowered to 1: after a face change, a later change of colour alone must still
    // let RestoreMessageFont put the player's face back.
    if (newFace) {
        m_fontChanged = 2;
    } else if (m_fontChanged == 0) {
        m_fontChanged = 1;
    }
}

// Picks the first face of a comma-separated list that is installed. When none is, the answer is
// still 0 but out stays empty, so callers must test both.
std::int32_t TgsFrame::ResolveFontFace(std::string* out, const char* faceList, bool vertical) {
    if (out) out->clear();
    if (!faceList || !out) return 1;
    // The font list is filled at the first need and kept for later calls.
    if (!m_fontListFilled) {
        m_stage->FillFontList(m_fontList);
        m_fontListFilled = true;
    }
    const char* p = faceList;
    while (*p) {
        std::string name;
        while (*p && *p != ',') {
            const std::size_t bytes = ShiftJisCharacterBytes(p);
            name.append(p, bytes);
            p += bytes;
        }
        if (*p == ',') {
            ++p;
            while (*p == ' ' || *p == '\t') ++p;
        }
        // 31 bytes still fit. A longer name ends the search with 2, even if a later name in the
        // list would match.
        if (name.size() >= kFaceNameLimit) return 2;
        // A leading @ marks the face for vertical writing. It is taken off for the comparison, and
        // the writing direction alone decides whether it goes back on: "@Face" gives "Face" for
        // horizontal text.
        const std::string bare = !name.empty() && name[0] == '@' ? name.substr(1) : name;
        if (bare.empty()) continue;
        for (std::int32_t i = 0; i < m_fontList.Count(); ++i) {
            if (bare == m_fontList.At(i).lfFaceName) {
                *out = (vertical ? "@" : "") + bare;
                return 0;
            }
        }
    }
    return 0;
}

// --- Transitions and flashes ---

std::int32_t TgsFrame::RunScreenTransition(TransCallback* transition, ScreenBuffer* screen, std::int32_t pageMode,
                                           std::uint32_t cutFlags) {
    // The transition is the caller's no longer: it is released here if it cannot begin. Answers 0
    // when it ran out, 1 when cut, 2 or 3 when it did not start and -1 when the run ended.
    if (!transition || !screen) {
        ReleaseObject(transition);
        return 2;
    }
    if (screen->BeginTransition(transition, kTransitionPictures, false, false) != 0) {
        ReleaseObject(transition);
        return 3;
    }
    // A skipped frame would show the transition in jumps.
    const bool skipping = m_stage->FrameSkipping();
    if (skipping) m_stage->SetFrameSkipping(false);
    std::int32_t result = 0;
    while (screen->InTransition()) {
        // One that runs until it is ended (a block's quake put in its place while the frames
        // turn) would hold the wait for good: it ends now, as the transition waits end it.
        if (TransitionRunsUntilEnded(screen->GetTransition())) {
            screen->EndTransition(false);
            break;
        }
        // With cutFlags 0 the player cannot cut the transition.
        if (cutFlags != 0 && m_stage->IsSkipRequested(cutFlags)) {
            screen->EndTransition(false);
            result = 1;
            break;
        }
        if (!Turn()) {
            result = -1;
            break;
        }
    }
    // Frame skipping is put back before each way out of the wait, the ended run included.
    if (skipping) m_stage->SetFrameSkipping(true);
    if (result == -1) return -1;
    // Page mode 0 leaves the pages alone, any other finishes the page change, and 1 also exchanges
    // the pages. A cut transition comes here too, so the pages end up the same as after a full
    // one.
    if (pageMode != 0) {
        m_stage->FinishPageChange();
        if (pageMode == 1) m_stage->ExchangePages();
    }
    return result;
}

std::int32_t TgsFrame::CrossFade(TimeSpan ms, std::int32_t pageMode, std::uint32_t cutFlags,
                                 ScreenBuffer* screen) {
    if (!screen) screen = m_stage->FrontScreen();
    TransitionRegistry* const registry = m_stage->Transitions();
    if (!screen || !registry) return 2;
    const std::int32_t params[1] = {static_cast<std::int32_t>(ms.Ms())};
    // A null transition needs no test here, as RunScreenTransition answers 2 for it.
    TransCallback* const cross = registry->CreateByNameAndSetupV(screen, "cross", params);
    return RunScreenTransition(cross, screen, pageMode, cutFlags);
}

std::int32_t TgsFrame::FlashColour(TimeSpan ms, std::uint32_t colour) {
    m_stage->ClearPage(true, colour);
    if (m_stage->IsSkipRequested(2) || m_modes.skipMode || m_modes.settingSkip) return 0;
    // Lengths of 5 ms or less become 600 ms. The two fades take four sixths and two sixths, 400
    // and 200 ms of 600; at 6 ms they still get 4 and 2.
    const TimeSpan whole = ms.Ms() > 5 ? ms : TimeSpan::Of<600>();
    if (CrossFade(whole.Share(4, 6), 1, 3) == -1) return -1;
    if (CrossFade(whole.Share(2, 6), 1, 3) == -1) return -1;
    return 0;
}

std::int32_t TgsFrame::FlashToImage(const char* name, TimeSpan ms, std::uint32_t colour) {
    // When skipping, no fade is run: the picture goes straight to the back page and the page
    // change is finished at once.
    if (m_stage->IsSkipRequested(2) || m_modes.skipMode || m_modes.settingSkip) {
        m_stage->ClearPage(false, colour);
        m_stage->ClearSlots();
        const bool loaded = m_stage->SetBackPageBackground(name);
        m_stage->FinishPageChange();
        return loaded ? 0 : 2;
    }
    m_stage->ClearPage(true, colour);
    // Lengths under 8 ms become 800 ms, shared as 500 ms to the colour and 300 ms to the picture.
    const TimeSpan whole = ms.Ms() < 8 ? TimeSpan::Of<800>() : ms;
    if (CrossFade(whole.Share(5, 8), 1, 3) == -1) return -1;
    // The picture is set between the fades, once the colour has been faded in. If it cannot be
    // loaded, the second fade still runs and the failure is reported only afterwards.
    const bool loaded = m_stage->SetBackPageBackground(name);
    if (CrossFade(whole.Share(3, 8), 1, 3) == -1) return -1;
    return loaded ? 0 : 2;
}
