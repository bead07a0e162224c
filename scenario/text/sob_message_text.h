// SobMessageText: the one message text of the SOB script machine. Its read flags and choice
// flags are the script core's flag arrays and its inline values are script memory, both reached
// through the TGS host (the scenario sits below the game); it can draw the message, the
// speaker's name and the choices straight into an image with a font, without a text window.
//
// The script engine makes it with itself and deletes it last; Current() names it meanwhile.
// The target image, the drawable told of each drawn character and the fonts are borrowed: the
// commands that set them keep them alive or set others first. Used on the script thread.
//
// Table: the slots of MessageText, then GetPenX and GetPenY.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "scenario/text/message_text.h"

class Drawable;
class Font;
class Image;
class TgsHost;

class SobMessageText : public MessageText {
public:
    // DrawName and DrawChoice results.
    enum : std::int32_t {
        kDrawn = 0,
        kNoImageOrFont = 1,
        // No such name part or choice; also a name part that does not fit kNamePartBytes.
        kNoSuchText = 2,
        kDrawFailed = 3,
    };
    // A name part is drawn from a copy of this many bytes, its zero included.
    static constexpr std::uint32_t kNamePartBytes = 256;
    // The mode of DrawName and DrawChoice that takes useDrawText.
    static constexpr std::uint8_t kModeOfTargets = 255;

    explicit SobMessageText(TgsHost& host);
    ~SobMessageText();

    // The engine's message text, null while there is none.
    static SobMessageText* Current() { return s_current; }

    void* XM_METHOD DeletingDestructor(std::uint32_t flags) override;
    // The script core's arrays: kind 0 the global ones, any other kind the current module's.
    bool XM_METHOD TestReadFlag(std::uint8_t kind, std::uint16_t index) override;
    void XM_METHOD SetReadFlag(std::uint8_t kind, std::uint16_t index) override;
    // The pen goes back to the start.
    void XM_METHOD OnRewind() override;
    // Read inside script memory only: a value without its zero there does not read.
    bool XM_METHOD ReadInlineValue(std::uint8_t kind, std::uint32_t address, const char** text,
                                   std::uint32_t* length) override;
    bool XM_METHOD TestChoiceFlag(std::uint8_t kind, std::uint16_t index) override;
    void XM_METHOD SetChoiceFlag(std::uint8_t kind, std::uint16_t index) override;
    virtual std::int32_t XM_METHOD GetPenX();
    virtual std::int32_t XM_METHOD GetPenY();

    // 1 without target or font; otherwise stores them, start = pen = (x, y), and 0.
    std::int32_t SetTargets(Image* target, Drawable* dirtyTarget, std::int32_t x, std::int32_t y, Font* font,
                            bool useDrawText, bool centreDoubleByte, std::int32_t letterSpacing);
    // Forgets the target, the dirty target and the font (nothing draws until SetTargets).
    void DropTargets();
    // Forgets the dirty target alone (characters still draw into the target).
    void ForgetDirtyTarget() { m_dirtyTarget = nullptr; }
    Image* Target() const { return m_target; }
    Drawable* DirtyTarget() const { return m_dirtyTarget; }
    Font* TargetFont() const { return m_font; }
    std::int32_t StartX() const { return m_startX; }
    std::int32_t StartY() const { return m_startY; }

    // The next token (MessageText::NextToken); a character is drawn, and with `fast` every
    // character up to the next stop with it. 1 without target or cursor. After "&" or the end the
    // pen is back at the start, also when a fast run stopped there.
    std::int32_t Step(bool fast);
    // Back to the start, then SkipCommands(n); with `draw` the text up to where it stopped is
    // drawn. -1 without text, or with draw and no target; else SkipCommands' result.
    std::int32_t Restart(std::int32_t n, bool draw);
    // The text from its start to the cursor drawn again from the start: 1, or 0 without target,
    // cursor or text.
    std::int32_t Redraw();
    // The speaker's name (part 0) or its part-th "\"-separated part at (x, y). image and font
    // null: the targets'; mode kModeOfTargets: useDrawText. See the results above.
    std::int32_t DrawName(std::int32_t x, std::int32_t y, std::int32_t part, Image* image, Font* font,
                          std::uint8_t mode);
    std::int32_t DrawChoice(std::int32_t n, std::int32_t x, std::int32_t y, Image* image, Font* font,
                            std::uint8_t mode);

    // A text with markup drawn at (x, y) up to its first "&" (or its zero): "\" starts a line
    // at x, "$", tags, quoted strings and data blocks draw nothing, characters draw as the
    // message's do (centring and letter spacing of the targets). image and font null: the
    // targets'; mode kModeOfTargets: useDrawText. The pen of the message stays where it is; the
    // dirty target hears of the characters only when they go into the target image. Results as
    // DrawName (kNoSuchText for a null text).
    std::int32_t DrawBuffer(const char* text, std::int32_t x, std::int32_t y, Image* image, Font* font,
                            std::uint8_t mode);
    // The same for the text of history entry n (0 = oldest); kNoSuchText outside the ring.
    std::int32_t DrawMessage(std::int32_t n, std::int32_t x, std::int32_t y, Image* image, Font* font,
                             std::uint8_t mode);

    // Remembers the message and the cursor; RestorePosition returns there while that message is
    // still the current one (false otherwise, nothing changed).
    bool MarkPosition();
    bool RestorePosition();

private:
    // Where a drawing goes and where its pen stands.
    struct Pen {
        Image* image;  // held: call
        Font* font;  // held: call
        bool useDrawText;
        Drawable* dirtyTarget;  // held: call
        std::int32_t startX;
        std::int32_t x;
        std::int32_t y;
    };

    // Draws the markup of [from, to) at the message's pen. False when a character did not draw
    // (the range ends there).
    bool DrawRange(const char* from, const char* to);
    // The markup of [from, to) of a text ending at `end` (its zero) at the pen; with stopAtPage
    // the first "&" ends it. False when a character did not draw.
    bool DrawMarkup(Pen& pen, const char* from, const char* to, const char* end, bool stopAtPage) const;
    // One character's glyph text at the pen; false when it did not draw.
    bool DrawGlyph(Pen& pen, const char* glyph) const;
    // A whole string at (x, y), its rectangle marked in the image. False when it did not draw.
    static bool DrawString(Image* image, Font* font, bool useDrawText, std::int32_t x, std::int32_t y,
                           const char* text);
    // Marks a drawn rectangle in the image (cut to it).
    static void MarkDrawn(Image* image, const RECT& drawn);
    bool ModeDrawsText(std::uint8_t mode) const { return mode == kModeOfTargets ? m_useDrawText : mode != 0; }

    static SobMessageText* s_current;

    TgsHost& m_host;
    Image* m_target = nullptr;  // held: pinned-word
    Drawable* m_dirtyTarget = nullptr;  // held: deletion-listener
    Font* m_font = nullptr;  // held: pinned-word
    bool m_useDrawText = false;
    bool m_centreDoubleByte = false;
    std::int32_t m_letterSpacing = 0;
    std::int32_t m_startX = 0;
    std::int32_t m_startY = 0;
    std::int32_t m_penX = 0;
    std::int32_t m_penY = 0;
    // MarkPosition: the message (its address and bytes) and the cursor's offset.
    const char* m_markedText = nullptr;
    std::string m_markedBody;
    std::size_t m_markedOffset = 0;
    bool m_marked = false;
};
