// A recording wrapper around the UI-part commands' panel port: every call is written down as one
// line, "Operation(arg, arg, ...)", and then handed to the real panel behind it, whose answer
// the command gets. Pointers print as the names the test gave them ("null" for none, else hex);
// texts print quoted, a null text as "null"; flags as 0 or 1; bytes and words in decimal, words
// above 0xFFFF in hex.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "game/commands/ui_part_commands.h"
#include "scenario/ui/ui_panel.h"

namespace testsupport {

// Sits between the UI-part commands and a real panel, so tests can check both what a command asked
// for and what came of it. Except for FindUiPart, an operation is first turned into text by the
// helpers I, B, T and P, stored by Record, and then forwarded with unchanged arguments to m_real.
// The line is written before forwarding, so it exists even when the panel reports a failure, and
// it holds neither the return value nor the created part. Tests name their pointers with Name and
// collect the lines through Calls or TakeCalls.
class RecordingPanelPort : public UiPanelPort {
public:
    // The panel is passed on to the wrapped port, which does the real work. The record and the
    // table of names start out empty.
    explicit RecordingPanelPort(UiPanel& panel) : m_real(panel) {}

    // How a pointer prints in the record.
    void Name(const void* object, const std::string& name) { m_names[object] = name; }
    // Gives access to the live list and not a copy: lines added later show up through the same
    // reference, and a test may clear it in place.
    std::vector<std::string>& Calls() { return m_calls; }
    // The calls so far, emptied.
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> calls;
        // Swapping with a fresh vector hands the lines over without copying them and leaves
        // m_calls empty, so the next call starts a new record.
        calls.swap(m_calls);
        return calls;
    }

    // The out pointer is forwarded but not recorded. The part the panel stores there has no name
    // yet; a test that wants to see it by name in later lines calls Name with it after this
    // returns.
    std::int32_t NewTextButton(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               bool withDisabledFace, const char* caption, Font* font,
                               std::int32_t priority) override {
        // The texts follow the parameter order after out. A button at 10, 20 sized 80 by 24 with a
        // disabled face, caption OK, no font and priority 5 reads NewTextButton(10, 20, 80, 24, 1,
        // 'OK', null, 5).
        Record("NewTextButton", {I(x), I(y), I(width), I(height), B(withDisabledFace), T(caption), P(font), I(priority)});
        return m_real.NewTextButton(out, x, y, width, height, withDisabledFace, caption, font, priority);
    }
    std::int32_t NewImageButton(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                std::int32_t priority) override {
        // Blend mode and alpha are bytes. They are widened on the way into I, so an alpha of 255
        // prints as 255 and not as a character.
        Record("NewImageButton", {I(x), I(y), T(fileName), B(withDisabledFace), B(withPressedFace), I(blendMode),
                                  I(alpha), I(keyX), I(keyY), I(priority)});
        return m_real.NewImageButton(out, x, y, fileName, withDisabledFace, withPressedFace, blendMode, alpha, keyX,
                                     keyY, priority);
    }
    std::int32_t NewImageObjectButton(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                      bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                      std::uint8_t alpha, std::int32_t priority) override {
        // The image is an object here and not a file, so it goes through P. Without a name given
        // beforehand the line holds an address, which is of no use in a fixed expectation.
        Record("NewImageObjectButton", {I(x), I(y), P(image), B(withDisabledFace), B(withPressedFace), I(blendMode),
                                        I(alpha), I(priority)});
        return m_real.NewImageObjectButton(out, x, y, image, withDisabledFace, withPressedFace, blendMode, alpha,
                                           priority);
    }
    // A part that has no group leader shows null in that place. To see a leader by name, the test
    // has to name it after creating it and before creating the members of its group.
    std::int32_t NewCheckPart(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName, std::uint8_t kind,
                              bool withDisabledFaces, UiPart* groupLeader, std::uint8_t blendMode,
                              std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                              std::int32_t priority) override {
        Record("NewCheckPart", {I(x), I(y), T(fileName), I(kind), B(withDisabledFaces), P(groupLeader),
                                I(blendMode), I(alpha), I(keyX), I(keyY), I(priority)});
        return m_real.NewCheckPart(out, x, y, fileName, kind, withDisabledFaces, groupLeader, blendMode, alpha, keyX,
                                   keyY, priority);
    }
    std::int32_t NewCheckPartFromImage(UiPart** out, std::int32_t x, std::int32_t y, Image* image, std::uint8_t kind,
                                       bool withDisabledFaces, UiPart* groupLeader, std::uint8_t blendMode,
                                       std::uint8_t alpha, std::int32_t priority) override {
        Record("NewCheckPartFromImage", {I(x), I(y), P(image), I(kind), B(withDisabledFaces), P(groupLeader),
                                         I(blendMode), I(alpha), I(priority)});
        return m_real.NewCheckPartFromImage(out, x, y, image, kind, withDisabledFaces, groupLeader, blendMode,
                                            alpha, priority);
    }
    std::int32_t NewFrameButtonPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, std::uint32_t colour, std::uint32_t hoverColour,
                                    std::uint32_t pressedColour, std::int32_t priority) override {
        Record("NewFrameButtonPart", {I(x), I(y), I(width), I(height), I(colour), I(hoverColour), I(pressedColour),
                                      I(priority)});
        return m_real.NewFrameButtonPart(out, x, y, width, height, colour, hoverColour, pressedColour, priority);
    }
    std::int32_t NewTextBoxPart(UiPart** out, std::int32_t x, std::int32_t y, Font* font, std::int32_t length,
                                std::int32_t margin, bool bordered, std::int32_t priority) override {
        Record("NewTextBoxPart", {I(x), I(y), P(font), I(length), I(margin), B(bordered), I(priority)});
        return m_real.NewTextBoxPart(out, x, y, font, length, margin, bordered, priority);
    }
    std::int32_t NewTextBoxPartEx(UiPart** out, std::int32_t x, std::int32_t y, Font* font, std::int32_t lineCount,
                                  std::int32_t length, std::int32_t margin, std::int32_t lineSpacing, bool bordered,
                                  std::int32_t priority) override {
        // The line count stands before the length, which NewTextBoxPart has directly after the
        // font, and the line spacing comes between margin and border flag.
        Record("NewTextBoxPartEx", {I(x), I(y), P(font), I(lineCount), I(length), I(margin), I(lineSpacing),
                                    B(bordered), I(priority)});
        return m_real.NewTextBoxPartEx(out, x, y, font, lineCount, length, margin, lineSpacing, bordered, priority);
    }
    std::int32_t NewSliderPart(UiPart** out, std::int32_t x, std::int32_t y, bool vertical, std::int32_t breadth,
                               std::uint32_t faceColour, std::uint32_t trackColour, std::uint32_t hoverColour,
                               std::uint32_t pressedColour, std::uint32_t arrowColour,
                               std::int32_t priority) override {
        // The five colours follow the breadth in the order face, track, hover, pressed, arrow;
        // only the order tells them apart in the line.
        Record("NewSliderPart", {I(x), I(y), B(vertical), I(breadth), I(faceColour), I(trackColour), I(hoverColour),
                                 I(pressedColour), I(arrowColour), I(priority)});
        return m_real.NewSliderPart(out, x, y, vertical, breadth, faceColour, trackColour, hoverColour,
                                    pressedColour, arrowColour, priority);
    }
    std::int32_t NewSliderPartEx(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t trackX,
                                 std::int32_t trackY, const char* thumbFile, std::int32_t thumbStartCap,
                                 std::int32_t thumbEndCap, const char* trackFile, std::int32_t trackStartCap,
                                 std::int32_t trackEndCap, const char* decArrowFile, const char* incArrowFile,
                                 bool withDisabledFaces, bool vertical, std::uint8_t blendMode, std::uint8_t alpha,
                                 std::int32_t keyX, std::int32_t keyY, std::int32_t priority) override {
        // Nineteen arguments, grouped as position, thumb, track, arrows, flags and drawing values.
        // The vertical flag comes after the disabled-faces flag here, not third as in
        // NewSliderPart. This list and the forwarding call below are written separately, so a
        // change to the signature has to be made in both.
        Record("NewSliderPartEx", {I(x), I(y), I(trackX), I(trackY), T(thumbFile), I(thumbStartCap), I(thumbEndCap),
                                   T(trackFile), I(trackStartCap), I(trackEndCap), T(decArrowFile), T(incArrowFile),
                                   B(withDisabledFaces), B(vertical), I(blendMode), I(alpha), I(keyX), I(keyY),
                                   I(priority)});
        return m_real.NewSliderPartEx(out, x, y, trackX, trackY, thumbFile, thumbStartCap, thumbEndCap, trackFile,
                                      trackStartCap, trackEndCap, decArrowFile, incArrowFile, withDisabledFaces,
                                      vertical, blendMode, alpha, keyX, keyY, priority);
    }
    std::int32_t NewTextWindowPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height, Font* font, Font* rubyFont, const char* decorationName,
                                   const char* maskAName, const char* maskBName, std::int32_t priority) override {
        // The two fonts stand side by side, so they need different names for a swapped pair to be
        // noticed. The three file names are texts and may each be null.
        Record("NewTextWindowPart", {I(x), I(y), I(width), I(height), P(font), P(rubyFont), T(decorationName),
                                     T(maskAName), T(maskBName), I(priority)});
        return m_real.NewTextWindowPart(out, x, y, width, height, font, rubyFont, decorationName, maskAName,
                                        maskBName, priority);
    }
    std::int32_t NewSobMessageWindow(UiPart** out, MessageText* messageText, TaskScheduler* scheduler,
                                     std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                     Font* font, Font* rubyFont, const char* decorationName,
                                     const char* maskAName, const char* maskBName,
                                     std::int32_t priority) override {
        // Message text and scheduler come first, ahead of the position, and print as pointers. The
        // rest matches the order of NewTextWindowPart.
        Record("NewSobMessageWindow", {P(messageText), P(scheduler), I(x), I(y), I(width), I(height), P(font),
                                       P(rubyFont), T(decorationName), T(maskAName), T(maskBName), I(priority)});
        return m_real.NewSobMessageWindow(out, messageText, scheduler, x, y, width, height, font, rubyFont,
                                          decorationName, maskAName, maskBName, priority);
    }
    std::int32_t NewListPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             std::int32_t spacing, Font* font, std::int32_t priority) override {
        Record("NewListPart", {I(x), I(y), I(width), I(height), I(spacing), P(font), I(priority)});
        return m_real.NewListPart(out, x, y, width, height, spacing, font, priority);
    }
    std::int32_t NewHitRectPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height, std::int32_t focusX, std::int32_t focusY, bool pointerActive,
                                bool activatable) override {
        // This part has no priority; the line ends with the two flags instead.
        Record("NewHitRectPart", {I(x), I(y), I(width), I(height), I(focusX), I(focusY), B(pointerActive),
                                  B(activatable)});
        return m_real.NewHitRectPart(out, x, y, width, height, focusX, focusY, pointerActive, activatable);
    }
    std::int32_t NewSelectListPart(UiPart** out, Font* font, std::int32_t height, std::int32_t width, std::int32_t x,
                                   std::int32_t y, const char* thumbFile, std::int32_t thumbStartCap,
                                   std::int32_t thumbEndCap, std::int32_t sliderLength, std::int32_t sliderX,
                                   std::int32_t sliderY, std::uint8_t blendMode, const char* markFile,
                                   std::int32_t spacing, std::int32_t priority) override {
        // The order is unlike that of the other parts: the font leads, and height comes before
        // width, both ahead of x and y. The record keeps this order, so expectations have to as
        // well.
        Record("NewSelectListPart", {P(font), I(height), I(width), I(x), I(y), T(thumbFile), I(thumbStartCap),
                                     I(thumbEndCap), I(sliderLength), I(sliderX), I(sliderY), I(blendMode),
                                     T(markFile), I(spacing), I(priority)});
        return m_real.NewSelectListPart(out, font, height, width, x, y, thumbFile, thumbStartCap, thumbEndCap,
                                        sliderLength, sliderX, sliderY, blendMode, markFile, spacing, priority);
    }
    std::int32_t NewHitMapPart(UiPart** out, const char* fileName, std::uint8_t regionCount, std::int32_t x,
                               std::int32_t y, bool activatable) override {
        // The file name and region count come before the position. The count is a byte, so it can
        // be at most 255.
        Record("NewHitMapPart", {T(fileName), I(regionCount), I(x), I(y), B(activatable)});
        return m_real.NewHitMapPart(out, fileName, regionCount, x, y, activatable);
    }

    void BindCanvas(Canvas* canvas) override {
        Record("BindCanvas", {P(canvas)});
        m_real.BindCanvas(canvas);
    }
    // Names given to the parts are kept after this. If a later object happens to get the address
    // of a deleted one, it prints under the old name until Name is called for it again.
    void DeleteParts() override {
        Record("DeleteParts", {});
        m_real.DeleteParts();
    }
    std::int32_t RemovePartsOfKind(std::int32_t tag, bool invert) override {
        Record("RemovePartsOfKind", {I(tag), B(invert)});
        return m_real.RemovePartsOfKind(tag, invert);
    }
    std::int32_t RemovePart(UiPart* part) override {
        // Must come before forwarding in the sense that the line describes the request; P looks
        // only at the address and never reads the part itself, so printing does not depend on its
        // state.
        Record("RemovePart", {P(part)});
        return m_real.RemovePart(part);
    }
    std::int32_t SetImeIndicator(Font* font, std::int32_t x, std::int32_t y) override {
        Record("SetImeIndicator", {P(font), I(x), I(y)});
        return m_real.SetImeIndicator(font, x, y);
    }
    void DropImeIndicator() override {
        Record("DropImeIndicator", {});
        m_real.DropImeIndicator();
    }
    // Lookups are not recorded: they are how commands read words, not what they ask of the panel.
    UiPart* FindUiPart(std::uint32_t word) override { return m_real.FindUiPart(word); }

private:
    // Takes 64 bits so that signed and unsigned 32-bit values both fit unchanged; a colour with
    // its top bit set does not turn negative. 65535 prints as 65535, 65536 as 0x10000 and -1 as
    // -1.
    static std::string I(std::int64_t value) {
        // Large enough for the longest result: the lowest 64-bit number takes 20 characters, the
        // highest hex form 18, plus the closing zero.
        char text[24];
        // The comparison is signed, so negative numbers fail it and print in decimal instead of as
        // long hex values.
        if (value > 0xFFFF)
            std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
        else
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        return text;
    }
    static std::string B(bool value) { return value ? "1" : "0"; }
    // Uses single quotes, unlike the double quotes of RecordingFrameOps. The text "null" appears
    // as 'null', while a null pointer appears without quotes. The test comes first because a
    // std::string cannot be built from null.
    static std::string T(const char* text) { return text ? "'" + std::string(text) + "'" : "null"; }
    // Tries three forms in turn: null, the name registered for the address, then the address
    // itself. Since null is settled first, a name registered for a null pointer is never printed.
    std::string P(const void* object) const {
        if (!object) return "null";
        const auto it = m_names.find(object);
        if (it != m_names.end()) return it->second;
        char text[24];
        // How %p looks depends on the C library, and addresses can change from run to run. A
        // pointer that appears in an expected line should therefore be named first.
        std::snprintf(text, sizeof text, "%p", object);
        return text;
    }
    // Joins the parts into one line, putting a comma ahead of each argument but the first; an
    // operation without arguments gives DeleteParts().
    void Record(const char* operation, const std::vector<std::string>& args) {
        std::string line = std::string(operation) + "(";
        for (std::size_t i = 0; i < args.size(); ++i) line += (i ? ", " : "") + args[i];
        m_calls.push_back(line + ")");
    }

    // Held by value and made in the constructor, so it lives exactly as long as the recorder.
    PanelPort m_real;
    // Keyed by address alone. Naming the same address again replaces the old name, and lines
    // already recorded keep the text they were given.
    std::map<const void*, std::string> m_names;
    // Kept in call order and growing until a test takes or clears it.
    std::vector<std::string> m_calls;
};

}  // namespace testsupport
