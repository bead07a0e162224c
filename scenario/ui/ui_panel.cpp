/*
 * Makes the user-interface parts scripts ask for, owns them until they are removed, and lets
 * scripts reach them by a 32-bit word. Each New... method allocates a part, hands it the panel's
 * stored settings, calls the part's own creation method and passes the result code to Finish,
 * which deletes the part or lets Keep store it. Keep wraps the part in an Entry, the view through
 * which script commands read and change its content, and enters that view in the handle table
 * under the part's address word. Removal runs the other way through DeleteEntry: the part leaves
 * the list and the table, the other parts forget it, and then it is deleted. Settings and the
 * bound canvas must be in place before a part is made, because the setters and BindCanvas leave
 * existing parts as they are. Objects that parts merely borrow are announced to OnObjectDeleting
 * while they still exist, so that no part keeps a pointer to them.
 */
#include "scenario/ui/ui_panel.h"

#include <new>
#include <utility>

#include "framework/util/kind_taken.h"
#include "framework/util/lookup_report.h"
#include "graphics/interfaces/graphics_object_lookup.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "scenario/text/game_part_group.h"
#include "scenario/text/sob_message_window.h"
#include "scenario/text/text_window_part.h"
#include "scenario/ui/check_part.h"
#include "scenario/ui/ime_mode_indicator.h"
#include "scenario/ui/text_box_part.h"
#include "scenario/ui/frame_button_part.h"
#include "scenario/ui/hit_map_part.h"
#include "scenario/ui/hit_rect_part.h"
#include "scenario/ui/list_part.h"
#include "scenario/ui/select_list_part.h"
#include "scenario/ui/slider_arrow_button.h"
#include "scenario/ui/slider_part.h"
#include "scenario/ui/text_button.h"
#include "scenario/ui/ui_part.h"
#include "scenario/ui/ui_part_group.h"

namespace {

// Default for m_allocate. The nothrow form answers null when memory runs out, which the New...
// methods turn into -2 instead of letting an exception reach the script command.
void* AllocateFromHeap(std::size_t size) { return ::operator new(size, std::nothrow); }

}  // namespace

// The type code alone decides the cast, so a part must report the code of its real class. Null
// gives null without a report; a kind not listed here also gives null but goes through KindOf
// first.
Drawable* UiPartSprite(UiPart* part) {
    if (!part) return nullptr;
    switch (lookup_report::KindTaken(part, part->TypeCode())) {
    case kUiTextButton: return &static_cast<TextButton*>(part)->ButtonSprite();
    case kUiCheck: return &static_cast<CheckPart*>(part)->PartSprite();
    case kUiTextBox: return &static_cast<TextBoxPart*>(part)->TextSprite();
    case kUiFrameButton: return &static_cast<FrameButtonPart*>(part)->Rectangle();
    // Both window kinds are handled as TextWindowPart, the class that has WindowSprite, so the
    // message window needs no case of its own.
    case kUiTextWindow:
    case kUiSobMessageWindow: return &static_cast<TextWindowPart*>(part)->WindowSprite();
    case kUiSelectList: return &static_cast<SelectListPart*>(part)->PartSprite();
    default:
        // A part of a kind without a sprite: a refusal of its word.
        lookup_report::KindOf(part, false);
        return nullptr;
    }
}

// One owned part and the commands' view of its content. The view answers the part's type and,
// for the types whose content operations exist, forwards to them; the others give the "none"
// answers (null, 0, nothing done).
class UiPanel::Entry : public UiPartContent {
public:
    // An entry that does not own its part views a part another part owns (a slider's arrow).
    explicit Entry(UiPart* part, bool owned = true) : m_part(part), m_owned(owned) {}
    // Deleting the entry is what deletes an owned part. An arrow's entry leaves its part alone,
    // because the slider deletes the arrow itself.
    ~Entry() override {
        if (m_owned) delete m_part;
    }
    // A copy would hold the same owned pointer and delete the part a second time.
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    UiPart* Part() const { return m_part; }

    std::int32_t TypeCode() override { return m_part->TypeCode(); }
    Drawable* PartSprite() override { return UiPartSprite(m_part); }
    // Row -2 is replaced by the row count: with 5 rows, RowSprite is asked for 5. Every other
    // number, negative ones included, is passed on as it came.
    Drawable* RowObject(std::int32_t row) override {
        ListPart* const list = List();
        if (!list) return nullptr;
        return list->RowSprite(row == -2 ? list->RowCount() : row);
    }
    // The answer points into the part's own storage, so it must not be freed and may not outlive a
    // change of the text. A button with an empty caption answers null, the same as a kind without
    // text.
    const char* TextBuffer() override {
        switch (m_part->TypeCode()) {
        case kUiTextButton: return static_cast<TextButton*>(m_part)->Caption();
        case kUiTextBox: return static_cast<TextBoxPart*>(m_part)->TextBuffer();
        case kUiSelectList: return static_cast<SelectListPart*>(m_part)->SelectedText();
        case kUiHitMap: return static_cast<HitMapPart*>(m_part)->CurrentRegionText();
        case kUiSobMessageWindow: return static_cast<SobMessageWindow*>(m_part)->MessageBody();
        default: return nullptr;
        }
    }
    char* RowText(std::int32_t row) override {
        ListPart* const list = List();
        return list ? list->RowText(row) : nullptr;
    }
    // Answers 1 only when the part is a check part and its SetChecked reported true; a part of
    // another kind gives 0, like a refused change.
    std::uint8_t SetCheckState(bool checked) override {
        CheckPart* const check = Check();
        return check && check->SetChecked(checked) ? 1 : 0;
    }
    std::int32_t CheckState() override {
        CheckPart* const check = Check();
        return check ? check->State() : 0;
    }
    void SetText(const char* text) override {
        if (TextBoxPart* const box = Box()) box->SetText(text);
    }
    void SetSliderValue(std::int32_t value) override {
        if (m_part->TypeCode() == kUiSlider) static_cast<SliderPartBase*>(m_part)->SetValue(value);
    }
    // The window's answer is inverted: zero from its NewLine means success and becomes true. A
    // part that is no text window gives false.
    bool NewLine() override {
        TextWindowPart* const window = Window();
        return window && !window->NewLine();
    }
    // Only the window's code 1 counts as failure here; 0 and any other code become true. The text
    // pointer is passed by address, so the window can move the caller's position.
    bool PutChar(const char** text) override {
        TextWindowPart* const window = Window();
        return window && window->PutChar(text) != 1;
    }
    // Both tests run, but a part has one type code, so at most one of the two selections is made.
    void Select(std::int32_t row) override {
        if (HitMapPart* map = HitMap()) map->SelectRegion(row);
        if (m_part->TypeCode() == kUiSelectList) static_cast<SelectListPart*>(m_part)->Select(row);
    }
    // One word whose meaning depends on the kind: a slider's value, a select list's chosen row, a
    // list's hovered row. Kinds outside the switch fall through to the hit map test below and give
    // 0 when they are no hit map.
    std::int32_t ValueWord() override {
        switch (m_part->TypeCode()) {
        case kUiSlider: return static_cast<SliderPartBase*>(m_part)->Value();
        case kUiSelectList: return static_cast<SelectListPart*>(m_part)->Selected();
        // The list's current row; the text box answers its text buffer itself.
        case kUiList: return static_cast<ListPart*>(m_part)->HoverRow();
        case kUiTextBox:
            return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(Box()->TextBuffer()));
        default: break;
        }
        HitMapPart* const map = HitMap();
        return map ? map->CurrentRegion() : 0;
    }
    // The same script flag means different things: a button or check part takes it as hit testing
    // by the whole rectangle, a slider as its track hit setting. Other kinds ignore it.
    void SetTypeFlag(bool flag) override {
        if (m_part->TypeCode() == kUiTextButton) static_cast<TextButton*>(m_part)->SetRectHit(flag);
        if (CheckPart* const check = Check()) check->SetRectHit(flag);
        if (m_part->TypeCode() == kUiSlider) static_cast<SliderPartBase*>(m_part)->SetRectTrackHit(flag);
    }
    // Hit maps, lists, check parts, text boxes and both window kinds have a lock; for the rest,
    // such as push buttons and sliders, the call does nothing.
    void SetInputLock(bool locked) override {
        if (HitMapPart* map = HitMap()) map->SetLocked(locked);
        if (ListPart* list = List()) list->SetLocked(locked);
        if (CheckPart* const check = Check()) check->SetLocked(locked);
        if (TextBoxPart* const box = Box()) box->SetLocked(locked);
        if (TextWindowPart* const window = Window()) window->SetLocked(locked);
    }

private:
    // This helper and the four after it join the type test and the cast, so a null answer means
    // the part is of another kind. Callers must test for it before use.
    TextBoxPart* Box() const {
        return m_part->TypeCode() == kUiTextBox ? static_cast<TextBoxPart*>(m_part) : nullptr;
    }
    CheckPart* Check() const {
        return m_part->TypeCode() == kUiCheck ? static_cast<CheckPart*>(m_part) : nullptr;
    }
    HitMapPart* HitMap() const {
        return m_part->TypeCode() == kUiHitMap ? static_cast<HitMapPart*>(m_part) : nullptr;
    }
    TextWindowPart* Window() const {
        const std::int32_t type = m_part->TypeCode();
        return type == kUiTextWindow || type == kUiSobMessageWindow ? static_cast<TextWindowPart*>(m_part) : nullptr;
    }
    // Matches kUiList alone. A select list has its own code and class and must not be cast to
    // ListPart.
    ListPart* List() const {
        return m_part->TypeCode() == kUiList ? static_cast<ListPart*>(m_part) : nullptr;
    }

    UiPart* m_part;  // held: own
    // False just for the arrow entries EnterArrow makes; Keep relies on the constructor's default
    // of true.
    bool m_owned;
};

// The arrows sliders make enter the table of live parts, and leave it (every other part
// forgetting them) before the slider deletes them.
class UiPanel::ArrowRegistry final : public SliderArrowRegistry {
public:
    explicit ArrowRegistry(UiPanel& panel) : m_panel(panel) {}

    // Arrows go into m_innerParts, not m_parts: scripts can find them by word, yet Owns and
    // RemovePart do not know them, and DropFromParts does not call them. Without memory the arrow
    // still works for its slider and merely has no word.
    void EnterArrow(UiPart* arrow) override {
        std::unique_ptr<Entry> entry(new (std::nothrow) Entry(arrow, false));
        if (!entry) return;
        try {
            m_panel.m_innerParts.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            // The entry dies here without touching the arrow, since it does not own it. Nothing
            // was entered in the table yet, so no word is left pointing at a freed entry.
            return;
        }
        // The table keeps the entry's address, not its place in the vector. Entries live on the
        // heap behind unique_ptr, so growth of the vector does not move them.
        m_panel.m_handles.AddAs(HandleTable<UiPartContent>::WordOf(arrow), m_panel.m_innerParts.back().get());
    }
    // Undoes EnterArrow and must run while the arrow still exists. The word is removed before the
    // entry is freed, so the table does not hold a dead view in between.
    void ForgetArrow(UiPart* arrow) override {
        auto& inner = m_panel.m_innerParts;
        for (auto it = inner.begin(); it != inner.end(); ++it) {
            if ((*it)->Part() != arrow) continue;
            m_panel.m_handles.Remove(arrow);
            inner.erase(it);
            // The erase made the iterator invalid, so the loop has to stop here.
            break;
        }
        // Runs even when no entry was found: EnterArrow may have failed for want of memory, and
        // other parts can still hold the arrow.
        m_panel.DropFromParts(arrow);
    }

private:
    UiPanel& m_panel;  // held: parent
};

// What the image-set loader uses of the panel: image buttons made as scripts make them, the
// group and part operations passed straight through.
class UiPanel::Services : public UiPanelServices {
public:
    explicit Services(UiPanel& panel) : m_panel(panel) {}

    // The loader's words in the order of the script command: disabled face, pressed face,
    // blend mode, alpha, colour-key pixel (x, y) and priority.
    std::int32_t NewImageButton(UiPart** out, std::int32_t x, std::int32_t y, const char* imagePath, bool option,
                                std::int32_t variant, std::int32_t style, std::uint8_t b5, std::uint32_t colour,
                                std::int32_t minusOne, bool passThrough) override {
        // The panel's method clears *out before anything else, so a null out has to be refused
        // here.
        if (!out) return 1;
        // The loader's last words change meaning: colour becomes keyX and minusOne becomes keyY.
        // With colour 0xff00ff and minusOne -1 the key is that colour; colour 0xffffffff turns
        // into keyX -1 and gives no key. Any non-zero variant asks for a pressed face, and
        // passThrough becomes priority 1 or 0.
        return m_panel.NewImageButton(out, x, y, imagePath, option, variant != 0, static_cast<std::uint8_t>(style),
                                      b5, static_cast<std::int32_t>(colour), minusOne, passThrough ? 1 : 0);
    }
    // The same order: kind, disabled faces, leader, blend mode, alpha, key pixel, priority.
    std::int32_t NewCheckPart(UiPart** out, std::int32_t x, std::int32_t y, const char* imagePath, std::int32_t type,
                              bool option, UiPart* groupLeader, std::int32_t style, std::uint8_t b5,
                              std::uint32_t colour, std::int32_t minusOne, bool passThrough) override {
        if (!out) return 1;
        // A kind outside a byte is no kind of the table.
        const std::uint8_t kind = type >= 0 && type < 256 ? static_cast<std::uint8_t>(type) : CheckPart::kKinds;
        // The range test above matters because a plain narrowing would turn kind 256 into 0, a
        // different number from the one asked for. Now 256 and -1 both arrive as
        // CheckPart::kKinds.
        return m_panel.NewCheckPart(out, x, y, imagePath, kind, option, groupLeader, static_cast<std::uint8_t>(style),
                                    b5, static_cast<std::int32_t>(colour), minusOne, passThrough ? 1 : 0);
    }
    std::int32_t RemovePart(UiPart* part) override { return m_panel.RemovePart(part); }
    Canvas* PanelCanvas() override { return m_panel.BoundCanvas(); }
    // A null group answers 1 here; otherwise the code is the group's own.
    std::int32_t InsertPart(UiPartGroup* group, UiPart* part, std::int32_t index) override {
        return group ? group->InsertPart(part, index) : 1;
    }
    // The loader may pass on a part that was not made, so null is ignored, as it is in SetId.
    void SetVisible(UiPart* part, bool visible) override {
        if (part) part->SetVisible(visible);
    }
    void SetId(UiPart* part, std::int32_t id) override {
        if (part) part->SetId(id);
    }

private:
    UiPanel& m_panel;  // held: parent
};

// Both helpers keep a reference to this panel, so the panel must stay at one address for its whole
// life.
UiPanel::UiPanel()
    : m_arrowRegistry(new ArrowRegistry(*this)), m_allocate(AllocateFromHeap), m_services(new Services(*this)) {}

// The parts go while the members are still alive, because a slider's deletion reaches back through
// the arrow registry into the handle table and the part lists. The indicator goes after them, so
// no text box is left that points at it.
UiPanel::~UiPanel() {
    DeleteParts();
    DropImeIndicator();
}

UiPanelServices& UiPanel::QgmServices() { return *m_services; }

// Gives back the former setting so that a caller can switch lists for a few parts and then restore
// it.
bool UiPanel::SetUseSecondList(bool use) {
    const bool previous = m_useSecondList;
    m_useSecondList = use;
    return previous;
}

// Used by NewTextButton alone; buttons made from pictures take their look from the strip.
void UiPanel::SetButtonColours(std::uint32_t face, std::uint32_t highlight) {
    m_buttonFaceColour = face;
    m_buttonHighlightColour = highlight;
}

void UiPanel::SetTextBoxStyle(std::int32_t capacity, std::uint32_t backColour, std::uint32_t textColour) {
    m_textBoxCapacity = capacity;
    m_textBoxBackColour = backColour;
    m_textBoxTextColour = textColour;
}

void UiPanel::SetCompositionStyle(std::int32_t length, std::int32_t textColour, std::int32_t backColour) {
    m_compositionStyle[0] = length;
    m_compositionStyle[1] = textColour;
    m_compositionStyle[2] = backColour;
}

// Kept for sliders and for the scroll bar of select lists. A step of 0 is handed to a slider as it
// is, but leaves a select list's scroll bar at its own step.
void UiPanel::SetSliderSettings(std::uint8_t clickMode, std::int32_t step) {
    m_sliderClickMode = clickMode;
    m_sliderStep = step;
}

void UiPanel::SetSliderPageActions(std::uint8_t up, std::uint8_t down) {
    m_sliderPageActions[0] = up;
    m_sliderPageActions[1] = down;
}

void UiPanel::SetSelectListColours(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint8_t flag) {
    m_selectListColours[0] = a;
    m_selectListColours[1] = b;
    m_selectListColours[2] = c;
    m_selectListFlag = flag;
}

// The canvas and both lists change together, so new parts do not land on a list of an earlier
// canvas. Null clears all three. Parts already made stay on the list they were created on.
void UiPanel::BindCanvas(Canvas* canvas) {
    m_canvas = canvas;
    m_spriteList = canvas ? &canvas->Sprites() : nullptr;
    m_secondList = canvas ? canvas->Overlay() : nullptr;
}

// Null when no canvas is bound, or when the second list is chosen and the canvas has no overlay.
// The parts' creation methods have to cope with that; the buttons answer 1.
SpriteList* UiPanel::CreationList() const { return m_useSecondList ? m_secondList : m_spriteList; }

// Parts are built in memory from m_allocate but later freed with a plain delete, so a replacement
// allocator must return memory that operator delete accepts. A missing allocator counts as one
// without memory.
template <class T>
T* UiPanel::Allocate() {
    void* const memory = m_allocate ? m_allocate(sizeof(T)) : nullptr;
    return memory ? new (memory) T : nullptr;
}

// Takes the part over in every case: after a failure it is already deleted and *out is untouched,
// so callers must not use their pointer again. Answers -2 without memory, else 0.
std::int32_t UiPanel::Keep(UiPart* part, UiPart** out) {
    std::unique_ptr<Entry> entry(new (std::nothrow) Entry(part));
    if (!entry) {
        // No entry exists to own the part yet, so it has to be deleted by hand.
        delete part;
        return -2;
    }
    try {
        m_parts.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return -2;  // the entry went with its part
    }
    // Done after the push, so the table gets a view that is already stored. The word comes from
    // the part's address, but what is found under it is the entry.
    m_handles.AddAs(HandleTable<UiPartContent>::WordOf(part), m_parts.back().get());
    *out = part;
    return 0;
}

// Common end of the New... methods. Any non-zero code from the part's creation deletes the
// half-made part and is returned unchanged, so the script sees the part's own code; 0 leads to
// Keep, which can still answer -2.
std::int32_t UiPanel::Finish(UiPart* part, std::int32_t code, UiPart** out) {
    if (code != 0) {
        delete part;
        return code;
    }
    return Keep(part, out);
}

std::int32_t UiPanel::NewTextButton(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                    std::int32_t height, bool withDisabledFace, const char* caption, Font* font,
                                    std::int32_t priority) {
    *out = nullptr;
    TextButton* const part = Allocate<TextButton>();
    if (!part) return -2;
    // Must come before Create, which draws the faces with these colours; setting them later would
    // not change a drawn button.
    part->SetFaceColour(m_buttonFaceColour);
    part->SetHighlightColour(m_buttonHighlightColour);
    return Finish(part,
                  part->Create(CreationList(), priority, caption, font, x, y, width, height, withDisabledFace, m_tag),
                  out);
}

std::int32_t UiPanel::NewImageButton(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                     bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                     std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                     std::int32_t priority) {
    *out = nullptr;
    TextButton* const part = Allocate<TextButton>();
    if (!part) return -2;
    return Finish(part,
                  part->CreateFromFile(CreationList(), priority, fileName, withDisabledFace, withPressedFace, x, y,
                                       blendMode, alpha, keyX, keyY, m_tag),
                  out);
}

// The image stays the script's. The button only borrows it, so its deletion has to be announced
// through OnObjectDeleting first.
std::int32_t UiPanel::NewImageObjectButton(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                           bool withDisabledFace, bool withPressedFace, std::uint8_t blendMode,
                                           std::uint8_t alpha, std::int32_t priority) {
    *out = nullptr;
    TextButton* const part = Allocate<TextButton>();
    if (!part) return -2;
    return Finish(part,
                  part->CreateFromImage(CreationList(), priority, image, withDisabledFace, withPressedFace, x, y,
                                        blendMode, alpha, m_tag),
                  out);
}

// No leader is a valid answer: true with *leader null. False means that the caller named something
// that cannot lead, and both check part methods turn it into 1.
bool UiPanel::CheckLeader(UiPart* part, CheckPart** leader) const {
    *leader = nullptr;
    if (!part) return true;
    // Owns goes first because it only compares addresses. A pointer to a part that is already gone
    // is refused before TypeCode is called on it.
    if (!Owns(part) || !lookup_report::KindOf(part, part->TypeCode() == kUiCheck)) return false;
    *leader = static_cast<CheckPart*>(part);
    return true;
}

std::int32_t UiPanel::NewCheckPart(UiPart** out, std::int32_t x, std::int32_t y, const char* fileName,
                                   std::uint8_t kind, bool withDisabledFaces, UiPart* groupLeader,
                                   std::uint8_t blendMode, std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                   std::int32_t priority) {
    *out = nullptr;
    CheckPart* leader = nullptr;
    // Tested before the allocation, so a refusal leaves nothing to free.
    if (!CheckLeader(groupLeader, &leader)) return 1;
    CheckPart* const part = Allocate<CheckPart>();
    if (!part) return -2;
    return Finish(part,
                  part->CreateFromFile(CreationList(), priority, CallerWord(), fileName, kind, withDisabledFaces,
                                       leader, x, y, blendMode, alpha, keyX, keyY, m_tag),
                  out);
}

std::int32_t UiPanel::NewCheckPartFromImage(UiPart** out, std::int32_t x, std::int32_t y, Image* image,
                                            std::uint8_t kind, bool withDisabledFaces, UiPart* groupLeader,
                                            std::uint8_t blendMode, std::uint8_t alpha, std::int32_t priority) {
    *out = nullptr;
    CheckPart* leader = nullptr;
    if (!CheckLeader(groupLeader, &leader)) return 1;
    CheckPart* const part = Allocate<CheckPart>();
    if (!part) return -2;
    return Finish(part,
                  part->CreateFromImage(CreationList(), priority, CallerWord(), image, kind, withDisabledFaces, leader,
                                        x, y, blendMode, alpha, m_tag),
                  out);
}

// Hands over the stored style before the box is created; the two text box methods call it ahead of
// Create and CreateMultiLine.
void UiPanel::PrepareTextBox(TextBoxPart* box) const {
    box->SetCapacity(m_textBoxCapacity);
    box->SetBackColour(m_textBoxBackColour);
    box->SetTextColour(m_textBoxTextColour);
    box->SetCompositionStyle(m_compositionStyle[0], m_compositionStyle[1], m_compositionStyle[2]);
    box->SetTextLending(m_textLending);
}

// The indicator is attached only to a box that was made. It may be null at this point; a later
// SetImeIndicator then reaches the box through AttachIndicator, since Finish has put it among the
// parts.
std::int32_t UiPanel::FinishTextBox(TextBoxPart* box, std::int32_t code, UiPart** out) {
    if (code == 0) {
        box->SetImeIndicator(m_imeIndicator.get());
        box->SetImeOnFocus(m_textBoxImeFlag != 0);
    }
    return Finish(box, code, out);
}

std::int32_t UiPanel::NewTextBoxPart(UiPart** out, std::int32_t x, std::int32_t y, Font* font, std::int32_t length,
                                     std::int32_t margin, bool bordered, std::int32_t priority) {
    *out = nullptr;
    TextBoxPart* const part = Allocate<TextBoxPart>();
    if (!part) return -2;
    PrepareTextBox(part);
    return FinishTextBox(part,
                         part->Create(CreationList(), priority, m_taskScheduler, m_textInput, font, length,
                                      CallerText(), x, y, margin, bordered, m_tag),
                         out);
}

std::int32_t UiPanel::NewTextBoxPartEx(UiPart** out, std::int32_t x, std::int32_t y, Font* font,
                                       std::int32_t lineCount, std::int32_t length, std::int32_t margin,
                                       std::int32_t lineSpacing, bool bordered, std::int32_t priority) {
    *out = nullptr;
    TextBoxPart* const part = Allocate<TextBoxPart>();
    if (!part) return -2;
    PrepareTextBox(part);
    return FinishTextBox(part,
                         part->CreateMultiLine(CreationList(), priority, m_taskScheduler, m_textInput, font, lineCount,
                                               length, CallerText(), x, y, margin, lineSpacing, bordered, m_tag),
                         out);
}

// Null detaches. Goes over the parts in m_parts, so a box still under construction is not reached
// here and gets the indicator from FinishTextBox.
void UiPanel::AttachIndicator(ImeModeIndicator* indicator) {
    for (UiPart* const part : Parts()) {
        if (lookup_report::KindTaken(part, part->TypeCode()) == kUiTextBox)
            static_cast<TextBoxPart*>(part)->SetImeIndicator(indicator);
    }
}

// Answers 1 without a canvas, and the old indicator then stays. After that test, a failure leaves
// the panel without any indicator, because the old one goes before the new one is tried.
std::int32_t UiPanel::SetImeIndicator(Font* font, std::int32_t x, std::int32_t y) {
    if (!m_canvas) return 1;
    // With the same font the indicator is only moved, so it keeps the sprite list it was created
    // on. A null font does not match and goes on to the rebuild.
    if (m_imeIndicator && font && m_imeIndicator->IndicatorFont() == font) {
        m_imeIndicator->SetPosition(x, y);
        return 0;
    }
    // The boxes let go of the old indicator before it goes, whether or not a new one comes.
    DropImeIndicator();
    std::unique_ptr<ImeModeIndicator> indicator(new (std::nothrow) ImeModeIndicator);
    if (!indicator) return -2;
    const std::int32_t code = indicator->Create(CreationList(), m_textInput, font, x, y, true, m_tag);
    // The local unique_ptr still owns the indicator, so returning deletes it before any text box
    // has seen it.
    if (code != 0) return code;
    m_imeIndicator = std::move(indicator);
    AttachIndicator(m_imeIndicator.get());
    return 0;
}

// The boxes hold a bare pointer, so they are detached first. Does nothing when there is no
// indicator, which lets callers use it without asking.
void UiPanel::DropImeIndicator() {
    if (!m_imeIndicator) return;
    AttachIndicator(nullptr);
    m_imeIndicator.reset();
}

std::int32_t UiPanel::NewFrameButtonPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                         std::int32_t height, std::uint32_t colour, std::uint32_t hoverColour,
                                         std::uint32_t pressedColour, std::int32_t priority) {
    *out = nullptr;
    FrameButtonPart* const part = Allocate<FrameButtonPart>();
    if (!part) return -2;
    return Finish(part,
                  part->Create(CreationList(), priority, x, y, width, height, colour, hoverColour, pressedColour,
                               m_tag),
                  out);
}

// Takes neither a sprite list nor a priority, so it can be made without a bound canvas.
std::int32_t UiPanel::NewHitRectPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height, std::int32_t focusX, std::int32_t focusY,
                                     bool pointerActive, bool activatable) {
    *out = nullptr;
    HitRectPart* const part = Allocate<HitRectPart>();
    if (!part) return -2;
    return Finish(part, part->Create(x, y, width, height, focusX, focusY, pointerActive, activatable, m_tag), out);
}

// Like the hit rectangle, it goes into no sprite list, and UiPartSprite answers null for it.
std::int32_t UiPanel::NewHitMapPart(UiPart** out, const char* fileName, std::uint8_t regionCount,
                                    std::int32_t x, std::int32_t y, bool activatable) {
    *out = nullptr;
    HitMapPart* const part = Allocate<HitMapPart>();
    if (!part) return -2;
    return Finish(part, part->Create(fileName, regionCount, x, y, activatable, m_tag), out);
}

std::int32_t UiPanel::NewSliderPart(UiPart** out, std::int32_t x, std::int32_t y, bool vertical,
                                   std::int32_t breadth, std::uint32_t faceColour, std::uint32_t trackColour,
                                   std::uint32_t hoverColour, std::uint32_t pressedColour,
                                   std::uint32_t arrowColour, std::int32_t priority) {
    *out = nullptr;
    SliderPart* const part = Allocate<SliderPart>();
    if (!part) return -2;
    // Needed before Create: the slider makes its arrows there and enters them through this
    // registry. Set later, the arrows would have no words for scripts.
    part->SetArrowRegistry(m_arrowRegistry.get());
    const std::int32_t code = part->Create(CreationList(), priority, x, y, vertical, breadth, faceColour, trackColour,
                                           hoverColour, pressedColour, arrowColour, m_tag);
    // A failed slider is about to be deleted by Finish, so the stored settings go only to one that
    // was made.
    if (code == 0) {
        part->SetPageActions(m_sliderPageActions[0], m_sliderPageActions[1]);
        part->SetClickMode(m_sliderClickMode);
        part->SetStep(m_sliderStep);
    }
    return Finish(part, code, out);
}

std::int32_t UiPanel::NewSliderPartEx(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t trackX,
                                     std::int32_t trackY, const char* thumbFile, std::int32_t thumbStartCap,
                                     std::int32_t thumbEndCap, const char* trackFile, std::int32_t trackStartCap,
                                     std::int32_t trackEndCap, const char* decArrowFile, const char* incArrowFile,
                                     bool withDisabledFaces, bool vertical, std::uint8_t blendMode,
                                     std::uint8_t alpha, std::int32_t keyX, std::int32_t keyY,
                                     std::int32_t priority) {
    *out = nullptr;
    SliderPart* const part = Allocate<SliderPart>();
    if (!part) return -2;
    // As in NewSliderPart, the registry has to be known before the arrows are made.
    part->SetArrowRegistry(m_arrowRegistry.get());
    const std::int32_t code =
        part->CreateFromImages(CreationList(), priority, x, y, trackX, trackY, thumbFile, thumbStartCap, thumbEndCap,
                               trackFile, trackStartCap, trackEndCap, decArrowFile, incArrowFile, withDisabledFaces,
                               vertical, blendMode, alpha, keyX, keyY, m_tag);
    if (code == 0) {
        part->SetPageActions(m_sliderPageActions[0], m_sliderPageActions[1]);
        part->SetClickMode(m_sliderClickMode);
        part->SetStep(m_sliderStep);
    }
    return Finish(part, code, out);
}

std::int32_t UiPanel::NewSelectListPart(UiPart** out, Font* font, std::int32_t height, std::int32_t width,
                                       std::int32_t x, std::int32_t y, const char* thumbFile,
                                       std::int32_t thumbStartCap, std::int32_t thumbEndCap,
                                       std::int32_t sliderLength, std::int32_t sliderX, std::int32_t sliderY,
                                       std::uint8_t blendMode, const char* markFile, std::int32_t spacing,
                                       std::int32_t priority) {
    *out = nullptr;
    SelectListPart* const part = Allocate<SelectListPart>();
    if (!part) return -2;
    // Colours and the new-row flag are given before Setup, unlike the scrolling settings, which
    // wait for its success.
    part->SetColours(m_selectListColours[0], m_selectListColours[1], m_selectListColours[2]);
    part->SetNewRowFlag(m_selectListFlag);
    const std::int32_t code =
        part->Setup(CreationList(), priority, font, height, width, x, y, thumbFile, thumbStartCap, thumbEndCap,
                    sliderLength, sliderX, sliderY, blendMode, markFile, spacing, m_tag);
    if (code == 0) {
        part->SetPageActions(m_sliderPageActions[0], m_sliderPageActions[1]);
        part->ScrollBar().SetClickMode(m_sliderClickMode);
        // With a stored step of 0 the scroll bar keeps the step it has after Setup; a stored 3
        // replaces it.
        if (m_sliderStep != 0) part->ScrollBar().SetStep(m_sliderStep);
    }
    return Finish(part, code, out);
}

std::int32_t UiPanel::NewTextWindowPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                        std::int32_t height, Font* font, Font* rubyFont,
                                        const char* decorationName, const char* maskAName,
                                        const char* maskBName, std::int32_t priority) {
    *out = nullptr;
    TextWindowPart* const part = Allocate<TextWindowPart>();
    if (!part) return -2;
    std::int32_t code = 0;
    // One name is enough to load a skin; the names not given are passed as null. The images come
    // before Create, and a failure here skips Create and becomes the method's answer.
    if (decorationName || maskAName || maskBName) code = part->SetSkinImages(decorationName, maskAName, maskBName, true);
    if (code == 0) code = part->Create(CreationList(), priority, width, height, x, y, font, rubyFont, m_tag);
    return Finish(part, code, out);
}

std::int32_t UiPanel::NewSobMessageWindow(UiPart** out, MessageText* messageText, TaskScheduler* scheduler,
                                          std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                          Font* font, Font* rubyFont, const char* decorationName,
                                          const char* maskAName, const char* maskBName, std::int32_t priority) {
    *out = nullptr;
    SobMessageWindow* const part = Allocate<SobMessageWindow>();
    if (!part) return -2;
    // Text, scheduler, player and input group are handed over before Create, so the window already
    // has them when it is built.
    part->SetMessageText(messageText);
    part->SetScheduler(scheduler);
    part->SetPlayer(m_sobSettings, m_sobInput);
    part->SetInputGroup(m_group);
    std::int32_t code = 0;
    if (decorationName || maskAName || maskBName) code = part->SetSkinImages(decorationName, maskAName, maskBName, true);
    if (code == 0) code = part->Create(CreationList(), priority, width, height, x, y, font, rubyFont, m_tag);
    return Finish(part, code, out);
}

std::int32_t UiPanel::NewListPart(UiPart** out, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height, std::int32_t spacing, Font* font, std::int32_t priority) {
    *out = nullptr;
    ListPart* const part = Allocate<ListPart>();
    if (!part) return -2;
    return Finish(part, part->Create(CreationList(), priority, x, y, width, height, spacing, font, m_tag), out);
}

// Parts() returns a copy of the list, so a part that changes m_parts while it forgets the object
// does not upset the loop. Parts are told by address; the object should still exist when this is
// called.
void UiPanel::DropFromParts(const void* object) {
    for (UiPart* const part : Parts()) part->DropReferencesTo(object);
}

// The order is the point here: the hook sees the part while it is still listed and findable, then
// the part leaves the list and the table, then the others forget it, and only then does it die.
// The index is used again after the hook, so the hook must not add or remove parts in front of it.
void UiPanel::DeleteEntry(std::size_t index) {
    if (m_deletionHook) m_deletionHook->OnPartDeleting(m_parts[index]->Part());
    // Moving the entry out keeps the part alive while its place in the vector is closed. From the
    // erase on, calls that come back to the panel see a list without it.
    std::unique_ptr<Entry> entry = std::move(m_parts[index]);
    m_parts.erase(m_parts.begin() + static_cast<std::ptrdiff_t>(index));
    UiPart* const part = entry->Part();
    m_handles.Remove(part);
    DropFromParts(part);
    // Last, because a slider's destructor comes back through ForgetArrow, which walks the
    // remaining parts.
    entry.reset();
}

// Answers 0 when deleted, 1 for null and 2 for a part the panel does not own, which includes a
// slider's arrow. Only addresses are compared, so the pointer is not followed before it is found.
std::int32_t UiPanel::RemovePart(UiPart* part) {
    if (!part) return 1;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (m_parts[i]->Part() == part) {
            DeleteEntry(i);
            return 0;
        }
    }
    return 2;
}

// Removes the parts with the tag, or with invert all the others, and answers how many are left,
// not how many went. With tags 1, 2, 1 and tag 1 it answers 1; with invert it removes the 2 and
// answers 2.
std::int32_t UiPanel::RemovePartsOfKind(std::int32_t tag, bool invert) {
    // One at a time from the start: a part's destructor may reach the panel again.
    for (std::size_t i = 0; i < m_parts.size();) {
        if ((m_parts[i]->Part()->GetTag() == tag) != invert) {
            DeleteEntry(i);
            // The deletion may have taken other parts too, so index i no longer tells what was
            // already checked.
            i = 0;
        } else {
            ++i;
        }
    }
    return static_cast<std::int32_t>(m_parts.size());
}

// Deletes from the newest to the oldest and reads the size afresh each time, so a part whose
// deletion removes others does no harm.
void UiPanel::DeleteParts() {
    while (!m_parts.empty()) DeleteEntry(m_parts.size() - 1);
    // Clears whatever words are still in the table once no part is left to answer for them.
    m_handles.Clear();
}

// The downcast holds because the two places that fill the table, Keep and EnterArrow, both store
// an Entry. Arrows are found too, and an unknown word gives null.
UiPart* UiPanel::FindUiPart(std::uint32_t word) {
    UiPartContent* const content = m_handles.Find(word);
    return content ? static_cast<Entry*>(content)->Part() : nullptr;
}

UiPartContent* UiPanel::FindPart(std::uint32_t word) { return m_handles.Find(word); }

// A snapshot in creation order, without the sliders' arrows. It holds bare pointers, so a part
// deleted after the call leaves a dead one in it.
std::vector<UiPart*> UiPanel::Parts() const {
    std::vector<UiPart*> parts;
    parts.reserve(m_parts.size());
    for (const std::unique_ptr<Entry>& entry : m_parts) parts.push_back(entry->Part());
    return parts;
}

// Compares addresses without following the pointer, so it can be asked about a part that may no
// longer exist.
bool UiPanel::Owns(const UiPart* part) const {
    for (const std::unique_ptr<Entry>& entry : m_parts) {
        if (entry->Part() == part) return true;
    }
    return false;
}

// Must be called before the object is destroyed, since the screen found below is still asked for
// its canvas, lists and image. A part can know an object by more than one address, so each address
// is dropped in turn.
void UiPanel::OnObjectDeleting(ListedObjectFamily family, const void* object, const void* otherFace) {
    const std::uint32_t word = HandleTable<UiPartContent>::WordOf(object);
    if (family == ListedObjectFamily::kSurface && m_lookup) {
        // A screen takes its canvas, the canvas's lists and its back buffer with it. Every part
        // keeps the list it was made on, whatever canvas the panel was bound to since: each one
        // lets go of a list that lives in the screen, bound or not.
        if (ScreenBuffer* const screen = m_lookup->FindScreenBuffer(word)) {
            Canvas* const canvas = screen->GetCanvas();
            SpriteList* const going[] = {canvas ? &canvas->Sprites() : nullptr, canvas ? canvas->Overlay() : nullptr,
                                         screen->GetOverlayList()};
            for (SpriteList* const list : going) {
                // A screen without a canvas, or a canvas without an overlay, leaves null places in
                // the array.
                if (!list) continue;
                DropFromParts(list);
                // The indicator is not among the parts, so DropFromParts does not reach it.
                if (m_imeIndicator) m_imeIndicator->DropList(list);
                // Otherwise CreationList would go on handing the dying list to new parts.
                if (list == m_spriteList) m_spriteList = nullptr;
                if (list == m_secondList) m_secondList = nullptr;
            }
            // The canvas dies with its screen, so the panel is left unbound and new drawn parts
            // are refused until another BindCanvas.
            if (canvas && canvas == m_canvas) BindCanvas(nullptr);
            if (m_group && canvas) m_group->DropReferencesTo(canvas);
            if (m_group) m_group->DropReferencesTo(screen->GetImage());
        }
        // Parts hold software images by their Image side.
        Image* const image = m_lookup->FindImage(word);
        // The Image side can lie at another address than the object itself, and parts compare
        // addresses. When both are the same, the general call below does the work once.
        if (image && static_cast<const void*>(image) != object) DropFromParts(image);
    }
    // An indicator whose font goes is deleted (the boxes detached first).
    if (m_imeIndicator && object && m_imeIndicator->IndicatorFont() == object) DropImeIndicator();
    DropFromParts(object);
    // A second address of the same object, if the caller has one; null means there is none.
    if (otherFace) DropFromParts(otherFace);
    if (m_group) m_group->DropReferencesTo(object);
}
