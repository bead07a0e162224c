/*
 * Puts the real UI parts behind the narrow views the scenario frame works with. RealScreenBuilder
 * hands out views of two sorts: window, choice list and click catcher views own their part and
 * delete it, while button views only borrow parts that belong to the panel. Calls mostly pass
 * straight through, with the views adding what the parts don't keep, such as the wait cursor's
 * cells or a deleted button's enabled state. A button's part can vanish before its view, so
 * ForgetPart has to run before the panel deletes it. RemoveParts ends both together.
 */
#include "scenario/tgs/tgs_screen_adapters.h"

#include <new>

#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/data/cell_image.h"
#include "graphics/data/qgm_image_set.h"
#include "graphics/sprites/canvas.h"
#include "scenario/text/game_part_group.h"
#include "scenario/text/tgs_message_window.h"
#include "scenario/ui/check_part.h"
#include "scenario/ui/hit_rect_part.h"
#include "scenario/ui/list_part.h"
#include "scenario/ui/text_button.h"
#include "scenario/ui/ui_panel.h"
#include "scenario/ui/ui_part_group.h"

SpriteList* OwnPartsList(Canvas* canvas) {
    if (!canvas) return nullptr;
    return canvas->Overlay() ? canvas->Overlay() : &canvas->Sprites();
}

namespace {

// The sprite of the part kinds a button set is made of (image buttons and check parts).
Sprite* SpriteOfPart(UiPart* part) {
    // The casts below rest on the type code alone, so a case may only name the class that reports
    // that code.
    switch (lookup_report::KindTaken(part, part->TypeCode())) {
    case kUiTextButton: return &static_cast<TextButton*>(part)->ButtonSprite();
    case kUiCheck: return &static_cast<CheckPart*>(part)->PartSprite();
    default:
        // A part of another kind has no sprite a button set shows: a refusal of its word.
        lookup_report::KindOf(part, false);
        return nullptr;
    }
}

// The part-level calls every view of a part it owns shares: the view deletes the part (which
// leaves its group in its own destructor).
template <class Base, class PartType>
class PartViewOf : public Base {
public:
    explicit PartViewOf(PartType* part) : m_part(part) {}
    // This runs after the derived view's destructor body and after its members are gone, so
    // whatever still needs the live part has to be undone in that body. PlainPartView deletes
    // through a UiPart pointer, which needs a virtual destructor there.
    ~PartViewOf() override { delete m_part; }
    void SetVisible(bool visible) override { m_part->SetVisible(visible); }
    bool IsVisible() override { return m_part->IsVisible(); }
    void SetEnabled(bool enabled) override { m_part->SetEnabled(enabled); }
    bool IsEnabled() override { return m_part->IsEnabled(); }
    void SetTooltip(const char* text) override { m_part->SetTooltip(text); }
    UiPart* Part() override { return m_part; }
    void SetOpacity(std::uint8_t alpha) override { m_part->SetAlpha(alpha); }
    Sprite* PartSprite() override { return SpriteOfPart(m_part); }

protected:
    PartType* m_part;  // held: own
};

using PlainPartView = PartViewOf<TgsPartView, UiPart>;

// The message window's view. It creates its part at once, but the window joins a sprite list only
// with Create.
class WindowView final : public PartViewOf<TgsWindowView, TgsMessageWindow> {
public:
    WindowView(Canvas* canvas, TaskScheduler* scheduler)
        : PartViewOf(new TgsMessageWindow), m_canvas(canvas), m_scheduler(scheduler) {}
    Sprite* PartSprite() override { return &m_part->WindowSprite(); }
    Sprite* NameBoxSprite() override {
        TextWindowPart* box = m_part->NameBox();
        return box ? &box->WindowSprite() : nullptr;
    }
    // The cursor has to stop here: m_cells is destroyed after this body and before the base
    // deletes the window, so a cursor still running would animate freed cells. Clearing the frame
    // cuts the window's link to its owner while the window still exists.
    ~WindowView() override {
        m_part->StopWaitCursor();
        m_part->SetFrame(nullptr);
    }
    bool SetNineSlice(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
        const bool set = m_part->SetNineSlice(l, t, w, h);
        // The note changes only when the window accepts the values. An accepted tile width of 16
        // makes it self-sizing, an accepted 0 makes it fixed again, and a refused call keeps the
        // earlier answer.
        if (set) m_selfSizing = w != 0;
        return set;
    }
    std::int32_t SetBackground(std::uint8_t mode, std::uint32_t colour, std::uint8_t alpha, bool redraw) override {
        return m_part->SetBackground(mode, colour, alpha, redraw);
    }
    std::int32_t SetSkinImages(const char* decoration, const char* maskA, const char* maskB, bool rebuild) override {
        return m_part->SetSkinImages(decoration, maskA, maskB, rebuild);
    }
    std::int32_t Create(std::int32_t priority, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                        Font* font, Font* smallFont) override {
        // Without a canvas there is no list to join, so this answers 1 and leaves the part
        // untouched.
        if (!m_canvas) return 1;
        return m_part->Create(OwnPartsList(m_canvas), priority, w, h, x, y, font, smallFont, 0);
    }
    std::int32_t SetMargins(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, bool redraw) override {
        return m_part->SetMargins(l, t, r, b, redraw);
    }
    void SetFrame(TgsMessageFrame* frame) override { m_part->SetFrame(frame); }
    std::int32_t SetFadeWidth(std::int32_t width) override { return m_part->SetFadeWidth(width); }
    void SetAutoPlacement(std::uint8_t mode, std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t t,
                          std::int32_t r, std::int32_t b) override {
        m_part->SetAutoPlacement(mode, x, y, l, t, r, b);
    }
    // Cells given here are not put in m_cells, so they stay the caller's and must last until the
    // cursor is stopped or replaced.
    std::int32_t SetWaitCursor(CellImage* cells) override {
        if (!cells) {
            m_part->StopWaitCursor();
            return 0;
        }
        return m_part->SetWaitCursor(m_scheduler, cells, 0, true);
    }
    std::int32_t SetWaitCursorImage(Image* strip) override {
        // Stop first, then free: the running cursor may still be using the cells that the reset
        // deletes. From here on a failure leaves the window without a cursor, since the old one is
        // already gone.
        m_part->StopWaitCursor();
        m_cells.reset();
        if (!strip) return 0;
        m_cells.reset(new (std::nothrow) CellImage);
        if (!m_cells) return -1;
        // When Attach fails, the half-made cells are dropped and its code is returned. The -1
        // above means the cell image could not be allocated.
        const std::int32_t attached = m_cells->Attach(strip, 6, 120, nullptr, &m_part->WindowImage(), 0, 0, 0, 1, 1);
        if (attached != 0) {
            m_cells.reset();
            return attached;
        }
        return m_part->SetWaitCursor(m_scheduler, m_cells.get(), 0, true);
    }
    void SetIndentChars(const char* chars) override { m_part->SetIndentChars(chars); }
    std::int32_t Home(bool clear) override { return m_part->Home(clear); }
    void SetWaitCursorAtEnd(bool on) override { m_part->waitCursorAtEnd = on ? 1 : 0; }
    bool WaitCursorAtEnd() override { return m_part->waitCursorAtEnd != 0; }
    void Release() override {
        // Same order as in SetWaitCursorImage: the cursor lets go of the cells before they are
        // freed, and only then does the window give up its own resources.
        m_part->StopWaitCursor();
        m_cells.reset();
        m_part->Release();
    }
    std::int32_t RevealState() override { return m_part->GetRevealState(); }
    std::int32_t FinishReveal() override { return m_part->FinishReveal(); }
    void ShowWaitCursor(bool on) override { m_part->ShowWaitCursor(on); }
    void DelayReveal(TimeSpan paused) override { m_part->DelayReveal(paused); }
    std::int32_t CharacterCount() override { return m_part->RevealLength(); }
    bool SelfSizing() override { return m_selfSizing; }
    bool HasText() override { return m_part->Text() != nullptr; }
    void ClearText() override { m_part->ClearText(); }
    Image* Decoration() override { return m_part->Decoration(); }
    std::uint8_t BackgroundAlpha() override { return m_part->BackgroundAlpha(); }
    void ComposeFrame(bool mode, bool colour, bool alpha) override { m_part->ComposeFrame(mode, colour, alpha); }
    TgsMessageWindow* Window() override { return m_part; }

private:
    Canvas* m_canvas;  // held: call
    TaskScheduler* m_scheduler;
    // Filled only by SetWaitCursorImage; empty while the cursor is absent or runs on a caller's
    // cells.
    std::unique_ptr<CellImage> m_cells;
    // The window's own nine-slice test is not public: the view remembers what it set.
    bool m_selfSizing = false;
};

// The choice list's view. Rows are counted and bounds-checked against the part itself, so no
// second row count has to be kept in step here.
class ChoiceListView final : public PartViewOf<TgsChoiceListView, ListPart> {
public:
    explicit ChoiceListView(Canvas* canvas) : PartViewOf(new ListPart), m_canvas(canvas) {}
    // The list shows itself with a sprite per row.
    Sprite* PartSprite() override { return nullptr; }
    std::int32_t Create(std::int32_t priority, std::int32_t x, std::int32_t centreY, std::int32_t spacing,
                        Font* font) override {
        if (!m_canvas) return 1;
        return m_part->Create(OwnPartsList(m_canvas), priority, x, centreY, 0, 0, spacing, font, 0);
    }
    // Only one face file is passed on; the part's other file names stay null.
    std::int32_t SetFacesFromFiles(std::int32_t cells, bool hasPressed, const char* face) override {
        return m_part->SetFacesFromFiles(cells, hasPressed, false, face, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr, nullptr, nullptr);
    }
    void SetTextColours(std::uint32_t n, std::uint32_t r, std::uint32_t h, std::uint32_t d) override {
        m_part->SetTextColours(n, r, h, d);
    }
    void SetEdgeColours(const std::uint32_t p[4][2]) override {
        // The table is flattened pair by pair, text colour before edge colour. For example
        // p[2][1], the edge colour of hover rows, becomes the sixth argument.
        m_part->SetEdgeColours(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], p[3][0], p[3][1]);
    }
    void SetMargins(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
        m_part->SetMargins(l, t, r, b);
    }
    void SetTextOffset(std::int32_t x, std::int32_t y) override { m_part->SetTextOffset(x, y); }
    void SetId(std::int32_t id) override { m_part->SetId(id); }
    void ClearItems() override { m_part->ClearItems(); }
    void SetFlagTarget(BitArray* flags, std::int32_t base) override {
        m_part->SetFlagTarget(flags, base, CallerWord());
    }
    void SetMarkRead(bool on) override { m_part->SetMarkRead(on); }
    std::int32_t AddItem(const char* text, bool disabled, std::int32_t value) override {
        return m_part->AddItem(text, nullptr, disabled, value, nullptr, 0, nullptr, CallerWord(), CallerWord(),
                               CallerWord());
    }
    std::int32_t RowCount() override { return m_part->RowCount(); }
    Sprite* RowSprite(std::int32_t row) override {
        // With three rows, 0 to 2 reach the part, while -1 and 3 give null.
        return row >= 0 && row < m_part->RowCount() ? m_part->RowSprite(row) : nullptr;
    }
    std::int32_t SetRowState(std::int32_t row, std::int32_t state) override { return m_part->SetRowState(row, state); }
    bool GetRowPointerPosition(std::int32_t row, std::int32_t* x, std::int32_t* y) override {
        return m_part->GetRowPointerPosition(row, x, y);
    }
    // Empties the list and takes the caller's flag array away from it, so that array may go
    // afterwards. The ListPart itself lives until the view is destroyed.
    void Release() override {
        m_part->ClearItems();
        m_part->SetFlagTarget(nullptr, 0, CallerWord());
    }

private:
    Canvas* m_canvas;  // held: call
};

}  // namespace

// A button the panel owns: a script may delete it while the frame still holds this view (711,
// 714, 715 from a block or a system script). From then on the view stands for no part: nothing
// shows or is hit, it has no sprite, and it keeps the enabled state the frame gives it, so that
// the bar's actions and their keys follow the frame's button states as before.
class RealScreenBuilder::ButtonView final : public TgsPartView {
public:
    explicit ButtonView(UiPart* part) : m_part(part) {}
    void Forget() {
        // The enabled state has to be read before the pointer is dropped. A second call finds no
        // part and keeps the state already saved.
        if (m_part) m_enabled = m_part->IsEnabled();
        m_part = nullptr;
    }
    void SetVisible(bool visible) override {
        if (m_part) m_part->SetVisible(visible);
    }
    bool IsVisible() override { return m_part && m_part->IsVisible(); }
    void SetEnabled(bool enabled) override {
        // Exactly one of the two holds the state: the part while it exists, m_enabled afterwards.
        // IsEnabled chooses the same way.
        if (m_part) m_part->SetEnabled(enabled);
        else m_enabled = enabled;
    }
    bool IsEnabled() override { return m_part ? m_part->IsEnabled() : m_enabled; }
    void SetTooltip(const char* text) override {
        if (m_part) m_part->SetTooltip(text);
    }
    UiPart* Part() override { return m_part; }
    void SetOpacity(std::uint8_t alpha) override {
        if (m_part) m_part->SetAlpha(alpha);
    }
    Sprite* PartSprite() override { return m_part ? SpriteOfPart(m_part) : nullptr; }

private:
    UiPart* m_part;  // held: part-notice
    // The enabled state once the part is gone.
    bool m_enabled = false;
};

std::int32_t RealPartGroupView::InsertPart(TgsPartView* part, std::int32_t index) {
    // A null view and a button view whose part was forgotten both answer 1 without reaching the
    // group.
    return part && part->Part() ? m_group.InsertPart(part->Part(), index) : 1;
}

void RealPartGroupView::Clear() { m_group.Clear(); }

std::int32_t RealPartGroupView::Poll(std::uint32_t now) {
    // The word is cleared first because it outlasts the turn: if 5 were left from an earlier
    // activation, a turn with no activation would report 5 again. Without a game group the pointer
    // is still processed, but the answer is -1.
    if (m_game) m_game->SetResultWord(-1);
    m_group.ProcessPointer(now);
    return m_game ? m_game->ResultWord() : -1;
}

void RealPartGroupView::ResetPointer() { m_group.Reset(); }

void RealPartGroupView::GetCursorPos(std::int32_t* x, std::int32_t* y) { m_group.GetCursorPos(x, y); }

std::int32_t RealPartGroupView::PushState() { return m_group.PushState(); }

std::int32_t RealPartGroupView::PopState() { return m_group.PopState(); }

// A button view that has forgotten its part passes null too, so it clears the focus just as a null
// view does.
std::int32_t RealPartGroupView::FocusPart(TgsPartView* part) { return m_group.FocusPart(part ? part->Part() : nullptr); }

RealScreenBuilder::RealScreenBuilder(UiPanel& panel, UiPartGroup& group, GamePartGroup* game, Canvas* canvas,
                                     TaskScheduler* scheduler)
    : m_panel(panel), m_group(group), m_canvas(canvas), m_scheduler(scheduler), m_groupView(group, game) {}

// Defined here rather than in the header because deleting the ButtonView objects in m_buttons
// needs the complete class, which only this file has. The panel's buttons are not deleted with
// their views.
RealScreenBuilder::~RealScreenBuilder() = default;

std::unique_ptr<TgsWindowView> RealScreenBuilder::NewWindow() {
    return std::unique_ptr<TgsWindowView>(new (std::nothrow) WindowView(m_canvas, m_scheduler));
}

std::unique_ptr<TgsChoiceListView> RealScreenBuilder::NewChoiceList() {
    return std::unique_ptr<TgsChoiceListView>(new (std::nothrow) ChoiceListView(m_canvas));
}

std::unique_ptr<TgsPartView> RealScreenBuilder::NewClickCatcher(std::int32_t x, std::int32_t y, std::int32_t width,
                                                                std::int32_t height) {
    std::unique_ptr<HitRectPart> part(new (std::nothrow) HitRectPart);
    // If Create refuses the area, the unique_ptr deletes the part on return, and the caller gets
    // null.
    if (!part || part->Create(x, y, width, height, -1, -1, true, false, 0) != 0) return nullptr;
    return std::unique_ptr<TgsPartView>(new (std::nothrow) PlainPartView(part.release()));
}

// Switches the panel to the wanted tag and list, loads the set, switches back, then wraps each
// loaded part in a view. New views are appended to out, so anything already in it stays.
std::int32_t RealScreenBuilder::LoadButtons(const char* file, std::int32_t tag, std::int32_t priority,
                                           std::vector<TgsPartView*>* out) {
    const std::int32_t oldTag = m_panel.Tag();
    m_panel.SetTag(tag);
    const bool oldList = m_panel.SetUseSecondList(true);
    // Falls back to the panel's ordinary part list when it has no second one; priorities below are
    // set in whichever list was found.
    SpriteList* const list = m_panel.SecondList() ? m_panel.SecondList() : m_panel.PartSpriteList();
    QgmPartGroup set;
    const std::int32_t result = set.Load(&m_panel.QgmServices(), &m_group, file, 0, false, false, nullptr);
    // Both settings are restored before the result is looked at, so a failed load also leaves the
    // panel as it was found.
    m_panel.SetUseSecondList(oldList);
    m_panel.SetTag(oldTag);
    if (result != 0) return result;
    for (std::int32_t i = 0; i < set.Count(); ++i) {
        // Testing the sign first keeps the cast below harmless: a priority of -1 skips the step
        // instead of turning into 4294967295.
        if (priority >= 0 && list) {
            if (Sprite* sprite = SpriteOfPart(set.PartAt(i)))
                list->SetPriorityAfterEquals(sprite, static_cast<std::uint32_t>(priority), false);
        }
        // Each view is a heap object of its own, so the pointers put in out stay valid when
        // m_buttons grows. A failed allocation leaves an entry with a null view, which is why this
        // loop and ForgetPart test for one.
        m_buttons.push_back(TaggedView{tag, std::unique_ptr<ButtonView>(new (std::nothrow) ButtonView(set.PartAt(i)))});
        if (m_buttons.back().view) out->push_back(m_buttons.back().view.get());
    }
    return 0;
}

// The entry stays in m_buttons and only its view is emptied, so pointers given out by LoadButtons
// remain usable until RemoveParts.
void RealScreenBuilder::ForgetPart(UiPart* part) {
    for (TaggedView& button : m_buttons) {
        if (button.view && button.view->Part() == part) button.view->Forget();
    }
}

void RealScreenBuilder::RemoveParts(std::int32_t tag) {
    // Walking backwards means an erase shifts only entries already checked. With tags 7, 3, 7 and
    // tag 7 removed, indexes 2 and 0 go and the 3 remains. The test before the decrement also ends
    // the loop at once on an empty vector.
    for (std::size_t i = m_buttons.size(); i-- > 0;) {
        if (m_buttons[i].tag == tag) m_buttons.erase(m_buttons.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // The views are gone before the panel deletes the parts, so none of this tag is left pointing
    // at a deleted button. Callers must drop the pointers they got from LoadButtons for this tag.
    m_panel.RemovePartsOfKind(tag, false);
}
