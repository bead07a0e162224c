// Commands 695 and 702-722: a slider's set-up, the panel's canvas and deletions, the part group,
// and the panel port over the real panel.
#include <cstring>
#include <memory>

#include "framework/app/framework_app.h"
#include "framework/runtime/time_span.h"
#include "framework/runtime/timer_resolution.h"
#include "game/app/application.h"
#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/device_command_services.h"
#include "game/commands/file_script_words.h"
#include "game/commands/surface_resolution.h"
#include "game/commands/ui_part_commands.h"
#include "game/commands/ui_part_pins.h"
#include "graphics/device/screen_device.h"
#include "scenario/text/game_part_group.h"
#include "scenario/ui/select_list_part.h"
#include "scenario/ui/slider_part_base.h"
#include "scenario/ui/ui_panel.h"
#include "scenario/ui/ui_part.h"
#include "framework/util/lookup_report.h"

using command_args::Bool;
using command_args::Byte;
using command_args::Int;

// ---------------------------------------------------------------- the real panel

std::int32_t PanelPort::NewTextButton(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                      std::int32_t height, bool withDisabledFace, const char* caption, Font* font,
                                      std::int32_t priority) {
    // The port's methods pass their arguments on unchanged and return the panel's own result.
    // Commands see only the UiPanelPort interface, so a panel set in UiPartServices can take the
    // place of this one.
    return m_panel.NewTextButton(out, x, y, width, height, withDisabledFace, caption, font, priority);
}
std::int32_t PanelPort::NewImageButton(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                       bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                       std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                       std::int32_t priority) {
    // Both face flags are plain bools side by side, as are the four trailing numbers; a swapped
    // pair would still compile, so the order must follow the panel's declaration.
    return m_panel.NewImageButton(out, x, y, fileName, withDisabledFace, withPressedFace, blendMode, alpha, keyX,
                                  keyY, priority);
}
std::int32_t PanelPort::NewImageObjectButton(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                             bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                             std::uint8_t alpha, std::int32_t priority) {
    // The variant for an image already at hand: it takes no key position, so the argument after
    // alpha is the priority and not keyX.
    return m_panel.NewImageObjectButton(out, x, y, image, withDisabledFace, withPressedFace, blendMode, alpha,
                                        priority);
}
std::int32_t PanelPort::NewCheckPart(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                     std::uint8_t kind, bool withDisabledFaces, UiPart* groupLeader,
                                     std::uint8_t blendMode, std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                     std::int32_t priority) {
    // The group leader is itself a part, so a command has to resolve its word to a live part
    // before calling this.
    return m_panel.NewCheckPart(out, x, y, fileName, kind, withDisabledFaces, groupLeader, blendMode, alpha, keyX,
                                keyY, priority);
}
std::int32_t PanelPort::NewCheckPartFromImage(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                              std::uint8_t kind, bool withDisabledFaces, UiPart* groupLeader,
                                              std::uint8_t blendMode, std::uint8_t alpha, std::int32_t priority) {
    // As with the image button, the variant that takes an image has no keyX and keyY between alpha
    // and priority.
    return m_panel.NewCheckPartFromImage(out, x, y, image, kind, withDisabledFaces, groupLeader, blendMode, alpha,
                                         priority);
}
std::int32_t PanelPort::NewFrameButtonPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height, std::uint32_t colour, std::uint32_t hoverColour,
                                           std::uint32_t pressedColour, std::int32_t priority) {
    // The three colours share one type and are told apart only by position: normal, hover,
    // pressed.
    return m_panel.NewFrameButtonPart(out, x, y, width, height, colour, hoverColour, pressedColour, priority);
}
std::int32_t PanelPort::NewTextBoxPart(UiPart** out, std::int32_t x, std::int32_t y, Font* font, std::int32_t length,
                                       std::int32_t margin, bool bordered, std::int32_t priority) {
    return m_panel.NewTextBoxPart(out, x, y, font, length, margin, bordered, priority);
}
std::int32_t PanelPort::NewTextBoxPartEx(UiPart** out, std::int32_t x, std::int32_t y, Font* font,
                                         std::int32_t lineCount, std::int32_t length, std::int32_t margin,
                                         std::int32_t lineSpacing, bool bordered, std::int32_t priority) {
    // The line count comes before the length here, whereas NewTextBoxPart has the length directly
    // after the font.
    return m_panel.NewTextBoxPartEx(out, x, y, font, lineCount, length, margin, lineSpacing, bordered, priority);
}
std::int32_t PanelPort::NewSliderPart(UiPart** out, std::int32_t x, std::int32_t y, bool vertical,
                                      std::int32_t breadth, std::uint32_t faceColour, std::uint32_t trackColour,
                                      std::uint32_t hoverColour, std::uint32_t pressedColour,
                                      std::uint32_t arrowColour, std::int32_t priority) {
    // The direction flag stands before the breadth here, while NewSliderPartEx takes it after the
    // file names and the disabled-face flag.
    return m_panel.NewSliderPart(out, x, y, vertical, breadth, faceColour, trackColour, hoverColour, pressedColour,
                                 arrowColour, priority);
}
std::int32_t PanelPort::NewSliderPartEx(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t trackX,
                                        std::int32_t trackY, const char* thumbFile, std::int32_t thumbStartCap,
                                        std::int32_t thumbEndCap, const char* trackFile, std::int32_t trackStartCap,
                                        std::int32_t trackEndCap, const char* decArrowFile,
                                        const char* incArrowFile, bool withDisabledFaces, bool vertical,
                                        std::uint8_t blendMode, std::uint8_t alpha, std::int32_t keyX,
                                        std::int32_t keyY, std::int32_t priority) {
    // Each of the thumb and track files is followed by its own start and end cap, so the caps have
    // to move together with their file name.
    return m_panel.NewSliderPartEx(out, x, y, trackX, trackY, thumbFile, thumbStartCap, thumbEndCap, trackFile,
                                   trackStartCap, trackEndCap, decArrowFile, incArrowFile, withDisabledFaces,
                                   vertical, blendMode, alpha, keyX, keyY, priority);
}
std::int32_t PanelPort::NewTextWindowPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                          std::int32_t height, Font* font, Font* rubyFont,
                                          const char* decorationName, const char* maskAName,
                                          const char* maskBName, std::int32_t priority) {
    return m_panel.NewTextWindowPart(out, x, y, width, height, font, rubyFont, decorationName, maskAName,
                                     maskBName, priority);
}
std::int32_t PanelPort::NewSobMessageWindow(UiPart** out, MessageText* messageText, TaskScheduler* scheduler,
                                            std::int32_t x, std::int32_t y, std::int32_t width,
                                            std::int32_t height, Font* font, Font* rubyFont,
                                            const char* decorationName, const char* maskAName,
                                            const char* maskBName, std::int32_t priority) {
    // Differs from NewTextWindowPart in the message text and scheduler, which come before the
    // position; the remaining arguments keep the same order.
    return m_panel.NewSobMessageWindow(out, messageText, scheduler, x, y, width, height, font, rubyFont,
                                       decorationName, maskAName, maskBName, priority);
}
std::int32_t PanelPort::NewListPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, std::int32_t spacing, Font* font, std::int32_t priority) {
    return m_panel.NewListPart(out, x, y, width, height, spacing, font, priority);
}
std::int32_t PanelPort::NewHitRectPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, std::int32_t focusX, std::int32_t focusY,
                                       bool pointerActive, bool activatable) {
    // Hit rectangles and hit maps are made without a priority, unlike the other kinds of part
    // created through this port.
    return m_panel.NewHitRectPart(out, x, y, width, height, focusX, focusY, pointerActive, activatable);
}
std::int32_t PanelPort::NewSelectListPart(UiPart** out, Font* font, std::int32_t height, std::int32_t width,
                                          std::int32_t x, std::int32_t y, const char* thumbFile,
                                          std::int32_t thumbStartCap, std::int32_t thumbEndCap,
                                          std::int32_t sliderLength, std::int32_t sliderX, std::int32_t sliderY,
                                          std::uint8_t blendMode, const char* markFile, std::int32_t spacing,
                                          std::int32_t priority) {
    // Height comes before width here, and both come before x and y, the reverse of the other
    // constructors. All four are of the same type, so the compiler would not notice a mix-up.
    return m_panel.NewSelectListPart(out, font, height, width, x, y, thumbFile, thumbStartCap, thumbEndCap,
                                     sliderLength, sliderX, sliderY, blendMode, markFile, spacing, priority);
}
std::int32_t PanelPort::NewHitMapPart(UiPart** out, const char* fileName, std::uint8_t regionCount, std::int32_t x,
                                      std::int32_t y, bool activatable) {
    return m_panel.NewHitMapPart(out, fileName, regionCount, x, y, activatable);
}
void PanelPort::BindCanvas(Canvas* canvas) { m_panel.BindCanvas(canvas); }
void PanelPort::DeleteParts() { m_panel.DeleteParts(); }
std::int32_t PanelPort::RemovePartsOfKind(std::int32_t tag, bool invert) {
    return m_panel.RemovePartsOfKind(tag, invert);
}
std::int32_t PanelPort::RemovePart(UiPart* part) { return m_panel.RemovePart(part); }
std::int32_t PanelPort::SetImeIndicator(Font* font, std::int32_t x, std::int32_t y) {
    return m_panel.SetImeIndicator(font, x, y);
}
void PanelPort::DropImeIndicator() { m_panel.DropImeIndicator(); }
// The panel decides whether a script's word still names one of its parts; the commands below treat
// null as a word they must not use.
UiPart* PanelPort::FindUiPart(std::uint32_t word) { return m_panel.FindUiPart(word); }

// ---------------------------------------------------------------- services and state

namespace {

// What the commands remember between calls and no panel or group holds for them. All of it goes
// back to these initial values in ResetUiPartCommandState.
struct CommandState {
    std::int32_t eventWord = 0;
    bool menuFlag = false;
    std::uint32_t menuValue = 0;
    std::uint32_t tooltipWord = 0;
};

CommandState& State() {
    // Made on first use, so a call during the start-up of another source file does not depend on
    // the order in which globals are initialised.
    static CommandState state;
    return state;
}

// The holder of the IME indicator's font pin.
const char kImeIndicatorHolder = 0;

// An application set in the services wins over the running one. The result is the framework's base
// type, which is all that the text capture command needs.
FrameworkApp* CommandApp() {
    if (UiPartServices().app) return UiPartServices().app;
    return Application::Current();
}

}  // namespace

// One object for the whole program, returned by reference so that its members can be set. A member
// left null means the running application's own object is used instead.
UiPartCommandServices& UiPartServices() {
    static UiPartCommandServices services;
    return services;
}

UiPanelPort* CommandPanel() {
    if (UiPartServices().panel) return UiPartServices().panel;
    Application* const app = Application::Current();
    if (!app) return nullptr;
    // The port of the running application's panel, made again when another application runs.
    static std::unique_ptr<PanelPort> port;
    // Comparing panel addresses notices a changed application. The static keeps ownership and the
    // old port is destroyed on replacement, so callers should fetch the pointer for each command
    // and not store it.
    if (!port || &port->Panel() != &app->Panel()) port = std::make_unique<PanelPort>(app->Panel());
    return port.get();
}

GamePartGroup* CommandPartGroup() {
    if (UiPartServices().group) return UiPartServices().group;
    Application* const app = Application::Current();
    // Null both when no application runs and when no group is set in the services; callers have to
    // expect it.
    return app ? &app->PartGroup() : nullptr;
}

std::uint32_t UiTooltipWord() { return State().tooltipWord; }
void SetUiTooltipWord(std::uint32_t word) { State().tooltipWord = word; }
bool UiMenuFlag() { return State().menuFlag; }
std::uint32_t UiMenuValue() { return State().menuValue; }
// Also gives up the indicator's font pin, which is held outside CommandState and would survive the
// assignment alone. The indicator itself is not dropped here; DeleteScriptParts does that.
void ResetUiPartCommandState() {
    State() = CommandState();
    ReleasePinned(&kImeIndicatorHolder, PinSlot::kFont);
}

// Clears the parts and the IME indicator together. Without a panel it returns early and leaves the
// pin alone too.
void DeleteScriptParts() {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return;
    panel->DeleteParts();
    panel->DropImeIndicator();
    // Comes last, so that the font stays pinned until the indicator using it has been dropped.
    ReleasePinned(&kImeIndicatorHolder, PinSlot::kFont);
}

// ---------------------------------------------------------------- commands

namespace {

constexpr std::uint32_t kMinusOne = static_cast<std::uint32_t>(-1);

// A word of 0 does not reach the panel, so "no part" and "unknown part" look alike to the caller.
// A command that must tell them apart, such as FocusPartBody, tests the word itself first.
UiPart* FindPart(std::uint32_t word) {
    UiPanelPort* const panel = CommandPanel();
    return panel && word != 0 ? panel->FindUiPart(word) : nullptr;
}

// The slider or select list a part word names (by type code), else null.
SliderPartBase* SliderOf(UiPart* part) {
    // The type code is what makes the static_cast valid, so it must be checked first. A null part
    // passes through as null, which lets callers hand in the result of FindPart untested.
    return part && lookup_report::KindOf(part, part->TypeCode() == kUiSlider) ? static_cast<SliderPartBase*>(part)
                                                                              : nullptr;
}
// Works like SliderOf; since a part has one type code, at most one of the two gives a result for
// it.
SelectListPart* SelectListOf(UiPart* part) {
    return part && lookup_report::KindOf(part, part->TypeCode() == kUiSelectList) ? static_cast<SelectListPart*>(part)
                                                                                  : nullptr;
}

// Gives -1 both for a word that names no part and for a part that is not a slider; otherwise the
// slider's own result is passed on.
std::uint32_t SetSliderRangeBody(std::uint32_t* w) {
    SliderPartBase* const slider = SliderOf(FindPart(w[0]));
    if (!slider) return kMinusOne;
    return static_cast<std::uint32_t>(
        slider->Setup(Int(w[1]), Int(w[2]), Int(w[3]), Int(w[4]), Int(w[5]), Int(w[6])));
}

std::uint32_t BindPartCanvasBody(std::uint32_t* w) {
    Canvas* canvas = nullptr;
    // A word that is no screen ends the command with the old binding intact. A screen without a
    // canvas does go on, and null is then bound to both the group and the panel.
    if (!CanvasAndBackBufferOfScreen(w[0], &canvas)) return 1;
    // The group draws its tooltip into the canvas's list over the screen's back buffer.
    if (GamePartGroup* const group = CommandPartGroup()) group->BindCanvas(canvas);
    // The panel gets the same canvas as the group, so that parts and tooltip go to the same
    // screen.
    if (UiPanelPort* const panel = CommandPanel()) panel->BindCanvas(canvas);
    return 0;
}

// A delay or duration the span refuses (a negative one would hold a tip back, or up, for weeks)
// changes nothing; a duration of 0 keeps the tip up until the pointer leaves.
std::uint32_t SetTooltipTimingBody(std::uint32_t* w) {
    const std::optional<TimeSpan> delay = TimeSpan::FromWord(Int(w[1]));
    const std::optional<TimeSpan> duration = TimeSpan::FromWord(Int(w[2]), TimeSpan::Endless::kAtZero);
    // Both times are checked before either is used: with a good delay and a duration of -1,
    // neither time, nor the switch in w[0], nor the tooltip word changes.
    if (!delay || !duration) return 0;
    if (GamePartGroup* const group = CommandPartGroup()) group->SetTooltipTiming(Bool(w[0]), *delay, *duration);
    // Kept even when there is no group to receive the timing; UiTooltipWord hands it out later.
    State().tooltipWord = w[3];
    return 0;
}

std::uint32_t SetPartCursorKindBody(std::uint32_t* w) {
    GamePartGroup* const group = CommandPartGroup();
    // The && binds more tightly than the ?:, so a missing group and a refused cursor kind both
    // give 0.
    return group && group->SetCursorKind(Int(w[0])) ? 1 : 0;
}

std::uint32_t ResetPartGroupBody(std::uint32_t*) {
    // The waiting event goes first, so that a script does not take an event from before the reset.
    State().eventWord = -1;
    if (GamePartGroup* const group = CommandPartGroup()) group->Reset();
    return 0;
}

std::uint32_t ProcessPartPointerBody(std::uint32_t*) {
    GamePartGroup* const group = CommandPartGroup();
    // The time is read once here and handed in, so the group handles the whole step against a
    // single moment.
    return group ? static_cast<std::uint32_t>(group->ProcessPointer(CurrentTimeMs())) : 0;
}

std::uint32_t TakePartEventBody(std::uint32_t*) {
    // Read before it is overwritten, so an event is handed out once: if the word is 5, this call
    // answers 5 and the next one -1, unless a new event has come in between.
    const std::int32_t word = State().eventWord;
    State().eventWord = -1;
    return static_cast<std::uint32_t>(word);
}

std::uint32_t FocusPartBody(std::uint32_t* w) {
    GamePartGroup* const group = CommandPartGroup();
    if (!group) return 1;
    // 0 is a valid request and goes to the group as a null part, unlike a nonzero word that finds
    // nothing, which is answered with 2 below.
    if (w[0] == 0) return static_cast<std::uint32_t>(group->FocusPart(nullptr));
    UiPart* const part = FindPart(w[0]);
    // A word that names no live part names no member either.
    if (!part) return 2;
    return static_cast<std::uint32_t>(group->FocusPart(part));
}

// Shared by the two group value commands, which answer 0 whatever their arguments.
std::uint32_t ZeroBody(std::uint32_t*) { return 0; }

std::uint32_t DeleteAllPartsBody(std::uint32_t*) {
    // Deletes the parts only: unlike DeleteScriptParts, it neither drops the IME indicator nor
    // releases its font pin.
    if (UiPanelPort* const panel = CommandPanel()) panel->DeleteParts();
    return 0;
}

std::uint32_t SwapMenuFlagBody(std::uint32_t* w) {
    // The old flag has to be read before the new one is stored. A script can keep the answer and
    // pass it back later to restore the earlier setting.
    const bool previous = State().menuFlag;
    State().menuFlag = Bool(w[0]);
    return previous ? 1 : 0;
}

std::uint32_t SetMenuValueBody(std::uint32_t* w) {
    // Stored as the raw word, without any check or conversion, and returned in the same form by
    // UiMenuValue.
    State().menuValue = w[0];
    return 0;
}

std::uint32_t RemovePartsOfKindBody(std::uint32_t* w) {
    // The panel's result is not passed on: the script gets 0 whether or not anything was removed.
    if (UiPanelPort* const panel = CommandPanel()) panel->RemovePartsOfKind(Int(w[0]), Bool(w[1]));
    return 0;
}

// Takes the address of a script variable holding the part word, not the part word itself, so that
// the variable can be cleared once the part is gone.
std::uint32_t RemovePartBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    // The block may lie in memory of the part (its text), which goes with it: its word is read
    // first.
    const std::uint32_t variable = w[0];
    std::uint32_t handle = 0;
    // No variable to read: as for a null part.
    if (!panel || !file_script_words::ReadWord(variable, &handle)) return 1;
    // Remains null when the variable holds 0, and the panel's RemovePart then decides the answer
    // for a null part.
    UiPart* part = nullptr;
    if (handle != 0) {
        part = panel->FindUiPart(handle);
        // A deleted or forged word is no part of the panel.
        if (!part) return 2;
    }
    const std::int32_t result = panel->RemovePart(part);
    // Uses the saved address because w may no longer be readable. Only a successful removal clears
    // the variable; after a 1 or 2 it keeps the old word.
    if (result == 0) script_memory::WriteWord(variable, 0);
    return static_cast<std::uint32_t>(result);
}

// Sliders and select lists enter the group through their own JoinGroup, other parts through the
// group's InsertPart. The special kinds must be tried first, or they would be inserted like simple
// parts.
std::uint32_t AddPartToGroupBody(std::uint32_t* w) {
    UiPart* const part = FindPart(w[0]);
    if (!part) return kMinusOne;
    GamePartGroup* const group = CommandPartGroup();
    // The group is passed on even when it is null, so JoinGroup settles that case; for a simple
    // part the last line of this body answers 1.
    if (SliderPartBase* const slider = SliderOf(part)) return static_cast<std::uint32_t>(slider->JoinGroup(group, Int(w[1])));
    if (SelectListPart* const list = SelectListOf(part))
        return static_cast<std::uint32_t>(list->JoinGroup(group, Int(w[1])));
    return group ? static_cast<std::uint32_t>(group->InsertPart(part, Int(w[1]))) : 1;
}

std::uint32_t RemovePartFromGroupBody(std::uint32_t* w) {
    UiPart* const part = FindPart(w[0]);
    if (!part) return 0;
    // LeaveGroup takes no group argument, so these parts do not depend on which group the services
    // name now. Only sliders and select lists can answer 1; for a simple part the result is 0 even
    // if it was removed.
    if (SliderPartBase* const slider = SliderOf(part)) return slider->LeaveGroup() ? 1 : 0;
    if (SelectListPart* const list = SelectListOf(part)) return list->LeaveGroup() ? 1 : 0;
    if (GamePartGroup* const group = CommandPartGroup()) group->RemovePart(part);
    return 0;
}

std::uint32_t ClearPartGroupBody(std::uint32_t*) {
    // Empties the group through Clear, whereas ResetPartGroupBody calls Reset and also discards
    // the waiting event.
    if (GamePartGroup* const group = CommandPartGroup()) group->Clear();
    return 0;
}

std::uint32_t AttachTextCaptureBody(std::uint32_t* w) {
    FrameworkApp* const app = CommandApp();
    if (!app) return 0;
    HWND window = nullptr;
    // A window set in the services comes before the application's main window. With w[0] off, the
    // handle stays null and is passed on like that.
    if (Bool(w[0])) window = UiPartServices().captureWindow ? UiPartServices().captureWindow : app->MainWindow().Handle();
    app->AttachTextCapture(window);
    return 0;
}

std::uint32_t SetImeIndicatorBody(std::uint32_t* w) {
    UiPanelPort* const panel = CommandPanel();
    if (!panel) return 0;
    // The address of the constant, not its value, identifies the pin's holder. Keeping and
    // releasing must use the same address, as the two reset routines above do.
    const void* const holder = &kImeIndicatorHolder;
    // A font word of 0 removes the indicator. As elsewhere, it is dropped before its font pin is
    // released.
    if (w[0] == 0) {
        panel->DropImeIndicator();
        ReleasePinned(holder, PinSlot::kFont);
        return 0;
    }
    ScreenDevice* const device = CommandScreenDevice();
    Font* const font = device ? device->FindFont(w[0]) : nullptr;
    // Neither the indicator nor the pin has been touched yet, so an unknown font leaves the
    // previous indicator working with its font.
    if (!font) return kMinusOne;
    // The result decides the pin: 0 pins the new font, 1 leaves the old pin because the old
    // indicator is still there, and any other code releases it because no indicator is left to
    // need it.
    const std::int32_t result = panel->SetImeIndicator(font, Int(w[1]), Int(w[2]));
    // A failed indicator is gone; a panel without a canvas kept the one it had.
    if (result == 0)
        KeepPinned(holder, PinSlot::kFont, w[0]);
    else if (result != 1)
        ReleasePinned(holder, PinSlot::kFont);
    return static_cast<std::uint32_t>(result);
}

std::uint32_t PushPartGroupStateBody(std::uint32_t*) {
    GamePartGroup* const group = CommandPartGroup();
    // Having no group answers 1, the same as this command's failure value, so a script can test
    // for 0 to learn that the state was saved.
    return group ? static_cast<std::uint32_t>(group->PushState()) : 1;
}

std::uint32_t PopPartGroupStateBody(std::uint32_t*) {
    GamePartGroup* const group = CommandPartGroup();
    // Restores through the same group lookup as the push, so both must run while the same group is
    // current to form a pair.
    return group ? static_cast<std::uint32_t>(group->PopState()) : 1;
}

}  // namespace

std::uint32_t XM_CDECL CmdSetSliderRange(std::uint32_t* arguments) {
    // The body is a template argument and so fixed at compile time; the number after it is the
    // command's failure value. Here -1 matches what the body answers when the word names no
    // slider.
    return GuardedCommand<SetSliderRangeBody, -1>(arguments);
}
std::uint32_t XM_CDECL CmdBindPartCanvas(std::uint32_t* arguments) {
    // 1 is also the body's answer for a word that is no screen.
    return GuardedCommand<BindPartCanvasBody, 1>(arguments);
}
std::uint32_t XM_CDECL CmdSetTooltipTiming(std::uint32_t* arguments) {
    return GuardedCommand<SetTooltipTimingBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdSetPartCursorKind(std::uint32_t* arguments) {
    return GuardedCommand<SetPartCursorKindBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdResetPartGroup(std::uint32_t* arguments) {
    return GuardedCommand<ResetPartGroupBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdProcessPartPointer(std::uint32_t* arguments) {
    return GuardedCommand<ProcessPartPointerBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdTakePartEvent(std::uint32_t* arguments) {
    // The failure value equals the word left behind after an event was taken, so a script reads it
    // as no event waiting.
    return GuardedCommand<TakePartEventBody, -1>(arguments);
}
std::uint32_t XM_CDECL CmdFocusPart(std::uint32_t* arguments) {
    // Uses 2, the answer for a word without a live part, and not the 1 that stands for a missing
    // group.
    return GuardedCommand<FocusPartBody, 2>(arguments);
}
std::uint32_t XM_CDECL CmdGetPartGroupValueA(std::uint32_t* arguments) {
    // This command and the next have separate exported names but run the same body, so a change to
    // ZeroBody affects both.
    return GuardedCommand<ZeroBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdGetPartGroupValueB(std::uint32_t* arguments) {
    return GuardedCommand<ZeroBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdDeleteAllParts(std::uint32_t* arguments) {
    return GuardedCommand<DeleteAllPartsBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdSwapMenuFlag(std::uint32_t* arguments) {
    return GuardedCommand<SwapMenuFlagBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdSetMenuValue(std::uint32_t* arguments) {
    return GuardedCommand<SetMenuValueBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdRemovePartsOfKind(std::uint32_t* arguments) {
    return GuardedCommand<RemovePartsOfKindBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdRemovePart(std::uint32_t* arguments) {
    // 1 is what the body gives when there is no panel or no readable variable; 2 stays reserved
    // for a word that is no part of the panel.
    return GuardedCommand<RemovePartBody, 1>(arguments);
}
std::uint32_t XM_CDECL CmdAddPartToGroup(std::uint32_t* arguments) {
    // -1 agrees with the body's answer for a word that names no part, and differs from the 1 for a
    // missing group.
    return GuardedCommand<AddPartToGroupBody, -1>(arguments);
}
std::uint32_t XM_CDECL CmdRemovePartFromGroup(std::uint32_t* arguments) {
    return GuardedCommand<RemovePartFromGroupBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdClearPartGroup(std::uint32_t* arguments) {
    return GuardedCommand<ClearPartGroupBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdAttachTextCapture(std::uint32_t* arguments) {
    return GuardedCommand<AttachTextCaptureBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdSetImeIndicator(std::uint32_t* arguments) {
    return GuardedCommand<SetImeIndicatorBody, 0>(arguments);
}
std::uint32_t XM_CDECL CmdPushPartGroupState(std::uint32_t* arguments) {
    return GuardedCommand<PushPartGroupStateBody, 1>(arguments);
}
std::uint32_t XM_CDECL CmdPopPartGroupState(std::uint32_t* arguments) {
    // Matches the push command: 1 on failure and for a missing group alike.
    return GuardedCommand<PopPartGroupStateBody, 1>(arguments);
}
