// SobMessageWindow: the UI part of type 111, a text window that shows the SOB message text
// (MessageText) character by character. Its text stepper, a task of the scheduler it is given,
// types the characters at the player's speed, stops at the waits of the markup with a wait
// animation, turns pages, draws the speaker's name in a name box and skips text when the
// fast-forward key is held, when the bound reading-mode part is in a skip mode, or when read text
// may be skipped.
//
// Borrowed: the message text and the scheduler (both outlive the window: the script engine owns
// them), the name box and the reading-mode part (parts of the same panel, forgotten through
// DropReferencesTo when they go), the wait animation's cell image (forgotten likewise) and the
// player seams (SobMessagePlayer). The stepper and the wait animation belong to the scheduler
// while queued; the window holds them through TaskPointers and cancels both in Release and in its
// destructor, so neither outlives the window. Game thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/interfaces/task_scheduling.h"
#include "framework/runtime/time_point.h"
#include "scenario/animation/layer_task.h"
#include "scenario/animation/random_strip_animation_task.h"
#include "scenario/interfaces/sob_message_player.h"
#include "scenario/text/text_window_part.h"

class CellImage;
class CheckPart;
class MessageText;
class SobMessageWindow;

// The text stepper: one step of the window's typing per scheduler run (never finished by itself;
// it pauses itself at the end of a message until the next one begins).
class SobTextStepper final : public WithDeletingDestructor<SobTextStepper, LayerTask> {
public:
    enum State : std::uint8_t {
        kStarting = 0,
        kTyping = 1,
        kWaiting = 2,
        kFinished = 3,
        kSkipped = 4,
    };
    // lastToken after a markup error.
    static constexpr std::uint8_t kMarkupError = 255;

    explicit SobTextStepper(SobMessageWindow& window) : m_window(window) {}

    std::int32_t XM_METHOD Step(std::uint32_t now) override;
    void XM_METHOD Finish() override {}

    // not a kind question: where the message text's stepping is.
    std::uint8_t state = kStarting;
    // not a kind question: the last token the stepping read.
    std::uint8_t lastToken = 0;
    // not a kind question: where the message text's stepping is.
    std::uint8_t pausedAtEnd = 0;
    std::uint8_t alreadyRead = 0;
    std::uint8_t skipping = 0;
    std::uint8_t instant = 0;
    // The time between two characters, and when the next is due (none: at once).
    TimeSpan interval = TimeSpan::Zero();
    std::optional<TimePoint> due;
    // 0 while no number tag changed the font size.
    // not a kind question: the size a size tag put aside.
    std::int32_t savedFontSize = 0;

private:
    SobMessageWindow& m_window;  // held: parent
};

class SobMessageWindow : public TextWindowPart {
public:
    static constexpr std::int32_t kTypeCode = 111;
    // Room of the name tag: 15 bytes and the terminator.
    static constexpr std::int32_t kNameTagSize = 16;

    SobMessageWindow();
    ~SobMessageWindow() override;

    std::int32_t TypeCode() override { return kTypeCode; }
    // The name box moves by the same offset.
    std::int32_t SetPosition(std::int32_t x, std::int32_t y) override;
    // The name box follows, shown only while the message has a name.
    void SetVisible(bool visible) override;
    // Also cancels the stepper and the wait animation.
    void Release() override;
    // Applied to the name box first; a shown wait animation then keeps the new background under it.
    std::int32_t SetBackground(std::uint8_t frameMode, std::uint32_t colour, std::uint8_t alpha,
                               bool redraw) override;
    // Forgets a name box, reading-mode part or wait-animation cell image about to go.
    void DropReferencesTo(const void* object) override;
    // Home(true); the name box is hidden.
    virtual void NewPage();

    // Given by the panel when it makes the window.
    void SetMessageText(MessageText* messageText) { m_messageText = messageText; }
    // The body of the message the window shows, or null.
    const char* MessageBody() const;
    void SetScheduler(TaskScheduler* scheduler) { m_scheduler = scheduler; }
    void SetPlayer(SobMessageSettingsSource* settings, SobMessageInput* input) {
        m_settings = settings;
        m_input = input;
    }
    // The group whose action map, pointer and buttons the clicks are read from while the window
    // is in no group itself (the game's part group); the window's own group comes first.
    void SetInputGroup(UiPartGroup* group) { m_inputGroup = group; }

    // 0; 1 without scheduler or message text; 2 the stepper cannot be queued; 3 the wait
    // animation cannot start; 2 the second name part is longer than 15 bytes (the tag keeps its
    // old value). Begins the current message: typed by the stepper or skipped.
    std::int32_t Begin(bool allowSkip);
    // As Begin without the wait animation; the first page is shown at once.
    std::int32_t Run();
    // 0; 1 without a stepper; 2 an unknown mode. 0 types the rest of the page at once (stopping at
    // a wait), 1 repeats that until a page wait or the end, 2 finishes the page passing every
    // wait, 3 continues after a wait (1 when the stepper was not waiting).
    std::int32_t StepByMode(std::int32_t mode);
    // Cancels a running wait animation and keeps the cell image for the next Begin.
    void SetWaitAnimation(CellImage* source);

    // Bindings. 0; 1 when the part is not of the type (5 for the name box, 1 for the mode part);
    // null unbinds. Binding a name box clears the name-shown flag.
    std::int32_t SetNameBox(UiPart* nameBox, std::uint8_t nameAlign);
    std::int32_t SetModePart(UiPart* modePart);
    void SetClickCompletesPage(bool on) { m_clickCompletesPage = on ? 1 : 0; }

    const char* NameTag() const { return m_nameTag; }
    bool NameShown() const { return m_nameShown != 0; }
    TextWindowPart* NameBox() const { return m_nameBox; }
    CheckPart* ModePart() const { return m_modePart; }
    SobTextStepper* Stepper() const { return m_stepper.Get(); }
    RandomStripAnimationTask* WaitAnimation() const { return m_waitAnimation.Get(); }
    bool WaitAnimationShown() const { return m_waitAnimationShown != 0; }
    bool ClickCompletesPage() const { return m_clickCompletesPage != 0; }

private:
    friend class SobTextStepper;

    // The stepper's step.
    void StepText(std::uint32_t now);
    // The typing task on the scheduler, made on first use; false when it cannot be made.
    bool EnsureStepper();
    std::int32_t BeginMessage(bool finishAtOnce, bool allowSkip);
    // Draws the first name part in the name box and takes the second as the tag; 2 when that is
    // longer than 15 bytes.
    std::int32_t ShowName();
    enum TypeMode { kOneChar, kToWait, kToPageEnd };
    // Runs the message's tokens: kOneChar until a character (or quoted string) was put, kToWait
    // until a wait or the end, kToPageEnd past the waits to the page's "&" or the end. A full
    // page drops the rest up to the "&" and ends as a wait (token 3). 1 on a markup error, else 0.
    std::int32_t RunTokens(TypeMode mode);
    std::int32_t TypeChars(bool all);
    // Puts the rest of the page (waits passed), then the stepper stops as at the message's end.
    void FinishPage();
    std::int32_t Continue();
    // The decide or page-forward action, or pointer button 0 away from the group's buttons, while
    // the window is visible and enabled and the group holds no press.
    bool IsClick();
    bool FastForwardHeld();
    // The reading-mode part is checked (a skip mode).
    bool ModePartSkips();
    // The font size a number tag asks for, within 1..the window height.
    void ApplyNumberTag(std::int32_t value);
    void RestoreFontSize();
    void PauseAtEnd();
    void ShowWaitAnimation(bool on);
    void CancelWaitAnimation();
    void CancelTasks();

    MessageText* m_messageText = nullptr;
    TaskScheduler* m_scheduler = nullptr;
    TaskPointer<SobTextStepper> m_stepper;
    TaskPointer<RandomStripAnimationTask> m_waitAnimation;
    std::uint8_t m_clickCompletesPage = 1;
    char m_nameTag[kNameTagSize] = {};
    CellImage* m_waitAnimationSource = nullptr;  // held: cell-listener
    TextWindowPart* m_nameBox = nullptr;  // held: panel-listener
    CheckPart* m_modePart = nullptr;  // held: panel-listener
    std::uint8_t m_nameAlign = 0;
    std::uint8_t m_nameShown = 0;
    std::uint8_t m_waitAnimationShown = 0;
    // A full page dropped its rest up to a "&": the typing after the wait starts a new page.
    std::uint8_t m_newPageDue = 0;
    SobMessageSettingsSource* m_settings = nullptr;
    SobMessageInput* m_input = nullptr;
    UiPartGroup* m_inputGroup = nullptr;  // held: outlives
};
