// The scenario frame's part views over the real parts: TgsMessageWindow, ListPart, HitRectPart,
// the buttons the panel loads from an image set, and a UiPartGroup. RealScreenBuilder makes them
// on one canvas: windows and the list in its own sprite list, the bar's buttons through the
// panel with the overlay list chosen while they load. The panel, group, canvas and scheduler are
// borrowed and outlive the builder; the builder's button views die with RemoveParts. Scripts may
// delete the buttons themselves at any time (they are the panel's parts): whoever hears the
// panel's deletion notice passes it on through ForgetPart, and the view lets go. Game thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "scenario/tgs/tgs_screen_parts.h"

class Canvas;
class SpriteList;
class GamePartGroup;
class TaskScheduler;
class UiPanel;
class UiPart;
class UiPartGroup;

// The list the frame's own parts (message windows, choice list, history window, bar, history
// screen and system menu) go into: the overlay list of the screen that shows the canvas, which
// stays with the shown screen when a page change swaps the canvases and is drawn over the pages
// and over every transition frame. A canvas without one (a memory screen) takes them into its own
// list. Null without a canvas.
SpriteList* OwnPartsList(Canvas* canvas);

class RealPartGroupView : public TgsPartGroupView {
public:
    // game: the game's group, whose result word Poll reads (null: activations are not seen).
    RealPartGroupView(UiPartGroup& group, GamePartGroup* game) : m_group(group), m_game(game) {}
    std::int32_t InsertPart(TgsPartView* part, std::int32_t index) override;
    UiPartGroup* RealGroup() override { return &m_group; }
    void Clear() override;
    std::int32_t Poll(std::uint32_t now) override;
    void ResetPointer() override;
    void GetCursorPos(std::int32_t* x, std::int32_t* y) override;
    std::int32_t PushState() override;
    std::int32_t PopState() override;
    std::int32_t FocusPart(TgsPartView* part) override;

private:
    UiPartGroup& m_group;  // held: outlives
    GamePartGroup* m_game;  // held: outlives
};

class RealScreenBuilder : public TgsScreenBuilder {
public:
    RealScreenBuilder(UiPanel& panel, UiPartGroup& group, GamePartGroup* game, Canvas* canvas,
                      TaskScheduler* scheduler);
    ~RealScreenBuilder() override;
    std::unique_ptr<TgsWindowView> NewWindow() override;
    std::unique_ptr<TgsChoiceListView> NewChoiceList() override;
    std::unique_ptr<TgsPartView> NewClickCatcher(std::int32_t x, std::int32_t y, std::int32_t width,
                                                 std::int32_t height) override;
    std::int32_t LoadButtons(const char* file, std::int32_t tag, std::int32_t priority,
                             std::vector<TgsPartView*>* out) override;
    void RemoveParts(std::int32_t tag) override;
    TgsPartGroupView& Group() override { return m_groupView; }
    // Before the panel deletes `part`: a button view of it stands for no part from then on.
    // Other parts are left alone.
    void ForgetPart(UiPart* part);

private:
    class ButtonView;
    UiPanel& m_panel;  // held: outlives
    UiPartGroup& m_group;  // held: outlives
    Canvas* m_canvas;  // held: call
    TaskScheduler* m_scheduler;
    RealPartGroupView m_groupView;
    struct TaggedView {
        std::int32_t tag;
        std::unique_ptr<ButtonView> view;
    };
    std::vector<TaggedView> m_buttons;
};
