// Recording doubles of the scenario frame's narrow part views (scenario/tgs/tgs_screen_parts.h)
// and of its screen services: every call is logged by name, states are plain fields a test sets
// and reads, a window's reveal ends when the test says so and the group's clicks are scripted per
// turn. Live counts show leaks: every view made and not yet deleted is counted.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "scenario/tgs/tgs_screen_parts.h"
#include "scenario/tgs/tgs_screen_services.h"
#include "graphics/surfaces/gdi_screen.h"

namespace testsupport {

// Lets a test drive the scenario frame with scripted answers and then read back what the frame
// asked for. FakeScreenServices holds a RecordingScreenBuilder, and the builder holds the one log
// that the group and the views share by reference, so calls made on different views appear in one
// sequence. BindParts hands out the builder; its New methods pass ownership of a view to the
// caller and keep a raw pointer for the test, while button parts stay with the builder. Answers
// flow the other way, from fields the test sets through the overrides. Views must be destroyed
// before the builder, because their destructors write to its log.
struct TgsScreenLog {
    std::vector<std::string> calls;
    // Raised and lowered by RecordingPartBase. Buttons the builder still holds count too, so after
    // a load of ten buttons and one live window it reads 11.
    std::int32_t liveViews = 0;
    void Add(const std::string& call) { calls.push_back(call); }
    // Matches a whole line, arguments included: Home(true) on the first window is found as
    // "window0 Home 1", not as "Home".
    bool Has(const std::string& call) const {
        for (const std::string& c : calls)
            if (c == call) return true;
        return false;
    }
};

// Implements the part of the interface that all views have in common, once for every view type.
// The destructor overrides a virtual one, so a view deleted through its interface pointer still
// lowers the live count.
template <class Base>
class RecordingPartBase : public Base {
public:
    RecordingPartBase(TgsScreenLog& log, std::string name) : log(log), name(std::move(name)) { ++log.liveViews; }
    ~RecordingPartBase() override { --log.liveViews; }
    void SetVisible(bool on) override { visible = on; }
    bool IsVisible() override { return visible; }
    void SetEnabled(bool on) override { enabled = on; }
    bool IsEnabled() override { return enabled; }
    // Null is stored as empty text, since a std::string cannot be assigned a null pointer; a test
    // therefore cannot tell the two apart here.
    void SetTooltip(const char* text) override { tooltip = text ? text : ""; }
    // No real part stands behind a double, so code that asks for one, or for its sprite, gets
    // null.
    UiPart* Part() override { return nullptr; }
    void SetOpacity(std::uint8_t alpha) override { opacity = alpha; }
    Sprite* PartSprite() override { return nullptr; }

    TgsScreenLog& log;
    std::string name;
    bool visible = true;
    bool enabled = true;
    std::string tooltip;
    std::uint8_t opacity = 255;
};

using RecordingPart = RecordingPartBase<TgsPartView>;

// Calls whose arguments matter in sequence go to the log as text; the others only overwrite a
// field, so the last call wins and their order is not kept.
class RecordingWindow : public RecordingPartBase<TgsWindowView> {
public:
    using RecordingPartBase::RecordingPartBase;
    bool SetNineSlice(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
        Log("SetNineSlice", {l, t, w, h});
        return true;
    }
    // The colour is widened without a sign, so 0xFF000000 is logged as 4278190080 and not as a
    // negative number.
    std::int32_t SetBackground(std::uint8_t mode, std::uint32_t colour, std::uint8_t alpha, bool redraw) override {
        Log("SetBackground", {mode, static_cast<std::int64_t>(colour), alpha, redraw});
        return 0;
    }
    // Of the two masks only a match with kNoMask() is kept; other mask values reach neither a
    // field nor the log. An empty skin leaves two spaces in the line: "window0 SetSkinImages  1".
    std::int32_t SetSkinImages(const char* decoration, const char* maskA, const char* maskB, bool rebuild) override {
        skin = decoration ? decoration : "";
        maskANoMask = maskA == TgsWindowView::kNoMask();
        maskBNoMask = maskB == TgsWindowView::kNoMask();
        Log("SetSkinImages " + skin, {rebuild});
        return 0;
    }
    // The fonts are kept as fields because the log takes only numbers. created records that the
    // call was made, whatever createResult returns, and stays true until Release.
    std::int32_t Create(std::int32_t priority, std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y,
                        Font* large, Font* small) override {
        fonts[0] = large;
        fonts[1] = small;
        created = true;
        Log("Create", {priority, w, h, x, y});
        return createResult;
    }
    std::int32_t SetMargins(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, bool redraw) override {
        Log("SetMargins", {l, t, r, b, redraw});
        return 0;
    }
    void SetFrame(TgsMessageFrame* f) override { frame = f; }
    std::int32_t SetFadeWidth(std::int32_t width) override {
        Log("SetFadeWidth", {width});
        return 0;
    }
    void SetAutoPlacement(std::uint8_t mode, std::int32_t x, std::int32_t y, std::int32_t l, std::int32_t t,
                          std::int32_t r, std::int32_t b) override {
        Log("SetAutoPlacement", {mode, x, y, l, t, r, b});
    }
    std::int32_t SetWaitCursor(CellImage* cells) override {
        cursor = cells;
        return 0;
    }
    std::int32_t SetWaitCursorImage(Image* strip) override {
        cursorStrip = strip;
        return 0;
    }
    void SetIndentChars(const char* chars) override { indent = chars ? chars : ""; }
    std::int32_t Home(bool clear) override {
        Log("Home", {clear});
        return 0;
    }
    void SetWaitCursorAtEnd(bool on) override { cursorAtEnd = on; }
    bool WaitCursorAtEnd() override { return cursorAtEnd; }
    // Only marks the window as released. The object itself lives on until its owner deletes it, so
    // liveViews does not change here.
    void Release() override {
        created = false;
        log.Add(name + " Release");
    }
    std::int32_t RevealState() override { return revealState; }
    // Reports 1 when a reveal was running (state 1 or 2), and leaves the state at 0 in either
    // case. From state 2, two calls return 1 and then 0, while finishes reaches 2 because idle
    // calls count as well.
    std::int32_t FinishReveal() override {
        const bool running = revealState == 1 || revealState == 2;
        revealState = 0;
        ++finishes;
        return running ? 1 : 0;
    }
    void ShowWaitCursor(bool on) override { cursorShown = on; }
    // Pauses add up over the window's life: 200 ms and then 300 ms leave 500.
    void DelayReveal(TimeSpan paused) override { delayed += paused.Ms(); }
    std::int32_t CharacterCount() override { return characters; }
    bool SelfSizing() override { return selfSizing; }
    bool HasText() override { return hasText; }
    // Nothing in this class sets hasText to true, so a test that needs text again after a clear
    // must set it itself.
    void ClearText() override {
        hasText = false;
        log.Add(name + " ClearText");
    }
    Image* Decoration() override { return decoration; }
    std::uint8_t BackgroundAlpha() override { return backgroundAlpha; }
    void ComposeFrame(bool mode, bool colour, bool alpha) override { Log("ComposeFrame", {mode, colour, alpha}); }
    TgsMessageWindow* Window() override { return nullptr; }

    // Builds "name call arg arg" with single spaces. Every argument is widened to a 64-bit
    // integer, so a bool appears as 0 or 1 and a byte as a number rather than a character.
    void Log(const std::string& call, std::initializer_list<std::int64_t> args) {
        std::string line = name + " " + call;
        for (std::int64_t a : args) line += " " + std::to_string(a);
        log.Add(line);
    }

    std::string skin;
    bool maskANoMask = false;
    bool maskBNoMask = false;
    Font* fonts[2] = {nullptr, nullptr};
    bool created = false;
    std::int32_t createResult = 0;
    TgsMessageFrame* frame = nullptr;
    CellImage* cursor = nullptr;
    Image* cursorStrip = nullptr;
    std::string indent;
    bool cursorAtEnd = false;
    bool cursorShown = false;
    // Changes only when a test assigns it or FinishReveal resets it; no time passes inside the
    // double.
    std::int32_t revealState = 0;
    std::int32_t finishes = 0;
    std::uint32_t delayed = 0;
    std::int32_t characters = 0;
    bool selfSizing = false;
    bool hasText = false;
    Image* decoration = nullptr;
    std::uint8_t backgroundAlpha = 255;
};

// Create, SetFacesFromFiles, SetRowState and Release are logged. The remaining setters store their
// latest values, and the rows are kept as their texts alone.
class RecordingChoiceList : public RecordingPartBase<TgsChoiceListView> {
public:
    using RecordingPartBase::RecordingPartBase;
    std::int32_t Create(std::int32_t priority, std::int32_t x, std::int32_t centreY, std::int32_t spacing,
                        Font* f) override {
        font = f;
        log.Add(name + " Create " + std::to_string(priority) + " " + std::to_string(x) + " " +
                std::to_string(centreY) + " " + std::to_string(spacing));
        return 0;
    }
    std::int32_t SetFacesFromFiles(std::int32_t cells, bool pressed, const char* f) override {
        log.Add(name + " SetFacesFromFiles " + std::to_string(cells) + " " + std::to_string(pressed) + " " +
                (f ? f : ""));
        return 0;
    }
    void SetTextColours(std::uint32_t n, std::uint32_t r, std::uint32_t h, std::uint32_t d) override {
        textColours = {n, r, h, d};
    }
    // The four pairs lie next to each other in memory, so they are copied as eight values: pair i
    // ends up at edgeColours[2 * i] and edgeColours[2 * i + 1].
    void SetEdgeColours(const std::uint32_t pairs[4][2]) override {
        edgeColours.assign(&pairs[0][0], &pairs[0][0] + 8);
    }
    void SetMargins(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) override {
        margins = {l, t, r, b};
    }
    void SetTextOffset(std::int32_t x, std::int32_t y) override { offset = {x, y}; }
    void SetId(std::int32_t value) override { id = value; }
    void ClearItems() override { items.clear(); }
    void SetFlagTarget(BitArray* flags, std::int32_t base) override {
        flagArray = flags;
        flagBase = base;
    }
    void SetMarkRead(bool on) override { markRead = on; }
    // The two unnamed arguments are dropped. A null text still adds an empty row, so the row
    // numbers and RowCount stay in step with the calls.
    std::int32_t AddItem(const char* text, bool, std::int32_t) override {
        items.push_back(text ? text : "");
        return 0;
    }
    std::int32_t RowCount() override { return static_cast<std::int32_t>(items.size()); }
    Sprite* RowSprite(std::int32_t) override { return nullptr; }
    std::int32_t SetRowState(std::int32_t row, std::int32_t state) override {
        log.Add(name + " SetRowState " + std::to_string(row) + " " + std::to_string(state));
        return 0;
    }
    // Rows sit 40 apart below rowY: with the defaults, row 2 is at x 200, y 250 + 80 = 330. For a
    // row outside the list the outputs are left untouched, so a caller must check the result
    // first.
    bool GetRowPointerPosition(std::int32_t row, std::int32_t* x, std::int32_t* y) override {
        if (row < 0 || row >= static_cast<std::int32_t>(items.size())) return false;
        *x = rowX;
        *y = rowY + row * 40;
        return true;
    }
    // Leaves items in place, so a test can still read the rows after the release.
    void Release() override { log.Add(name + " Release"); }

    Font* font = nullptr;
    BitArray* flagArray = nullptr;
    std::int32_t flagBase = 0;
    // Starts as true, so a false value here shows that SetMarkRead(false) was called.
    bool markRead = true;
    std::vector<std::uint32_t> textColours;
    std::vector<std::uint32_t> edgeColours;
    std::vector<std::int32_t> margins;
    std::vector<std::int32_t> offset;
    std::int32_t id = -1;
    std::vector<std::string> items;
    std::int32_t rowX = 200;
    std::int32_t rowY = 250;
};

// Clicks are scripted per turn: each Poll takes the next id (-1 when the script is empty).
class RecordingPartGroup : public TgsPartGroupView {
public:
    explicit RecordingPartGroup(TgsScreenLog& log) : log(log) {}
    // A negative index, or one at or past the end, appends. With three members, index 1 goes
    // before the second and index 3 goes last. Members are borrowed pointers, and a part inserted
    // twice is listed twice.
    std::int32_t InsertPart(TgsPartView* part, std::int32_t index) override {
        if (index < 0 || index >= static_cast<std::int32_t>(members.size())) {
            members.push_back(part);
        } else {
            members.insert(members.begin() + index, part);
        }
        return 0;
    }
    // Forgets the members without deleting them; scripted clicks, counters and the focused part
    // remain.
    void Clear() override {
        members.clear();
        log.Add("group Clear");
    }
    // The time and the count are recorded even when no click is left. Queuing -1 makes a turn
    // without a click: with clicks {-1, 3}, the first Poll reports nothing and the second reports
    // 3.
    std::int32_t Poll(std::uint32_t now) override {
        lastPoll = now;
        ++polls;
        if (clicks.empty()) return -1;
        const std::int32_t id = clicks.front();
        clicks.pop_front();
        return id;
    }
    void ResetPointer() override { ++pointerResets; }
    void GetCursorPos(std::int32_t* x, std::int32_t* y) override {
        *x = pointerX;
        *y = pointerY;
    }
    std::int32_t PushState() override {
        ++pushes;
        return 0;
    }
    // Returns 1 when there is no pushed state left, so pops cannot overtake pushes. Equal counts
    // at the end of a test mean that every push was undone.
    std::int32_t PopState() override {
        if (pushes == pops) return 1;
        ++pops;
        return 0;
    }
    // Takes any pointer, member of the group or not; a test that cares can pass focused to
    // IsMember.
    std::int32_t FocusPart(TgsPartView* part) override {
        focused = part;
        return 0;
    }
    bool IsMember(const TgsPartView* part) const {
        for (const TgsPartView* m : members)
            if (m == part) return true;
        return false;
    }

    TgsScreenLog& log;
    std::vector<TgsPartView*> members;
    std::deque<std::int32_t> clicks;
    std::uint32_t lastPoll = 0;
    std::int32_t polls = 0;
    std::int32_t pointerResets = 0;
    std::int32_t pointerX = 0;
    std::int32_t pointerY = 0;
    std::int32_t pushes = 0;
    std::int32_t pops = 0;
    TgsPartView* focused = nullptr;
};

// The log is declared before the group and the buttons. Members are built in that order and
// destroyed in reverse, so the group binds to a finished log, and the buttons can still lower its
// live count when the builder goes away.
class RecordingScreenBuilder : public TgsScreenBuilder {
public:
    RecordingScreenBuilder() : group(log) {}
    // The raw pointer is noted before ownership leaves. Numbers are not reused: if five windows
    // are deleted and made again, the new ones are window5 to window9.
    std::unique_ptr<TgsWindowView> NewWindow() override {
        auto window = std::make_unique<RecordingWindow>(log, "window" + std::to_string(windowsMade++));
        windows.push_back(window.get());
        return window;
    }
    // Every list is named "list", so log lines of several lists look alike; the pointers in lists
    // tell them apart.
    std::unique_ptr<TgsChoiceListView> NewChoiceList() override {
        auto list = std::make_unique<RecordingChoiceList>(log, "list");
        lists.push_back(list.get());
        return list;
    }
    std::unique_ptr<TgsPartView> NewClickCatcher(std::int32_t x, std::int32_t y, std::int32_t w,
                                                 std::int32_t h) override {
        log.Add("NewClickCatcher " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                std::to_string(h));
        auto part = std::make_unique<RecordingPart>(log, "catcher");
        catchers.push_back(part.get());
        return part;
    }
    // The request is logged before the result is chosen, so a scripted failure shows up too; it
    // makes no buttons and leaves out unchanged. On success, parts are appended to out after
    // whatever it holds. Numbering restarts at button0 with each load, and file must not be null
    // because it is joined to a string.
    std::int32_t LoadButtons(const char* file, std::int32_t tag, std::int32_t, std::vector<TgsPartView*>* out) override {
        log.Add(std::string("LoadButtons ") + file + " " + std::to_string(tag));
        if (loadResult != 0) return loadResult;
        for (int i = 0; i < buttonCount; ++i) {
            buttons.push_back(std::make_unique<RecordingPart>(log, "button" + std::to_string(i)));
            out->push_back(buttons.back().get());
        }
        return 0;
    }
    // Deletes all buttons, whatever the tag. Pointers given out by LoadButtons, including those
    // inserted into the group, must not be used after this.
    void RemoveParts(std::int32_t tag) override {
        log.Add("RemoveParts " + std::to_string(tag));
        buttons.clear();
    }
    TgsPartGroupView& Group() override { return group; }

    TgsScreenLog log;
    RecordingPartGroup group;
    std::int32_t windowsMade = 0;
    // Views the frame owns: valid while it keeps them.
    std::vector<RecordingWindow*> windows;
    std::vector<RecordingChoiceList*> lists;
    std::vector<RecordingPart*> catchers;
    // Held through unique_ptr so that the addresses already given out stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<RecordingPart>> buttons;
    // Read at each load, so it must be set before the frame asks for its buttons.
    std::int32_t buttonCount = 10;
    std::int32_t loadResult = 0;
};

// The game's side, with a settings block the test fills.
class FakeScreenServices : public TgsScreenServices {
public:
    // Starts with 256 zero bytes; SetFace writes up to byte 67, so a test that shrinks the block
    // must leave at least 68.
    FakeScreenServices() : settings(256, 0) {}
    GdiScreen* ScriptScreen(std::uint32_t word) override { return word == scriptScreenWord ? scriptScreen : nullptr; }
    void GameSize(std::int32_t* w, std::int32_t* h) override {
        *w = 1024;
        *h = 576;
    }
    // A new screen replaces the old one without a detach. attaches counts every call and is not
    // lowered by DetachScreen.
    std::int32_t AttachScreen(GdiScreen* screen) override {
        attached = screen;
        ++attaches;
        return 0;
    }
    // Only the screen attached now can be detached: after attaching A and then B, detaching A
    // leaves B in place.
    void DetachScreen(GdiScreen* screen) override {
        if (screen && attached == screen) attached = nullptr;
    }
    // The screen is recorded even when hasGroup is false and the caller gets null, so a refused
    // bind can still be seen in boundScreen.
    TgsScreenBuilder* BindParts(ScreenBuffer* screen) override {
        boundScreen = screen;
        return hasGroup ? &builder : nullptr;
    }
    void UnbindParts() override { boundScreen = nullptr; }
    SoundManager* Sounds() override { return nullptr; }
    // Points straight into the vector: byte edits show through a pointer obtained earlier, but
    // resizing settings can invalidate it.
    const std::uint8_t* Settings(std::size_t* size) override {
        *size = settings.size();
        return settings.data();
    }
    void ApplyFontEffectSettings(Font& font, std::uint8_t decoration) override {
        effectSettingsFonts.push_back(&font);
        effectSettingsDecorations.push_back(decoration);
    }
    // Asking does not consume the flag; it stays set until ClearSettingsChanged.
    bool SettingsChanged() override { return changed; }
    void ClearSettingsChanged() override { changed = false; }
    bool SaveAllowed() override { return saveAllowed; }
    bool LoadAllowed() override { return loadAllowed; }
    // The clock stands still until the test assigns now, which makes timed steps repeatable.
    std::uint32_t Now() override { return now; }
    // A refused hold, for a null screen or with holdsScreens off, leaves no entry. Holding one
    // screen twice adds two entries, which need two LetGoScreen calls.
    bool HoldScreen(ScreenBuffer* screen) override {
        if (!screen || !holdsScreens) return false;
        held.push_back(screen);
        return true;
    }
    // Removes a single matching entry, and ignores a screen that is not held.
    void LetGoScreen(ScreenBuffer* screen) override {
        const auto it = std::find(held.begin(), held.end(), screen);
        if (it != held.end()) held.erase(it);
    }

    // Clears the 32 bytes from 36 to 67, so that no tail of a longer earlier name remains, then
    // copies at most 31 characters. A name of 40 characters is cut to 31, and byte 67 stays as the
    // closing zero.
    void SetFace(const char* face) {
        std::fill(settings.begin() + 36, settings.begin() + 68, 0);
        for (std::size_t i = 0; face[i] && i < 31; ++i) settings[36 + i] = static_cast<std::uint8_t>(face[i]);
    }

    RecordingScreenBuilder builder;
    bool hasGroup = true;
    std::vector<std::uint8_t> settings;
    // The fonts handed over for the player's level and shadow, in order, and the decoration
    // mode each was handed with.
    std::vector<Font*> effectSettingsFonts;
    std::vector<std::uint8_t> effectSettingsDecorations;
    bool changed = false;
    bool saveAllowed = true;
    bool loadAllowed = true;
    std::uint32_t now = 0;
    GdiScreen* scriptScreen = nullptr;
    std::uint32_t scriptScreenWord = 0;
    GdiScreen* attached = nullptr;
    std::int32_t attaches = 0;
    ScreenBuffer* boundScreen = nullptr;
    // Whether holds are taken, and the screens held now (one entry a hold).
    bool holdsScreens = true;
    std::vector<ScreenBuffer*> held;
};

}  // namespace testsupport
