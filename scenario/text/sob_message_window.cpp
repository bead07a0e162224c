/*
 * Types a message into a text window from a scheduler task, and keeps the name box, the skip-mode
 * check part and the wait animation in step with it. Begin or Run makes the stepper task and calls
 * BeginMessage, which clears the page, draws the name and picks the speed. Each later task step
 * reaches RunTokens through StepText, and RunTokens takes tokens from the message text and draws
 * until its mode tells it to stop. The stepper holds the typing state, the due time and the font
 * size to restore, so RestoreFontSize must run before CancelTasks.
 */
#include "scenario/text/sob_message_window.h"

#include <cstring>
#include <memory>
#include <new>

#include "framework/input/action_map.h"
#include "framework/util/lookup_report.h"
#include "graphics/data/cell_image.h"
#include "graphics/text/font.h"
#include "scenario/text/message_text.h"
#include "scenario/ui/check_part.h"
#include "scenario/ui/ui_part_group.h"

namespace {

// The action map's decide and page-forward actions.
constexpr std::int32_t kDecideAction = 4;
constexpr std::int32_t kPageForwardAction = 19;

// What SkipCommands answers when it stopped after a "&".
constexpr std::int32_t kSkippedToPage = 1;
// Room for the bytes of one drawn character ("@" and six digits at most) and a zero.
constexpr std::uint32_t kGlyphRoom = 16;

bool Due(TimePoint now, const std::optional<TimePoint>& due) {
    // None: at once, whatever the clock says.
    return !due || now.HasReached(*due);
}

}  // namespace

// The task works on the window it was made with, so the window has to cancel it before it goes;
// the destructor and Release both do.
std::int32_t SobTextStepper::Step(std::uint32_t now) {
    m_window.StepText(now);
    return 0;
}

SobMessageWindow::SobMessageWindow() = default;

SobMessageWindow::~SobMessageWindow() {
    LeaveGroup();
    RestoreFontSize();
    CancelTasks();
}

// --- Overridden operations ---

std::int32_t SobMessageWindow::SetPosition(std::int32_t x, std::int32_t y) {
    // The distance is taken before the base class moves the window, since afterwards GetX and GetY
    // would give the new place. A move from (10, 20) to (30, 50) shifts the name box by (20, 30).
    const std::int32_t dx = x - GetX();
    const std::int32_t dy = y - GetY();
    const std::int32_t result = TextWindowPart::SetPosition(x, y);
    if (result == 0 && m_nameBox != nullptr) {
        m_nameBox->SetPosition(m_nameBox->GetX() + dx, m_nameBox->GetY() + dy);
    }
    return result;
}

void SobMessageWindow::SetVisible(bool visible) {
    TextWindowPart::SetVisible(visible);
    if (m_nameBox != nullptr) {
        // Showing the window must not bring up a box without a name, so m_nameShown decides as
        // well.
        m_nameBox->SetVisible(visible && m_nameShown);
    }
}

void SobMessageWindow::Release() {
    // The stepper holds the size to restore: the font gets it back before the stepper goes.
    RestoreFontSize();
    CancelTasks();
    TextWindowPart::Release();
}

std::int32_t SobMessageWindow::SetBackground(std::uint8_t frameMode, std::uint32_t colour,
                                             std::uint8_t alpha, bool redraw) {
    // The name box's own result is not looked at; the caller gets the window's.
    if (m_nameBox != nullptr) {
        m_nameBox->SetBackground(frameMode, colour, alpha, redraw);
    }
    const std::int32_t result = TextWindowPart::SetBackground(frameMode, colour, alpha, redraw);
    // The redrawn background is what the animation must put back when it hides.
    if (result == 0 && redraw && m_waitAnimationShown && m_waitAnimationSource != nullptr) {
        SaveStripBackground(*m_waitAnimationSource, &WindowImage());
    }
    return result;
}

// Each binding is tested on its own, as one object may fill several. The base class is told last,
// so that GetFont can still be compared with the dying object.
void SobMessageWindow::DropReferencesTo(const void* object) {
    if (object == nullptr) {
        return;
    }
    if (object == m_nameBox) {
        m_nameBox = nullptr;
        m_nameShown = 0;
    }
    if (object == m_modePart) {
        m_modePart = nullptr;
    }
    if (object == m_waitAnimationSource) {
        // The task draws from the cell image: it goes first.
        CancelWaitAnimation();
        m_waitAnimationSource = nullptr;
    }
    if (object == GetFont()) {
        // The size a number tag changed belongs to the dying font.
        if (SobTextStepper* stepper = m_stepper.Get()) stepper->savedFontSize = 0;
    }
    TextWindowPart::DropReferencesTo(object);
}

// A "&" inside a message comes through here too, so the name disappears with the first page.
// ShowName has to run after this, not before.
void SobMessageWindow::NewPage() {
    Home(true);
    if (m_nameBox != nullptr) {
        m_nameBox->SetVisible(false);
    }
    m_nameShown = 0;
}

// --- Bindings ---

std::int32_t SobMessageWindow::SetNameBox(UiPart* nameBox, std::uint8_t nameAlign) {
    // The kind is tested before the cast below. A part of another kind is refused and the former
    // binding stays, while null unbinds.
    if (nameBox != nullptr && !lookup_report::KindOf(nameBox, nameBox->TypeCode() == kUiTextWindow)) {
        return 1;
    }
    m_nameBox = static_cast<TextWindowPart*>(nameBox);
    m_nameAlign = nameAlign;
    // The new box counts as having no name until the next ShowName.
    m_nameShown = 0;
    return 0;
}

std::int32_t SobMessageWindow::SetModePart(UiPart* modePart) {
    if (modePart != nullptr && !lookup_report::KindOf(modePart, modePart->TypeCode() == kUiCheck)) {
        return 1;
    }
    m_modePart = static_cast<CheckPart*>(modePart);
    return 0;
}

// --- Tasks ---

void SobMessageWindow::CancelTasks() {
    // The animation goes first, while its task and source are still bound and its background can
    // be put back.
    CancelWaitAnimation();
    if (SobTextStepper* stepper = m_stepper.Get()) {
        m_stepper.Reset();
        m_scheduler->Cancel(stepper);
    }
}

void SobMessageWindow::CancelWaitAnimation() {
    // Hiding needs the task, so it comes before the handle is reset; afterwards this call would
    // return without doing anything.
    ShowWaitAnimation(false);
    if (RandomStripAnimationTask* task = m_waitAnimation.Get()) {
        m_waitAnimation.Reset();
        m_scheduler->Cancel(task);
        // The end state may draw a cell: the background goes back over it.
        if (m_waitAnimationSource != nullptr && m_waitAnimationSource->Scratch() != nullptr &&
            WindowImage().Bits() != nullptr) {
            WindowImage().Blit(m_waitAnimationSource->Scratch(), m_waitAnimationSource->X(),
                               m_waitAnimationSource->Y(), nullptr, false);
        }
    }
    m_waitAnimationShown = 0;
}

void SobMessageWindow::ShowWaitAnimation(bool on) {
    RandomStripAnimationTask* const task = m_waitAnimation.Get();
    // Asking for the state already reached does nothing, so callers may show or hide without
    // checking first.
    if (task == nullptr || m_waitAnimationSource == nullptr ||
        on == (m_waitAnimationShown != 0)) {
        return;
    }
    CellImage& cells = *m_waitAnimationSource;
    if (on) {
        ShowStripOver(*task, cells, WindowImage());
    } else {
        HideStripOver(*task, cells, WindowImage(), WindowSprite());
    }
    m_waitAnimationShown = on ? 1 : 0;
}

void SobMessageWindow::SetWaitAnimation(CellImage* source) {
    // Cancelling comes before the new source is stored, because the background to put back lies in
    // the old source's scratch image. The task for the new source is made by the next Begin.
    CancelWaitAnimation();
    m_waitAnimationSource = source;
}

void SobMessageWindow::PauseAtEnd() {
    SobTextStepper* const stepper = m_stepper.Get();
    // The flag pairs one Pause with one Resume in BeginMessage. At the end of a text both
    // RunTokens and FinishPage may call this, and the second call does nothing.
    if (stepper == nullptr || stepper->pausedAtEnd) {
        return;
    }
    stepper->pausedAtEnd = 1;
    m_scheduler->Pause(stepper);
}

// --- Beginning a message ---

bool SobMessageWindow::EnsureStepper() {
    if (m_stepper) {
        return true;
    }
    auto* stepper = new (std::nothrow) SobTextStepper(*this);
    if (stepper == nullptr) {
        return false;
    }
    if (m_scheduler->Add(stepper) != TaskScheduler::kAdded) {
        // A task the scheduler did not take still belongs to this method.
        delete stepper;
        return false;
    }
    m_stepper.Reset(stepper);
    return true;
}

const char* SobMessageWindow::MessageBody() const {
    return m_messageText ? m_messageText->Text() : nullptr;
}

// Gives 1 without a scheduler or message text, 2 without a stepper, 3 when the animation cannot
// start, and otherwise BeginMessage's result, which is also 2 when the name tag is too long.
std::int32_t SobMessageWindow::Begin(bool allowSkip) {
    if (m_scheduler == nullptr || m_messageText == nullptr) {
        return 1;
    }
    if (!EnsureStepper()) {
        return 2;
    }
    // The task is made once and kept for later messages, until the animation is cancelled.
    if (m_waitAnimationSource != nullptr && !m_waitAnimation) {
        auto* task = new (std::nothrow) RandomStripAnimationTask;
        if (task == nullptr) {
            return 3;
        }
        if (task->Start(m_scheduler, m_waitAnimationSource, &WindowSprite(), 0, TimeSpan::Zero(), TimeSpan::Zero(), false,
                        nullptr) != 0) {
            delete task;
            return 3;
        }
        // Hidden until the first wait.
        task->RequestPause();
        m_waitAnimation.Reset(task);
        m_waitAnimationShown = 0;
    }
    return BeginMessage(false, allowSkip);
}

// Draws the first page at once instead of typing it. Unlike Begin it makes no wait animation.
std::int32_t SobMessageWindow::Run() {
    if (m_scheduler == nullptr || m_messageText == nullptr) {
        return 1;
    }
    if (!EnsureStepper()) {
        return 2;
    }
    return BeginMessage(true, true);
}

std::int32_t SobMessageWindow::ShowName() {
    // The size counts the zero, so 1 is an empty name and is treated like a missing one.
    const std::uint32_t firstSize = m_messageText->CopyName(nullptr, 0, 1);
    std::unique_ptr<char[]> first;
    if (firstSize > 1) {
        first.reset(new (std::nothrow) char[firstSize]);
        // A copy that answers another size than the one asked for is dropped, and the box is
        // hidden as if there were no name.
        if (first && m_messageText->CopyName(first.get(), firstSize, 1) != firstSize) {
            first.reset();
        }
    }
    if (m_nameBox != nullptr) {
        m_nameBox->Home(true);
        if (first) {
            m_nameShown = 1;
            // Alignments 0 to 3 go to the aligned drawing; anything higher spreads the name over
            // the whole box.
            if (m_nameAlign > 3) {
                m_nameBox->DrawSpreadString(
                    first.get(), TextWindowItemArea{0, 0, m_nameBox->Width(), m_nameBox->Height()});
            } else {
                m_nameBox->DrawAlignedString(first.get(), m_nameAlign);
            }
            // The box follows the window, which BeginMessage has made visible by now.
            m_nameBox->SetVisible(IsVisible());
        } else {
            m_nameShown = 0;
            m_nameBox->SetVisible(false);
        }
    }
    const std::uint32_t tagSize = m_messageText->CopyName(nullptr, 0, 2);
    // A tag that does not fit leaves the former m_nameTag as it was, although the name box has
    // already been drawn.
    if (tagSize > kNameTagSize) {
        return 2;
    }
    if (tagSize <= 1 || m_messageText->CopyName(m_nameTag, kNameTagSize, 2) != tagSize) {
        m_nameTag[0] = 0;
    }
    return 0;
}

// Needs the stepper, so Begin and Run call EnsureStepper first. A failing name ends it before the
// stepper's state is touched.
std::int32_t SobMessageWindow::BeginMessage(bool finishAtOnce, bool allowSkip) {
    SobTextStepper& stepper = *m_stepper.Get();
    // Takes back a size that a number tag of the previous message left, so it does not carry over
    // into this page.
    RestoreFontSize();
    NewPage();
    ShowWaitAnimation(false);
    m_newPageDue = 0;
    if (!IsVisible()) {
        SetVisible(true);
    }
    const std::int32_t nameResult = ShowName();
    if (nameResult != 0) {
        return nameResult;
    }
    stepper.alreadyRead = m_messageText->AlreadyRead() ? 1 : 0;
    if (finishAtOnce) {
        FinishPage();
        return 0;
    }
    const SobMessageSettings settings =
        m_settings != nullptr ? m_settings->MessageSettings() : SobMessageSettings{};
    bool fastForwardCounts = true;
    SobMessageSpeed speed = settings.unread;
    stepper.skipping = 0;
    if (stepper.alreadyRead) {
        stepper.skipping = allowSkip && settings.skipReadText ? 1 : 0;
        // A click or a cancel request during the start turns skipping off, and the read text is
        // then typed at its own speed.
        if (stepper.skipping && (IsClick() || settings.skipCancelRequest)) {
            stepper.skipping = 0;
        }
        if (m_modePart != nullptr) {
            m_modePart->SetEnabled(true);
        }
        speed = settings.read;
    } else {
        // For unread text a held fast-forward key counts only when the settings do not limit it to
        // read text.
        fastForwardCounts = !settings.fastForwardOnlyRead;
        if (m_modePart != nullptr) {
            if (settings.stopSkipAtUnread) {
                // Unchecked before it is disabled, because ModePartSkips still counts a part that
                // is disabled while checked.
                if (ModePartSkips()) {
                    m_modePart->SetChecked(false);
                }
                m_modePart->SetEnabled(false);
            } else {
                m_modePart->SetEnabled(true);
            }
        }
    }
    stepper.instant = speed.instant;
    // A byte of milliseconds, well inside a span.
    stepper.interval = *TimeSpan::FromWord(speed.intervalMs);
    if (stepper.skipping || ModePartSkips() || (fastForwardCounts && FastForwardHeld())) {
        FinishPage();
        // Overwrites the kFinished that FinishPage has just set, so the order matters.
        stepper.state = SobTextStepper::kSkipped;
        return 0;
    }
    stepper.state = SobTextStepper::kStarting;
    // Without a due time the first step types at once instead of waiting for an interval.
    stepper.due.reset();
    if (stepper.pausedAtEnd) {
        stepper.pausedAtEnd = 0;
        m_scheduler->Resume(&stepper);
    }
    return 0;
}

// --- Stepping ---

void SobMessageWindow::StepText(std::uint32_t now) {
    SobTextStepper& stepper = *m_stepper.Get();
    // A disabled window stands still: no typing, no click and no fast forward.
    if (!IsEnabled()) {
        return;
    }
    // Read again at each step, so a changed setting takes effect in the middle of a message.
    const SobMessageSettings settings =
        m_settings != nullptr ? m_settings->MessageSettings() : SobMessageSettings{};
    if ((FastForwardHeld() && (!settings.fastForwardOnlyRead || stepper.alreadyRead)) ||
        ModePartSkips()) {
        FinishPage();
        stepper.state = SobTextStepper::kSkipped;
        return;
    }
    if (stepper.state == SobTextStepper::kTyping && m_clickCompletesPage && IsClick()) {
        TypeChars(true);
        // Returning here keeps the same click from also ending the wait that the typing has just
        // reached.
        return;
    }
    if (stepper.state == SobTextStepper::kWaiting) {
        if (!IsClick()) {
            return;
        }
        ShowWaitAnimation(false);
        // The step goes on below, so the text continues at once if the interval has already
        // passed.
        stepper.state = SobTextStepper::kTyping;
    }
    const TimePoint at = TimePoint::FromClock(now);
    if (Due(at, stepper.due)) {
        // Set before typing, because TypeChars may replace it with waiting or finished.
        stepper.state = SobTextStepper::kTyping;
        TypeChars(stepper.instant != 0);
        // Counted from this step and not from the old due time, so a late step causes no burst.
        // With an interval of 30, a character due at 1030 but typed at 1045 puts the next at 1075.
        stepper.due = at.After(stepper.interval);
    }
}

std::int32_t SobMessageWindow::TypeChars(bool all) { return RunTokens(all ? kToWait : kOneChar); }

std::int32_t SobMessageWindow::RunTokens(TypeMode mode) {
    SobTextStepper& stepper = *m_stepper.Get();
    // The clearing was put off so that the full page stayed readable; it happens now that typing
    // goes on.
    if (m_newPageDue) {
        m_newPageDue = 0;
        NewPage();
    }
    for (;;) {
        // NextToken moves the cursor past the unit, and ScanMarkup needs its start to find the
        // bytes to draw.
        const char* const before = m_messageText->Cursor();
        const std::int32_t token = m_messageText->NextToken();
        switch (token) {
        case MessageText::kTokenChar: {
            // The unit the token passed: a line break, or a character with the bytes to draw
            // ("<" for "<<", "@" for "@@", "@12" for picture 12).
            MarkupItem item;
            MessageText::ScanMarkup(before, m_messageText->TextEnd(), &item);
            const bool lineBreak = item.kind == MarkupItem::kLineBreak;
            bool full = false;
            if (lineBreak) {
                // Both NewLine and PutChar can tell that the page has no room left.
                full = NewLine();
            } else if (item.glyphLength != 0 && item.glyphLength < kGlyphRoom) {
                char glyph[kGlyphRoom] = {};
                std::memcpy(glyph, item.glyph, item.glyphLength);
                const char* text = glyph;
                full = PutChar(&text) >= 1;
            }
            if (full) {
                // The rest of the page is dropped, and the page ends as at a wait.
                if (m_messageText->SkipCommands(-1) == kSkippedToPage) {
                    m_newPageDue = 1;
                }
                stepper.lastToken = MessageText::kTokenWaitEnd;
                // In kToPageEnd the caller, FinishPage, sets the state itself and no wait is
                // shown.
                if (mode != kToPageEnd) {
                    stepper.state = SobTextStepper::kWaiting;
                    ShowWaitAnimation(true);
                }
                return 0;
            }
            // A line break does not use up the step: for "a\b" the first step draws "a", and the
            // second breaks the line and draws "b".
            if (mode == kOneChar && !lineBreak) {
                stepper.lastToken = 0;
                return 0;
            }
            break;
        }
        case MessageText::kTokenPage:
            if (mode == kToPageEnd) {
                // The next page starts when the typing goes on.
                m_newPageDue = 1;
                stepper.lastToken = MessageText::kTokenPage;
                return 0;
            }
            // In the other modes "&" does not stop the run: the page is cleared and the next
            // tokens follow in the same call.
            NewPage();
            break;
        case MessageText::kTokenEnd:
            stepper.lastToken = MessageText::kTokenEnd;
            // In kToPageEnd the pause, the state and the font size are left to FinishPage.
            if (mode != kToPageEnd) {
                PauseAtEnd();
                stepper.state = SobTextStepper::kFinished;
                RestoreFontSize();
            }
            return 0;
        case MessageText::kTokenQuoted:
            // A quoted string is drawn whole and counts as one character of typing.
            DrawString(m_messageText->QuotedText().c_str(), -1, -1, true);
            if (mode == kOneChar) {
                stepper.lastToken = 0;
                return 0;
            }
            break;
        case MessageText::kTokenNumber:
            ApplyNumberTag(m_messageText->TagValue());
            break;
        case MessageText::kTokenData:
            break;
        case MessageText::kTokenWait:
        case MessageText::kTokenWaitPage:
        case MessageText::kTokenWaitEnd:
            if (mode == kToPageEnd) {
                // Finishing a page runs over its waits without stopping.
                break;
            }
            stepper.lastToken = static_cast<std::uint8_t>(token);
            stepper.state = SobTextStepper::kWaiting;
            ShowWaitAnimation(true);
            // Typing stays stopped until a click, Continue, StepByMode or a skip takes the window
            // out of the waiting state.
            return 0;
        default:
            stepper.lastToken = SobTextStepper::kMarkupError;
            return 1;
        }
    }
}

void SobMessageWindow::FinishPage() {
    SobTextStepper& stepper = *m_stepper.Get();
    ShowWaitAnimation(false);
    RunTokens(kToPageEnd);
    // The font size goes back only after the tokens are drawn, as number tags among them may have
    // changed it.
    PauseAtEnd();
    RestoreFontSize();
    stepper.state = SobTextStepper::kFinished;
}

std::int32_t SobMessageWindow::Continue() {
    SobTextStepper& stepper = *m_stepper.Get();
    if (stepper.state != SobTextStepper::kWaiting) {
        return 1;
    }
    ShowWaitAnimation(false);
    // Only the state changes; the characters come with the next StepText.
    stepper.state = SobTextStepper::kTyping;
    return 0;
}

std::int32_t SobMessageWindow::StepByMode(std::int32_t mode) {
    SobTextStepper* const stepper = m_stepper.Get();
    if (stepper == nullptr) {
        return 1;
    }
    switch (mode) {
    case 0:
    case 1:
        // A finished message or page has nothing left to type.
        while (stepper->state != SobTextStepper::kFinished &&
               stepper->state != SobTextStepper::kSkipped) {
            ShowWaitAnimation(false);
            stepper->state = SobTextStepper::kTyping;
            // Mode 0 stops after one run. Mode 1 goes on over plain waits: in a page with two of
            // them it passes both and stops at the next other wait or at the end. An error ends
            // either mode.
            if (TypeChars(true) != 0 || mode == 0 || stepper->lastToken != MessageText::kTokenWait) {
                break;
            }
        }
        return 0;
    case 2:
        FinishPage();
        return 0;
    case 3:
        return Continue();
    default:
        return 2;
    }
}

// --- Input, skip mode and font ---

bool SobMessageWindow::IsClick() {
    if (!IsVisible() || !IsEnabled()) {
        return false;
    }
    // The window's own group comes first, and m_inputGroup stands in when it has none.
    UiPartGroup* const group = Group() != nullptr ? Group() : m_inputGroup;
    // While the group has the pointer captured, the decide and page-forward actions do not count
    // either.
    if (group != nullptr && group->PointerCaptured()) {
        return false;
    }
    if (group != nullptr) {
        if (ActionMap* actions = group->GetActionMap()) {
            if (actions->IsTriggered(kDecideAction) || actions->IsTriggered(kPageForwardAction)) {
                return true;
            }
        }
    }
    if (m_input == nullptr || !m_input->IsPointerButton0Pressed()) {
        return false;
    }
    if (group == nullptr) {
        return true;
    }
    std::int32_t x = 0;
    std::int32_t y = 0;
    group->GetCursorPos(&x, &y);
    // A press over a button belongs to that button and must not also advance the text.
    return !group->IsButtonUnderPointer(x, y);
}

bool SobMessageWindow::FastForwardHeld() {
    return m_input != nullptr && m_input->IsFastForwardKeyHeld();
}

bool SobMessageWindow::ModePartSkips() {
    if (m_modePart == nullptr) {
        return false;
    }
    const std::uint8_t state = m_modePart->State();
    // States above kUncheckedPressed count as checked, except the disabled unchecked one; this
    // relies on the order of the enumeration.
    return state > CheckPartBase::kUncheckedPressed && state != CheckPartBase::kDisabledUnchecked;
}

void SobMessageWindow::ApplyNumberTag(std::int32_t value) {
    Font* const font = GetFont();
    SobTextStepper* const stepper = m_stepper.Get();
    if (font == nullptr || stepper == nullptr) {
        return;
    }
    const std::int32_t current = CharSize();
    // Only the first tag saves the size, so several tags still lead back to the original. Starting
    // at 24, tags of 8 and -4 give 32 and then 28, and 24 is restored.
    if (stepper->savedFontSize == 0) {
        stepper->savedFontSize = current;
    }
    // A tag may ask for any size: the font stays between 1 pixel and the window's height.
    const std::int64_t limit = m_height > 1 ? m_height : 1;
    // Added in 64 bits so that an extreme tag value cannot overflow before the limits are applied.
    std::int64_t size = static_cast<std::int64_t>(current) + value;
    if (size < 1) size = 1;
    if (size > limit) size = limit;
    font->SetSize(static_cast<std::int32_t>(size));
    // Line height and wrapping depend on the character size, so both are worked out again, here
    // and when the size is restored.
    UpdateLineMetrics();
    UpdateWrapLimitIfFont();
}

void SobMessageWindow::RestoreFontSize() {
    SobTextStepper* const stepper = m_stepper.Get();
    if (stepper == nullptr || stepper->savedFontSize == 0) {
        return;
    }
    if (Font* const font = GetFont()) {
        font->SetSize(stepper->savedFontSize);
        UpdateLineMetrics();
        UpdateWrapLimitIfFont();
    }
    // Cleared even without a font, so a size saved for one font is not later given to another.
    stepper->savedFontSize = 0;
}
