// The frame's own TgsFrameOps: each operation forwards to the frame's operation of that name.
#include "framework/runtime/time_span.h"
#include "scenario/tgs/tgs_frame.h"

// Serves as the default receiver of script ops: handlers call the frame's op target, and this
// adapter turns each call into a direct call on the frame it was built for. Arguments and results
// pass through unchanged; NameCurrentText is the one override that does work of its own, writing
// to the frame's state. SetOpTarget creates the adapter on its first call, keeps it in the frame,
// and selects it whenever it is given null, so another TgsFrameOps can stand in for a while and
// then be withdrawn.
class TgsFrameOpForwarder final : public TgsFrameOps {
public:
    // Binds the reference and calls nothing on the frame, so building a forwarder has no effect on
    // the frame's state.
    explicit TgsFrameOpForwarder(TgsFrame& frame) : m_frame(frame) {}
    // Public because OwnOpsDeleter, a type nested in TgsFrame, destroys the object from outside
    // the class.
    ~TgsFrameOpForwarder() = default;

    std::int32_t FlushText() override {
        return m_frame.FlushText();
    }
    std::int32_t NewPage() override {
        return m_frame.NewPage();
    }
    std::int32_t CheckSettingSkip() override {
        return m_frame.CheckSettingSkip();
    }
    void FinishAllReveals() override {
        m_frame.FinishAllReveals();
    }
    std::int32_t ClickWait(std::int32_t mode, bool freshText) override {
        return m_frame.ClickWait(mode, freshText);
    }
    std::int32_t ChoiceWait() override {
        return m_frame.ChoiceWait();
    }
    std::int32_t ShowChoices(const char* const* choices, std::int32_t count, std::int32_t flagBase) override {
        return m_frame.ShowChoices(choices, count, flagBase);
    }
    void MarkChoiceDisabled(std::int32_t n) override {
        m_frame.MarkChoiceDisabled(n);
    }
    void SetSceneTitle(const char* title) override {
        m_frame.SetSceneTitle(title);
    }
    // Makes a text current by its read flag and reports whether that flag is set. For number 57
    // with its flag set, readFlagNumber becomes 57, textRead becomes 1 and the result is true;
    // with the flag clear, the number is still stored, textRead becomes 0 and the result is false.
    bool NameCurrentText(std::int32_t readFlagNumber) override {
        m_frame.Scenario().readFlagNumber = readFlagNumber;
        // The cast keeps the bits, so -1 reaches TestReadFlag as 4294967295. No range check is
        // made here.
        const bool read = m_frame.TestReadFlag(static_cast<std::uint32_t>(readFlagNumber));
        // Written in both cases, so the mark left by the previous text cannot carry over to this
        // one.
        m_frame.Modes().textRead = read ? 1 : 0;
        return read;
    }
    std::uint8_t SettingByte(std::uint32_t index) override {
        return m_frame.SettingByte(index);
    }
    std::int32_t ButtonState(std::int32_t n) override {
        return m_frame.ButtonState(n);
    }
    void SetButtonState(std::int32_t n, std::int32_t state) override {
        m_frame.SetButtonState(n, state);
    }
    std::int32_t StopSkip() override {
        return m_frame.StopSkip();
    }
    // The duration is already a TimeSpan, so a caller holding a raw script word has to convert it
    // first, as op 119 does with TimeSpan::FromWord, and handle a refusal there.
    std::int32_t WaitMs(TimeSpan ms, bool cuttable) override {
        return m_frame.WaitMs(ms, cuttable);
    }
    std::int32_t WaitMsUncut(TimeSpan ms) override {
        return m_frame.WaitMsUncut(ms);
    }
    void NewLineInWindow() override {
        m_frame.NewLineInWindow();
    }
    void BeginRubySpan() override {
        m_frame.BeginRubySpan();
    }
    void DrawRuby(const char* text) override {
        m_frame.DrawRuby(text);
    }
    std::int32_t SelectWindow(std::int32_t window) override {
        return m_frame.SelectWindow(window);
    }
    // Six integers of one type stand in a row, so the compiler will not notice two swapped
    // arguments. The order here must match the frame's method exactly.
    std::int32_t SetWindowPlacement(std::int32_t anchorMode, std::int32_t x, std::int32_t y, std::int32_t frameImage, std::int32_t opacity, std::int32_t window) override {
        return m_frame.SetWindowPlacement(anchorMode, x, y, frameImage, opacity, window);
    }
    std::int32_t PlaceWindowAtSlot(std::int32_t slot, std::int32_t dx, std::int32_t dy, std::int32_t group) override {
        return m_frame.PlaceWindowAtSlot(slot, dx, dy, group);
    }
    std::int32_t ShowWindows(bool show, std::int32_t window) override {
        return m_frame.ShowWindows(show, window);
    }
    std::int32_t ClearWindows(std::int32_t window) override {
        return m_frame.ClearWindows(window);
    }
    std::int32_t FadeWindows(bool fadeIn, TimeSpan ms, bool cuttable) override {
        return m_frame.FadeWindows(fadeIn, ms, cuttable);
    }
    void SetWindowsVisible(bool show, bool withBar) override {
        m_frame.SetWindowsVisible(show, withBar);
    }
    std::int32_t AnimateMessageWindow(const char* script, std::int32_t speed, std::int32_t window) override {
        return m_frame.AnimateMessageWindow(script, speed, window);
    }
    std::int32_t ApplyWindowPanime(const char* script, std::int32_t window) override {
        return m_frame.ApplyWindowPanime(script, window);
    }
    std::int32_t WaitWindowEffect(std::int32_t window, bool mayCutShort) override {
        return m_frame.WaitWindowEffect(window, mayCutShort);
    }
    std::int32_t StopWindowEffect(std::int32_t window) override {
        return m_frame.StopWindowEffect(window);
    }
    // The result steers ops 104 to 106: anything but 0 makes them end before they filter the page,
    // clear its slots or start a transition.
    std::int32_t SetBackgroundImage(const char* name, std::int32_t page) override {
        return m_frame.SetBackgroundImage(name, page);
    }
    // Ops 102 and 103 call this for the back page with colours 0 and 0xFFFFFF, then clear its
    // slots and start a cross.
    std::int32_t ClearBackground(std::uint32_t colour, std::int32_t page) override {
        return m_frame.ClearBackground(colour, page);
    }
    std::int32_t SetBackgroundColour(std::uint32_t colour, std::int32_t page) override {
        return m_frame.SetBackgroundColour(colour, page);
    }
    // Ops 104 to 106 fill the first four arguments from consecutive script words: op 104 from
    // words 2 to 5, ops 105 and 106 from words 4 to 7, because their transitions take two more
    // words.
    std::int32_t FilterBackground(std::int32_t filter, std::int32_t flipH, std::int32_t flipV, std::int32_t letterbox, std::int32_t page) override {
        return m_frame.FilterBackground(filter, flipH, flipV, letterbox, page);
    }
    std::int32_t BlurBackground(std::int32_t radius, std::int32_t page) override {
        return m_frame.BlurBackground(radius, page);
    }
    std::int32_t ScrollBackground(std::int32_t x, std::int32_t y, std::int32_t page) override {
        return m_frame.ScrollBackground(x, y, page);
    }
    std::int32_t FreezeBackground(bool freeze, std::int32_t page, std::int32_t hideSecondList) override {
        return m_frame.FreezeBackground(freeze, page, hideSecondList);
    }
    std::int32_t SetBackgroundRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, std::int32_t page) override {
        return m_frame.SetBackgroundRect(left, top, width, height, page);
    }
    std::int32_t ZoomBackground(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t page) override {
        return m_frame.ZoomBackground(zoom, cx, cy, page);
    }
    std::int32_t RotateBackground(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y, std::int32_t page) override {
        return m_frame.RotateBackground(angle, zoom, x, y, page);
    }
    std::int32_t SetBackgroundAnime(const char* name, std::int32_t range, std::int32_t frame, std::int32_t page) override {
        return m_frame.SetBackgroundAnime(name, range, frame, page);
    }
    // The page comes first here, while most background calls take it last. Both orders compile, so
    // check the position when adding a caller.
    std::int32_t ControlBackgroundAnime(std::int32_t page, std::int32_t code, std::int32_t a, std::int32_t b) override {
        return m_frame.ControlBackgroundAnime(page, code, a, b);
    }
    std::int32_t WaitBackgroundAnimeLabel(std::int32_t page) override {
        return m_frame.WaitBackgroundAnimeLabel(page);
    }
    std::int32_t WaitBackgroundAnime(std::int32_t page, bool mayCutShort) override {
        return m_frame.WaitBackgroundAnime(page, mayCutShort);
    }
    void SetCharacterTint(bool on) override {
        m_frame.SetCharacterTint(on);
    }
    std::int32_t StartBgZoom(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t duration, const char* easing, std::int32_t page) override {
        return m_frame.StartBgZoom(zoom, cx, cy, duration, easing, page);
    }
    std::int32_t StartBgRot(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y, std::int32_t duration, const char* easing, std::int32_t page) override {
        return m_frame.StartBgRot(angle, zoom, x, y, duration, easing, page);
    }
    // Page first and slot last, unlike ApplyBgPanime below, which takes the script before the
    // page.
    std::int32_t StartBgPanime(std::int32_t page, const char* script, std::int32_t duration, std::int32_t cacheFlag, std::int32_t snapshotFlag, std::int32_t hideSecondList, std::int32_t slot) override {
        return m_frame.StartBgPanime(page, script, duration, cacheFlag, snapshotFlag, hideSecondList, slot);
    }
    std::int32_t ApplyBgPanime(const char* script, std::int32_t page) override {
        return m_frame.ApplyBgPanime(script, page);
    }
    // The argument block is handed on by reference without a copy, so the caller's object must
    // stay alive for the whole call.
    std::int32_t StartBgBlur(const TgsBgBlurArgs& args) override {
        return m_frame.StartBgBlur(args);
    }
    // Takes the same argument type as StartBgBlur, so the choice between the two lies in the
    // method called and not in the type.
    std::int32_t StartBgBlurPath(const TgsBgBlurArgs& args) override {
        return m_frame.StartBgBlurPath(args);
    }
    std::int32_t ApplyBgBlurText(std::int32_t x, std::int32_t y, const char* zoom, const char* angle, std::int32_t page) override {
        return m_frame.ApplyBgBlurText(x, y, zoom, angle, page);
    }
    std::int32_t WaitPageEffect(std::int32_t page, bool mayCutShort) override {
        return m_frame.WaitPageEffect(page, mayCutShort);
    }
    void StopPageEffect(std::int32_t page) override {
        m_frame.StopPageEffect(page);
    }
    std::int32_t StartNoise(std::int32_t slot, std::int32_t opacity, std::int32_t canvas0, std::int32_t canvas1) override {
        return m_frame.StartNoise(slot, opacity, canvas0, canvas1);
    }
    std::int32_t StartBgRastHaze(std::int32_t page, std::int32_t index, std::int32_t amplitude, std::int32_t length, std::int32_t period, std::int32_t duration, std::int32_t fadeIn, std::int32_t fadeOut, std::int32_t edgeFill) override {
        return m_frame.StartBgRastHaze(page, index, amplitude, length, period, duration, fadeIn, fadeOut, edgeFill);
    }
    std::int32_t StartBgLoop(std::int32_t page, std::int32_t direction, std::int32_t period, std::int32_t cycles) override {
        return m_frame.StartBgLoop(page, direction, period, cycles);
    }
    std::int32_t StartScreenParts(const char* file, std::int32_t priority, std::int32_t page, std::int32_t slot, std::int32_t canvas0, std::int32_t canvas1, std::int32_t intoPictures) override {
        return m_frame.StartScreenParts(file, priority, page, slot, canvas0, canvas1, intoPictures);
    }
    std::int32_t StartBgCross(std::int32_t period, std::int32_t cycles, std::int32_t mode, std::int32_t page) override {
        return m_frame.StartBgCross(period, cycles, mode, page);
    }
    std::int32_t StartWeather(std::int32_t slot, std::int32_t index, std::int32_t count, std::int32_t randomStart, const char* speed, std::int32_t canvas0, std::int32_t canvas1) override {
        return m_frame.StartWeather(slot, index, count, randomStart, speed, canvas0, canvas1);
    }
    std::int32_t ChangeScreenEffect(std::int32_t slot, std::int32_t a, std::int32_t b) override {
        return m_frame.ChangeScreenEffect(slot, a, b);
    }
    std::int32_t StopScreenEffect(std::int32_t slot, bool atOnce) override {
        return m_frame.StopScreenEffect(slot, atOnce);
    }
    std::int32_t WaitScreenEffect(std::int32_t slot, bool mayCutShort) override {
        return m_frame.WaitScreenEffect(slot, mayCutShort);
    }
    std::int32_t StartQuakeEffect(std::int32_t wave, std::int32_t xAmplitude, std::int32_t yAmplitude, std::int32_t duration, const char* endScale, std::int32_t fill, std::int32_t canvas0, std::int32_t canvas1, std::int32_t page, std::int32_t count) override {
        return m_frame.StartQuakeEffect(wave, xAmplitude, yAmplitude, duration, endScale, fill, canvas0, canvas1, page, count);
    }
    std::int32_t WaitQuakeEffect(std::int32_t page, bool mayCutShort) override {
        return m_frame.WaitQuakeEffect(page, mayCutShort);
    }
    void StopQuakeEffect(std::int32_t page) override {
        m_frame.StopQuakeEffect(page);
    }
    // Gives two answers, the returned bool and the value behind empty. The pointer is passed on
    // untouched; this method neither sets nor reads what it points to.
    bool LookUpSlot(std::int32_t index, std::int32_t page, std::int32_t group, bool* empty) override {
        return m_frame.LookUpSlot(index, page, group, empty);
    }
    // Op 107 gives up on a result above 0, before it places the slot or starts the cross. Results
    // of 0 and below let it go on, so the sign matters as well as zero.
    std::int32_t SetSlotImage(std::int32_t index, const char* name, std::int32_t page, std::int32_t group, std::int32_t bringToFront) override {
        return m_frame.SetSlotImage(index, name, page, group, bringToFront);
    }
    // Op 107 makes this call only when it has an image name and a preset of 0 or more, and it
    // passes 0 for offScreen. With a preset of -1 the slot is not placed by that op.
    std::int32_t PlaceSlot(std::int32_t index, std::int32_t preset, std::int32_t offScreen, std::int32_t page, std::int32_t group) override {
        return m_frame.PlaceSlot(index, preset, offScreen, page, group);
    }
    std::int32_t FilterSlot(std::int32_t index, std::int32_t filter, std::int32_t flipH, std::int32_t flipV, std::int32_t page, std::int32_t group) override {
        return m_frame.FilterSlot(index, filter, flipH, flipV, page, group);
    }
    std::int32_t BlurSlot(std::int32_t index, std::int32_t radius, std::int32_t page, std::int32_t group) override {
        return m_frame.BlurSlot(index, radius, page, group);
    }
    std::int32_t MoveSlot(std::int32_t index, std::int32_t left, std::int32_t top, std::int32_t page, std::int32_t group) override {
        return m_frame.MoveSlot(index, left, top, page, group);
    }
    std::int32_t BringSlotToFront(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect) override {
        return m_frame.BringSlotToFront(index, page, group, stopEffect);
    }
    std::int32_t SendSlotToBack(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect) override {
        return m_frame.SendSlotToBack(index, page, group, stopEffect);
    }
    // A group of -1 means all groups, as ops 102 to 106 use it on the back page. Op 108 takes the
    // group from its script word 3 instead.
    std::int32_t ClearSlots(std::int32_t page, std::int32_t group) override {
        return m_frame.ClearSlots(page, group);
    }
    std::int32_t CrossFadeSlot(std::int32_t index, const char* name, std::int32_t preset, std::int32_t duration, std::int32_t bringToFront, std::int32_t page, std::int32_t group) override {
        return m_frame.CrossFadeSlot(index, name, preset, duration, bringToFront, page, group);
    }
    // The persistent value comes after page and group here, but before them in StartSlotParts. All
    // are integers, so a mix-up compiles.
    std::int32_t StartSlotPanime(std::int32_t index, const char* script, std::int32_t speed, std::int32_t page, std::int32_t group, std::int32_t persistent) override {
        return m_frame.StartSlotPanime(index, script, speed, page, group, persistent);
    }
    std::int32_t ApplySlotPanime(std::int32_t index, const char* script, std::int32_t page, std::int32_t group) override {
        return m_frame.ApplySlotPanime(index, script, page, group);
    }
    std::int32_t ChangeSlotImage(std::int32_t index, const char* name, const char* script, std::int32_t mode, std::int32_t duration, std::int32_t bringToFront, std::int32_t sizeMode, std::int32_t page, std::int32_t group) override {
        return m_frame.ChangeSlotImage(index, name, script, mode, duration, bringToFront, sizeMode, page, group);
    }
    std::int32_t StartSlotParts(std::int32_t index, std::int32_t parts, std::int32_t persistent, std::int32_t page, std::int32_t group) override {
        return m_frame.StartSlotParts(index, parts, persistent, page, group);
    }
    std::int32_t WaitSlotEffect(std::int32_t index, bool mayCutShort, std::int32_t page, std::int32_t group) override {
        return m_frame.WaitSlotEffect(index, mayCutShort, page, group);
    }
    std::int32_t StopSlotEffect(std::int32_t index, std::int32_t page, std::int32_t group, bool atOnce) override {
        return m_frame.StopSlotEffect(index, page, group, atOnce);
    }
    // The frame's method answers 1 for a null or empty name, or when there is no loader host, and
    // otherwise returns the host's answer. Op 90 drops the result, so a failed preload does not
    // stop the script.
    std::int32_t PreloadImage(const char* name) override {
        return m_frame.PreloadImage(name);
    }
    // Axis 0 is left-right, set by op 91, and axis 1 is top-bottom, set by op 92. Each op changes
    // one axis per call.
    void SetRuleMirror(std::int32_t axis, bool on) override {
        m_frame.SetRuleMirror(axis, on);
    }
    // Ops 107 and 108 call this before they edit slots. Run later, the copy would be made over the
    // back page they had just prepared.
    std::int32_t CopyFrontToBack() override {
        return m_frame.CopyFrontToBack();
    }
    // Op 94 hands this to TgsChainOp as its wait, with FinishTransition as the matching action,
    // and returns the chain's result to its own caller.
    std::int32_t WaitTransition(bool mayCutShort) override {
        return m_frame.WaitTransition(mayCutShort);
    }
    // Reached in two ways: directly from op 95, and as the action that op 94 gives to TgsChainOp.
    void FinishTransition() override {
        m_frame.FinishTransition();
    }
    // Ops 107 and 108 read the duration with a fallback of 300; ops 96 and 102 to 104 pass their
    // script word without one.
    std::int32_t CrossTransition(std::int32_t duration) override {
        return m_frame.CrossTransition(duration);
    }
    // The rule precedes the duration here, but op 108 has them the other way round in its words:
    // 500, 12, 8 become RuleTransition(12, 500, 8). A negative rule in op 108 selects
    // CrossTransition instead, while ops 97 and 105 pass the rule on unchecked.
    std::int32_t RuleTransition(std::int32_t rule, std::int32_t duration, std::int32_t width) override {
        return m_frame.RuleTransition(rule, duration, width);
    }
    std::int32_t TransTransition(std::int32_t routine, std::int32_t duration, std::int32_t reverse) override {
        return m_frame.TransTransition(routine, duration, reverse);
    }
    std::int32_t FilterTransition(std::int32_t index, std::int32_t duration, std::int32_t b, std::int32_t c, std::int32_t e) override {
        return m_frame.FilterTransition(index, duration, b, c, e);
    }
    std::int32_t ScrollTransition(std::int32_t duration, std::int32_t direction, std::int32_t style, const char* easing) override {
        return m_frame.ScrollTransition(duration, direction, style, easing);
    }
    // Op 101 supplies these from words 0 to 6 in order. Speed and verticalScale, words 1 and 6,
    // are texts and the others are integers.
    std::int32_t RippleTransition(std::int32_t duration, const char* speed, std::int32_t cx, std::int32_t cy, std::int32_t rings, std::int32_t height, const char* verticalScale) override {
        return m_frame.RippleTransition(duration, speed, cx, cy, rings, height, verticalScale);
    }
    // Ops 109 and 110 number their words differently. Op 109 sends 0 for a and takes b, c and
    // duration from words 0, 1 and 2; op 110 takes a from word 2, b and c from words 0 and 1, and
    // duration from word 3. In both, e holds the damping text's pointer cast to an integer, not a
    // number, and count is 0.
    std::int32_t StartQuakeFilter(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t duration, std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t count) override {
        return m_frame.StartQuakeFilter(a, b, c, duration, e, f, g, count);
    }
    // Op 119 gets here only with a fade that TimeSpan::FromWord accepted; a refused fade means no
    // call, so the music stays as it was.
    std::int32_t PlayBgmTrack(std::int32_t track, TimeSpan fade, std::int32_t flag) override {
        return m_frame.PlayBgmTrack(track, fade, flag);
    }
    // Paired with StopBgm in op 120, whereas WaitBgmEnd is paired with EndBgmTrack in op 121.
    // Crossing the pairs would join a wait to the wrong way of ending the music.
    std::int32_t WaitBgmFade(bool cuttable) override {
        return m_frame.WaitBgmFade(cuttable);
    }
    std::int32_t WaitBgmEnd(bool cuttable) override {
        return m_frame.WaitBgmEnd(cuttable);
    }
    void StopBgm() override {
        m_frame.StopBgm();
    }
    void EndBgmTrack() override {
        m_frame.EndBgmTrack();
    }
    std::int32_t PlaySound(const char* file, std::int32_t channel, std::int32_t streaming, std::int32_t loop) override {
        return m_frame.PlaySound(file, channel, streaming, loop);
    }
    // Has no streaming argument, and ms stands where PlaySound takes the channel, so the two
    // argument lists are not interchangeable.
    std::int32_t PlaySoundFadeIn(const char* file, std::int32_t ms, std::int32_t channel, std::int32_t loop) override {
        return m_frame.PlaySoundFadeIn(file, ms, channel, loop);
    }
    std::int32_t FadeOutChannel(std::int32_t ms, std::int32_t channel) override {
        return m_frame.FadeOutChannel(ms, channel);
    }
    void StopSoundChannel(std::int32_t channel) override {
        m_frame.StopSoundChannel(channel);
    }
    // Ops 127 and 128 use this in their actions, while op 125 uses StopSoundChannel. They reach
    // separate frame methods, so do not swap one for the other.
    void HaltSoundChannel(std::int32_t channel) override {
        m_frame.HaltSoundChannel(channel);
    }
    void UnloadSoundChannels() override {
        m_frame.UnloadSoundChannels();
    }
    // Three bools follow each other. In op 127, cuttable comes from TgsChainOp, stopWhenCut from
    // script word 1 and skipSettingCuts from word 2.
    std::int32_t WaitChannelTag(std::int32_t channel, bool cuttable, bool stopWhenCut, bool skipSettingCuts) override {
        return m_frame.WaitChannelTag(channel, cuttable, stopWhenCut, skipSettingCuts);
    }
    // Has no stopWhenCut argument, because op 128 offers the script no such choice.
    std::int32_t WaitChannelEnd(std::int32_t channel, bool cuttable, bool skipSettingCuts) override {
        return m_frame.WaitChannelEnd(channel, cuttable, skipSettingCuts);
    }
    // Op 129 passes true, then starts the new voice with PlayVoiceByName.
    void StopVoice(bool ifSetting) override {
        m_frame.StopVoice(ifSetting);
    }
    std::int32_t PlayVoiceByName(const char* name, std::int32_t loop) override {
        return m_frame.PlayVoiceByName(name, loop);
    }

private:
    // A reference cannot be rebound, so a forwarder serves one frame object for its whole life and
    // must not be used after that frame is gone.
    TgsFrame& m_frame;  // held: parent
};

// Has to be defined after the class above, since delete needs the complete type to run its
// destructor. Deleting through the final class itself also means that the result does not depend
// on how the base declares its destructor.
void TgsFrame::OwnOpsDeleter::operator()(TgsFrameOpForwarder* forwarder) const { delete forwarder; }

// Chooses who receives the ops from now on. On a new frame, a null target creates the forwarder
// and selects it; a later call with another target switches to that one but keeps the forwarder,
// and the next null selects the same forwarder again.
void TgsFrame::SetOpTarget(TgsFrameOps* target) {
    // Created at most once while m_ownOps holds it, even when the caller brings its own target.
    if (!m_ownOps) m_ownOps.reset(new TgsFrameOpForwarder(*this));
    // A supplied target is kept as a plain pointer without ownership, so the caller must keep it
    // alive until another target, or null, is set.
    m_opTarget = target ? target : m_ownOps.get();
}
