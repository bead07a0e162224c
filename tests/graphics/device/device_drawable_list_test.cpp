/*
 * Checks that a priority-ordered list of drawables keeps its order, unlinks its members and passes
 * on their results, and that state blocks send the right Direct3D calls. Named drawables write
 * each draw and restore into a shared log, so a test reads both which ones ran and in what order.
 * The list holds plain pointers and each drawable points back to its list, so the tests watch both
 * sides of that link. Direct3D traffic goes through a Direct3DDevice into a logging double, whose
 * calls are compared with the expected ones.
 */
#include "graphics/device/device_drawable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/direct3d_device.h"
#include "graphics/device/state_blocks.h"
#include "tests/support/fake_direct3d_device.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::DeviceCall;
using testsupport::LoggingDirect3DDevice;
using testsupport::Render;
using testsupport::Stage;

// A drawable that notes its draws and restores in a shared log under its name.
class NamedDrawable final : public StateBlockDrawable {
public:
    NamedDrawable(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    DeviceDrawableKind Kind() const override { return kDrawableColourRect; }
    // The result is set by the test, because the list's Draw reacts to it: nonzero ends the walk
    // and becomes the list's own answer.
    std::int32_t Draw(IDirectDrawSurface7*, const RECT*, Direct3DDevice*) override {
        m_log->push_back("draw " + m_name);
        return drawResult;
    }
    std::int32_t RestoreContent() override {
        m_log->push_back("restore " + m_name);
        return restoreResult;
    }
    const std::string& Name() const { return m_name; }
    std::int32_t drawResult = 0;
    std::int32_t restoreResult = 0;

private:
    std::string m_name;
    // Not owned. The log belongs to the fixture and has to outlive the drawable.
    std::vector<std::string>* m_log;
};

// Joins the names in list order with single spaces, so three drawables read "a b c" and an empty
// list gives "". The cast is unchecked: the list must hold nothing but NamedDrawable objects.
std::string Order(const DeviceDrawableList& list) {
    std::string order;
    list.ForEach([&](DeviceDrawable* d, std::uint32_t, std::uint8_t) {
        order += (order.empty() ? "" : " ") + static_cast<NamedDrawable*>(d)->Name();
    });
    return order;
}

class DrawableListTest : public ::testing::Test {
protected:
    NamedDrawable* Make(const char* name) {
        // The fixture owns the drawable through a unique_ptr, so the returned pointer stays valid
        // when the vector grows and moves its elements.
        m_drawables.emplace_back(new NamedDrawable(name, &m_log));
        return m_drawables.back().get();
    }
    // a, b, c inserted at the priorities given, in that order.
    void MakeThree(std::uint32_t pa, std::uint32_t pb, std::uint32_t pc) {
        m_list.InsertAfterEquals(Make("a"), pa, 0);
        m_list.InsertAfterEquals(Make("b"), pb, 0);
        m_list.InsertAfterEquals(Make("c"), pc, 0);
    }
    std::vector<std::string> m_log;
    std::vector<std::unique_ptr<NamedDrawable>> m_drawables;
    DeviceDrawableList m_list;  // declared last: cleared before the drawables go
};

TEST_F(DrawableListTest, EqualPrioritiesGoAfterOrBeforeEachOther) {
    // "second" has priority 3 and stays last in both cases. "first" and "third" share priority 5,
    // so the insert method alone decides which of the two leads.
    struct Case {
        const char* name;
        bool before;  // the third insert goes before its equals
        const char* order;
    } cases[] = {{"after", false, "first third second"}, {"before", true, "third first second"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceDrawableList list;
        NamedDrawable first("first", &m_log), second("second", &m_log), third("third", &m_log);
        ASSERT_EQ(list.InsertAfterEquals(&first, 5, 0), 0);
        ASSERT_EQ(list.InsertAfterEquals(&second, 3, 0), 0);
        ASSERT_EQ(c.before ? list.InsertBeforeEquals(&third, 5, 0) : list.InsertAfterEquals(&third, 5, 0), 0);
        EXPECT_EQ(Order(list), c.order);
        // Locals are destroyed in reverse order, so the drawables die before the list. Clearing
        // first leaves no drawable linked when its destructor runs.
        list.Clear();
    }
}

TEST_F(DrawableListTest, TheHighestUnsignedPriorityComesFirstAndInsertsAreChecked) {
    NamedDrawable* low = Make("low");
    NamedDrawable* top = Make("top");
    ASSERT_EQ(m_list.InsertAfterEquals(low, 0x7FFFFFFF, 0), 0);
    // As a signed number 0xFFFFFFFF would be -1 and sort below 0x7FFFFFFF. Coming out first shows
    // that priorities are compared unsigned.
    ASSERT_EQ(m_list.InsertAfterEquals(top, 0xFFFFFFFF, 0), 0);
    EXPECT_EQ(Order(m_list), "top low");
    // A drawable can be in one list at a time. Inserting it again answers 2, both for the list it
    // is already in and for another one below.
    EXPECT_EQ(m_list.InsertBeforeEquals(top, 1, 0), 2);
    DeviceDrawableList other;
    EXPECT_EQ(other.InsertAfterEquals(top, 1, 0), 2);
    // A null drawable answers 1, which keeps it apart from the 2 for one that is already listed.
    // No refused insert changes the order.
    EXPECT_EQ(m_list.InsertAfterEquals(nullptr, 1, 0), 1);
    EXPECT_EQ(Order(m_list), "top low");
}

TEST_F(DrawableListTest, ReprioritiseMovesBehindOrBeforeItsNewEquals) {
    MakeThree(7, 7, 2);
    NamedDrawable* a = m_drawables[0].get();
    NamedDrawable* c = m_drawables[2].get();
    // With true as the last argument an unchanged priority is left alone and the answer is false.
    // With false the drawable is taken out and put back behind its equals, which turns "a b c"
    // into "b a c".
    EXPECT_FALSE(m_list.ReprioritiseAfter(a, 7, true));
    EXPECT_EQ(Order(m_list), "a b c");
    EXPECT_TRUE(m_list.ReprioritiseAfter(a, 7, false));
    EXPECT_EQ(Order(m_list), "b a c");
    // c goes from 2 to 7 and lands ahead of both drawables that already have 7.
    EXPECT_TRUE(m_list.ReprioritiseBefore(c, 7, true));
    EXPECT_EQ(Order(m_list), "c b a");
    EXPECT_TRUE(m_list.ReprioritiseAfter(c, 1, true));
    EXPECT_EQ(Order(m_list), "b a c");
    NamedDrawable outside("outside", &m_log);
    // A drawable that is in no list, or a null one, is answered with false and is not inserted on
    // the way.
    EXPECT_FALSE(m_list.ReprioritiseAfter(&outside, 9, false));
    EXPECT_FALSE(m_list.ReprioritiseBefore(nullptr, 9, false));
}

TEST_F(DrawableListTest, EnablingAndRemovingByPriorityAndGroup) {
    struct Placed {
        const char* name;
        std::uint32_t priority;
        std::uint8_t group;
    };
    const Placed placed[] = {{"p7g1", 7, 1}, {"p7g2", 7, 2}, {"p5g2", 5, 2}, {"p3g1", 3, 1}};
    struct EnableCase {
        const char* name;
        bool enabled;
        // -1 stands for any priority. The field is 64 bits wide so that every unsigned 32-bit
        // priority still fits beside that marker.
        std::int64_t priority;
        std::int32_t group;
        const char* disabled;  // the drawables left disabled, in list order
    } enableCases[] = {{"group 2 off", false, -1, 2, "p7g2 p5g2"},
                       {"priority 7 off", false, 7, -1, "p7g1 p7g2"},
                       {"priority 7 of group 1 off", false, 7, 1, "p7g1"},
                       {"the low byte of the group counts", false, -1, 0x101, "p7g1 p3g1"},
                       {"all off", false, -1, -1, "p7g1 p7g2 p5g2 p3g1"},
                       {"nothing matches", false, 6, -1, ""}};
    // The table is already in descending priority and equals go behind each other, so the vector
    // and the list end up in the same order. The loop over the vector below relies on this when it
    // reports the disabled names in list order.
    auto fill = [&](DeviceDrawableList& list, std::vector<std::unique_ptr<NamedDrawable>>& ds) {
        for (const Placed& p : placed) {
            ds.emplace_back(new NamedDrawable(p.name, &m_log));
            list.InsertAfterEquals(ds.back().get(), p.priority, p.group);
        }
    };
    for (const EnableCase& c : enableCases) {
        SCOPED_TRACE(c.name);
        DeviceDrawableList list;
        std::vector<std::unique_ptr<NamedDrawable>> ds;
        fill(list, ds);
        list.SetEnabled(c.enabled, c.priority, c.group);
        std::string disabled;
        for (auto& d : ds) {
            if (!d->IsEnabled()) disabled += (disabled.empty() ? "" : " ") + d->Name();
        }
        EXPECT_EQ(disabled, c.disabled);
        // Both wildcards together reach every drawable, whichever ones the case had disabled.
        list.SetEnabled(true, -1, -1);
        for (auto& d : ds) EXPECT_TRUE(d->IsEnabled());
        list.Clear();
    }
    struct RemoveCase {
        const char* name;
        int how;  // 0 priority, 1 group, 2 one drawable (the second)
        std::uint32_t value;
        const char* left;
    } removeCases[] = {{"priority 7", 0, 7, "p5g2 p3g1"}, {"priority 6", 0, 6, "p7g1 p7g2 p5g2 p3g1"},
                       {"group 1", 1, 1, "p7g2 p5g2"},    {"group 2", 1, 2, "p7g1 p3g1"},
                       {"one", 2, 0, "p7g1 p5g2 p3g1"}};
    for (const RemoveCase& c : removeCases) {
        SCOPED_TRACE(c.name);
        DeviceDrawableList list;
        std::vector<std::unique_ptr<NamedDrawable>> ds;
        fill(list, ds);
        if (c.how == 0) list.RemovePriority(c.value);
        if (c.how == 1) list.RemoveGroup(static_cast<std::uint8_t>(c.value));
        // The second drawable is p7g2. It shares its priority with p7g1 and its group with p5g2,
        // so removal by either of those would take a neighbour along.
        if (c.how == 2) list.Remove(ds[1].get());
        EXPECT_EQ(Order(list), c.left);
        std::size_t listed = 0;
        // The order alone would not show a stale back pointer. This counts the drawables that
        // still name the list as theirs, which must be just the ones left in it.
        for (auto& d : ds) listed += d->m_list == &list;
        // The expected count is the number of spaces plus one: "p5g2 p3g1" has one space and so
        // two names. An empty string adds no one and gives zero.
        EXPECT_EQ(listed, std::count(c.left, c.left + std::string(c.left).size(), ' ') + (c.left[0] ? 1u : 0u));
        list.Clear();
    }
}

TEST_F(DrawableListTest, DeletingAListedDrawableUnlinksIt) {
    NamedDrawable* a = Make("a");
    // Kept out of the fixture's vector because the test deletes it by hand; a unique_ptr would
    // delete it a second time.
    auto* doomed = new NamedDrawable("doomed", &m_log);
    NamedDrawable* c = Make("c");
    m_list.InsertAfterEquals(a, 3, 0);
    m_list.InsertAfterEquals(doomed, 2, 0);
    m_list.InsertAfterEquals(c, 1, 0);
    // The destructor has to take the drawable out of the list, or the walk that follows would step
    // through freed memory.
    delete doomed;
    EXPECT_EQ(Order(m_list), "a c");
    m_list.Clear();
    // Clear resets the back pointer but leaves the drawable alive, since the list does not own it.
    EXPECT_EQ(a->m_list, nullptr);
    EXPECT_EQ(Order(m_list), "");
}

TEST_F(DrawableListTest, DrawStopsAtTheFirstNonzeroAndBracketsTheScene) {
    LoggingDirect3DDevice log;
    Direct3DDevice device;
    ASSERT_EQ(device.AdoptDevice(log.Interface()), 0);
    RECT area = {0, 0, 64, 64};
    EXPECT_EQ(m_list.Draw(nullptr, &area, &device), 0);
    EXPECT_EQ(log.calls.size(), 2u);  // an empty list still begins and ends the scene
    MakeThree(3, 2, 1);
    NamedDrawable* b = m_drawables[1].get();
    // b answers 3, so c is never drawn and the list answers 3. The scene is still ended, which
    // keeps BeginScene and EndScene paired after an early stop.
    b->drawResult = 3;
    log.calls.clear();
    EXPECT_EQ(m_list.Draw(nullptr, &area, &device), 3);
    EXPECT_EQ(m_log, (std::vector<std::string>{"draw a", "draw b"}));
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].what, DeviceCall::kBeginScene);
    EXPECT_EQ(log.calls[1].what, DeviceCall::kEndScene);
    // When the scene cannot begin, the list answers -1 before any drawable is asked to draw.
    log.refuseBeginScene = true;
    m_log.clear();
    EXPECT_EQ(m_list.Draw(nullptr, &area, &device), -1);
    EXPECT_TRUE(m_log.empty());
    // Without a Direct3D device the drawables still draw.
    b->drawResult = 0;
    EXPECT_EQ(m_list.Draw(nullptr, &area, nullptr), 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"draw a", "draw b", "draw c"}));
    device.ReleaseDevice();
}

// Each drawable rebuilds even after an earlier one failed; the first failure is answered.
TEST_F(DrawableListTest, RestoreAllGoesOnPastAFailingDrawable) {
    MakeThree(3, 2, 1);
    NamedDrawable* b = m_drawables[1].get();
    NamedDrawable* c = m_drawables[2].get();
    // Two different failure codes show which one is kept: 1 from b is answered, and the later 4
    // from c does not replace it.
    b->restoreResult = 1;
    c->restoreResult = 4;
    EXPECT_EQ(m_list.RestoreAll(), 1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"restore a", "restore b", "restore c"}));
    b->restoreResult = c->restoreResult = 0;
    // A failure is not remembered; the next pass answers from its own results.
    EXPECT_EQ(m_list.RestoreAll(), 0);
}

TEST(StateBlocks, AllLeaveSendsNothingAndEachValueReachesItsSetterInOrder) {
    LoggingDirect3DDevice log;
    Direct3DDevice device;
    ASSERT_EQ(device.AdoptDevice(log.Interface()), 0);
    RenderStateBlock render;
    TextureStageBlock stage;
    // A new block has every value at "leave", so drawing it succeeds without a single call.
    EXPECT_EQ(render.Draw(nullptr, nullptr, &device), 0);
    EXPECT_EQ(stage.Draw(nullptr, nullptr, &device), 0);
    EXPECT_TRUE(log.calls.empty());
    // Each slot gets its own number, 10 to 18 here and 30 to 38 for the stage block, so a swapped
    // pair of setters would show up in the log.
    for (int i = 0; i < 9; ++i) render.m_values[i] = static_cast<std::uint8_t>(10 + i);
    for (int i = 0; i < 9; ++i) stage.m_values[i] = static_cast<std::uint8_t>(30 + i);
    stage.m_textureFactor = 0x11223344;
    EXPECT_EQ(render.Draw(nullptr, nullptr, &device), 0);
    EXPECT_EQ(stage.Draw(nullptr, nullptr, &device), 0);
    // Slot i of the render block appears as 10 + i, so ALPHAREF with 17 is slot 7. The stage
    // block's first three slots set blend states the render block has just set; they are sent
    // again because 30, 31 and 32 differ from the cached 13, 14 and 15.
    const std::vector<DeviceCall> expected = {
        Render(D3DRENDERSTATE_CULLMODE, 10),        Render(D3DRENDERSTATE_SHADEMODE, 11),
        Render(D3DRENDERSTATE_COLORKEYENABLE, 12),  Render(D3DRENDERSTATE_ALPHABLENDENABLE, 13),
        Render(D3DRENDERSTATE_SRCBLEND, 14),        Render(D3DRENDERSTATE_DESTBLEND, 15),
        Render(D3DRENDERSTATE_ALPHATESTENABLE, 16), Render(D3DRENDERSTATE_ALPHAREF, 17),
        Render(D3DRENDERSTATE_ALPHAFUNC, 18),       Render(D3DRENDERSTATE_ALPHABLENDENABLE, 30),
        Render(D3DRENDERSTATE_SRCBLEND, 31),        Render(D3DRENDERSTATE_DESTBLEND, 32),
        Stage(D3DTSS_COLOROP, 33),                  Stage(D3DTSS_COLORARG1, 34),
        Stage(D3DTSS_COLORARG2, 35),                Stage(D3DTSS_ALPHAOP, 36),
        Stage(D3DTSS_ALPHAARG1, 37),                Stage(D3DTSS_ALPHAARG2, 38),
        Render(D3DRENDERSTATE_TEXTUREFACTOR, 0x11223344)};
    EXPECT_EQ(log.calls, expected);
    // Repeating a block costs nothing; ALPHAREF 0 on a fresh cache sends nothing either.
    log.calls.clear();
    // Only the stage block can be repeated for free here. The render block would find its three
    // blend values replaced and have to send them again.
    EXPECT_EQ(stage.Draw(nullptr, nullptr, &device), 0);
    LoggingDirect3DDevice freshLog;
    Direct3DDevice fresh;
    ASSERT_EQ(fresh.AdoptDevice(freshLog.Interface()), 0);
    RenderStateBlock alphaRef;
    alphaRef.m_values[7] = 0;
    EXPECT_EQ(alphaRef.Draw(nullptr, nullptr, &fresh), 0);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(freshLog.calls.empty());
    // A disabled block does nothing; without a device a block answers 1.
    render.SetEnabled(false);
    // The enabled flag is tested before the device, so a disabled block answers 0 even when the
    // device is null.
    EXPECT_EQ(render.Draw(nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(stage.Draw(nullptr, nullptr, nullptr), 1);
    // A device without Direct3D: every setter answers 1 and the frame goes on.
    Direct3DDevice noDirect3D;
    // The block does not pass on its setters' answers. A nonzero result would make the list stop
    // drawing at this block.
    EXPECT_EQ(stage.Draw(nullptr, nullptr, &noDirect3D), 0);
    EXPECT_EQ(render.Kind(), kDrawableRenderStateBlock);
    EXPECT_EQ(stage.Kind(), kDrawableTextureStageBlock);
    RECT bounds;
    // A state block covers no area, so it has no bounds to report.
    EXPECT_FALSE(stage.GetBounds(&bounds));
    device.ReleaseDevice();
    fresh.ReleaseDevice();
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
