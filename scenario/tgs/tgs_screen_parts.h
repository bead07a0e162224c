// The scenario frame's narrow views of the UI parts and windows its screen is made of: exactly
// the calls the screen set-up, the waits and the button-bar actions make. The frame owns the
// views of the windows, the choice list and the click catcher (each owns its real part and
// deletes it when it goes); the views of the ten bar buttons are borrowed from the builder, whose
// panel owns the buttons. The adapters onto the real parts are in tgs_screen_adapters.*; the
// tests use the recording doubles of tests/support/tgs_screen_doubles.h. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/runtime/time_span.h"

class BitArray;
class CellImage;
class Font;
class Image;
class Sprite;
class TgsMessageFrame;
class TgsMessageWindow;
class UiPart;
class UiPartGroup;

// UiPart visibility, enable and tooltip.
class TgsPartView {
public:
    virtual ~TgsPartView() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() = 0;
    // The text is copied.
    virtual void SetTooltip(const char* text) = 0;
    // The real part behind the view; null in doubles.
    virtual UiPart* Part() = 0;
    // The part's opacity (its sprite and whatever it shows with it: highlights, rows).
    virtual void SetOpacity(std::uint8_t alpha) = 0;
    // The sprite the part shows itself with (what the bar's fade works on); null without one.
    virtual Sprite* PartSprite() = 0;
};

// A TgsMessageWindow: its set-up, reveal and visibility.
class TgsWindowView : public TgsPartView {
public:
    // --- Set-up ---
    virtual bool SetNineSlice(std::int32_t left, std::int32_t top, std::int32_t tileWidth, std::int32_t tileHeight) = 0;
    virtual std::int32_t SetBackground(std::uint8_t frameMode, std::uint32_t colour, std::uint8_t alpha,
                                       bool redraw) = 0;
    // A null mask is none; kNoMask names no mask image but keeps the decoration a picture of its
    // own under the composed frame, so a frame image can later be drawn into it.
    static const char* kNoMask() { return reinterpret_cast<const char*>(-1); }
    virtual std::int32_t SetSkinImages(const char* decoration, const char* maskA, const char* maskB,
                                       bool rebuild) = 0;
    // On the screen canvas's first sprite list.
    virtual std::int32_t Create(std::int32_t priority, std::int32_t width, std::int32_t height, std::int32_t x,
                                std::int32_t y, Font* font, Font* smallFont) = 0;
    virtual std::int32_t SetMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
                                    bool redraw) = 0;
    // The owner the window runs its in-text commands through; null before the frame goes.
    virtual void SetFrame(TgsMessageFrame* frame) = 0;
    virtual std::int32_t SetFadeWidth(std::int32_t width) = 0;
    virtual void SetAutoPlacement(std::uint8_t anchorMode, std::int32_t anchorX, std::int32_t anchorY,
                                  std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) = 0;
    // The wait cursor's cells, animated on the builder's scheduler; null stops it.
    virtual std::int32_t SetWaitCursor(CellImage* cells) = 0;
    // The wait cursor cut from a strip of 6 cells at 120 ms, on the window's own image (the view
    // keeps the cell image); the strip stays the caller's. Null stops it.
    virtual std::int32_t SetWaitCursorImage(Image* strip) = 0;
    virtual void SetIndentChars(const char* chars) = 0;
    virtual std::int32_t Home(bool clear) = 0;
    virtual void SetWaitCursorAtEnd(bool on) = 0;
    virtual bool WaitCursorAtEnd() = 0;
    // Frees the window's image, sprites and text; the view stays usable for a new Create.
    virtual void Release() = 0;

    // --- Reveal ---
    // TgsMessageWindow::RevealState: 0 idle, 1 prepared, 2 revealing, 3 finishing.
    virtual std::int32_t RevealState() = 0;
    // 1 when a reveal was finished at once, else 0.
    virtual std::int32_t FinishReveal() = 0;
    virtual void ShowWaitCursor(bool on) = 0;
    // Moves a running reveal's start later by ms.
    virtual void DelayReveal(TimeSpan paused) = 0;
    // Characters of the current message.
    virtual std::int32_t CharacterCount() = 0;

    // --- Placement and look ---
    // A self-sizing window (one with a nine-slice frame) fits itself around its text and stays
    // hidden while it has none.
    virtual bool SelfSizing() = 0;
    virtual bool HasText() = 0;
    // Drops the message and the names.
    virtual void ClearText() = 0;
    // The decoration skin image the frame images are copied into; null without one.
    virtual Image* Decoration() = 0;
    virtual std::uint8_t BackgroundAlpha() = 0;
    // Rebuilds the skin from its images.
    virtual void ComposeFrame(bool modeChanged, bool colourChanged, bool alphaChanged) = 0;

    // The name box's sprite, which window animations move with the window; null without one.
    virtual Sprite* NameBoxSprite() { return nullptr; }
    // The real window the text output draws into; null in doubles.
    virtual TgsMessageWindow* Window() = 0;
};

// The choice list (a ListPart).
class TgsChoiceListView : public TgsPartView {
public:
    // On the screen canvas's first sprite list; x, centre y, row spacing, font.
    virtual std::int32_t Create(std::int32_t priority, std::int32_t x, std::int32_t centreY, std::int32_t spacing,
                                Font* font) = 0;
    virtual std::int32_t SetFacesFromFiles(std::int32_t cells, bool hasPressed, const char* face) = 0;
    virtual void SetTextColours(std::uint32_t normal, std::uint32_t read, std::uint32_t hover,
                                std::uint32_t disabled) = 0;
    // Text and edge colour of the normal, read, hover and disabled rows.
    virtual void SetEdgeColours(const std::uint32_t pairs[4][2]) = 0;
    virtual void SetMargins(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) = 0;
    virtual void SetTextOffset(std::int32_t x, std::int32_t y) = 0;
    virtual void SetId(std::int32_t id) = 0;
    virtual void ClearItems() = 0;
    // Where the list finds the choices taken before: bit (the row's value, or its index when the
    // value is negative) + base of the module's choice flags. Null: no row counts as taken. The
    // array stays the caller's, which calls this again with null before the array goes.
    virtual void SetFlagTarget(BitArray* flags, std::int32_t base) = 0;
    // Rows taken before are drawn in the read colours (the player's list option).
    virtual void SetMarkRead(bool on) = 0;
    // 0 added, else the list's code. value: the row's number for the flags, -1 its index.
    virtual std::int32_t AddItem(const char* text, bool disabled, std::int32_t value) = 0;
    // The rows added since the last ClearItems, and the sprite row r shows itself with (null
    // outside them, and in doubles).
    virtual std::int32_t RowCount() = 0;
    virtual Sprite* RowSprite(std::int32_t row) = 0;
    // Row states of ListPartBase::SetRowState.
    virtual std::int32_t SetRowState(std::int32_t row, std::int32_t state) = 0;
    virtual bool GetRowPointerPosition(std::int32_t row, std::int32_t* x, std::int32_t* y) = 0;
    virtual void Release() = 0;
};

// The game's part group: membership and the per-turn poll.
class TgsPartGroupView {
public:
    virtual ~TgsPartGroupView() = default;
    // 0 inserted before the member at index (at the end for -1), else the group's code.
    virtual std::int32_t InsertPart(TgsPartView* part, std::int32_t index) = 0;
    // The real group behind the view, for screens that build parts of their own in it (the
    // history screen); null in doubles.
    virtual UiPartGroup* RealGroup() { return nullptr; }
    virtual void Clear() = 0;
    // One turn of pointer and keys: the id of the part activated this turn, -1 none.
    virtual std::int32_t Poll(std::uint32_t now) = 0;
    // Forgets the hover, the focus and the pointer position.
    virtual void ResetPointer() = 0;
    virtual void GetCursorPos(std::int32_t* x, std::int32_t* y) = 0;
    // UiPartGroup::PushState and PopState: a pushed state rests the current members until the
    // pop brings them back. 0 done; PopState answers 1 when nothing was saved.
    virtual std::int32_t PushState() = 0;
    virtual std::int32_t PopState() = 0;
    // UiPartGroup::FocusPart with the view's part (null clears the focus): 0 focused, else the
    // group's code.
    virtual std::int32_t FocusPart(TgsPartView* part) = 0;
};

// Makes the parts on the bound screen (windows on its canvas, buttons through the game's panel).
class TgsScreenBuilder {
public:
    virtual ~TgsScreenBuilder() = default;
    virtual std::unique_ptr<TgsWindowView> NewWindow() = 0;
    virtual std::unique_ptr<TgsChoiceListView> NewChoiceList() = 0;
    // A full-area HitRectPart (activation reports nothing); null on failure.
    virtual std::unique_ptr<TgsPartView> NewClickCatcher(std::int32_t x, std::int32_t y, std::int32_t width,
                                                         std::int32_t height) = 0;
    // Loads a button set (QgmPartGroup::Load) with the panel's tag and the canvas's second
    // sprite list chosen for new parts during the load (both restored afterwards), the parts
    // numbered from 0 in file order; a priority of 0 or more places their sprites at it in that
    // list (below 0: where the panel put them). out: views of the new buttons in file order,
    // owned by the builder until RemoveParts of their tag. 0 or the loader's code.
    virtual std::int32_t LoadButtons(const char* file, std::int32_t tag, std::int32_t priority,
                                     std::vector<TgsPartView*>* out) = 0;
    // UiPanel::RemovePartsOfKind (tag, not inverted); views of the removed buttons die, those
    // of other tags stay.
    virtual void RemoveParts(std::int32_t tag) = 0;
    virtual TgsPartGroupView& Group() = 0;
};
