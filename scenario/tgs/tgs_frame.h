// TgsFrame: the TGS scenario frame, the interpreter of .TOB scenario modules and (with the later
// parts) the owner of the scenario screen. One frame exists at a time, reachable through
// TgsFrame::Current(); SOB commands 791-794 create it, run scripts on it and destroy it. It
// lives on the game thread and reaches the script machine and the application only through
// TgsHost.
//
// One class, split by concern over several files:
//   tgs_module_host.cpp, tgs_file_readers.cpp, tgs_text_log.cpp, tgs_module_state.cpp (the
//   TgsScript base), tgs_decoding.cpp (operands and linking of SOB blocks), tgs_executor.cpp
//   (instructions and ops 0-11), tgs_sob_code.cpp (SOB code run by the frame),
//   tgs_embedded_commands.cpp (commands inside the text output), tgs_frame.cpp (commands and the
//   run loop), tgs_text_output.cpp (the message hand-over to the windows, speaker and voice, the
//   in-text font change, the screen flashes), tgs_frame_waits.cpp (the click, choice and timed
//   waits, skip and auto modes, the voice of a message), tgs_frame_actions.cpp (the button-bar
//   actions and their keys), tgs_ops_*.cpp (the opcode table, one file per family, and the
//   TgsFrameOps forwarder), tgs_frame_state.cpp (the state in save files).
//
// Results of a run (Run, and what command 793 stores in retTgsExp): 0 the text ended (or a
// call, jump or return failed, or SOB code let the frame go); 2 also when SOB code the run ran
// loaded a game, as for a load the player chose; 4 a choice had no rows the player could take
// (TgsFrame::kRunChoiceWithoutRows); -1 the game is quitting or SOB code failed;
// -2 nothing to run; -3 the script is damaged (an opcode above 129, a field, jump,
// skip or label outside the text, an array or element outside its table, a full return stack
// or operand area, a bad fixup, SOB code that faults); -4 a handler's result below -1; else a
// handler's result.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/runtime/time_point.h"
#include "framework/runtime/time_span.h"
#include "game/interfaces/tgs_host.h"
#include "graphics/data/cell_image.h"
#include "graphics/sprites/sprite.h"
#include "graphics/text/font.h"
#include "graphics/text/font_list.h"
#include "scenario/screens/layer_records.h"
#include "scenario/screens/transition_state.h"
#include "scenario/text/tgs_message_frame.h"
#include "scenario/tgs/text_history_store.h"
#include "scenario/tgs/tgs_executor_state.h"
#include "scenario/tgs/tgs_frame_state.h"
#include "scenario/tgs/tgs_frame_ops.h"
#include "scenario/tgs/tgs_mode_bytes.h"
#include "scenario/tgs/tgs_scenario_state.h"
#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_screen_services.h"
#include "scenario/tgs/tgs_script.h"
#include "scenario/tgs/tgs_start_parameters.h"
#include "scenario/tgs/tgs_text_output.h"

class GdiScreen;
class Image;
class ScreenBuffer;
class SoundManager;
class TaskScheduler;
class TgsFrame;
class TgsFrameOpForwarder;
class TgsHistoryScreen;
class TgsLayerServices;
class TgsMessageWindow;
class TgsChoiceListView;
class TgsPartGroupView;
class TgsPartView;
class TgsWaitServices;
class TgsWindowView;
struct TgsTextReader;
// How a word of an instruction was read: ended means an expression ended the run.
enum class TgsWordRead { kRead, kDamaged, kEnded };
struct SlotEndState;
class TransCallback;
class TransitionRegistry;
class Drawable;
class UiPart;

// An opcode handler: the frame and the instruction's operands ({type, value} word pairs).
using TgsOpHandler = std::function<std::int32_t(TgsFrame& frame, std::uint32_t* operands)>;

constexpr std::int32_t kTgsDamagedScript = -3;

// A stored operand's type: 0xFF marks a label's text offset (its bit value 2 notwithstanding),
// bit value 2 otherwise a string pointer.
inline bool TgsIsLabel(std::uint32_t type) { return type == 0xFF; }
inline bool TgsIsString(std::uint32_t type) { return type != 0xFF && (type & 2) != 0; }

class TgsFrame : public TgsScript, public TgsMessageFrame {
public:
    static constexpr std::uint32_t kOpcodeCount = 130;
    static constexpr std::uint32_t kSobStackWords = 8192;

    explicit TgsFrame(TgsHost& host);
    ~TgsFrame() override;

    static TgsFrame* Current();
    // A script gave the screen another transition partner (253): every frame drawing on that
    // screen holds the new partner in place of the old one. The frame reads its page 1 as the
    // screen's partner afresh on every op, so a partner it no longer held could be released
    // under it, and the screen's link would then name a freed screen: no ending of effects can
    // mend that, only the hold. An effect already running on the old partner is in the game's
    // task table and ends if a script releases that one.
    static void ScreenPartnerChanged(const ScreenBuffer* screen);
    // A release is about to delete the screen (the device's deletion notice): a frame whose own
    // parts stand in a list that goes with it takes them out first. Those parts stand in the
    // overlay list of the frame's screen, which the frame holds and every swap of canvases leaves
    // with it; this covers a screen that goes all the same.
    static void ScreenGoing(ScreenBuffer* screen);

    // ---- the frame state in save files (tgs_frame_state.cpp; layout in tgs_frame_state.h) ----
    // Exactly the bytes SaveFrameState writes.
    virtual std::uint32_t FrameStateSize(bool withHistory);
    // 0; 2 the module state cannot be written (no cursor, no module current, or no room for
    // it); 3 the history cannot be written (no room for it); 4 no room for the other parts. The
    // cursor advances over what was written.
    virtual std::int32_t SaveFrameState(ByteCursor* cursor, bool withHistory);
    // ParseFrameState, then CommitFrameState when it read. Codes as ParseFrameState.
    virtual std::int32_t LoadFrameState(ByteCursor* cursor, bool withHistory);
    // Reads a whole state into `out` and changes nothing of the frame: its modules are loaded
    // into `out`, the history into a scratch ring (kept only with withHistory and a history of
    // some capacity), every field is checked. 0, the cursor past the state; 1 the module state
    // does not load (a module is missing, or an index names no module); 2 the history does not
    // read; 3 the current read-flag number names no line of the current module; 4 a damaged
    // field (cut short, a length past the bytes left or past its field, a name without its
    // zero, a count, index or number outside its range). On failure `out` is empty and the
    // cursor stays.
    std::int32_t ParseFrameState(ByteCursor* cursor, bool withHistory, TgsFrameStatePending* out);
    // Puts a state this frame parsed in effect; it cannot fail (nothing is allocated or read).
    // The taken-choice place of the old history is forgotten; the run resumes at the parsed
    // resume point; the screen block waits for RebuildAfterLoad. A value parsed by another frame,
    // or an empty one, changes nothing. While a run of the frame is under way (SOB code it runs
    // loaded a game) the state is kept and goes in when the outermost run has returned: the run's
    // instructions, choice texts and SOB blocks lie in the modules the state replaces. The run
    // then ends at its next step, and a wait ends as for a load the player chose (result 2).
    void CommitFrameState(TgsFrameStatePending&& pending);
    // A state committed during the run waits for the run's end.
    bool LoadLanded() const { return m_landedState.Valid(); }
    // The choice list op 13 set up last (the choices of a loaded state once it is committed).
    const TgsChoiceRecord& ShownChoices() const { return m_shownChoices; }
    void RecordShownChoices(const char* const* choices, std::int32_t count, std::int32_t base);
    // The windows of a committed state's screen block until the rebuild drops them; null when
    // none waits. While one waits, saving writes the block back as it was read.
    const TgsScreenBlock* LoadedScreenBlock() const { return m_hasLoadedScreen ? &m_loadedScreen : nullptr; }
    void DropLoadedScreenBlock();

    // ---- commands (tgs_frame.cpp) ----
    // 791: 0; 2 the screen does not bind; 3 TGS_INIT.DAT is damaged; -1 another failure, also
    // while a frame's run is under way (the new frame would take the screen's parts from under
    // it). The caller has checked the screen object (0 = none). The current frame goes in every
    // case, as DestroyFrame lets it go.
    static std::int32_t CreateFrame(TgsHost& host, std::uint32_t screenObject);
    // 792: the current frame is no longer current. A frame whose run is under way (SOB code it
    // runs may ask this) is deleted only when its outermost run has returned: its machine and
    // text are still in use further up.
    static std::int32_t DestroyFrame();
    // Deletes the frames that were let go during a run and whose runs have all returned.
    static void DeleteLeftFrames();
    // 793: 0; 1 no frame, or quitting; 2 the script does not load, or the frame is running one
    // already (SOB code inside a run asked for another).
    static std::int32_t RunScript(TgsHost& host, std::int32_t start, const char* name);
    // Whether a run of this frame is under way. A frame let go meanwhile ends its text at the
    // next step, as if the text ended there.
    bool Running() const { return m_runDepth > 0; }
    // Where the next frames' files come from (null: the virtual file system). Test seam.
    static void SetFileSourceForNewFrames(TgsFileSource source);
    // Test seam: told of each op a frame plays (its condition held) before it runs (returned
    // false), again at each turn while it waits, and once it returned (true: its wait ended). The
    // program never sets it: only the tests' soak counts which ops its scenes played; null tells
    // nothing.
    using OpWatch = void (*)(std::uint32_t opcode, bool returned);
    static void SetOpWatch(OpWatch watch);

    // The run loop.
    std::int32_t Run();
    bool ShowHiddenCursor();
    // Screen hooks (BindScreen, OpenScreen, CloseScreen: the screen set-up section below).
    std::int32_t BindScreen(std::uint32_t screen);
    std::int32_t OpenScreen(bool restore);
    void CloseScreen();
    std::int32_t RefreshScreen();
    void ClearNotice();

    // ---- opcode table (tgs_ops_*.cpp) ----
    // Fills the handler vector: ops 0-11 and 15 do nothing, 12-129 their handlers.
    void InstallOpTable();
    // The operations the handlers call: the frame's own, or a test's recording double (null puts
    // the frame's own back). Borrowed.
    TgsFrameOps& OpTarget() { return *m_opTarget; }
    void SetOpTarget(TgsFrameOps* target);
    void MarkChoiceDisabled(std::int32_t n);
    bool ChoiceDisabled(std::int32_t n) const { return n >= 0 && n < 5 && m_scenario.choiceMarks[n] != 0; }
    // The choices op 13 set up (0 none).
    // not a kind question: a count, the bound of a choice index.
    std::int32_t ChoiceCount() const { return choiceCount; }
    void SetChoiceCount(std::int32_t count) { choiceCount = static_cast<std::uint8_t>(count); }
    // Op 18: at most 40 bytes, cut at a whole character.
    void SetSceneTitle(const char* title);
    const char* SceneTitle() const { return sceneTitle; }
    // The windows' in-text commands (ops 14, 26, 27 inside the text).
    void NewLineInWindow();
    void BeginRubySpan();
    void DrawRuby(const char* text);
    void FinishAllReveals();

    // ---- sound (ops 119-129; tgs_frame_sound.cpp, results in the sound section below) ----
    std::int32_t PlayBgmTrack(std::int32_t track, TimeSpan fade, std::int32_t flag);
    std::int32_t WaitBgmFade(bool cuttable);
    std::int32_t WaitBgmEnd(bool cuttable);
    void StopBgm();
    void EndBgmTrack();
    std::int32_t LoadSoundChannel(const char* file, std::int32_t channel, std::int32_t streaming);  // -1
    std::int32_t PlaySound(const char* file, std::int32_t channel, std::int32_t streaming, std::int32_t loop);
    std::int32_t PlaySoundFadeIn(const char* file, std::int32_t ms, std::int32_t channel, std::int32_t loop);
    std::int32_t FadeOutChannel(std::int32_t ms, std::int32_t channel);
    void StopSoundChannel(std::int32_t channel);
    void HaltSoundChannel(std::int32_t channel);
    void UnloadSoundChannels();
    std::int32_t WaitChannelTag(std::int32_t channel, bool cuttable, bool stopWhenCut, bool skipSettingCuts);
    std::int32_t WaitChannelEnd(std::int32_t channel, bool cuttable, bool skipSettingCuts);
    std::int32_t PlayVoiceByName(const char* name, std::int32_t loop);
    // Window placement and visibility (tgs_frame_windows.cpp). A window argument of -1 is the
    // current window, below -1 all five. Op 22: 0 (a window outside 0-4 changes nothing).
    std::int32_t SelectWindow(std::int32_t window);
    // Op 23: 0; 1 window above 4; 2 a fixed frame image for a window without a decoration image
    // (the windows before it keep their changes).
    std::int32_t SetWindowPlacement(std::int32_t anchorMode, std::int32_t x, std::int32_t y, std::int32_t frameImage,
                                    std::int32_t opacity, std::int32_t window);
    // Op 24, on the current window: 0.
    std::int32_t PlaceWindowAtSlot(std::int32_t slot, std::int32_t dx, std::int32_t dy, std::int32_t group);
    // Ops 29 and 30: 0; 1 window above 4.
    std::int32_t ShowWindows(bool show, std::int32_t window);
    std::int32_t ClearWindows(std::int32_t window);
    // Op 117: 0; -1 quit.
    std::int32_t FadeWindows(bool fadeIn, TimeSpan ms, bool cuttable);
    void SetWindowsVisible(bool show, bool withBar);
    // After the settings screen: each window takes its place, the background of the settings and
    // its frame image again, its message is laid out anew and shown whole, and a shown choice list
    // is filled again (the fonts and the list option may have changed).
    void LayOutWindowsAgain();
    // The bar-shown byte and the ten buttons' and the bar sprite's visibility, faded over 200 ms
    // through the bar fade or switched at once; 0.
    std::int32_t SetBarVisible(bool show, bool fade);
    // The background and slot operations (scenario/screens/); the layer effects: 0.
    std::int32_t FilterBackground(std::int32_t filter, std::int32_t flipH, std::int32_t flipV, std::int32_t letterbox,
                                  std::int32_t page);
    std::int32_t BlurBackground(std::int32_t radius, std::int32_t page);
    std::int32_t ScrollBackground(std::int32_t x, std::int32_t y, std::int32_t page);
    std::int32_t FreezeBackground(bool freeze, std::int32_t page, std::int32_t hideSecondList);
    std::int32_t SetBackgroundRect(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                                   std::int32_t page);
    std::int32_t ZoomBackground(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t page);
    std::int32_t RotateBackground(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y,
                                  std::int32_t page);
    std::int32_t SetBackgroundAnime(const char* name, std::int32_t range, std::int32_t frame, std::int32_t page);
    std::int32_t ControlBackgroundAnime(std::int32_t page, std::int32_t code, std::int32_t a, std::int32_t b);
    std::int32_t WaitBackgroundAnimeLabel(std::int32_t page);
    std::int32_t WaitBackgroundAnime(std::int32_t page, bool mayCutShort);
    void SetCharacterTint(bool on) { m_scenario.characterTint = on ? 1 : 0; }
    // False for an index outside the group; *empty for a slot without character.
    bool LookUpSlot(std::int32_t index, std::int32_t page, std::int32_t group, bool* empty);
    std::int32_t SetSlotImage(std::int32_t index, const char* name, std::int32_t page, std::int32_t group,
                              std::int32_t bringToFront);
    std::int32_t PlaceSlot(std::int32_t index, std::int32_t preset, std::int32_t offScreen, std::int32_t page,
                           std::int32_t group);
    std::int32_t FilterSlot(std::int32_t index, std::int32_t filter, std::int32_t flipH, std::int32_t flipV,
                            std::int32_t page, std::int32_t group);
    std::int32_t BlurSlot(std::int32_t index, std::int32_t radius, std::int32_t page, std::int32_t group);
    std::int32_t MoveSlot(std::int32_t index, std::int32_t left, std::int32_t top, std::int32_t page,
                          std::int32_t group);
    std::int32_t BringSlotToFront(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect);
    std::int32_t SendSlotToBack(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect);
    std::int32_t ClearSlots(std::int32_t page, std::int32_t group);
    std::int32_t AnimateMessageWindow(const char* script, std::int32_t speed, std::int32_t window);
    std::int32_t ApplyWindowPanime(const char* script, std::int32_t window);
    std::int32_t WaitWindowEffect(std::int32_t window, bool mayCutShort);
    std::int32_t StopWindowEffect(std::int32_t window);
    std::int32_t StartBgZoom(const char* zoom, std::int32_t cx, std::int32_t cy, std::int32_t duration,
                             const char* easing, std::int32_t page);
    std::int32_t StartBgRot(std::int32_t angle, const char* zoom, std::int32_t x, std::int32_t y,
                            std::int32_t duration, const char* easing, std::int32_t page);
    std::int32_t StartBgPanime(std::int32_t page, const char* script, std::int32_t duration, std::int32_t cacheFlag,
                               std::int32_t snapshotFlag, std::int32_t hideSecondList, std::int32_t slot);
    std::int32_t ApplyBgPanime(const char* script, std::int32_t page);
    std::int32_t StartBgBlur(const TgsBgBlurArgs& args);
    std::int32_t StartBgBlurPath(const TgsBgBlurArgs& args);
    std::int32_t ApplyBgBlurText(std::int32_t x, std::int32_t y, const char* zoom, const char* angle,
                                 std::int32_t page);
    std::int32_t ApplyBgBlur(std::int32_t page, std::int32_t x, std::int32_t y, double zoom, double turns);
    std::int32_t WaitPageEffect(std::int32_t page, bool mayCutShort);
    void StopPageEffect(std::int32_t page);
    std::int32_t StartNoise(std::int32_t slot, std::int32_t opacity, std::int32_t canvas0, std::int32_t canvas1);
    std::int32_t StartBgRastHaze(std::int32_t page, std::int32_t index, std::int32_t amplitude, std::int32_t length,
                                 std::int32_t period, std::int32_t duration, std::int32_t fadeIn,
                                 std::int32_t fadeOut, std::int32_t edgeFill);
    std::int32_t StartBgLoop(std::int32_t page, std::int32_t direction, std::int32_t period, std::int32_t cycles);
    std::int32_t StartScreenParts(const char* file, std::int32_t priority, std::int32_t page, std::int32_t slot,
                                  std::int32_t canvas0, std::int32_t canvas1, std::int32_t intoPictures);
    std::int32_t StartBgCross(std::int32_t period, std::int32_t cycles, std::int32_t mode, std::int32_t page);
    std::int32_t StartWeather(std::int32_t slot, std::int32_t index, std::int32_t count, std::int32_t randomStart,
                              const char* speed, std::int32_t canvas0, std::int32_t canvas1);
    std::int32_t ChangeScreenEffect(std::int32_t slot, std::int32_t a, std::int32_t b);
    std::int32_t StopScreenEffect(std::int32_t slot, bool atOnce);
    std::int32_t WaitScreenEffect(std::int32_t slot, bool mayCutShort);
    std::int32_t StartQuakeEffect(std::int32_t wave, std::int32_t xAmplitude, std::int32_t yAmplitude,
                                  std::int32_t duration, const char* endScale, std::int32_t fill,
                                  std::int32_t canvas0, std::int32_t canvas1, std::int32_t page, std::int32_t count);
    std::int32_t WaitQuakeEffect(std::int32_t page, bool mayCutShort);
    void StopQuakeEffect(std::int32_t page);
    std::int32_t CrossFadeSlot(std::int32_t index, const char* name, std::int32_t preset, std::int32_t duration,
                               std::int32_t bringToFront, std::int32_t page, std::int32_t group);
    std::int32_t StartSlotPanime(std::int32_t index, const char* script, std::int32_t speed, std::int32_t page,
                                 std::int32_t group, std::int32_t persistent);
    std::int32_t ApplySlotPanime(std::int32_t index, const char* script, std::int32_t page, std::int32_t group);
    std::int32_t ChangeSlotImage(std::int32_t index, const char* name, const char* script, std::int32_t mode,
                                 std::int32_t duration, std::int32_t bringToFront, std::int32_t sizeMode,
                                 std::int32_t page, std::int32_t group);
    std::int32_t StartSlotParts(std::int32_t index, std::int32_t parts, std::int32_t persistent, std::int32_t page,
                                std::int32_t group);
    std::int32_t WaitSlotEffect(std::int32_t index, bool mayCutShort, std::int32_t page, std::int32_t group);
    std::int32_t StopSlotEffect(std::int32_t index, std::int32_t page, std::int32_t group, bool atOnce);
    std::int32_t PreloadImage(const char* name);
    // Page transitions (scenario/screens/tgs_frame_transitions.cpp). The mirror switch also
    // forgets the cached rule picture, so the next rule transition loads it mirrored.
    void SetRuleMirror(std::int32_t axis, bool on);
    // The back page becomes a copy of the front (its background shares the image object): 0.
    std::int32_t CopyFrontToBack();
    // 0 the transition ended (or an endless filter was finished); 1 cut short; -1 quit.
    std::int32_t WaitTransition(bool mayCutShort);
    // Ends the frame's running transition at its end state and forgets an endless filter.
    void FinishTransition();
    // The transitions: 0 started, or shown at once while skipping; otherwise the back page is
    // shown at once and the result says why: 2 no such transition, 3 it refused (its set-up or
    // the screen), -1 the rule picture does not load or the filter index is outside 0-6.
    std::int32_t CrossTransition(std::int32_t duration);
    std::int32_t RuleTransition(std::int32_t rule, std::int32_t duration, std::int32_t width);
    std::int32_t TransTransition(std::int32_t routine, std::int32_t duration, std::int32_t reverse);
    std::int32_t FilterTransition(std::int32_t index, std::int32_t duration, std::int32_t b, std::int32_t c,
                                  std::int32_t e);
    std::int32_t ScrollTransition(std::int32_t duration, std::int32_t direction, std::int32_t style,
                                  const char* easing);
    std::int32_t RippleTransition(std::int32_t duration, const char* speed, std::int32_t cx, std::int32_t cy,
                                  std::int32_t rings, std::int32_t height, const char* verticalScale);
    // 0 (also while skipping a timed filter); 2 no "quake"; 3 it refused.
    std::int32_t StartQuakeFilter(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t duration,
                                  std::int32_t e, std::int32_t f, std::int32_t g, std::int32_t count);
    // Starts a named transition on the front screen buffer (mode 1 scenes, 2 backgrounds; value
    // 1 exchanges the pages' canvases at its end): 0; 1 no screen; 2 no such name; 3 refused.
    std::int32_t StartLayerTransition(ScreenBuffer* screen, const char* name, std::int32_t mode, std::int32_t value,
                                      const std::int32_t* words);
    // A transition started: running, and the records follow the pages at once.
    void BeginTransition();
    // The back page shown at once, the records following.
    void ApplyTransitionNow();
    void FlipPages();
    void FlipSlotArrays();
    // 0 loaded (or cached); 1 the picture does not load (nothing cached).
    std::int32_t LoadRuleImage(std::int32_t rule);
    void CopySlotToBackPage(SpriteSlot* front, SpriteSlot* back);
    TgsTransitionState& Transition() { return m_transition; }
    TransitionRegistry* Transitions() const;
    // ---- the screen rebuilt after a state load (tgs_frame_rebuild.cpp) ----
    // Rebuilds the slots, backgrounds, screen effects, quake filter, looping sounds, choices and
    // windows from the records a committed load left, plays the BGM track again and, when nothing
    // moves on screen, fades the rebuilt screen in: 0, or -1 when the game is quitting.
    std::int32_t RebuildAfterLoad();
    // The current window's message for a save comment: embedded commands and whole full-width
    // spaces dropped, "【name】" and a line feed first when the window has a speaker name. 0; 1 no
    // window or no text; 2 nothing is left of the message.
    std::int32_t GetMessageTextForSave(std::string* text);
    // A screen block's bytes (as a state holds them after its length word) read and kept as a
    // committed load keeps them for the rebuild: its choices become the shown ones, its windows
    // wait for RebuildAfterLoad. False, nothing changed, unless the bytes read exactly.
    bool KeepScreenBlock(std::vector<std::uint8_t> bytes);
    // A shown choice, as ShownChoices() keeps it: its text, the value the choice wait writes when
    // it is taken (-1: the row's own number, as op 13's rows report), and its flag (1: op 19
    // disabled it).
    using ShownChoice = TgsSavedChoice;
    static constexpr std::int32_t kMaxChoiceRows = 8;
    // Null outside the shown choices.
    const ShownChoice* ChoiceRow(std::int32_t row) const {
        return row >= 0 && static_cast<std::size_t>(row) < m_shownChoices.choices.size() ? &m_shownChoices.choices[row]
                                                                                         : nullptr;
    }
    // Op 13's choice-flag base of the shown choices (-1 none).
    std::int32_t ChoiceFlagBase() const { return m_choiceFlagBase; }
    // The speaker and voice names window 0-4 was last given with its message ("" outside). The
    // frame keeps its own copy: a self-sizing window homes itself, names and all, when it fits
    // itself around the text.
    const char* WindowSpeakerName(std::int32_t window) const {
        return window >= 0 && window < kWindowCount ? m_windowNames[window].speaker.c_str() : "";
    }
    const char* WindowVoiceName(std::int32_t window) const {
        return window >= 0 && window < kWindowCount ? m_windowNames[window].voice.c_str() : "";
    }
    // The game's sliding notice after delay (text null: only the shown one goes), through the
    // wait services.
    void ShowNotice(const char* text, TimeSpan delay);
    // The notice's delay after a save (and after a load in the fast mode), and after a load
    // outside the fast mode.
    static constexpr TimeSpan kNoticeDelay = TimeSpan::Of<100>();
    static constexpr TimeSpan kLoadNoticeDelay = TimeSpan::Of<850>();
    // The history screen (scenario/screens/tgs_frame_history_screen.cpp): 0 the player left it
    // (or the screen has no real part group to build it in), -1 the game is quitting. Whatever
    // way it ends, everything it built and changed is put back.
    std::int32_t ShowHistoryScreen();
    // ---- the system menu (scenario/screens/tgs_frame_system_menu.cpp) ----
    // The pop-up menu of bar action 10: 8 skip, 9 auto, 10 history, 11 hide the windows, 12 save,
    // 13 load, 16 settings (the caller's bar actions); 5, 6, 7 back to the previous choice, a
    // quick load, the title (the pending run result set to 3, 2, 1); -1 closed without a result
    // (also when the menu cannot be built); -2 the game is quitting. Every path takes the menu
    // down: its items leave the panel and the part group's state comes back.
    std::int32_t ShowSystemMenu();
    // Hides (show false) or shows the menu's thirteen sprites: through the fade effect over
    // 150 ms, or at once without one.
    void FadeSystemMenu(void** fade, bool show);
    // Runs frames until the fade effect has no running fade: 0 (at once without an effect), or -1
    // when the game is quitting.
    std::int32_t WaitSystemMenuFade(void** fade);
    // The picture of a scene snapshot of the history (an entry of kind kSceneSnapshot) drawn
    // into target (1024 x 576, 32 bits): its background and then its sprites.
    void RenderSceneSnapshot(const HistoryEntry& snapshot, Image* target);
    // The choice wait's move of the other choices onto choice `chosen`: each other row's sprite
    // glides to the chosen row's place over 400 ms on the layer scheduler, and the frames run
    // until the last move ends. 0; -1 when the game quits meanwhile. Without the scheduler or the
    // list's sprites nothing moves (0).
    std::int32_t MoveChoicesOnto(std::int32_t chosen);
    // The history screen's page from `scroll` pixels down the history (scenario/screens/
    // tgs_frame_history_page.cpp): the entries that reach past it drawn into the history window,
    // the voice rows placed over the voiced passages; 0. Nothing while no history screen is open.
    std::int32_t DrawHistoryPage(std::int32_t scroll);
    // Fades the drawables, the voice rows in use and `extra` (may be null) in or out over ms,
    // one frame per turn on stopwatch 0: 0 done; 1 quit. A duration of 0 or less sets the last
    // opacity at once and runs one frame.
    std::int32_t FadeHistoryParts(bool fadeIn, TimeSpan length, Drawable* const* parts, std::int32_t count,
                                  UiPart* extra);
    // The open history screen, null while none is open.
    TgsHistoryScreen* HistoryScreen() const { return m_historyScreen; }

    // ---- executor (tgs_executor.cpp) ----
    // `at` is the ' ' of "[ ": the new program counter, or null to end the run.
    std::uint8_t* ExecuteInstruction(std::uint8_t* at);
    std::int32_t RunOpInText(std::uint32_t opcode, std::uint32_t* operands);
    void SetOpHandler(std::uint32_t opcode, TgsOpHandler handler);

    // ---- SOB code (tgs_sob_code.cpp) ----
    // `at` is the 's' of "[s": the position after the block, or null.
    std::uint8_t* RunInlineSystemScript(std::uint8_t* at);
    // 0 finished; 1 no machine, or the system script does not load; 2 it does not load (jump);
    // 3 a jump where none is allowed; -1 quit; -3 the code faulted.
    std::int32_t RunSobCode(bool allowJump, bool alreadyStarted);
    // 0, 1 no machine, kSystemScriptMissing the module does not load, else RunSobCode's result.
    std::int32_t RunSystemScript(const char* name);
    static constexpr std::int32_t kSystemScriptMissing = 4;

    // ---- embedded commands (tgs_embedded_commands.cpp) ----
    // Appends a command to the text output: 0; 1 operands missing; 2 it does not fit (dropped).
    std::int32_t EncodeInstruction(std::uint32_t opcode, const std::uint32_t* operands, std::uint32_t count);
    // Reads the command at `cursor` (its 0x00) within `end`: operands into `operands`, whose room
    // is `operandWords` words; strings are copied behind the count's operand pairs in that room.
    // 0, the cursor moved past it; 1 damaged or it does not fit (nothing moves).
    static std::int32_t DecodeInstruction(const std::uint8_t*& cursor, const std::uint8_t* end, std::uint32_t* opcode,
                                          std::uint32_t* operands, std::uint32_t operandWords, std::uint32_t* count);

    // Start-parameter variables: read 0 and skip the write unless the script memory holds a
    // writable word there.
    std::uint32_t ReadStartParameter(int index);
    // Takes the host's six start-parameter words (creation does).
    void CopyStartParameters();
    void WriteStartParameter(int index, std::uint32_t value);

    // ---- waits, modes and button-bar actions (tgs_frame_waits.cpp, tgs_frame_actions.cpp) ----
    // The parts the waits work on (borrowed; null members are skipped): the open screen's, unless
    // a test put its own in place with SetWaitParts.
    struct WaitParts {
        // Taken again from the open screen at each Parts() call, and read within it. held: call
        TgsWindowView* windows[5] = {};
        TgsPartView* buttons[10] = {};  // held: call
        TgsChoiceListView* choices = nullptr;  // held: call
        TgsPartView* clickCatcher = nullptr;  // held: call
        TgsPartGroupView* group = nullptr;  // held: call
    };
    // Pending run results (what an action asks the run to end with), and the end of a run whose
    // choice has no rows the player could take (op 13 or 17: no choice list, no row picture, a row
    // the list refused).
    enum : std::int32_t { kRunTitle = 1, kRunLoad = 2, kRunPreviousChoice = 3, kRunChoiceWithoutRows = 4 };
    void SetWaitServices(TgsWaitServices* services) { m_waits = services; }
    TgsWaitServices* WaitServices() const { return m_waits; }
    void SetWaitParts(const WaitParts& parts) {
        m_parts = parts;
        m_partsGiven = true;
    }
    const WaitParts& Parts();
    // A byte of the player's frame settings; 0 without the services.
    std::uint8_t SettingByte(std::uint32_t index);
    // 0 elapsed; 1 cut short (at once while skipping); -1 quit.
    std::int32_t WaitMs(TimeSpan ms, bool cuttable);
    // 0 or -1.
    std::int32_t WaitMsUncut(TimeSpan ms);
    // Waits for the task the variable holds: 0 it ended (the variable is cleared) or there was
    // none; 1 cut short (the task is cancelled and the variable cleared); -1 quit.
    std::int32_t WaitTaskDone(void** taskVariable, bool secondScheduler, bool cuttable);
    // 0, 1 or -1 as WaitTaskDone; the glide takes 140 ms.
    std::int32_t GlideCursorTo(std::int32_t x, std::int32_t y);
    // Flags 1: settings byte 191 with pointer button 0 or action 4; 2: fast mode (byte 3) or the
    // fast-forward key. Never while input is inactive.
    bool IsSkipRequested(std::uint32_t flags);
    // 1 when skip mode was on.
    std::int32_t StopSkip();
    void SetAutoMode(bool on);
    // The reveal speed for the current text, ms per character (0 at once); sets setting skip.
    std::int32_t CheckSettingSkip();
    // mode 0: before choices (ends when the text is shown); 2: after a message. 0 go on, -1 quit,
    // or the pending run result.
    std::int32_t ClickWait(std::int32_t mode, bool freshText);
    // 0, -1 quit, or the pending run result. The taken choice goes to start variable 0.
    // kRunChoiceWithoutRows, with no choice left pending, when on any turn there is no list or it
    // lacks a row of the choice (a state loaded into a game whose rows cannot be made).
    std::int32_t ChoiceWait();
    // Op 13: the text first (with its click wait), then `count` choices (0-8) into the list and
    // the history. 0, or the click wait's non-zero result; kRunChoiceWithoutRows, with no choice
    // pending, when the list refused a row: a wait on rows the player cannot see or click would
    // never end.
    std::int32_t ShowChoices(const char* const* choices, std::int32_t count, std::int32_t flagBase);
    // Op 13 hands over the sequence number of the history's choice entry; the choice wait
    // records the taken choice there by that number (an entry gone since records nothing).
    void HoldChoiceEntry(std::uint32_t sequence) {
        m_choiceEntryHeld = true;
        m_choiceEntrySequence = sequence;
    }
    // n 0-11, or below 0 for the keys: the action's code (0 nothing done, -1 done, -2 quit,
    // 2 history shown, 3/4 skip on/off, 5 previous choice, 6 load, 7 title). An action during
    // which SOB code loaded a game (a system script it ran) answers 6, as a chosen load does.
    std::int32_t RunButtonAction(std::int32_t n);
    void StopVoice(bool ifSetting);
    // Whether the pointer moved since the last call.
    bool UpdateBarByPointer();
    void ResetPointerTracking();
    void PauseWindowTimers();
    void ResumeWindowTimers();
    // Buttons 0-9: 0 disabled, 1 enabled, 2 pressed look.
    void SetButtonState(std::int32_t n, std::int32_t state);
    std::int32_t ButtonState(std::int32_t n);
    std::int32_t PendingRunResult() const { return pendingRunResult; }
    void SetPendingRunResult(std::int32_t result) { pendingRunResult = result; }
    // The button action the keys select this turn (0-11), or -1; edge: action 9 came from the
    // pointer resting in edge zone 2. Remembers the F-key slot for the action.
    std::int32_t KeyboardAction(bool* edge);
    // The pan of channel 6 for a speaking character at x.
    static std::int32_t VoicePan(std::int32_t x);

    // ---- sound (tgs_frame_sound.cpp) ----
    // Results of the operations declared above: PlayBgmTrack 0. WaitBgmFade and WaitBgmEnd: 0 the
    // fade or the music ended, 1 cut short, -1 quit; WaitBgmEnd gives 2 at once for looping music
    // and, whatever its result (a quit too), ends with track 0 and the music stopped.
    // LoadSoundChannel: the channel, or -1. PlaySound, PlaySoundFadeIn, FadeOutChannel: 0, or 1
    // when refused or failed. WaitChannelTag and WaitChannelEnd: 0 ended (or refused), 1 cut short,
    // 2 a looping channel stopped at once (WaitChannelEnd), -1 quit. PlayVoiceByName: 0; 1 voices
    // off; 2 the sound settings refuse the voice; 3 it does not load.
    static constexpr std::int32_t kSoundChannels = 12;
    static constexpr std::int32_t kFirstEffectChannel = 8;
    static constexpr std::int32_t kEffectChannels = 4;
    // A looping sound of channels 8-11 as the state save keeps it: no file, none.
    struct LoopingSound {
        std::string file;
        std::uint8_t streaming = 0;
    };
    // Channels 8-11 (an empty record outside).
    const LoopingSound& LoopingSoundOf(std::int32_t channel) const;
    // A state load puts a record back (channels 8-11; file null: none).
    void SetLoopingSound(std::int32_t channel, const char* file, std::uint8_t streaming);
    // The rebuild after a load: each remembered looping sound plays again (PlaySound).
    void RestartLoopingSounds();
    // The screen closes with no remembered files.
    void ForgetLoopingSounds();
    // The manager the sound ops use (the screen's services give it; tests put their own).
    void SetSoundManager(SoundManager* sounds) { m_sounds = sounds; }
    SoundManager* Sounds() const { return m_sounds; }

    // ---- text output (tgs_text_output.cpp) ----
    static constexpr std::int32_t kWindowCount = 5;
    static constexpr std::size_t kSpeakerNameSize = 17;
    static constexpr std::size_t kVoiceNameSize = 16;

    // 0; 1 the output is empty; 2 the window cannot take the speaker's frame image, or there is
    // no current window (nothing handed over; the output, name and voice are dropped all the same).
    std::int32_t FlushText();
    void RestoreMessageFont() override;
    // 0.
    std::int32_t NewPage();
    // 0 (out empty when no face of the list is installed); 1 without a list; 2 a name of 32
    // bytes or more. out receives "@" first when vertical.
    std::int32_t ResolveFontFace(std::string* out, const char* faceList, bool vertical);
    // Op 28 inside the text: size, text colour, shadow colour, face ({type, value} pairs; type 0
    // omitted).
    void ChangeMessageFont(const std::uint32_t* operands, std::uint32_t count);
    // Op 25: name and voice for the next text, cut at a whole character to 16 and 15 bytes.
    void SetSpeaker(const char* name, const char* voice);
    // 0 ran to its end; 1 cut short; 2 no transition; 3 it refused to start (released); -1 quit.
    // The transition is the frame's from here on.
    std::int32_t RunScreenTransition(TransCallback* transition, ScreenBuffer* screen,
                                     std::int32_t pageMode, std::uint32_t cutFlags);
    // A "cross" transition of ms on the screen (null: the front screen).
    std::int32_t CrossFade(TimeSpan ms, std::int32_t pageMode, std::uint32_t cutFlags,
                           ScreenBuffer* screen = nullptr);
    // Op 115: 0 or -1.
    std::int32_t FlashColour(TimeSpan ms, std::uint32_t colour);
    // Op 116: 0; 2 the image failed to load; -1 quit.
    std::int32_t FlashToImage(const char* name, TimeSpan ms, std::uint32_t colour);

    // The screen's parts the text output works on (made by the screen set-up; borrowed).
    void SetStage(TgsFrameStage* stage) { m_stage = stage ? stage : &m_noStage; }
    void SetMessageWindow(std::int32_t index, TgsMessageWindow* window);
    TgsMessageWindow* MessageWindow(std::int32_t index) const {
        return index >= 0 && index < kWindowCount ? m_windows[index] : nullptr;
    }
    void SetHistoryWindow(TgsMessageWindow* window, Font* large, Font* small);
    void SetMessageFonts(Font* large, Font* small);
    void SetFrameImage(std::int32_t index, Image* image);
    void SelectCurrentWindow(std::int32_t index);

    // TgsMessageFrame, for the windows.
    std::int32_t RunTextCommand(const std::uint8_t* block, std::uint32_t size) override;
    std::int32_t RevealMode() override;

    // ---- screen set-up (tgs_frame_screen.cpp, tgs_background_list.cpp) ----
    // The scenario screen: bound once when the frame is made (BindScreen above: 0; 1 without
    // part group or script engine; 2 when the script's screen object has no usable surface),
    // opened for every run (OpenScreen: 0; -2 when not bound; -1 when restoring fails) and
    // closed after it. A host without screen services gives a frame without a screen: binding,
    // opening and closing then only set the frame's own state (the script-core tests).
    static constexpr std::int32_t kScreenWidth = 1024;
    static constexpr std::int32_t kScreenHeight = 576;
    static constexpr std::int32_t kButtonCount = 10;
    // The bar fade's entries: the buttons' sprites, then the bar sprite.
    static constexpr std::int32_t kBarFadeEntries = kButtonCount + 1;
    // The panel tag of the bar's buttons.
    static constexpr std::int32_t kButtonTag = 1000;
    // A click on choice row r reports kChoiceIdBase + r.
    static constexpr std::int32_t kChoiceIdBase = 20;

    // Whether the application's settings-changed mark was set. With onlyWhenChanged and no mark:
    // nothing, false. listOption: the choice list's option byte (settings byte 4); fonts: shadow
    // settings on both message fonts, and a font made anew only when the face (byte 36) or the
    // bold byte (71 large, 72 small) against weight >= 700 changes; history: capacity byte 29 + 1
    // (0 stays 0), resized when it differs; clearChanged: clears the mark.
    bool ApplyUserSettings(bool listOption, bool fonts, bool history, bool onlyWhenChanged, bool clearChanged);
    // DATA/BG.TXT into the background list (ended by 0): 0 read; 1 the file cannot be read; 2 no
    // entry line; 3 a header with 0 (a line "0" too: it would end the list); 4 '*' on the first
    // entry; 5 '*' after a number; -1 another failure. On a failure the list is empty.
    std::int32_t ReadBackgroundList(const char* name = "DATA/BG.TXT");
    // Empty, or the entries and the closing 0.
    const std::vector<std::int32_t>& BackgroundList() const { return m_backgroundList; }
    // Both pages' layer records and the slot tables to their reset values (nothing is freed).
    void ResetLayers();
    bool IsScreenBound() const { return m_screenBound; }
    bool IsScreenOpen() const { return m_screenOpen; }
    // The shown screen (page 0's) and its back page.
    ScreenBuffer* Screen() const { return m_screen; }
    ScreenBuffer* PageScreen(std::int32_t page) const;
    // 0-4 the message windows, null when the screen is closed.
    TgsWindowView* WindowView(std::int32_t index) const;
    TgsWindowView* HistoryWindowView() const { return m_historyView.get(); }
    TgsChoiceListView* ChoiceList() const { return m_choiceList.get(); }
    TgsPartView* ClickCatcher() const { return m_clickCatcher.get(); }
    // Button n of the bar (null when closed or not loaded).
    TgsPartView* Button(std::int32_t n) const;
    // 0 large, 1 small message font; 2, 3 the history's pair. Null before binding.
    Font* ScreenFont(std::int32_t index) const;
    // Frame images 0-7, cursor images 0 (normal) and 1 (auto): null when they failed to load.
    Image* FrameImage(std::int32_t index) const;
    Image* CursorImage(std::int32_t index) const;
    TgsScreenEffectSlot& ScreenEffect(std::int32_t index) { return m_screenEffects[index]; }
    // The bar counts as shown (its buttons' visibility follows it).
    bool BarShown() const { return m_barShown; }
    void SetBarShownMark(bool shown) { m_barShown = shown; }
    Sprite* BarSprite() const { return m_barSprite.get(); }
    // The bar's "sp_fade" effect while the screen is open (null: the sprites switch at once).
    void* BarFade() const { return m_barFade; }
    // Settings byte 4 as the last ApplyUserSettings with listOption read it.
    std::uint8_t ChoiceListOption() const { return m_listOption; }
    std::uint8_t choiceCount = 0;
    std::uint8_t clickCatcherEnabled = 0;
    // The run result an action or the system menu left: 0 none, 1 title, 2 load, 3 previous choice.
    std::int32_t pendingRunResult = 0;
    // Op 18's title: 40 characters with the terminator.
    char sceneTitle[TgsFrameStateLayout::kTitleBytes + 1] = {};

    // ---- background records (scenario/screens/tgs_frame_background.cpp) ----
    // Page 0 or any value with a low byte of 0 is the front page, every other value the back.
    static std::int32_t PageIndex(std::int32_t page) { return (page & 0xFF) == 0 ? 0 : 1; }
    BackgroundLayer& Background(std::int32_t page) { return *m_backgrounds[PageIndex(page)]; }
    // Slot group 1 or 2, every other value 0.
    SlotGroup& Slots(std::int32_t group) { return m_slotGroups[group == 1 || group == 2 ? group : 0]; }
    // The first step of every background operation: the page change finished, the page's
    // background effect and the screen effects bound to it stopped, with stopAnime a playing
    // background animation stopped.
    void PreparePage(std::int32_t page, bool stopAnime);
    // Op 35 (name null: no image): 0, or ShowBackgroundImage's result. The same name with no
    // filter, offset, rectangle or zoom in effect changes nothing.
    std::int32_t SetBackgroundImage(const char* name, std::int32_t page);
    // 0, or 1 when the image failed to load (the layer then has none; the canvas shows its colour).
    std::int32_t ShowBackgroundImage(std::int32_t page);
    // Op 36: no image, the canvas filled with the colour. 0.
    std::int32_t ClearBackground(std::uint32_t colour, std::int32_t page);
    // Op 37: the fill colour; the image stays and nothing is redrawn. 0.
    std::int32_t SetBackgroundColour(std::uint32_t colour, std::int32_t page);
    // The tint class the background list gives a file name: 0, 1 or 2.
    std::int32_t TintClassOf(const char* name) const;

    // ---- sprite slots and the other layer operations (scenario/screens/tgs_frame_slots.cpp,
    // tgs_frame_background_filters.cpp, tgs_frame_background_anime.cpp) ----
    // The group's slot pointers: count for page 0, then count for page 1.
    SpriteSlot** GetSlotGroup(std::int32_t group, std::int32_t* count, std::uint32_t* zBase);
    // Null for an index outside 0..count-1; count and zBase may be null.
    SpriteSlot* GetSlot(std::int32_t index, std::int32_t page, std::int32_t group, std::int32_t* count = nullptr,
                        std::uint32_t* zBase = nullptr);
    // The slot's effect stopped, its sprite deleted, its image too unless `other` (the same slot
    // of the other page) shows it.
    void RemoveSlotSprite(SpriteSlot* slot, SpriteSlot* other);
    // When both slots show one image, `other` gets a copy of its own. False only when they
    // still share it (the copy could not be made): the caller must then leave the image alone,
    // as a change or deletion would reach the other page's sprite.
    bool UnshareSlotImage(std::int32_t page, SpriteSlot* slot, SpriteSlot* other);
    void ClearSlot(SpriteSlot* slot, SpriteSlot* other);
    // Stops the slot's effect and shows image `name` in it (SetSlotImage) in place of its sprite
    // and image, which go to *oldSprite and *oldImage for a cross-fade from them: 0; 4 the
    // image did not load (the old ones are deleted and both are null).
    std::int32_t ReplaceSlotPicture(SpriteSlot* slot, std::int32_t index, const char* name, std::int32_t page,
                                    std::int32_t group, std::int32_t bringToFront, Sprite** oldSprite,
                                    Image** oldImage);
    // 0; 1 bad index; 2 the image does not load (the slot is reset).
    std::int32_t LoadSlotImage(std::int32_t group, std::int32_t index, std::int32_t page, std::int32_t bringToFront);
    // When both pages show one background image, the other page gets a copy. False only when
    // they still share it (the copy could not be made): the caller must then leave the pixels
    // alone, as a change would show on the other page too.
    bool UnshareBackgroundImage(std::int32_t page);
    // ---- effect handles (scenario/screens/tgs_frame_layer_effects.cpp) ----
    // The effect made by name and set up on the target with the words; the handle then holds it
    // and the effect empties the handle when it is deleted: 0; 1 no such effect (or no effect
    // services); 2 it refused its set-up (released).
    std::int32_t CreateLayerEffect(void** handle, const char* name, ScreenBuffer* target, const std::int32_t* words);
    // Waits for the handle's effect to end: 0 ended (or none); 1 cut short (cancelled, the handle
    // emptied); -1 quit.
    std::int32_t WaitLayerEffect(void** handle, bool mayCutShort);
    // Ends the effect a handle holds (finished, then deleted by its scheduler) and empties it;
    // a handle holds the effect's task address and is never read through once the layer
    // scheduler no longer holds the task. Layer, window and screen effects alike.
    void StopLayerEffect(void** handle);
    // Where a timed-or-slot screen effect goes: a positive duration uses timedHandle, its effect
    // stopped first; otherwise the screen-effect slot -duration, emptied first (slot set, duration
    // cleared). Null for a slot outside 0-2.
    void** TimedOrSlotHandle(void** timedHandle, std::int32_t* duration, std::int32_t* slot);
    // The frame skips effects and waits: a skip mode, or the player's skip with mask 2.
    bool IsSkipping();
    // A wait that may be cut short ends: a skip mode, or the player's skip with mask 3.
    bool WaitCutShort();
    // Bring to front (front) or send to back inside the slot's group: 0, 1 bad index, 2 empty.
    std::int32_t MoveSlotToEnd(std::int32_t index, std::int32_t page, std::int32_t group, bool stopEffect,
                               bool front);
    TgsLayerServices* LayerServices() const;
    // The scheduler the layer effects run on (null without layer services).
    TaskScheduler* LayerScheduler() const;
    // ---- sprite-slot and window effects (tgs_frame_slot_effects.cpp, tgs_frame_window_effects.cpp) ----
    // The player's screen effects are on (settings byte 9); effects run animated when they are
    // and the frame is not skipping.
    bool ScreenEffectsOn();
    bool AnimatesEffects();
    // The group's priority range, published for the sprite effects made next.
    void PublishSlotZRange(std::int32_t group);
    // A motion's end state into the slot record; priority requests move the slot (stopEffect as
    // BringSlotToFront).
    void RecordSlotEndState(std::int32_t index, std::int32_t page, std::int32_t group, const SlotEndState& end,
                            bool stopEffect);
    // The sp_panime assist puts the script's end state on the sprite and reports it: its code,
    // -2 without the assist.
    std::int32_t ApplyPanimeAssist(Sprite* sprite, const char* script, SlotEndState* end);
    // A window argument of -1 or below is the current window.
    std::int32_t WindowIndexOf(std::int32_t window) const;
    // A motion's end state into the window's record, the window moved there.
    void RecordWindowEndState(std::int32_t window, const SlotEndState& end);

    TextHistoryStore& History() { return m_history; }
    WindowPlacement& Placement(std::int32_t index) { return m_placements[index]; }
    std::int32_t CurrentWindowIndex() const { return m_currentWindow; }
    const char* SpeakerName() const { return m_speakerName; }
    const char* VoiceName() const { return m_voiceName; }
    const std::string& PendingVoice() const { return m_pendingVoice; }
    std::int32_t PendingVoiceWindow() const { return m_pendingVoiceWindow; }
    void SetPendingVoice(const char* voice, std::int32_t window) {
        m_pendingVoice = voice ? voice : "";
        m_pendingVoiceWindow = window;
    }
    bool PageNumbering() const { return m_pageNumbering != 0; }
    void SetPageNumbering(bool on) { m_pageNumbering = on ? 1 : 0; }
    std::uint8_t PageCounter() const { return m_pageCounter; }
    void SetPageCounter(std::uint8_t page) { m_pageCounter = page; }
    std::uint8_t FontChangedMark() const { return m_fontChanged; }
    bool HistoryDrawing() const { return m_historyDrawing != 0; }
    void SetHistoryDrawing(bool on);
    // Flags the click wait and the choice list keep.
    std::uint8_t choicesShown = 0;

    TgsExecutorState& Executor() { return m_executor; }
    TgsScenarioState& Scenario() { return m_scenario; }
    TgsModeBytes& Modes() { return m_modes; }
    TgsOperandArea& Operands() { return m_operands; }
    TgsModuleSet& ModuleSet() { return m_modules; }
    TgsHost& Host() { return m_host; }

private:
    static OpWatch s_opWatch;
    // Counts a run of the frame (a script run, or SOB code the frame runs, which nest) while it
    // lasts; the frame is never deleted inside one.
    class RunScope {
    public:
        explicit RunScope(TgsFrame& frame) : m_frame(frame) { ++m_frame.m_runDepth; }
        ~RunScope() {
            if (--m_frame.m_runDepth == 0) m_frame.CommitLandedState();
        }
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        TgsFrame& m_frame;  // held: call
    };
    std::int32_t RunOpenedScript(TgsHost& host, std::int32_t start, const char* name);
    void CommitLandedState();
    std::uint32_t m_runDepth = 0;
    // A state loaded while the frame ran (CommitFrameState).
    TgsFrameStatePending m_landedState;
    bool m_letGo = false;
    // The next frame let go while it ran (a list without allocation: letting go cannot fail).
    TgsFrame* m_nextLetGo = nullptr;  // held: own

    // ---- run loop ----
    void CopyCharacter(const std::uint8_t*& from, const std::uint8_t* end);
    // A text an op shows (5, 6), its characters appended while the output has room.
    void AppendText(const char* text);
    bool AppendOutput(const void* bytes, std::uint32_t length);

    // ---- decoding and linking ----
    struct CodeBlock {
        std::uint8_t* code = nullptr;
        std::uint32_t codeLength = 0;
        std::uint8_t* mark = nullptr;
        std::uint8_t* fixups = nullptr;  // the first list's count
        std::uint8_t* end = nullptr;     // after the block
        bool wide = false;               // 32-bit lengths and counts ("[s")
    };
    // Reads the block at `at` (its code length) within the text: false when damaged.
    bool ParseBlock(std::uint8_t* at, bool wide, CodeBlock& block);
    // Links on first use: false when a fixup lies outside the code or names no entry (nothing is
    // patched then).
    bool LinkBlock(const CodeBlock& block);
    // Runs an expression block and reads retTgsExp: false when the run must end (the executor's
    // damaged flag or result word says how).
    bool Evaluate(const CodeBlock& block, std::uint32_t& value);
    bool ReadElement(std::uint32_t array, std::uint32_t element, std::uint32_t& value);
    std::uint8_t* Damaged();
    std::uint8_t* TextEnd() const;

    // ---- the steps of ExecuteInstruction (tgs_executor.cpp) ----
    // A word given as an immediate (source 0), an array element (2) or an expression (3).
    TgsWordRead ReadValueWord(TgsTextReader& reader, std::uint8_t source, std::uint32_t& value);
    // `valueText`: a string operand whose word was given as a value (not stored in the
    // instruction); `ranCode`: the operand was an expression, whose SOB code ran.
    TgsWordRead ReadOperand(TgsTextReader& reader, std::uint32_t* operand, bool* valueText, bool* ranCode);
    // The opcode's handler on its operands: 0 without one, damaged for a number given where it
    // wants a text.
    std::int32_t RunOpHandler(std::uint32_t opcode, std::uint32_t* operands);
    // Run with the instruction's operands on top of the operand area; the next program counter,
    // or null to end the run.
    std::uint8_t* RunHandlerOp(std::uint32_t opcode, std::uint32_t* operands, std::uint8_t count,
                               std::uint8_t* next);
    std::uint8_t* RunBuiltInOp(std::uint32_t opcode, std::uint32_t* operands, std::uint8_t count,
                               std::uint8_t* next);
    // Call, jump and return: the target, or null to end the run.
    std::uint8_t* RunMoveOp(std::uint32_t opcode, const std::uint32_t* first, const std::uint32_t* second,
                            std::uint8_t* next);

    TgsExecutorState m_executor;
    TgsScenarioState m_scenario;
    TgsModeBytes m_modes;
    TgsStartParameters m_start;
    std::unique_ptr<TgsSobMachine> m_machine;
    TgsOpHandler m_handlers[kOpcodeCount];  // held: parent

    // ---- opcode table (tgs_ops_*.cpp) ----
    void InstallMessageOps();
    void InstallWindowOps();
    void InstallLayerOps();
    void InstallEffectOps();
    void InstallTransitionOps();
    void InstallSoundOps();
    struct OwnOpsDeleter {
        void operator()(TgsFrameOpForwarder* forwarder) const;
    };
    std::unique_ptr<TgsFrameOpForwarder, OwnOpsDeleter> m_ownOps;
    TgsFrameOps* m_opTarget = nullptr;

    // ---- waits, modes and button-bar actions ----
    // The stage the text output asks while no other is given: the reveal speed and the skip
    // requests are the frame's own.
    class WaitStage : public TgsFrameStage {
    public:
        explicit WaitStage(TgsFrame& frame) : m_frame(frame) {}
        std::int32_t CheckSettingSkip() override { return m_frame.CheckSettingSkip(); }
        bool IsSkipRequested(std::uint32_t flags) override { return m_frame.IsSkipRequested(flags); }
        void StopWindowEffect(std::int32_t window) override { m_frame.StopWindowEffect(window); }
        ScreenBuffer* FrontScreen() override { return m_frame.Screen(); }
        TransitionRegistry* Transitions() override { return m_frame.Transitions(); }
        void ClearPage(bool back, std::uint32_t colour) override;
        void ClearSlots() override;
        bool SetBackPageBackground(const char* name) override;
        void FinishPageChange() override { m_frame.FinishTransition(); }
        void ExchangePages() override;
        // The application's answers, from the host's stage.
        std::int32_t VoiceCharacter(const char* voice) override;
        bool FrameSkipping() override;
        void SetFrameSkipping(bool on) override;
        void FillFontList(FontList& list) override;
        std::string PlayerFace() override { return m_frame.PlayerFace(); }
        bool PlayerFontBold(std::int32_t font) override { return m_frame.PlayerFontBold(font); }

    private:
        TgsFrame& m_frame;  // held: parent
    };
    // One turn: the frame function (false: quit).
    bool Turn();
    bool AnyWindowRevealing();
    // Finishes the reveals still running: whether there was one.
    bool FinishViewReveals();
    // Stops the windows' running effects: whether there was one.
    bool FinishWindowEffects();
    TgsWindowView* CurrentWindowView();
    // The end of a wait the player read through: the wait cursor goes and changed settings apply.
    void AfterReading(std::int32_t mode);
    void MarkCurrentTextRead();
    // ---- the steps of ClickWait (tgs_frame_waits.cpp) ----
    // Takes the pending voice for fresh text and shows the window and the bar: whether a voice
    // was taken.
    bool BeginClickWait(bool freshText, TgsWindowView* window);
    // The fast-forward key is held, and allowed on this text.
    bool FastForwarding();
    // One skipping turn: true when the wait ends there with `result`, false when skipping stopped.
    bool SkipClickWait(std::int32_t mode, TgsWindowView* window, std::int32_t& result);
    // A click: true when it ends the wait, false when it only finished a reveal or an effect.
    bool ClickEndsWait(std::int32_t mode, bool freshText, TgsWindowView* window);
    // The pause settings word 32 gives the voice and auto modes' waits.
    TimeSpan MessagePause();
    // The voice mode's or auto mode's time for the message has passed.
    bool MessageTimeUp(TimePoint now, TgsWindowView* window, bool& autoArmed);
    // The voice channel plays and will end by itself: the auto and voice modes wait for it.
    bool VoiceHoldsOn();
    void EndClickWait(std::int32_t mode, bool freshText, bool endedBySkip);
    std::int32_t ButtonAction(std::int32_t n);
    std::int32_t QuickSave(std::int32_t slot);
    std::int32_t QuickLoad(std::int32_t slot);
    std::int32_t RunSaveLoad(bool save);
    std::int32_t RunSettings();
    std::int32_t HideWindowsUntilClick(bool edge);
    std::int32_t RunSystemMenu();
    struct SystemMenuRun;
    // The menu's parts (items, base picture, fade) on the bound screen: 0, or -1 when they cannot
    // be made (whatever was made is taken down).
    std::int32_t BuildSystemMenu(SystemMenuRun& run);
    // The loop of the open menu and the items that work inside it: the result.
    std::int32_t RunSystemMenuLoop(SystemMenuRun& run);
    std::int32_t RunSystemMenuItem(SystemMenuRun& run, std::int32_t item, bool* closeAtOnce);
    // Close with a fade: the fade-out is waited for (a quit then makes the result -2).
    std::int32_t FadeOutSystemMenu(SystemMenuRun& run, std::int32_t result);
    void TakeDownSystemMenu(SystemMenuRun& run);
    // The closing sequence of the quit item: music fade, the screen frozen and faded to black.
    void FadeGameToBlack();
    std::int32_t AskTitle();
    // A question after system sound 1 with the cursor shown: 1 yes, 0 no, -1 quit.
    std::int32_t AskQuestion(const char* text);
    // Whether the word after start variable `index` lies in the same script variable.
    bool WordAfterStartParameterIsOwn(int index);
    void PlayMessageVoice();
    // The five front-page slots' character indices of the 5-slot group (-1 none) and the x of one.
    void VoiceSlots(std::int32_t characters[5]);
    // Enters the shown scene into the history: the front page's background and the sprites
    // its three slot groups show.
    void RecordSceneSnapshot();
    std::int32_t VoiceSlotX(std::int32_t slot);
    TgsWaitServices* m_waits = nullptr;
    WaitParts m_parts;
    bool m_partsGiven = false;
    std::int32_t m_buttonStates[10] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The history's choice entry of the shown choices (its sequence number), if one is open.
    bool m_choiceEntryHeld = false;
    // The module's choice flag of choice 0 (op 13's base); the taken choice's flag is set.
    std::int32_t m_choiceFlagBase = -1;
    std::uint32_t m_choiceEntrySequence = 0;
    // Stopwatches: 0 plain waits, 1 the auto delay and the pause after a voice.
    TimePoint m_stopwatch[2] = {TimePoint::FromClock(0), TimePoint::FromClock(0)};
    // The voice taken by the current click wait, started, and the voice-mode state (0 none,
    // 1 playing, 2 ended).
    std::string m_waitVoice;
    bool m_voiceStarted = false;
    std::uint8_t m_voiceModeState = 0;
    // The quick slot the keys chose (-1 none).
    std::int32_t m_keySlot = -1;
    // The system menu's sprites (items 0-11, the base picture last) while it is open, and
    // whether FadeSystemMenu last showed them.
    Sprite* m_menuSprites[13] = {};  // held: same-owner
    bool m_menuShown = false;
    // The remembered pointer position (-1, -1: none).
    std::int32_t m_pointerX = -1;
    std::int32_t m_pointerY = -1;
    // When each window's timers were noted (PauseWindowTimers).
    TimePoint m_windowTimerNote = TimePoint::FromClock(0);
    bool m_windowTimersNoted = false;

    // ---- the history screen (scenario/screens/tgs_frame_history_screen.cpp) ----
    std::int32_t RunHistoryScreen(TgsHistoryScreen& screen);
    void BuildHistoryScreen(TgsHistoryScreen& screen);
    // One turn's inputs with no part activated: 1 leave, 0 go on, -1 quit.
    std::int32_t HistoryInput(TgsHistoryScreen& screen);
    std::int32_t HistoryHideMode(TgsHistoryScreen& screen);
    void PlayHistoryVoice(TgsHistoryScreen& screen, std::int32_t button);
    void ShowHistorySnapshot(TgsHistoryScreen& screen, const HistoryEntry& snapshot);
    // The fades on the way out: 0, or -1 quit.
    std::int32_t LeaveHistoryScreen(TgsHistoryScreen& screen);
    void TearDownHistoryScreen(TgsHistoryScreen& screen);
    TgsHistoryScreen* m_historyScreen = nullptr;  // held: call

    // ---- sound ----
    void KeepLoop(std::int32_t channel, bool loop, const char* file, std::int32_t streaming);
    void ForgetLoop(std::int32_t channel);
    bool ChannelWaitCut(bool skipSettingCuts);
    LoopingSound m_loopingSounds[kEffectChannels];

    // ---- text output ----
    // The handlers of ops 25, 28, 115 and 116.
    void InstallTextOutputOps();
    void ResetOutput();
    // The first wait of a resumed run: resuming ends, and the line read again up to it goes.
    void EndResume();
    // The frame image for the voice: 0 unknown or empty, the character index + 1, at most 7.
    std::int32_t FrameImageForVoice(const char* voice);
    // The player's message face from the settings (the screen's own face when none is set).
    std::string PlayerFace();
    // Whether the player's settings make message font 0 (the large) or 1 (the small) bold.
    bool PlayerFontBold(std::int32_t font);
    WaitStage m_noStage{*this};
    TgsFrameStage* m_stage = &m_noStage;
    TextHistoryStore m_history;
    TgsMessageWindow* m_windows[kWindowCount] = {};  // held: same-owner
    WindowPlacement m_placements[kWindowCount];
    std::int32_t m_currentWindow = 0;
    TgsMessageWindow* m_historyWindow = nullptr;  // held: same-owner
    // The window and fonts in-text commands act on: the current message window, or the history
    // window while the history lays text out.
    TgsMessageWindow* m_activeWindow = nullptr;  // held: same-owner
    Font* m_messageFonts[2] = {nullptr, nullptr};  // held: same-owner
    Font* m_historyFonts[2] = {nullptr, nullptr};  // held: same-owner
    Font* m_currentFonts[2] = {nullptr, nullptr};  // held: same-owner
    Image* m_frameImages[8] = {};  // held: same-owner
    char m_speakerName[kSpeakerNameSize] = {};
    char m_voiceName[kVoiceNameSize] = {};
    std::string m_pendingVoice;
    std::int32_t m_pendingVoiceWindow = -1;
    std::uint8_t m_pageNumbering = 0;
    std::uint8_t m_pageCounter = 1;
    // 0 none; 1 size or colours changed; 2 the face changed.
    std::uint8_t m_fontChanged = 0;
    std::uint8_t m_historyDrawing = 0;
    FontList m_fontList;
    bool m_fontListFilled = false;

    // ---- screen set-up ----
    void LoadScreenImages();
    std::int32_t MakeFonts();
    // Fonts, images and our own screens go; DefaultFont is cleared first (the frame's end).
    void UnbindScreen();
    // Holds the screen and its transition partner as they are now, letting go of those held
    // before (the partner may change between runs).
    void KeepScreens();
    void KeepScreen(int slot, ScreenBuffer* screen);
    // Windows, list, catcher, bar and buttons go (the first half of CloseScreen).
    void ReleaseScreenParts();
    // Every running fade of the bar ends in its end state, so that the fade holds none of the
    // buttons' sprites (the panel's parts, which SOB code and the program's end may delete).
    void EndBarFade();
    std::int32_t BuildScreenParts();
    // Takes the parts out of m_partsList, which goes with the canvas's screen.
    void LetGoOfPartsList();
    void ResetScenarioState();
    void FreeBackgroundImage(std::int32_t page);
    const std::uint8_t* SettingsBlock(std::size_t* size);
    TgsScreenServices* m_screenServices = nullptr;
    // Freed or replaced only by our own UnbindParts and BindParts, which set it again. held: owner-ends
    TgsScreenBuilder* m_builder = nullptr;
    bool m_screenBound = false;
    bool m_screenOpen = false;
    // The script's screen, or the first of our own two.
    ScreenBuffer* m_screen = nullptr;  // held: pin
    std::int32_t m_screenWidth = 0;
    std::int32_t m_screenHeight = 0;
    GdiScreen* m_ownScreens[2] = {nullptr, nullptr};  // held: own
    // The screen and its partner while the screen services hold them for us (null: no hold),
    // so that a script's release cannot take them while we draw into them.
    ScreenBuffer* m_heldScreens[2] = {nullptr, nullptr};  // held: pin
    SoundManager* m_sounds = nullptr;
    std::unique_ptr<Font> m_fonts[4];
    std::unique_ptr<Image> m_frameImageStore[8];
    std::unique_ptr<Image> m_cursorImages[2];
    std::unique_ptr<TgsWindowView> m_windowViews[kWindowCount];
    std::unique_ptr<TgsWindowView> m_historyView;
    std::unique_ptr<TgsChoiceListView> m_choiceList;
    std::unique_ptr<TgsPartView> m_clickCatcher;
    // Cleared before the builder is asked to remove the views it owns. held: owner-ends
    std::vector<TgsPartView*> m_buttons;
    std::unique_ptr<Image> m_barImage;
    std::unique_ptr<Sprite> m_barSprite;
    // The list the windows, the choice list and the bar sprite were put in at the opening: the
    // screen's overlay list, which stays with the screen through swaps of canvases. Null once it
    // went with its screen (ScreenGoing), the parts then left in none.
    SpriteList* m_partsList = nullptr;  // held: deletion-listener
    std::vector<std::int32_t> m_backgroundList;
    TgsScreenEffectSlot m_screenEffects[3];
    // The window that becomes current when the screen opens.
    std::int32_t m_rememberedWindow = 0;
    bool m_barShown = false;
    // The bar's fade: eleven entries, the ten buttons' sprites and the bar sprite. The effect
    // empties the handle when it goes.
    void* m_barFade = nullptr;  // held: owner-slot
    std::uint8_t m_listOption = 0;

    // Animated and skipped layer transitions share these steps (tgs_frame_transitions.cpp).
    std::int32_t RunLayerTransition(const char* name, std::int32_t value, const std::int32_t* words);
    TgsTransitionState m_transition;

    // ---- frame state (tgs_frame_state.cpp) ----
    void WriteRecords(std::uint8_t* out);
    void ApplyRecords(const std::uint8_t* in);
    bool WriteScreenBlock(ByteCursor& cursor);
    std::uint32_t ScreenBlockSize();
    bool WantsHistory(bool withHistory) const;
    TgsChoiceRecord m_shownChoices;
    TgsScreenBlock m_loadedScreen;
    std::vector<std::uint8_t> m_loadedScreenBytes;
    bool m_hasLoadedScreen = false;
    // ---- the rebuild after a load ----
    // Puts a read screen block in effect (swapped in, nothing allocated).
    void TakeScreenBlock(std::vector<std::uint8_t>& bytes, TgsChoiceRecord& choices, TgsScreenBlock& screen);
    void RebuildSlots();
    void RebuildBackground(std::int32_t page);
    void RestartScreenEffect(std::int32_t slot, const TgsScreenEffectSlot& kept);
    void RebuildChoices();
    // The choice list emptied and pointed at the current module's choice flags from flagBase.
    void ClearChoiceList(std::int32_t flagBase);
    // The choice list filled again from the choices op 13 recorded (the rebuild after a load,
    // the settings action).
    void FillChoiceList();
    // Whether the choice list holds a row for each pending choice.
    bool ChoiceRowsMade();
    // The choice given up: the list emptied and nothing pending; kRunChoiceWithoutRows.
    std::int32_t DropUnmadeChoice();
    void RebuildWindows(const TgsScreenBlock& block, std::int32_t current);
    // Whether an effect, an animation or the quake filter moves something on screen.
    bool ScreenMoves() const;
    // The rebuilt front page fades in from what the screen showed: 0 or -1 (quit).
    std::int32_t PresentRebuiltScreen();
    struct WindowNames {
        std::string speaker;
        std::string voice;
    };
    WindowNames m_windowNames[kWindowCount];

    // ---- background records ----
    BackgroundLayer m_backgroundStore[2];
    BackgroundLayer* m_backgrounds[2] = {&m_backgroundStore[0], &m_backgroundStore[1]};  // held: same-owner
    SlotGroup m_slotGroups[3];
};

// Command 58's sub-command 9 queries: 0 the read-flag count, 1 the set read flags, 2 whether all
// are set (of the named module, case-blind, or of all with a null name); 3 the two state flags
// (skip mode or the skip setting). 0 without a frame.
std::uint32_t TgsFrameQuery(std::uint32_t query, const char* name);
