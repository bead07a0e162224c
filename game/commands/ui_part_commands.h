// Commands 685-722: UI parts made on the game's panel, the panel's canvas and deletions, and the
// game part group's focus, pointer processing and saved states.
//
// Part words are the parts' addresses and are always found through the panel's table of live
// parts, so a word of a deleted or never made part answers as "no part". Font words are found
// in the screen device's font list and surface words through the surface resolution; a nonzero
// font, leader or image word that names nothing makes the creation fail (0) without reaching
// the panel. Texts (captions, file and skin names) are read only where the script may read; a
// bad text word counts as none.
//
// What a part keeps of the device's objects (the image of 687 and 689, the fonts of creation,
// the IME indicator's font of 720) carries a pin for as long as the part or indicator lives
// (ui_part_pins.h), so a script release of it answers 3.
//
// The commands reach the panel through UiPanelPort, so that tests can record the exact calls
// while the real panel does the work. Game thread only.
#pragma once

#include <windows.h>

#include <cstdint>

#include "framework/interfaces/cross_module.h"

class Canvas;
class Font;
class FrameworkApp;
class GamePartGroup;
class Image;
class MessageText;
class TaskScheduler;
class UiPanel;
class UiPart;

// The panel operations the commands call, with the panel's own signatures.
class UiPanelPort {
public:
    virtual ~UiPanelPort() = default;

    virtual std::int32_t NewTextButton(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                       std::int32_t height, bool withDisabledFace, const char* caption, Font* font,
                                       std::int32_t priority) = 0;
    virtual std::int32_t NewImageButton(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                        bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                        std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                        std::int32_t priority) = 0;
    virtual std::int32_t NewImageObjectButton(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                              bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                              std::uint8_t alpha, std::int32_t priority) = 0;
    virtual std::int32_t NewCheckPart(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                      std::uint8_t kind, bool withDisabledFaces, UiPart* groupLeader,
                                      std::uint8_t blendMode, std::uint8_t alpha, std::int32_t keyX,
                                      std::int32_t keyY, std::int32_t priority) = 0;
    virtual std::int32_t NewCheckPartFromImage(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                               std::uint8_t kind, bool withDisabledFaces, UiPart* groupLeader,
                                               std::uint8_t blendMode, std::uint8_t alpha,
                                               std::int32_t priority) = 0;
    virtual std::int32_t NewFrameButtonPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                            std::int32_t height, std::uint32_t colour, std::uint32_t hoverColour,
                                            std::uint32_t pressedColour, std::int32_t priority) = 0;
    virtual std::int32_t NewTextBoxPart(UiPart** out, std::int32_t x, std::int32_t y, Font* font,
                                        std::int32_t length, std::int32_t margin, bool bordered,
                                        std::int32_t priority) = 0;
    virtual std::int32_t NewTextBoxPartEx(UiPart** out, std::int32_t x, std::int32_t y, Font* font,
                                          std::int32_t lineCount, std::int32_t length, std::int32_t margin,
                                          std::int32_t lineSpacing, bool bordered, std::int32_t priority) = 0;
    virtual std::int32_t NewSliderPart(UiPart** out, std::int32_t x, std::int32_t y, bool vertical,
                                       std::int32_t breadth, std::uint32_t faceColour, std::uint32_t trackColour,
                                       std::uint32_t hoverColour, std::uint32_t pressedColour,
                                       std::uint32_t arrowColour, std::int32_t priority) = 0;
    virtual std::int32_t NewSliderPartEx(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t trackX,
                                         std::int32_t trackY, const char* thumbFile, std::int32_t thumbStartCap,
                                         std::int32_t thumbEndCap, const char* trackFile,
                                         std::int32_t trackStartCap, std::int32_t trackEndCap,
                                         const char* decArrowFile, const char* incArrowFile,
                                         bool withDisabledFaces, bool vertical, std::uint8_t blendMode,
                                         std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                         std::int32_t priority) = 0;
    virtual std::int32_t NewTextWindowPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                           std::int32_t height, Font* font, Font* rubyFont,
                                           const char* decorationName, const char* maskAName,
                                           const char* maskBName, std::int32_t priority) = 0;
    virtual std::int32_t NewSobMessageWindow(UiPart** out, MessageText* messageText, TaskScheduler* scheduler,
                                             std::int32_t x, std::int32_t y, std::int32_t width,
                                             std::int32_t height, Font* font, Font* rubyFont,
                                             const char* decorationName, const char* maskAName,
                                             const char* maskBName, std::int32_t priority) = 0;
    virtual std::int32_t NewListPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, std::int32_t spacing, Font* font,
                                     std::int32_t priority) = 0;
    virtual std::int32_t NewHitRectPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height, std::int32_t focusX, std::int32_t focusY,
                                        bool pointerActive, bool activatable) = 0;
    virtual std::int32_t NewSelectListPart(UiPart** out, Font* font, std::int32_t height, std::int32_t width,
                                           std::int32_t x, std::int32_t y, const char* thumbFile,
                                           std::int32_t thumbStartCap, std::int32_t thumbEndCap,
                                           std::int32_t sliderLength, std::int32_t sliderX, std::int32_t sliderY,
                                           std::uint8_t blendMode, const char* markFile, std::int32_t spacing,
                                           std::int32_t priority) = 0;
    virtual std::int32_t NewHitMapPart(UiPart** out, const char* fileName, std::uint8_t regionCount,
                                       std::int32_t x, std::int32_t y, bool activatable) = 0;

    virtual void BindCanvas(Canvas* canvas) = 0;
    virtual void DeleteParts() = 0;
    virtual std::int32_t RemovePartsOfKind(std::int32_t tag, bool invert) = 0;
    virtual std::int32_t RemovePart(UiPart* part) = 0;
    virtual std::int32_t SetImeIndicator(Font* font, std::int32_t x, std::int32_t y) = 0;
    virtual void DropImeIndicator() = 0;
    // The live part the word names, or null.
    virtual UiPart* FindUiPart(std::uint32_t word) = 0;
};

// The port over a real panel: every operation is the panel's own.
class PanelPort : public UiPanelPort {
public:
    explicit PanelPort(UiPanel& panel) : m_panel(panel) {}
    UiPanel& Panel() { return m_panel; }

    std::int32_t NewTextButton(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               bool withDisabledFace, const char* caption, Font* font,
                               std::int32_t priority) override;
    std::int32_t NewImageButton(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                std::int32_t priority) override;
    std::int32_t NewImageObjectButton(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                      bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                      std::uint8_t alpha, std::int32_t priority) override;
    std::int32_t NewCheckPart(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName, std::uint8_t kind,
                              bool withDisabledFaces, UiPart* groupLeader, std::uint8_t blendMode,
                              std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                              std::int32_t priority) override;
    std::int32_t NewCheckPartFromImage(UiPart** out, std::int32_t x, std::int32_t y, Image* image, std::uint8_t kind,
                                       bool withDisabledFaces, UiPart* groupLeader, std::uint8_t blendMode,
                                       std::uint8_t alpha, std::int32_t priority) override;
    std::int32_t NewFrameButtonPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, std::uint32_t colour, std::uint32_t hoverColour,
                                    std::uint32_t pressedColour, std::int32_t priority) override;
    std::int32_t NewTextBoxPart(UiPart** out, std::int32_t x, std::int32_t y, Font* font, std::int32_t length,
                                std::int32_t margin, bool bordered, std::int32_t priority) override;
    std::int32_t NewTextBoxPartEx(UiPart** out, std::int32_t x, std::int32_t y, Font* font, std::int32_t lineCount,
                                  std::int32_t length, std::int32_t margin, std::int32_t lineSpacing, bool bordered,
                                  std::int32_t priority) override;
    std::int32_t NewSliderPart(UiPart** out, std::int32_t x, std::int32_t y, bool vertical, std::int32_t breadth,
                               std::uint32_t faceColour, std::uint32_t trackColour, std::uint32_t hoverColour,
                               std::uint32_t pressedColour, std::uint32_t arrowColour,
                               std::int32_t priority) override;
    std::int32_t NewSliderPartEx(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t trackX,
                                 std::int32_t trackY, const char* thumbFile, std::int32_t thumbStartCap,
                                 std::int32_t thumbEndCap, const char* trackFile, std::int32_t trackStartCap,
                                 std::int32_t trackEndCap, const char* decArrowFile, const char* incArrowFile,
                                 bool withDisabledFaces, bool vertical, std::uint8_t blendMode, std::uint8_t alpha,
                                 std::int32_t keyX, std::int32_t keyY, std::int32_t priority) override;
    std::int32_t NewTextWindowPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height, Font* font, Font* rubyFont, const char* decorationName,
                                   const char* maskAName, const char* maskBName, std::int32_t priority) override;
    std::int32_t NewSobMessageWindow(UiPart** out, MessageText* messageText, TaskScheduler* scheduler,
                                     std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                     Font* font, Font* rubyFont, const char* decorationName,
                                     const char* maskAName, const char* maskBName,
                                     std::int32_t priority) override;
    std::int32_t NewListPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::int32_t spacing, Font* font, std::int32_t priority) override;
    std::int32_t NewHitRectPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, std::int32_t focusX, std::int32_t focusY, bool pointerActive,
                                bool activatable) override;
    std::int32_t NewSelectListPart(UiPart** out, Font* font, std::int32_t height, std::int32_t width, std::int32_t x,
                                   std::int32_t y, const char* thumbFile, std::int32_t thumbStartCap,
                                   std::int32_t thumbEndCap, std::int32_t sliderLength, std::int32_t sliderX,
                                   std::int32_t sliderY, std::uint8_t blendMode, const char* markFile,
                                   std::int32_t spacing, std::int32_t priority) override;
    std::int32_t NewHitMapPart(UiPart** out, const char* fileName, std::uint8_t regionCount, std::int32_t x,
                               std::int32_t y, bool activatable) override;

    void BindCanvas(Canvas* canvas) override;
    void DeleteParts() override;
    std::int32_t RemovePartsOfKind(std::int32_t tag, bool invert) override;
    std::int32_t RemovePart(UiPart* part) override;
    std::int32_t SetImeIndicator(Font* font, std::int32_t x, std::int32_t y) override;
    void DropImeIndicator() override;
    UiPart* FindUiPart(std::uint32_t word) override;

private:
    UiPanel& m_panel;  // held: outlives
};

// Where the commands find the panel, the group and the application: what a test or the program
// put here, else the running application's (null parts give each command's "nothing" result).
struct UiPartCommandServices {
    UiPanelPort* panel = nullptr;
    GamePartGroup* group = nullptr;  // held: outlives
    // Whose text capture 719 attaches, and the window it attaches (null: the application's
    // main window).
    FrameworkApp* app = nullptr;
    HWND captureWindow = nullptr;
};
UiPartCommandServices& UiPartServices();

UiPanelPort* CommandPanel();
GamePartGroup* CommandPartGroup();

// What 703, 712 and 713 store for the screens that read them (the TGS frame's set-up, the
// system menu, the game message box).
std::uint32_t UiTooltipWord();
void SetUiTooltipWord(std::uint32_t word);
bool UiMenuFlag();
std::uint32_t UiMenuValue();
// Back to the start values: the event word 0, the menu flag off, the menu value and tooltip
// word 0 (a new engine, tests).
void ResetUiPartCommandState();

// The engine's end: every part of the panel goes (each with the deletion notice), then the IME
// indicator with its font pin. Nothing without a panel.
void DeleteScriptParts();

// --- Creation (the new part's word, 0 when the panel refused it) ---
std::uint32_t XM_CDECL CmdNewTextButton(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewImageButton(std::uint32_t* arguments);
// -1 when w2 is no surface with an image.
std::uint32_t XM_CDECL CmdNewImageObjectButton(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewCheckPart(std::uint32_t* arguments);
// -1 when w2 is no surface with an image.
std::uint32_t XM_CDECL CmdNewCheckPartFromImage(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewFrameButtonPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewTextBoxPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewTextBoxPartEx(std::uint32_t* arguments);
// Sliders get the group's shared listener (a value change is an activation of the slider's id).
std::uint32_t XM_CDECL CmdNewSliderPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewSliderPartEx(std::uint32_t* arguments);
// w0 slider, w1..w6 its set-up; the set-up's answer, -1 for no slider.
std::uint32_t XM_CDECL CmdSetSliderRange(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewTextWindowPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewSobMessageWindow(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewListPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewHitRectPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewSelectListPart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdNewHitMapPart(std::uint32_t* arguments);

// --- Panel and group ---
// w0 screen: 1 when it is no screen; else the group and the panel are bound to its canvas, 0.
std::uint32_t XM_CDECL CmdBindPartCanvas(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetTooltipTiming(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetPartCursorKind(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdResetPartGroup(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdProcessPartPointer(std::uint32_t* arguments);
// The event word, then it is -1 (nothing else sets it: 0 at first).
std::uint32_t XM_CDECL CmdTakePartEvent(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdFocusPart(std::uint32_t* arguments);
// Always 0.
std::uint32_t XM_CDECL CmdGetPartGroupValueA(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdGetPartGroupValueB(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdDeleteAllParts(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSwapMenuFlag(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetMenuValue(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdRemovePartsOfKind(std::uint32_t* arguments);
// w0 the address of the script's part variable; on 0 the variable becomes 0.
std::uint32_t XM_CDECL CmdRemovePart(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdAddPartToGroup(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdRemovePartFromGroup(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdClearPartGroup(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdAttachTextCapture(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdSetImeIndicator(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdPushPartGroupState(std::uint32_t* arguments);
std::uint32_t XM_CDECL CmdPopPartGroupState(std::uint32_t* arguments);
