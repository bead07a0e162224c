// TgsFrameOps: the frame operations the TGS opcode handlers call, one virtual per operation.
// The frame implements every one of them itself and its handlers reach them through
// TgsFrame::OpTarget(), which is the frame unless a test puts a recording double there; so a
// handler's operand unpacking, defaults, chain and result rules are seen at this seam.
//
// Conventions for every operation: a page argument selects the front page when its low byte is
// 0, the back page otherwise; a window argument of -1 is the current window and below -1 all
// five; a group argument 1 or 2 selects that slot group, anything else group 0; durations are
// milliseconds; strings may be null (no string). Waits return 0 when they ran to their end, 1
// when cut short and -1 when the application's frame function asked to quit. Game thread only;
// the target is borrowed, never owned.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

#include "framework/runtime/time_span.h"

// The operation PlaySound shares its name with the Win32 function's A/W macro; the macro goes
// here, as UiPartGroup's header drops it for the group's, so the name means the operation
// wherever the operations are seen, whichever header a file (or a batch of files) reads first.
#undef PlaySound

// The words of a "bg_blur" on a page's background (ops 50-55): the centre form (50, 52, 53)
// uses x to endAngle, the path form (51, 54, 55) path and spline.
struct TgsBgBlurArgs {
    std::int32_t x = 512;
    std::int32_t y = 288;
    const char* startZoom = nullptr;
    const char* startAngle = nullptr;
    const char* endZoom = nullptr;
    const char* endAngle = nullptr;
    const char* path = nullptr;
    std::int32_t spline = 0;
    std::int32_t duration = 1000;
    std::int32_t alpha = 0;
    const char* easing = nullptr;
    const char* imageFile = nullptr;
    std::int32_t flipH = 0;
    std::int32_t flipV = 0;
    // Drawn into the background image (52-55) rather than over it with the end geometry kept.
    bool intoImage = false;
    std::int32_t blend = 0;
    std::int32_t startDelay = 0;
    std::int32_t page = 0;
    // Wait for the effect afterwards, and whether that wait may be cut short.
    bool wait = false;
    bool mayCutShort = false;
};

class TgsFrameOps {
public:
    // ---- text, choices and the click wait ----
    // Hands the text output to the current window: 0 handed over; 1 nothing to hand over.
    virtual std::int32_t FlushText() = 0;
    virtual std::int32_t NewPage() = 0;
    // The reveal speed of the current text, ms per character (0 at once).
    virtual std::int32_t CheckSettingSkip() = 0;
    // Finishes the reveal of every message window.
    virtual void FinishAllReveals() = 0;
    // mode 0 before choices, 2 after a message: 0 go on, -1 quit, else the pending run result.
    virtual std::int32_t ClickWait(std::int32_t mode, bool freshText) = 0;
    virtual std::int32_t ChoiceWait() = 0;
    // Op 13: shows `count` choices (disabled where op 19 marked them) with the choice-flag base.
    virtual std::int32_t ShowChoices(const char* const* choices, std::int32_t count, std::int32_t flagBase) = 0;
    // Op 19: choice n (0-4) of the next op 13 is disabled.
    virtual void MarkChoiceDisabled(std::int32_t n) = 0;
    // Op 18: the scene title kept for save files.
    virtual void SetSceneTitle(const char* title) = 0;
    // Op 12: the current text's read-flag number; whether that text was read.
    virtual bool NameCurrentText(std::int32_t readFlagNumber) = 0;
    // A byte of the player's frame settings (APP_CFG.DAT's block).
    virtual std::uint8_t SettingByte(std::uint32_t index) = 0;
    // Button-bar buttons 0-9: 0 disabled, 1 enabled, 2 pressed look.
    virtual std::int32_t ButtonState(std::int32_t n) = 0;
    virtual void SetButtonState(std::int32_t n, std::int32_t state) = 0;
    // 1 when skip mode was on.
    virtual std::int32_t StopSkip() = 0;
    virtual std::int32_t WaitMs(TimeSpan ms, bool cuttable) = 0;
    virtual std::int32_t WaitMsUncut(TimeSpan ms) = 0;
    // In-text commands on the window that lays the text out.
    virtual void NewLineInWindow() = 0;
    virtual void BeginRubySpan() = 0;
    virtual void DrawRuby(const char* text) = 0;

    // ---- message windows ----
    virtual std::int32_t SelectWindow(std::int32_t window) = 0;
    virtual std::int32_t SetWindowPlacement(std::int32_t anchorMode, std::int32_t x, std::int32_t y,
                                            std::int32_t frameImage, std::int32_t opacity, std::int32_t window) = 0;
    virtual std::int32_t PlaceWindowAtSlot(std::int32_t slot, std::int32_t dx, std::int32_t dy, std::int32_t group) = 0;
    virtual std::int32_t ShowWindows(bool show, std::int32_t window) = 0;
    virtual std::int32_t ClearWindows(std::int32_t window) = 0;
    virtual std::int32_t FadeWindows(bool fadeIn, TimeSpan ms, bool cuttable) = 0;
    virtual void SetWindowsVisible(bool show, bool withBar) = 0;
    virtual std::int32_t AnimateMessageWindow(const char* script, std::int32_t speed, std::int32_t window) = 0;
    virtual std::int32_t ApplyWindowPanime(const char* script, std::int32_t window) = 0;
    virtual std::int32_t WaitWindowEffect(std::int32_t window, bool mayCutShort) = 0;
    virtual std::int32_t StopWindowEffect(std::int32_t window) = 0;

    // ---- background layers ----
    virtual std::int32_t SetBackgroundImage(const char* name, std::int32_t page) = 0;
    virtual std::int32_t ClearBackground(std::uint32_t colour, std::int32_t page) = 0;
    virtual std::int32_t SetBackgroundColour(std::uint32_t colour, std::int32_t page) = 0;
    virtual std::int32_t FilterBackground(std::int32_t filter, std::int32_t flipH, std::int32_t flipV,
                                          std::int32_t letterbox, std::int32_t page) = 0;
    virtual std::int32_t BlurBackground(std::int32_t radius, std::int32_t page) = 0;
    virtual std::int32_t ScrollBackground(std::int32_t x, std::int32_t y, std::int32_t page) = 0;
    virtual std::int32_t FreezeBackground(bool freeze, std::int32_t page, std::int32_t hideSecondList) = 0;
    virtual std::int32_t SetBackgroundRect(std::int32_t left, std::int32_t top, std::int32_t width,
                                           std::int32_t height, std::int32_t page) = 0;
    virtual std::int32_t ZoomBackground(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t page) = 0;
    virtual std::int32_t RotateBackground(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y,
                                          std::int32_t page) = 0;
    // A null name stops the animation.
    virtual std::int32_t SetBackgroundAnime(const char* name, std::int32_t range, std::int32_t frame,
                                            std::int32_t page) = 0;
    virtual std::int32_t ControlBackgroundAnime(std::int32_t page, std::int32_t code, std::int32_t a,
                                                std::int32_t b) = 0;
    virtual std::int32_t WaitBackgroundAnimeLabel(std::int32_t page) = 0;
    virtual std::int32_t WaitBackgroundAnime(std::int32_t page, bool mayCutShort) = 0;
    // Op 74: sprites of characters take the background's tint class.
    virtual void SetCharacterTint(bool on) = 0;

    // ---- layer effects ----
    virtual std::int32_t StartBgZoom(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t duration,
                                     const char* easing, std::int32_t page) = 0;
    virtual std::int32_t StartBgRot(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y,
                                    std::int32_t duration, const char* easing, std::int32_t page) = 0;
    virtual std::int32_t StartBgPanime(std::int32_t page, const char* script, std::int32_t duration,
                                       std::int32_t cacheFlag, std::int32_t snapshotFlag,
                                       std::int32_t hideSecondList, std::int32_t slot) = 0;
    virtual std::int32_t ApplyBgPanime(const char* script, std::int32_t page) = 0;
    virtual std::int32_t StartBgBlur(const TgsBgBlurArgs& args) = 0;
    virtual std::int32_t StartBgBlurPath(const TgsBgBlurArgs& args) = 0;
    virtual std::int32_t ApplyBgBlurText(std::int32_t x, std::int32_t y, const char* zoom, const char* angle,
                                         std::int32_t page) = 0;
    // WaitLayerEffect and StopLayerEffect on the page's timed background effect.
    virtual std::int32_t WaitPageEffect(std::int32_t page, bool mayCutShort) = 0;
    virtual void StopPageEffect(std::int32_t page) = 0;
    virtual std::int32_t StartNoise(std::int32_t slot, std::int32_t opacity, std::int32_t canvas0,
                                    std::int32_t canvas1) = 0;
    // index 0 "bg_rast", 1 and 2 "bg_haze"; a duration of 0 or less names screen-effect slot -duration.
    virtual std::int32_t StartBgRastHaze(std::int32_t page, std::int32_t index, std::int32_t amplitude,
                                         std::int32_t length, std::int32_t period, std::int32_t duration,
                                         std::int32_t fadeIn, std::int32_t fadeOut, std::int32_t edgeFill) = 0;
    virtual std::int32_t StartBgLoop(std::int32_t page, std::int32_t direction, std::int32_t period,
                                     std::int32_t cycles) = 0;
    virtual std::int32_t StartScreenParts(const char* file, std::int32_t priority, std::int32_t page,
                                          std::int32_t slot, std::int32_t canvas0, std::int32_t canvas1,
                                          std::int32_t intoPictures) = 0;
    virtual std::int32_t StartBgCross(std::int32_t period, std::int32_t cycles, std::int32_t mode,
                                      std::int32_t page) = 0;
    virtual std::int32_t StartWeather(std::int32_t slot, std::int32_t index, std::int32_t count,
                                      std::int32_t randomStart, const char* speed, std::int32_t canvas0,
                                      std::int32_t canvas1) = 0;
    virtual std::int32_t ChangeScreenEffect(std::int32_t slot, std::int32_t a, std::int32_t b) = 0;
    virtual std::int32_t StopScreenEffect(std::int32_t slot, bool atOnce) = 0;
    // Op 67 (slot 0-2): a persistent effect is stopped at once, one winding down is waited for.
    virtual std::int32_t WaitScreenEffect(std::int32_t slot, bool mayCutShort) = 0;
    virtual std::int32_t StartQuakeEffect(std::int32_t wave, std::int32_t xAmplitude, std::int32_t yAmplitude,
                                          std::int32_t duration, const char* endScale, std::int32_t fill,
                                          std::int32_t canvas0, std::int32_t canvas1, std::int32_t page,
                                          std::int32_t count) = 0;
    virtual std::int32_t WaitQuakeEffect(std::int32_t page, bool mayCutShort) = 0;
    virtual void StopQuakeEffect(std::int32_t page) = 0;

    // ---- sprite slots ----
    // Whether the index names a slot of the group, and whether that slot is empty.
    virtual bool LookUpSlot(std::int32_t index, std::int32_t page, std::int32_t group, bool* empty) = 0;
    virtual std::int32_t SetSlotImage(std::int32_t index, const char* name, std::int32_t page, std::int32_t group,
                                      std::int32_t bringToFront) = 0;
    virtual std::int32_t PlaceSlot(std::int32_t index, std::int32_t preset, std::int32_t offScreen,
                                   std::int32_t page, std::int32_t group) = 0;
    virtual std::int32_t FilterSlot(std::int32_t index, std::int32_t filter, std::int32_t flipH, std::int32_t flipV,
                                    std::int32_t page, std::int32_t group) = 0;
    virtual std::int32_t BlurSlot(std::int32_t index, std::int32_t radius, std::int32_t page, std::int32_t group) = 0;
    virtual std::int32_t MoveSlot(std::int32_t index, std::int32_t left, std::int32_t top, std::int32_t page,
                                  std::int32_t group) = 0;
    virtual std::int32_t BringSlotToFront(std::int32_t index, std::int32_t page, std::int32_t group,
                                          bool stopEffect) = 0;
    virtual std::int32_t SendSlotToBack(std::int32_t index, std::int32_t page, std::int32_t group,
                                        bool stopEffect) = 0;
    // group -1: all three.
    virtual std::int32_t ClearSlots(std::int32_t page, std::int32_t group) = 0;
    virtual std::int32_t CrossFadeSlot(std::int32_t index, const char* name, std::int32_t preset,
                                       std::int32_t duration, std::int32_t bringToFront, std::int32_t page,
                                       std::int32_t group) = 0;
    virtual std::int32_t StartSlotPanime(std::int32_t index, const char* script, std::int32_t speed,
                                         std::int32_t page, std::int32_t group, std::int32_t persistent) = 0;
    virtual std::int32_t ApplySlotPanime(std::int32_t index, const char* script, std::int32_t page,
                                         std::int32_t group) = 0;
    virtual std::int32_t ChangeSlotImage(std::int32_t index, const char* name, const char* script,
                                         std::int32_t mode, std::int32_t duration, std::int32_t bringToFront,
                                         std::int32_t sizeMode, std::int32_t page, std::int32_t group) = 0;
    virtual std::int32_t StartSlotParts(std::int32_t index, std::int32_t parts, std::int32_t persistent,
                                        std::int32_t page, std::int32_t group) = 0;
    virtual std::int32_t WaitSlotEffect(std::int32_t index, bool mayCutShort, std::int32_t page,
                                        std::int32_t group) = 0;
    virtual std::int32_t StopSlotEffect(std::int32_t index, std::int32_t page, std::int32_t group, bool atOnce) = 0;

    // ---- page transitions ----
    // Op 90: the image into the image cache.
    virtual std::int32_t PreloadImage(const char* name) = 0;
    // axis 0 left-right, 1 top-bottom; the cached rule image is forgotten.
    virtual void SetRuleMirror(std::int32_t axis, bool on) = 0;
    virtual std::int32_t CopyFrontToBack() = 0;
    virtual std::int32_t WaitTransition(bool mayCutShort) = 0;
    virtual void FinishTransition() = 0;
    virtual std::int32_t CrossTransition(std::int32_t duration) = 0;
    virtual std::int32_t RuleTransition(std::int32_t rule, std::int32_t duration, std::int32_t width) = 0;
    virtual std::int32_t TransTransition(std::int32_t routine, std::int32_t duration, std::int32_t reverse) = 0;
    virtual std::int32_t FilterTransition(std::int32_t index, std::int32_t duration, std::int32_t b, std::int32_t c,
                                          std::int32_t e) = 0;
    virtual std::int32_t ScrollTransition(std::int32_t duration, std::int32_t direction, std::int32_t style,
                                          const char* easing) = 0;
    virtual std::int32_t RippleTransition(std::int32_t duration, const char* speed, std::int32_t cx,
                                          std::int32_t cy, std::int32_t rings, std::int32_t height,
                                          const char* verticalScale) = 0;
    virtual std::int32_t StartQuakeFilter(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t duration,
                                          std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t count) = 0;

    // ---- sound ----
    // Op 119: remembers the track as the current BGM track and plays it.
    virtual std::int32_t PlayBgmTrack(std::int32_t track, TimeSpan fade, std::int32_t flag) = 0;
    virtual std::int32_t WaitBgmFade(bool cuttable) = 0;
    virtual std::int32_t WaitBgmEnd(bool cuttable) = 0;
    // The instant forms of ops 120 (the BGM stops unless the application keeps it) and 121 (the
    // current track becomes 0 and the BGM stops at once).
    virtual void StopBgm() = 0;
    virtual void EndBgmTrack() = 0;
    virtual std::int32_t PlaySound(const char* file, std::int32_t channel, std::int32_t streaming,
                                   std::int32_t loop) = 0;
    virtual std::int32_t PlaySoundFadeIn(const char* file, std::int32_t ms, std::int32_t channel,
                                         std::int32_t loop) = 0;
    virtual std::int32_t FadeOutChannel(std::int32_t ms, std::int32_t channel) = 0;
    virtual void StopSoundChannel(std::int32_t channel) = 0;
    // Stops the channel and leaves its loop mark (the instant forms of ops 127 and 128).
    virtual void HaltSoundChannel(std::int32_t channel) = 0;
    virtual void UnloadSoundChannels() = 0;
    virtual std::int32_t WaitChannelTag(std::int32_t channel, bool cuttable, bool stopWhenCut,
                                        bool skipSettingCuts) = 0;
    virtual std::int32_t WaitChannelEnd(std::int32_t channel, bool cuttable, bool skipSettingCuts) = 0;
    virtual void StopVoice(bool ifSetting) = 0;
    virtual std::int32_t PlayVoiceByName(const char* name, std::int32_t loop) = 0;

protected:
    ~TgsFrameOps() = default;
};
