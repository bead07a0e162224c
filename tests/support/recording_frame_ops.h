// A TgsFrameOps double that records every call as "Name(arg, ...)" (strings quoted, null as
// null, flags as 0/1) and answers with the results a test sets per operation name (0 otherwise).
// SettingByte, ButtonState, NameCurrentText and LookUpSlot answer from the fields below.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "framework/runtime/time_span.h"
#include "scenario/tgs/tgs_frame_ops.h"

namespace testsupport {

// Stands in for the frame operations in tests: nothing is drawn, played or waited for, and a call
// leaves only a line of text and an answer. Except for ButtonState, an override turns its
// arguments into text with the Arg overloads and passes them through Record or RecordList, which
// append to calls. Operations with a numeric status then ask Result, which looks in resultQueues
// first and in results second. A test fills the public fields before running the code under test,
// then compares calls or Joined with the expected sequence.
class RecordingFrameOps final : public TgsFrameOps {
public:
    ~RecordingFrameOps() = default;

    // Lines stand in the order the operations were called. Nothing in the class empties the list,
    // so a test that checks several steps with one object has to clear it between them.
    std::vector<std::string> calls;
    // The key is the bare operation name, such as "ClickWait", without brackets or arguments. An
    // entry is not used up: it answers each later call of that operation, whatever arguments that
    // call has.
    std::map<std::string, std::int32_t> results;
    // Results handed out one per call before `results` applies (first in, first out).
    std::map<std::string, std::vector<std::int32_t>> resultQueues;
    // Zero-filled, so a setting reads as 0 until the test writes its byte here.
    std::uint8_t settings[256] = {};
    // Ten entries that start at 1, so ButtonState answers 1 for buttons 0 to 9 until a test or
    // SetButtonState stores something else.
    std::int32_t buttons[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // One answer for the whole object: NameCurrentText returns it for whatever flag number it is
    // given.
    bool textRead = false;
    // Shared by all slots. LookUpSlot returns it without regard to index, page or group, so a test
    // that needs two different answers must change it between the calls.
    bool slotExists = true;
    // Handed out through LookUpSlot's empty pointer, and independent of slotExists: both values
    // are passed on just as the test set them.
    bool slotEmpty = false;
    // Run as ShowChoices starts, before it takes the choices: what the frame's click wait before
    // the list may do (the system scripts it runs).
    std::function<void()> beforeChoices;

    // Puts the whole record on one line for a single comparison. After FlushText and ClickWait(0,
    // true) it gives "FlushText() ClickWait(0, 1)"; with no calls it gives an empty string.
    // Arguments are themselves separated by a comma and a space, so the result cannot be split
    // back into calls at the spaces.
    std::string Joined() const {
        std::string all;
        // The space goes in front of a call once there is text before it, which leaves none at
        // either end. Testing the text instead of an index works because a recorded line is never
        // empty: it has at least its brackets.
        for (const std::string& call : calls) all += (all.empty() ? "" : " ") + call;
        return all;
    }

    // Shows the pattern the status operations follow: the call is recorded first, then the answer
    // is looked up under the same name. The name is spelled twice, once for the record and once
    // for Result, and the two must agree or a test's entry would not be found.
    std::int32_t FlushText() override {
        Record("FlushText", {});
        return static_cast<std::int32_t>(Result("FlushText"));
    }
    std::int32_t NewPage() override {
        Record("NewPage", {});
        return static_cast<std::int32_t>(Result("NewPage"));
    }
    // The answer comes from results and not from the settings array, so changing a setting byte
    // does not by itself make this report a skip.
    std::int32_t CheckSettingSkip() override {
        Record("CheckSettingSkip", {});
        return static_cast<std::int32_t>(Result("CheckSettingSkip"));
    }
    // Having no return value, this operation never consults Result; an entry under its name in
    // results or resultQueues has no effect. The same goes for the other void operations.
    void FinishAllReveals() override {
        Record("FinishAllReveals", {});
    }
    // Returns at once instead of waiting for a click. A test that plays several waits with
    // different outcomes queues them in resultQueues["ClickWait"], one number for each wait.
    std::int32_t ClickWait(std::int32_t mode, bool freshText) override {
        Record("ClickWait", {Arg(mode), Arg(freshText)});
        return static_cast<std::int32_t>(Result("ClickWait"));
    }
    std::int32_t ChoiceWait() override {
        Record("ChoiceWait", {});
        return static_cast<std::int32_t>(Result("ChoiceWait"));
    }
    // Writes the choice texts first, then count and flagBase. Choices "Yes" and "No" with flagBase
    // 100 are recorded as ShowChoices("Yes", "No", 2, 100). With a count of 0 the pointer array is
    // not read and the record is ShowChoices(0, 100). The array must hold at least count pointers,
    // though single ones may be null.
    std::int32_t ShowChoices(const char* const* choices, std::int32_t count, std::int32_t flagBase) override {
        // Operations the hook calls on this object are recorded ahead of the ShowChoices line,
        // because that line is added only further down. The test for a set hook is needed since
        // calling an empty std::function throws.
        if (beforeChoices) beforeChoices();
        // The number of arguments is known only at run time, so they are gathered in a vector and
        // go straight to RecordList; Record takes a braced list whose length is fixed in the
        // source.
        std::vector<std::string> args;
        for (std::int32_t i = 0; i < count; ++i) args.push_back(Arg(choices[i]));
        args.push_back(Arg(count));
        args.push_back(Arg(flagBase));
        RecordList("ShowChoices", args);
        return Result("ShowChoices");
    }
    // Only the record shows the disabling. A following ShowChoices still lists the choices exactly
    // as its caller passes them.
    void MarkChoiceDisabled(std::int32_t n) override {
        Record("MarkChoiceDisabled", {Arg(n)});
    }
    void SetSceneTitle(const char* title) override {
        Record("SetSceneTitle", {Arg(title)});
    }
    // The flag number is recorded but does not select the answer, and the call does not turn
    // textRead to true; asking twice gives the same reply unless the test changes the field.
    bool NameCurrentText(std::int32_t readFlagNumber) override {
        Record("NameCurrentText", {Arg(readFlagNumber)});
        return textRead;
    }
    // The read is recorded even when the index is outside the array, so a test can see which
    // settings were consulted and in what order.
    std::uint8_t SettingByte(std::uint32_t index) override {
        Record("SettingByte", {Arg(index)});
        // The elements are single bytes, so sizeof equals the number of entries, 256. Index 255 is
        // the last one read from the array; 256 and above give 0. The index is unsigned, so a
        // negative number converted by the caller becomes huge and also gives 0.
        return index < sizeof settings ? settings[index] : 0;
    }
    // Leaves no line in calls, unlike SettingByte, so expected sequences must not list button
    // reads. A number outside 0 to 9 answers 0, which differs from the starting value 1 of the
    // real entries.
    std::int32_t ButtonState(std::int32_t n) override {
        return n >= 0 && n < 10 ? buttons[n] : 0;
    }
    // One of the few operations with a lasting effect here: the state is kept for later
    // ButtonState calls. SetButtonState(3, 0) makes ButtonState(3) answer 0 from then on.
    void SetButtonState(std::int32_t n, std::int32_t state) override {
        Record("SetButtonState", {Arg(n), Arg(state)});
        // A number outside the ten entries is recorded like the others but stored nowhere, so
        // SetButtonState(12, 1) shows up in calls while ButtonState(12) still answers 0.
        if (n >= 0 && n < 10) buttons[n] = state;
    }
    std::int32_t StopSkip() override {
        Record("StopSkip", {});
        return static_cast<std::int32_t>(Result("StopSkip"));
    }
    // No time passes. The span is recorded as the plain number Ms() gives, so a cuttable wait of
    // 500 ms reads WaitMs(500, 1), and the result says how the wait is supposed to have ended.
    std::int32_t WaitMs(TimeSpan ms, bool cuttable) override {
        Record("WaitMs", {Arg(ms.Ms()), Arg(cuttable)});
        return static_cast<std::int32_t>(Result("WaitMs"));
    }
    // Recorded and answered under its own name: a result set for "WaitMs" does not apply here, and
    // an expected sequence shows which of the two waits was chosen.
    std::int32_t WaitMsUncut(TimeSpan ms) override {
        Record("WaitMsUncut", {Arg(ms.Ms())});
        return static_cast<std::int32_t>(Result("WaitMsUncut"));
    }
    void NewLineInWindow() override {
        Record("NewLineInWindow", {});
    }
    void BeginRubySpan() override {
        Record("BeginRubySpan", {});
    }
    // The text is put between quotes as it is. Quotes or brackets inside it are not escaped, so
    // such characters appear unchanged in the line.
    void DrawRuby(const char* text) override {
        Record("DrawRuby", {Arg(text)});
    }
    // The selection is not remembered. Later window operations record the window number their
    // caller passes, not the one chosen here.
    std::int32_t SelectWindow(std::int32_t window) override {
        Record("SelectWindow", {Arg(window)});
        return static_cast<std::int32_t>(Result("SelectWindow"));
    }
    // The six numbers are written in parameter order, without names, so a test that compares the
    // line also catches swapped arguments such as x and y.
    std::int32_t SetWindowPlacement(std::int32_t anchorMode, std::int32_t x, std::int32_t y, std::int32_t frameImage, std::int32_t opacity, std::int32_t window) override {
        Record("SetWindowPlacement", {Arg(anchorMode), Arg(x), Arg(y), Arg(frameImage), Arg(opacity), Arg(window)});
        return static_cast<std::int32_t>(Result("SetWindowPlacement"));
    }
    std::int32_t PlaceWindowAtSlot(std::int32_t slot, std::int32_t dx, std::int32_t dy, std::int32_t group) override {
        Record("PlaceWindowAtSlot", {Arg(slot), Arg(dx), Arg(dy), Arg(group)});
        return static_cast<std::int32_t>(Result("PlaceWindowAtSlot"));
    }
    // The flag comes before the window number: showing window 2 reads ShowWindows(1, 2), and
    // hiding it ShowWindows(0, 2).
    std::int32_t ShowWindows(bool show, std::int32_t window) override {
        Record("ShowWindows", {Arg(show), Arg(window)});
        return static_cast<std::int32_t>(Result("ShowWindows"));
    }
    std::int32_t ClearWindows(std::int32_t window) override {
        Record("ClearWindows", {Arg(window)});
        return static_cast<std::int32_t>(Result("ClearWindows"));
    }
    // A 300 ms fade-in that may not be cut short reads FadeWindows(1, 300, 0). The first and last
    // numbers are flags and the middle one is the length.
    std::int32_t FadeWindows(bool fadeIn, TimeSpan ms, bool cuttable) override {
        Record("FadeWindows", {Arg(fadeIn), Arg(ms.Ms()), Arg(cuttable)});
        return static_cast<std::int32_t>(Result("FadeWindows"));
    }
    // Differs from ShowWindows in name, in its second argument and in having no status, so
    // expected lines for the two cannot stand in for each other.
    void SetWindowsVisible(bool show, bool withBar) override {
        Record("SetWindowsVisible", {Arg(show), Arg(withBar)});
    }
    std::int32_t AnimateMessageWindow(const char* script, std::int32_t speed, std::int32_t window) override {
        Record("AnimateMessageWindow", {Arg(script), Arg(speed), Arg(window)});
        return static_cast<std::int32_t>(Result("AnimateMessageWindow"));
    }
    std::int32_t ApplyWindowPanime(const char* script, std::int32_t window) override {
        Record("ApplyWindowPanime", {Arg(script), Arg(window)});
        return static_cast<std::int32_t>(Result("ApplyWindowPanime"));
    }
    std::int32_t WaitWindowEffect(std::int32_t window, bool mayCutShort) override {
        Record("WaitWindowEffect", {Arg(window), Arg(mayCutShort)});
        return static_cast<std::int32_t>(Result("WaitWindowEffect"));
    }
    std::int32_t StopWindowEffect(std::int32_t window) override {
        Record("StopWindowEffect", {Arg(window)});
        return static_cast<std::int32_t>(Result("StopWindowEffect"));
    }
    std::int32_t SetBackgroundImage(const char* name, std::int32_t page) override {
        Record("SetBackgroundImage", {Arg(name), Arg(page)});
        return static_cast<std::int32_t>(Result("SetBackgroundImage"));
    }
    // The colour is unsigned and prints in decimal, not hex: 0xFF0000 is recorded as 16711680.
    // Values with the top bit set stay positive, so 0xFF000000 becomes 4278190080.
    std::int32_t ClearBackground(std::uint32_t colour, std::int32_t page) override {
        Record("ClearBackground", {Arg(colour), Arg(page)});
        return static_cast<std::int32_t>(Result("ClearBackground"));
    }
    std::int32_t SetBackgroundColour(std::uint32_t colour, std::int32_t page) override {
        Record("SetBackgroundColour", {Arg(colour), Arg(page)});
        return static_cast<std::int32_t>(Result("SetBackgroundColour"));
    }
    // The flip and letterbox arguments are integers here, not bool, so they print with the value
    // passed: a flipH of 2 is recorded as 2 and not reduced to 1.
    std::int32_t FilterBackground(std::int32_t filter, std::int32_t flipH, std::int32_t flipV, std::int32_t letterbox, std::int32_t page) override {
        Record("FilterBackground", {Arg(filter), Arg(flipH), Arg(flipV), Arg(letterbox), Arg(page)});
        return static_cast<std::int32_t>(Result("FilterBackground"));
    }
    std::int32_t BlurBackground(std::int32_t radius, std::int32_t page) override {
        Record("BlurBackground", {Arg(radius), Arg(page)});
        return static_cast<std::int32_t>(Result("BlurBackground"));
    }
    std::int32_t ScrollBackground(std::int32_t x, std::int32_t y, std::int32_t page) override {
        Record("ScrollBackground", {Arg(x), Arg(y), Arg(page)});
        return static_cast<std::int32_t>(Result("ScrollBackground"));
    }
    // Mixes both kinds of switch: freeze is a bool and can only print 0 or 1, while hideSecondList
    // is an integer and prints whatever number came in.
    std::int32_t FreezeBackground(bool freeze, std::int32_t page, std::int32_t hideSecondList) override {
        Record("FreezeBackground", {Arg(freeze), Arg(page), Arg(hideSecondList)});
        return static_cast<std::int32_t>(Result("FreezeBackground"));
    }
    std::int32_t SetBackgroundRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, std::int32_t page) override {
        Record("SetBackgroundRect", {Arg(left), Arg(top), Arg(width), Arg(height), Arg(page)});
        return static_cast<std::int32_t>(Result("SetBackgroundRect"));
    }
    // The zoom arrives as text and is recorded in quotes without being parsed. "150" and "150.0"
    // therefore make different lines even if they mean the same factor.
    std::int32_t ZoomBackground(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t page) override {
        Record("ZoomBackground", {Arg(zoom), Arg(cx), Arg(cy), Arg(page)});
        return static_cast<std::int32_t>(Result("ZoomBackground"));
    }
    std::int32_t RotateBackground(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y, std::int32_t page) override {
        Record("RotateBackground", {Arg(angle), Arg(zoom), Arg(x), Arg(y), Arg(page)});
        return static_cast<std::int32_t>(Result("RotateBackground"));
    }
    std::int32_t SetBackgroundAnime(const char* name, std::int32_t range, std::int32_t frame, std::int32_t page) override {
        Record("SetBackgroundAnime", {Arg(name), Arg(range), Arg(frame), Arg(page)});
        return static_cast<std::int32_t>(Result("SetBackgroundAnime"));
    }
    // Here the page is the first argument, while SetBackgroundAnime above takes it last. Expected
    // lines have to follow the order of each signature.
    std::int32_t ControlBackgroundAnime(std::int32_t page, std::int32_t code, std::int32_t a, std::int32_t b) override {
        Record("ControlBackgroundAnime", {Arg(page), Arg(code), Arg(a), Arg(b)});
        return static_cast<std::int32_t>(Result("ControlBackgroundAnime"));
    }
    std::int32_t WaitBackgroundAnimeLabel(std::int32_t page) override {
        Record("WaitBackgroundAnimeLabel", {Arg(page)});
        return static_cast<std::int32_t>(Result("WaitBackgroundAnimeLabel"));
    }
    // The mayCutShort flag is recorded but does not influence the answer; a test that wants a wait
    // to look interrupted sets the result itself.
    std::int32_t WaitBackgroundAnime(std::int32_t page, bool mayCutShort) override {
        Record("WaitBackgroundAnime", {Arg(page), Arg(mayCutShort)});
        return static_cast<std::int32_t>(Result("WaitBackgroundAnime"));
    }
    void SetCharacterTint(bool on) override {
        Record("SetCharacterTint", {Arg(on)});
    }
    std::int32_t StartBgZoom(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t duration, const char* easing, std::int32_t page) override {
        Record("StartBgZoom", {Arg(zoom), Arg(cx), Arg(cy), Arg(duration), Arg(easing), Arg(page)});
        return static_cast<std::int32_t>(Result("StartBgZoom"));
    }
    std::int32_t StartBgRot(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y, std::int32_t duration, const char* easing, std::int32_t page) override {
        Record("StartBgRot", {Arg(angle), Arg(zoom), Arg(x), Arg(y), Arg(duration), Arg(easing), Arg(page)});
        return static_cast<std::int32_t>(Result("StartBgRot"));
    }
    // Seven arguments with the script as the only quoted one, in second place after the page. The
    // numeric flags are recorded with their raw values.
    std::int32_t StartBgPanime(std::int32_t page, const char* script, std::int32_t duration, std::int32_t cacheFlag, std::int32_t snapshotFlag, std::int32_t hideSecondList, std::int32_t slot) override {
        Record("StartBgPanime", {Arg(page), Arg(script), Arg(duration), Arg(cacheFlag), Arg(snapshotFlag), Arg(hideSecondList), Arg(slot)});
        return static_cast<std::int32_t>(Result("StartBgPanime"));
    }
    std::int32_t ApplyBgPanime(const char* script, std::int32_t page) override {
        Record("ApplyBgPanime", {Arg(script), Arg(page)});
        return static_cast<std::int32_t>(Result("ApplyBgPanime"));
    }
    // The whole argument block becomes one argument in braces. Its fields are turned into text
    // during the call, so the caller may reuse or change the struct afterwards without altering
    // the record.
    std::int32_t StartBgBlur(const TgsBgBlurArgs& args) override {
        Record("StartBgBlur", {Arg(args)});
        return static_cast<std::int32_t>(Result("StartBgBlur"));
    }
    // Takes the same struct as StartBgBlur and prints it the same way; only the name in the line,
    // and the key of the result, tell the two apart.
    std::int32_t StartBgBlurPath(const TgsBgBlurArgs& args) override {
        Record("StartBgBlurPath", {Arg(args)});
        return static_cast<std::int32_t>(Result("StartBgBlurPath"));
    }
    // Position and page are numbers but zoom and angle are texts, so a line looks like
    // ApplyBgBlurText(10, 20, "1.5", "90", 0). A missing text shows as null without quotes.
    std::int32_t ApplyBgBlurText(std::int32_t x, std::int32_t y, const char* zoom, const char* angle, std::int32_t page) override {
        Record("ApplyBgBlurText", {Arg(x), Arg(y), Arg(zoom), Arg(angle), Arg(page)});
        return static_cast<std::int32_t>(Result("ApplyBgBlurText"));
    }
    std::int32_t WaitPageEffect(std::int32_t page, bool mayCutShort) override {
        Record("WaitPageEffect", {Arg(page), Arg(mayCutShort)});
        return static_cast<std::int32_t>(Result("WaitPageEffect"));
    }
    void StopPageEffect(std::int32_t page) override {
        Record("StopPageEffect", {Arg(page)});
    }
    std::int32_t StartNoise(std::int32_t slot, std::int32_t opacity, std::int32_t canvas0, std::int32_t canvas1) override {
        Record("StartNoise", {Arg(slot), Arg(opacity), Arg(canvas0), Arg(canvas1)});
        return static_cast<std::int32_t>(Result("StartNoise"));
    }
    // Nine integers in a row, from page to edgeFill. Nothing in the line labels them, so their
    // order in the braces must stay that of the signature for existing expectations to hold.
    std::int32_t StartBgRastHaze(std::int32_t page, std::int32_t index, std::int32_t amplitude, std::int32_t length, std::int32_t period, std::int32_t duration, std::int32_t fadeIn, std::int32_t fadeOut, std::int32_t edgeFill) override {
        Record("StartBgRastHaze", {Arg(page), Arg(index), Arg(amplitude), Arg(length), Arg(period), Arg(duration), Arg(fadeIn), Arg(fadeOut), Arg(edgeFill)});
        return static_cast<std::int32_t>(Result("StartBgRastHaze"));
    }
    std::int32_t StartBgLoop(std::int32_t page, std::int32_t direction, std::int32_t period, std::int32_t cycles) override {
        Record("StartBgLoop", {Arg(page), Arg(direction), Arg(period), Arg(cycles)});
        return static_cast<std::int32_t>(Result("StartBgLoop"));
    }
    std::int32_t StartScreenParts(const char* file, std::int32_t priority, std::int32_t page, std::int32_t slot, std::int32_t canvas0, std::int32_t canvas1, std::int32_t intoPictures) override {
        Record("StartScreenParts", {Arg(file), Arg(priority), Arg(page), Arg(slot), Arg(canvas0), Arg(canvas1), Arg(intoPictures)});
        return static_cast<std::int32_t>(Result("StartScreenParts"));
    }
    std::int32_t StartBgCross(std::int32_t period, std::int32_t cycles, std::int32_t mode, std::int32_t page) override {
        Record("StartBgCross", {Arg(period), Arg(cycles), Arg(mode), Arg(page)});
        return static_cast<std::int32_t>(Result("StartBgCross"));
    }
    // The speed is a text between the numbers, so it appears in quotes as the fifth argument,
    // after randomStart.
    std::int32_t StartWeather(std::int32_t slot, std::int32_t index, std::int32_t count, std::int32_t randomStart, const char* speed, std::int32_t canvas0, std::int32_t canvas1) override {
        Record("StartWeather", {Arg(slot), Arg(index), Arg(count), Arg(randomStart), Arg(speed), Arg(canvas0), Arg(canvas1)});
        return static_cast<std::int32_t>(Result("StartWeather"));
    }
    std::int32_t ChangeScreenEffect(std::int32_t slot, std::int32_t a, std::int32_t b) override {
        Record("ChangeScreenEffect", {Arg(slot), Arg(a), Arg(b)});
        return static_cast<std::int32_t>(Result("ChangeScreenEffect"));
    }
    // The atOnce flag is part of the line, so a test can tell an immediate stop from one that lets
    // the effect end; the double does neither.
    std::int32_t StopScreenEffect(std::int32_t slot, bool atOnce) override {
        Record("StopScreenEffect", {Arg(slot), Arg(atOnce)});
        return static_cast<std::int32_t>(Result("StopScreenEffect"));
    }
    std::int32_t WaitScreenEffect(std::int32_t slot, bool mayCutShort) override {
        Record("WaitScreenEffect", {Arg(slot), Arg(mayCutShort)});
        return static_cast<std::int32_t>(Result("WaitScreenEffect"));
    }
    std::int32_t StartQuakeEffect(std::int32_t wave, std::int32_t xAmplitude, std::int32_t yAmplitude, std::int32_t duration, const char* endScale, std::int32_t fill, std::int32_t canvas0, std::int32_t canvas1, std::int32_t page, std::int32_t count) override {
        Record("StartQuakeEffect", {Arg(wave), Arg(xAmplitude), Arg(yAmplitude), Arg(duration), Arg(endScale), Arg(fill), Arg(canvas0), Arg(canvas1), Arg(page), Arg(count)});
        return static_cast<std::int32_t>(Result("StartQuakeEffect"));
    }
    std::int32_t WaitQuakeEffect(std::int32_t page, bool mayCutShort) override {
        Record("WaitQuakeEffect", {Arg(page), Arg(mayCutShort)});
        return static_cast<std::int32_t>(Result("WaitQuakeEffect"));
    }
    void StopQuakeEffect(std::int32_t page) override {
        Record("StopQuakeEffect", {Arg(page)});
    }
    // Answers from slotExists and slotEmpty without keeping any slots. The line holds index, page
    // and group; the output pointer is left out, as an address would differ from run to run and
    // could not be compared.
    bool LookUpSlot(std::int32_t index, std::int32_t page, std::int32_t group, bool* empty) override {
        Record("LookUpSlot", {Arg(index), Arg(page), Arg(group)});
        // The caller may pass null when it only wants to know whether the slot exists. Otherwise
        // the value is written even if the method goes on to return false.
        if (empty) *empty = slotEmpty;
        return slotExists;
    }
    // Loading an image does not change slotEmpty. Code that sets an image and then looks the slot
    // up sees the old answer unless the test updates the field.
    std::int32_t SetSlotImage(std::int32_t index, const char* name, std::int32_t page, std::int32_t group, std::int32_t bringToFront) override {
        Record("SetSlotImage", {Arg(index), Arg(name), Arg(page), Arg(group), Arg(bringToFront)});
        return static_cast<std::int32_t>(Result("SetSlotImage"));
    }
    std::int32_t PlaceSlot(std::int32_t index, std::int32_t preset, std::int32_t offScreen, std::int32_t page, std::int32_t group) override {
        Record("PlaceSlot", {Arg(index), Arg(preset), Arg(offScreen), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("PlaceSlot"));
    }
    std::int32_t FilterSlot(std::int32_t index, std::int32_t filter, std::int32_t flipH, std::int32_t flipV, std::int32_t page, std::int32_t group) override {
        Record("FilterSlot", {Arg(index), Arg(filter), Arg(flipH), Arg(flipV), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("FilterSlot"));
    }
    std::int32_t BlurSlot(std::int32_t index, std::int32_t radius, std::int32_t page, std::int32_t group) override {
        Record("BlurSlot", {Arg(index), Arg(radius), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("BlurSlot"));
    }
    std::int32_t MoveSlot(std::int32_t index, std::int32_t left, std::int32_t top, std::int32_t page, std::int32_t group) override {
        Record("MoveSlot", {Arg(index), Arg(left), Arg(top), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("MoveSlot"));
    }
    // The bool stands last, after page and group, so index 3 on page 0 in group 1 with the effect
    // stopped reads BringSlotToFront(3, 0, 1, 1).
    std::int32_t BringSlotToFront(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect) override {
        Record("BringSlotToFront", {Arg(index), Arg(page), Arg(group), Arg(stopEffect)});
        return static_cast<std::int32_t>(Result("BringSlotToFront"));
    }
    std::int32_t SendSlotToBack(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect) override {
        Record("SendSlotToBack", {Arg(index), Arg(page), Arg(group), Arg(stopEffect)});
        return static_cast<std::int32_t>(Result("SendSlotToBack"));
    }
    // Leaves slotExists and slotEmpty alone; after a clear, LookUpSlot goes on answering as
    // before.
    std::int32_t ClearSlots(std::int32_t page, std::int32_t group) override {
        Record("ClearSlots", {Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("ClearSlots"));
    }
    std::int32_t CrossFadeSlot(std::int32_t index, const char* name, std::int32_t preset, std::int32_t duration, std::int32_t bringToFront, std::int32_t page, std::int32_t group) override {
        Record("CrossFadeSlot", {Arg(index), Arg(name), Arg(preset), Arg(duration), Arg(bringToFront), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("CrossFadeSlot"));
    }
    std::int32_t StartSlotPanime(std::int32_t index, const char* script, std::int32_t speed, std::int32_t page, std::int32_t group, std::int32_t persistent) override {
        Record("StartSlotPanime", {Arg(index), Arg(script), Arg(speed), Arg(page), Arg(group), Arg(persistent)});
        return static_cast<std::int32_t>(Result("StartSlotPanime"));
    }
    std::int32_t ApplySlotPanime(std::int32_t index, const char* script, std::int32_t page, std::int32_t group) override {
        Record("ApplySlotPanime", {Arg(index), Arg(script), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("ApplySlotPanime"));
    }
    // Nine arguments, with name and script as two neighbouring texts in second and third place.
    // Either can be null independently, which keeps "no script" distinct from an empty one.
    std::int32_t ChangeSlotImage(std::int32_t index, const char* name, const char* script, std::int32_t mode, std::int32_t duration, std::int32_t bringToFront, std::int32_t sizeMode, std::int32_t page, std::int32_t group) override {
        Record("ChangeSlotImage", {Arg(index), Arg(name), Arg(script), Arg(mode), Arg(duration), Arg(bringToFront), Arg(sizeMode), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("ChangeSlotImage"));
    }
    std::int32_t StartSlotParts(std::int32_t index, std::int32_t parts, std::int32_t persistent, std::int32_t page, std::int32_t group) override {
        Record("StartSlotParts", {Arg(index), Arg(parts), Arg(persistent), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("StartSlotParts"));
    }
    // The flag comes second here, before page and group, whereas StopSlotEffect below puts its
    // flag at the end.
    std::int32_t WaitSlotEffect(std::int32_t index, bool mayCutShort, std::int32_t page, std::int32_t group) override {
        Record("WaitSlotEffect", {Arg(index), Arg(mayCutShort), Arg(page), Arg(group)});
        return static_cast<std::int32_t>(Result("WaitSlotEffect"));
    }
    std::int32_t StopSlotEffect(std::int32_t index, std::int32_t page, std::int32_t group, bool atOnce) override {
        Record("StopSlotEffect", {Arg(index), Arg(page), Arg(group), Arg(atOnce)});
        return static_cast<std::int32_t>(Result("StopSlotEffect"));
    }
    std::int32_t PreloadImage(const char* name) override {
        Record("PreloadImage", {Arg(name)});
        return static_cast<std::int32_t>(Result("PreloadImage"));
    }
    void SetRuleMirror(std::int32_t axis, bool on) override {
        Record("SetRuleMirror", {Arg(axis), Arg(on)});
    }
    std::int32_t CopyFrontToBack() override {
        Record("CopyFrontToBack", {});
        return static_cast<std::int32_t>(Result("CopyFrontToBack"));
    }
    // Does not need a transition to have been started first. The double has no notion of a running
    // one, so the order of start, wait and finish is checked only through calls.
    std::int32_t WaitTransition(bool mayCutShort) override {
        Record("WaitTransition", {Arg(mayCutShort)});
        return static_cast<std::int32_t>(Result("WaitTransition"));
    }
    void FinishTransition() override {
        Record("FinishTransition", {});
    }
    std::int32_t CrossTransition(std::int32_t duration) override {
        Record("CrossTransition", {Arg(duration)});
        return static_cast<std::int32_t>(Result("CrossTransition"));
    }
    std::int32_t RuleTransition(std::int32_t rule, std::int32_t duration, std::int32_t width) override {
        Record("RuleTransition", {Arg(rule), Arg(duration), Arg(width)});
        return static_cast<std::int32_t>(Result("RuleTransition"));
    }
    std::int32_t TransTransition(std::int32_t routine, std::int32_t duration, std::int32_t reverse) override {
        Record("TransTransition", {Arg(routine), Arg(duration), Arg(reverse)});
        return static_cast<std::int32_t>(Result("TransTransition"));
    }
    std::int32_t FilterTransition(std::int32_t index, std::int32_t duration, std::int32_t b, std::int32_t c, std::int32_t e) override {
        Record("FilterTransition", {Arg(index), Arg(duration), Arg(b), Arg(c), Arg(e)});
        return static_cast<std::int32_t>(Result("FilterTransition"));
    }
    std::int32_t ScrollTransition(std::int32_t duration, std::int32_t direction, std::int32_t style, const char* easing) override {
        Record("ScrollTransition", {Arg(duration), Arg(direction), Arg(style), Arg(easing)});
        return static_cast<std::int32_t>(Result("ScrollTransition"));
    }
    // Speed and vertical scale are texts and the rest numbers, so only the second and the last
    // argument are quoted.
    std::int32_t RippleTransition(std::int32_t duration, const char* speed, std::int32_t cx, std::int32_t cy, std::int32_t rings, std::int32_t height, const char* verticalScale) override {
        Record("RippleTransition", {Arg(duration), Arg(speed), Arg(cx), Arg(cy), Arg(rings), Arg(height), Arg(verticalScale)});
        return static_cast<std::int32_t>(Result("RippleTransition"));
    }
    std::int32_t StartQuakeFilter(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t duration, std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t count) override {
        Record("StartQuakeFilter", {Arg(a), Arg(b), Arg(c), Arg(duration), Arg(e), Arg(f), Arg(g), Arg(count)});
        return static_cast<std::int32_t>(Result("StartQuakeFilter"));
    }
    // The fade is unwrapped to its number of milliseconds: track 5 with a fade of 1000 ms and flag
    // 0 reads PlayBgmTrack(5, 1000, 0).
    std::int32_t PlayBgmTrack(std::int32_t track, TimeSpan fade, std::int32_t flag) override {
        Record("PlayBgmTrack", {Arg(track), Arg(fade.Ms()), Arg(flag)});
        return static_cast<std::int32_t>(Result("PlayBgmTrack"));
    }
    std::int32_t WaitBgmFade(bool cuttable) override {
        Record("WaitBgmFade", {Arg(cuttable)});
        return static_cast<std::int32_t>(Result("WaitBgmFade"));
    }
    std::int32_t WaitBgmEnd(bool cuttable) override {
        Record("WaitBgmEnd", {Arg(cuttable)});
        return static_cast<std::int32_t>(Result("WaitBgmEnd"));
    }
    void StopBgm() override {
        Record("StopBgm", {});
    }
    void EndBgmTrack() override {
        Record("EndBgmTrack", {});
    }
    // Streaming and loop are integers and print as passed, so a test has to expect the exact
    // number the caller uses and not just 0 or 1.
    std::int32_t PlaySound(const char* file, std::int32_t channel, std::int32_t streaming, std::int32_t loop) override {
        Record("PlaySound", {Arg(file), Arg(channel), Arg(streaming), Arg(loop)});
        return static_cast<std::int32_t>(Result("PlaySound"));
    }
    std::int32_t PlaySoundFadeIn(const char* file, std::int32_t ms, std::int32_t channel, std::int32_t loop) override {
        Record("PlaySoundFadeIn", {Arg(file), Arg(ms), Arg(channel), Arg(loop)});
        return static_cast<std::int32_t>(Result("PlaySoundFadeIn"));
    }
    std::int32_t FadeOutChannel(std::int32_t ms, std::int32_t channel) override {
        Record("FadeOutChannel", {Arg(ms), Arg(channel)});
        return static_cast<std::int32_t>(Result("FadeOutChannel"));
    }
    void StopSoundChannel(std::int32_t channel) override {
        Record("StopSoundChannel", {Arg(channel)});
    }
    // Recorded under a name of its own, so a test can tell a halt from StopSoundChannel, which
    // takes the same single argument.
    void HaltSoundChannel(std::int32_t channel) override {
        Record("HaltSoundChannel", {Arg(channel)});
    }
    void UnloadSoundChannels() override {
        Record("UnloadSoundChannels", {});
    }
    // The three flags follow the channel in the order cuttable, stopWhenCut, skipSettingCuts.
    // Waiting on channel 2 with only the first set reads WaitChannelTag(2, 1, 0, 0).
    std::int32_t WaitChannelTag(std::int32_t channel, bool cuttable, bool stopWhenCut, bool skipSettingCuts) override {
        Record("WaitChannelTag", {Arg(channel), Arg(cuttable), Arg(stopWhenCut), Arg(skipSettingCuts)});
        return static_cast<std::int32_t>(Result("WaitChannelTag"));
    }
    std::int32_t WaitChannelEnd(std::int32_t channel, bool cuttable, bool skipSettingCuts) override {
        Record("WaitChannelEnd", {Arg(channel), Arg(cuttable), Arg(skipSettingCuts)});
        return static_cast<std::int32_t>(Result("WaitChannelEnd"));
    }
    // Only notes the condition. The settings array is not consulted, so the line appears for
    // StopVoice(true) whatever the setting bytes hold.
    void StopVoice(bool ifSetting) override {
        Record("StopVoice", {Arg(ifSetting)});
    }
    std::int32_t PlayVoiceByName(const char* name, std::int32_t loop) override {
        Record("PlayVoiceByName", {Arg(name), Arg(loop)});
        return static_cast<std::int32_t>(Result("PlayVoiceByName"));
    }

private:
    // The overload is chosen by the declared type of the argument, which decides how the value
    // looks in the record. Changing a parameter from bool to an integer, or back, can therefore
    // change recorded lines.
    static std::string Arg(std::int32_t value) { return std::to_string(value); }
    // Needed beside the signed version: an unsigned value would convert equally well to a signed
    // integer or to bool, and the call would be ambiguous.
    static std::string Arg(std::uint32_t value) { return std::to_string(value); }
    static std::string Arg(bool value) { return value ? "1" : "0"; }
    // Without this overload a pointer would convert to bool and each text would print as 1. The
    // null test has to come first because a std::string must not be built from a null pointer. An
    // empty text prints as two quotes, so it remains different from null.
    static std::string Arg(const char* text) { return text ? "\"" + std::string(text) + "\"" : "null"; }
    // Writes the struct's fields in braces, separated by spaces instead of commas, so the block
    // still reads as one argument. The type of each field picks its overload. A field added to the
    // struct stays out of the record until it is added here, and moving one changes the lines
    // tests compare with.
    static std::string Arg(const TgsBgBlurArgs& a) {
        return "{" + Arg(a.x) + " " + Arg(a.y) + " " + Arg(a.startZoom) + " " + Arg(a.startAngle) + " " +
               Arg(a.endZoom) + " " + Arg(a.endAngle) + " " + Arg(a.path) + " " + Arg(a.spline) + " " +
               Arg(a.duration) + " " + Arg(a.alpha) + " " + Arg(a.easing) + " " + Arg(a.imageFile) + " " +
               Arg(a.flipH) + " " + Arg(a.flipV) + " " + Arg(a.intoImage) + " " + Arg(a.blend) + " " +
               Arg(a.startDelay) + " " + Arg(a.page) + " " + Arg(a.wait) + " " + Arg(a.mayCutShort) + "}";
    }
    // Lets the overrides pass a braced list of texts. An empty list is allowed and leads to a line
    // with empty brackets.
    void Record(const char* name, std::initializer_list<std::string> args) {
        RecordList(name, std::vector<std::string>(args));
    }
    // Builds the final line. The name "ClickWait" with the texts 2 and 1 gives ClickWait(2, 1),
    // and a name without arguments gives FlushText().
    void RecordList(const char* name, const std::vector<std::string>& args) {
        std::string call = std::string(name) + "(";
        // The index is 0 for the first argument, which thus gets no comma; the others get one in
        // front, so none is left over at the end.
        for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
        calls.push_back(call + ")");
    }
    // Picks the answer for one call and uses up a queued one if there is any. With {1, 2} queued
    // for ClickWait and 5 in results, four calls return 1, 2, 5 and 5. Lookups use find, so asking
    // for an unknown name adds no entry to either map.
    std::int32_t Result(const char* name) {
        auto queue = resultQueues.find(name);
        // A queue that has been used up stays in the map as an empty vector. The second test sends
        // such a name on to results, and it must precede front(), which may not be called on an
        // empty vector.
        if (queue != resultQueues.end() && !queue->second.empty()) {
            // Copied before the erase, since a reference to the first element would no longer
            // refer to the value being returned.
            const std::int32_t result = queue->second.front();
            queue->second.erase(queue->second.begin());
            return result;
        }
        // This entry is read and not removed, so it repeats without limit. A name found in neither
        // map answers 0.
        auto fixed = results.find(name);
        return fixed == results.end() ? 0 : fixed->second;
    }
};

}  // namespace testsupport
