// The sprite, sprite-list and canvas commands (402-465) on a real screen device: GDI screens made
// with canvas modes 0 (none), 1 (a canvas) and 2 (a canvas with a second list), software images
// and sprites with the program's pixel library, a kind-2 drawable standing in for the sprite
// movie, and the task table with a task entered by hand.
#include "game/commands/sprite_commands.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/images/elg_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "game/commands/command_task_table.h"
#include "graphics/device/primitive_sprites.h"
#include "graphics/image/image.h"
#include "graphics/interfaces/screen_buffer.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite.h"
#include "graphics/sprites/sprite_list.h"
#include "graphics/surfaces/gdi_screen.h"
#include "tests/game/commands/device_command_fixture.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/support/command_doubles.h"
#include "tools/content/demo_pictures.h"

namespace devicetest {
namespace {

// Drives the script commands by opcode: a test passes 32-bit words to Call, then checks the
// returned code and the state of the device objects behind those words. The helpers make sprites,
// mostly through the commands themselves, and Of, CanvasOfMode and SecondOf lead from a word or
// screen back to the object to inspect. Sprites take the owner key set last by command 406, so the
// order of 406 and creation matters. Globals for strip redraw and the image loader host are shared
// with the program, and the tests that change them put them back.
constexpr std::uint32_t kAbsent = 0xFFFF;
// As a word this has several readings: for 409 a priority of -1, for 413 and 417 "any", for 461
// "keep what is there". It is not interchangeable with kAbsent, which 413 takes as an ordinary
// tag.
constexpr std::uint32_t kMinus1 = 0xFFFFFFFFu;

// Wraps modulo 2^32, so -100 becomes 0xFFFFFF9C. It lets signed values stand in the braced word
// lists, where a narrowing conversion would not compile, and lets results compare with words of
// the same type.
std::uint32_t U(std::int32_t value) { return static_cast<std::uint32_t>(value); }

// Stands in for the sprite movie: a kind-2 drawable of the sprite table.
class MovieDouble final : public Drawable {
public:
    // The fixed size must agree with the 8 added in UpdateBounds, as the bounds are computed there
    // without calling Width or Height.
    std::int32_t Width() const override { return 8; }
    std::int32_t Height() const override { return 8; }
    // The kind is what sets this drawable apart from pictures and fills: the rows of
    // KindRowsServeTheirKindsOnly expect it to be refused, while 409 and the general property
    // commands serve it.
    std::int32_t Kind() const override { return 2; }
    std::int32_t SetBlendMode(std::uint8_t mode) override { return StoreBlendMode(mode, 3); }
    bool SetSize(std::int32_t, std::int32_t) override { return false; }
    bool InvalidateArea(const RECT&) override { return false; }
    // The properties test expects 436 and 443 to answer 1 for this double as well, so those
    // answers cannot come from a hit test that returned true.
    bool HitTest(std::int32_t, std::int32_t, bool) override { return false; }
    std::int32_t Render(Image*, RECT*) override { return 0; }
    void RenderClipped(Image*, const RECT&) override {}
    void Reset() override {}

protected:
    // The bounds follow the position with exclusive right and bottom edges: at (1, 1) they are {1,
    // 1, 9, 9}. Command 444 is checked against them after a move.
    void UpdateBounds() override { m_bounds = RECT{m_x, m_y, m_x + 8, m_y + 8}; }
    bool ShowsSomething() const override { return true; }
};

// A task that, when it ends, reads the sprite it moves (as a motion applies its final state).
class SpriteReadingTask final : public WithDeletingDestructor<SpriteReadingTask, ScheduledTask> {
public:
    // Keeps a plain pointer and owns nothing, so the drawable has to be alive until Finish has
    // run.
    explicit SpriteReadingTask(Drawable* target) : m_target(target) {}
    std::int32_t XM_METHOD Kind() override { return 77; }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return 0; }
    // Reads the position through the pointer at the moment the task ends. If the sprite had been
    // freed by then, the poisoned memory would give some other value than the one the test placed
    // there.
    void XM_METHOD Finish() override {
        seenX = m_target->X();
        ++finishes;
    }
    // Static, so the test can read the outcome without touching the task object after it has
    // ended. Both values carry over between tasks and must be reset before each run.
    static std::int32_t seenX;
    static int finishes;

private:
    Drawable* m_target;
};
std::int32_t SpriteReadingTask::seenX = 0;
int SpriteReadingTask::finishes = 0;

class SpriteCommands : public DeviceCommandTest {
protected:
    // The base fixture goes first because the device used below belongs to it. A failed ASSERT in
    // here keeps the test body from running, so the tests may rely on the picture and the three
    // screens.
    void SetUp() override {
        DeviceCommandTest::SetUp();
        ASSERT_TRUE(m_kernels.Ready()) << "qmxgl.dll did not load";
        m_picture = NewImage(16, 12);
        // Every pixel encodes its own coordinates, x in bits 16 to 23 and y in bits 8 to 15. Pixel
        // (3, 2) is 0xFF030200, so a pixel read from a composed canvas tells which part of the
        // picture landed there.
        for (std::int32_t y = 0; y < 12; ++y)
            for (std::int32_t x = 0; x < 16; ++x) m_picture->SetPixel(x, y, 0xFF000000u | (x << 16) | (y << 8));
        // The mode doubles as the index: m_screens[0] has no canvas, m_screens[1] has one,
        // m_screens[2] has one with a second list.
        for (std::uint8_t mode = 0; mode < 3; ++mode) {
            GdiScreen* screen = nullptr;
            ASSERT_EQ(0, m_device.CreateGdiScreen(&screen, 64, 48, 32, mode));
            // The cast comes before the conversion to a word, because a pointer to another base of
            // the same object may hold a different address, and image and screen words are made
            // from Surface pointers throughout.
            m_screens[mode] = WordOf(static_cast<Surface*>(screen));
        }
    }
    // Looks the canvas up anew on each call, so after SwapCanvases it gives the canvas now
    // attached to that screen. For mode 0 GetCanvas gives null, so the result must not be used
    // there.
    Canvas* CanvasOfMode(int mode) { return m_device.FindScreenBuffer(m_screens[mode])->GetCanvas(); }
    SpriteList* SecondOf(int mode) { return m_device.FindScreenBuffer(m_screens[mode])->GetOverlayList(); }
    // Covers the full 16 x 12 picture through an explicit rectangle, not through the 65535 rule,
    // which would discard the position. The sprite belongs to the owner key in force at the time
    // of the call.
    std::uint32_t NewSprite(std::int32_t x = 0, std::int32_t y = 0) {
        return U(Call(402, {WordOf(static_cast<Surface*>(m_picture)), 0, 0, 16, 12, U(x), U(y)}));
    }
    // A 10 x 6 fill at (3, 4). The top byte of the colour word becomes the alpha, 0x80, and the
    // lower 24 bits the colour, 0xFF0000, as the creation test checks.
    std::uint32_t NewFill() { return U(Call(404, {10, 6, 0x80FF0000u, 3, 4})); }
    // Built by hand and handed to the device, which keeps it in its sprite table from then on; the
    // tests never delete it. The word is taken from the Drawable pointer, the type by which Of
    // finds it again.
    std::uint32_t NewMovie() {
        auto* movie = new MovieDouble;
        m_device.AdoptSprite(movie);
        return WordOf(static_cast<Drawable*>(movie));
    }
    // Gives null for a word that names no live drawable, which is how the tests see that a release
    // took place.
    Drawable* Of(std::uint32_t word) { return m_device.FindSpriteDrawable(word); }
    // Each rectangle of a region.
    template <class Visit>
    static void ForEachRect(const DirtyRegion& region, Visit visit) {
        // The loop below visits a node before it tests anything, so an empty region has to leave
        // here.
        if (region.Count() == 0) return;
        const RectNode* node = region.Head();
        do {
            visit(RECT{node->left, node->top, node->right, node->bottom});
            // Stops at a null link as well as on coming back to the head, so both an open chain
            // and a ring are walked once.
            node = node->next;
        } while (node && node != region.Head());
    }
    // Starting from an empty rectangle is harmless because UnionRect ignores empty ones: a region
    // of just {4, 5, 20, 17} gives that rectangle and is not stretched to the origin.
    static RECT Union(const DirtyRegion& region) {
        RECT all = {0, 0, 0, 0};
        ForEachRect(region, [&](const RECT& r) { UnionRect(&all, &all, &r); });
        return all;
    }

    Image* m_picture = nullptr;
    std::uint32_t m_screens[3] = {};
};

TEST_F(SpriteCommands, CreationTakesTheSourceRuleAndRefusesWhatItCannotUse) {
    // After the 65535 come a rectangle of 5, 5, 5 and the position 30, 40; the checks below show
    // that none of these words has an effect.
    const std::uint32_t whole = U(Call(402, {WordOf(static_cast<Surface*>(m_picture)), kAbsent, 5, 5, 5, 30, 40}));
    ASSERT_NE(0u, whole);
    Sprite* sprite = m_device.FindSprite(whole);
    EXPECT_EQ(16, sprite->Width()) << "65535: the whole image";
    EXPECT_EQ(0, sprite->X()) << "and the position 0, 0 whatever the words";
    EXPECT_EQ(0, sprite->Y());

    // Left, top, right and bottom with exclusive far edges: the width is 10 - 2 = 8, not the 16 of
    // the picture.
    const std::uint32_t part = U(Call(402, {WordOf(static_cast<Surface*>(m_picture)), 2, 3, 10, 7, 30, 40}));
    sprite = m_device.FindSprite(part);
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(2, sprite->SourceRect().left);
    EXPECT_EQ(7, sprite->SourceRect().bottom);
    EXPECT_EQ(8, sprite->Width());
    EXPECT_EQ(30, sprite->X());
    EXPECT_EQ(40, sprite->Y());

    // A screen's back buffer serves as the image too.
    EXPECT_NE(0, Call(402, {m_screens[1], kAbsent, 0, 0, 0, 0, 0}));

    testsupport::NoAccessPage forged;
    forged.Revoke();
    const std::int32_t before = m_device.SpriteCount();
    // Three ways for a word to be no image: null, unreadable memory, and a live object of the
    // wrong type, since "whole" is a sprite. The count taken before shows that a refusal leaves no
    // half-made sprite in the table.
    for (const std::uint32_t bad : {0u, forged.Word(), whole}) EXPECT_EQ(0, Call(402, {bad, kAbsent, 0, 0, 0, 0, 0}));
    EXPECT_EQ(before, m_device.SpriteCount());

    const std::uint32_t fill = NewFill();
    ASSERT_NE(0u, fill);
    EXPECT_EQ(0x00FF0000u, static_cast<FillRectSprite*>(Of(fill))->Colour());
    EXPECT_EQ(0x80, Of(fill)->Alpha());
    EXPECT_EQ(10, Of(fill)->Width());
    EXPECT_EQ(3, Of(fill)->X());

    // The clone is made from the sprite at (30, 40) and takes over its position. The refusals
    // below cover a fill, a movie and a forged word.
    const std::uint32_t clone = U(Call(403, {part}));
    ASSERT_NE(0u, clone);
    EXPECT_EQ(30, Of(clone)->X());
    EXPECT_EQ(0, Call(403, {fill})) << "a fill sprite is not cloned";
    EXPECT_EQ(0, Call(403, {NewMovie()}));
    EXPECT_EQ(0, Call(403, {forged.Word()}));
}

TEST_F(SpriteCommands, ReleasesGiveTheirCodesAndKeepOwnersApart) {
    // 406 returns the key it replaces, so the first call gives 0, the key a fresh fixture starts
    // with.
    EXPECT_EQ(0, Call(406, {7}));
    const std::uint32_t seven = NewSprite();
    EXPECT_EQ(7, Call(406, {9})) << "the previous key";
    const std::uint32_t nine = NewSprite();
    // Owner 9 gets a sprite and a fill, so that the release by owner below must cover both kinds.
    const std::uint32_t nineFill = NewFill();
    EXPECT_EQ(7, Of(seven)->OwnerKey());

    // 408 takes the address of a script variable holding the sprite word, not the word itself.
    // That lets it clear the variable on success and leave it alone when it refuses.
    const std::uint32_t variable = Out(4);
    script_memory::WriteWord(variable, seven);
    EXPECT_EQ(0, Call(408, {variable}));
    EXPECT_EQ(0, At(variable)) << "the variable is cleared";
    EXPECT_EQ(nullptr, Of(seven));
    EXPECT_EQ(1, Call(408, {variable})) << "a null sprite";
    // Puts the stale word back by hand, because the successful release cleared it. A stale word
    // must give 2, distinct from the 1 for null, and stay in the variable.
    script_memory::WriteWord(variable, seven);
    EXPECT_EQ(2, Call(408, {variable})) << "a released one";
    EXPECT_EQ(U(seven), U(At(variable)));
    ASSERT_TRUE(m_device.Pin(nine));
    script_memory::WriteWord(variable, nine);
    EXPECT_EQ(3, Call(408, {variable})) << "pinned";
    EXPECT_EQ(U(nine), U(At(variable)));
    // The pin has to come off before the release by owner below, after which this sprite is
    // expected to be gone.
    ASSERT_TRUE(m_device.Unpin(nine));

    // Sets the key before creating, so this sprite belongs to owner 5 and has to survive the
    // release of owner 9.
    const std::uint32_t other = [&] {
        Call(406, {5});
        return NewSprite();
    }();
    EXPECT_EQ(0, Call(407, {9, 0x100}) ) << "the mode counts by its low byte: not inverted";
    EXPECT_EQ(nullptr, Of(nine));
    EXPECT_EQ(nullptr, Of(nineFill));
    ASSERT_NE(nullptr, Of(other));
    // The key is still 5 from the lambda above. Without this call the new sprite would belong to
    // owner 5 and go with the inverted release.
    Call(406, {9});
    const std::uint32_t nineAgain = NewSprite();
    EXPECT_EQ(0, Call(407, {9, 1})) << "inverted: every other owner";
    EXPECT_EQ(nullptr, Of(other));
    ASSERT_NE(nullptr, Of(nineAgain));
    // Releases whatever is left regardless of owner; nineAgain was still alive up to here.
    EXPECT_EQ(0, Call(405, {}));
    EXPECT_EQ(0, m_device.SpriteCount());
}

// Every release path cancels the tasks using the sprite while it is whole: the task's end reads
// the sprite, whose memory would be poisoned after the delete.
TEST_F(SpriteCommands, ReleasesCancelTheSpritesTasksFirst) {
    // Declared ahead of everything else so that it is in force during all the releases below.
    testsupport::PoisonFreedMemory poison;
    struct Path {
        const char* name;
        std::function<void(std::uint32_t)> release;
    };
    // The paths share one signature, but just 408 needs the sprite word. 405 releases everything,
    // and 407 goes by owner key 31, which the loop sets before it creates the sprite.
    const std::vector<Path> paths = {
        {"408", [this](std::uint32_t word) {
             const std::uint32_t variable = Out(4);
             script_memory::WriteWord(variable, word);
             EXPECT_EQ(0, Call(408, {variable}));
         }},
        {"405", [this](std::uint32_t) { Call(405, {}); }},
        {"407", [this](std::uint32_t) { Call(407, {31, 0}); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        Call(406, {31});
        // The x of 21 is the marker: seenX is reset to 0 below, so reading 21 afterwards means
        // that Finish saw the sprite intact.
        const std::uint32_t word = NewSprite(21, 0);
        auto* task = new SpriteReadingTask(Of(word));
        // The task goes to the scheduler first, then into the command task table, and is then tied
        // to the sprite word. That tie is what connects the sprite's release with this task.
        ASSERT_EQ(0, m_scheduler.Add(task));
        CommandTasks().EnterTask(m_scheduler, task);
        CommandTasks().AddObject(task, word);
        SpriteReadingTask::seenX = 0;
        SpriteReadingTask::finishes = 0;
        path.release(word);
        EXPECT_EQ(nullptr, Of(word));
        EXPECT_EQ(1, SpriteReadingTask::finishes);
        EXPECT_EQ(21, SpriteReadingTask::seenX) << "the task ended before the sprite was freed";
        // The finish count was checked right after the release, before the clock moved, so the
        // cancelling cannot be left to a later scheduler run. This run shows that the scheduler
        // holds no task afterwards.
        m_clock.AdvanceMs(10);
        m_scheduler.RunDue(m_clock.Milliseconds());
        EXPECT_EQ(0, m_scheduler.TaskCount());
    }
}

TEST_F(SpriteCommands, ListsOnCanvasModesZeroOneAndTwo) {
    const std::uint32_t a = NewSprite(), b = NewSprite(), fill = NewFill(), movie = NewMovie();
    // Mode 0: no canvas.
    EXPECT_EQ(-1, Call(409, {m_screens[0], a, 1, 0, 0}));
    EXPECT_EQ(-1, Call(410, {m_screens[0], fill, 1, 0, 0}));
    // Unlike 409 and 410, which report a missing canvas with -1, 411 answers 0, the same as for a
    // sprite that is not listed.
    EXPECT_EQ(0, Call(411, {m_screens[0], a}));
    // Mode 1: the canvas's own list only.
    EXPECT_EQ(4, Call(409, {m_screens[1], a, 5, 0, 1})) << "no second list";
    // Works because the refusal with 4 above left the sprite unlisted. The flag asks for the
    // second list again, yet the call succeeds, and the tag 3 ends up as 0 in the node.
    EXPECT_EQ(0, Call(409, {m_screens[1], a, kMinus1, 3, 1})) << "priority -1 ignores tag and flag";
    SpriteListNode* node = CanvasOfMode(1)->Sprites().Find(Of(a));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(0u, node->priority);
    EXPECT_EQ(0u, node->tag);
    EXPECT_EQ(2, Call(409, {m_screens[1], a, 5, 0, 0})) << "already listed";
    EXPECT_EQ(1, Call(409, {m_screens[1], 0, 5, 0, 0})) << "null";
    // 410 lists a fill as 409 lists a sprite, here in the canvas's own list.
    EXPECT_EQ(0, Call(410, {m_screens[1], fill, 5, 6, 0}));
    EXPECT_EQ(0, Call(409, {m_screens[1], movie, 5, 6, 0})) << "the movie is served without a kind test";
    // Mode 2: the second list.
    EXPECT_EQ(0, Call(409, {m_screens[2], b, 4, 8, 1}));
    EXPECT_NE(nullptr, SecondOf(2)->Find(Of(b)));
    EXPECT_EQ(nullptr, CanvasOfMode(2)->Sprites().Find(Of(b)));
    // The calls pass no list flag, so 414 has to search both lists. The priority goes from the 4
    // given at insertion to 9.
    EXPECT_EQ(1, Call(414, {m_screens[2], b, 9, 0})) << "found in the second list";
    EXPECT_EQ(9u, SecondOf(2)->Find(Of(b))->priority);
    EXPECT_EQ(1, Call(415, {m_screens[2], b, 2, 0}));
    // Sprite a is listed on screen 1, so naming screen 2 must not reach it.
    EXPECT_EQ(0, Call(414, {m_screens[2], a, 2, 0})) << "listed on another screen";
    EXPECT_EQ(2, Call(434, {b})) << "listed and visible";
    EXPECT_EQ(1, Call(411, {m_screens[2], b})) << "removed from the second list";
    EXPECT_EQ(0, Call(411, {m_screens[2], b}));
    EXPECT_EQ(0, Call(434, {b}));
    // 416 empties both lists.
    EXPECT_EQ(0, Call(409, {m_screens[2], b, 4, 8, 1}));
    // Together with b in the second list this gives one entry in each list, so that emptying just
    // one of them would show.
    EXPECT_EQ(0, Call(409, {m_screens[2], NewSprite(), 4, 8, 0}));
    EXPECT_EQ(0, Call(416, {m_screens[2]}));
    EXPECT_EQ(0, CanvasOfMode(2)->Sprites().Count());
    EXPECT_EQ(0, SecondOf(2)->Count());
}

TEST_F(SpriteCommands, MatchingTablesOnBothLists) {
    // Three sprites on mode 2: own list (priority 1, tag 10, owner 3), (2, 20, 4); second list
    // (1, 10, 4).
    std::uint32_t s[3];
    // The columns are priority, tag, owner and the second-list flag. Sprites 0 and 2 differ in
    // owner and list alone, so a match by priority or tag must reach into both lists.
    const std::uint32_t placement[3][4] = {{1, 10, 3, 0}, {2, 20, 4, 0}, {1, 10, 4, 1}};
    // Starts every case from nothing, since a case unlists or hides sprites. The owner is set by
    // 406 before creation, as it is not among the words of 409.
    auto build = [&] {
        Call(405, {});
        for (int i = 0; i < 3; ++i) {
            Call(406, {placement[i][2]});
            s[i] = NewSprite();
            ASSERT_EQ(0, Call(409, {m_screens[2], s[i], placement[i][0], placement[i][1], placement[i][3]}));
        }
    };
    struct Case {
        const char* name;
        int opcode;
        std::vector<std::uint32_t> words;  // after the screen
        bool listed[3];                      // 412/413: still listed; 417: visible
    };
    // With the inverted flag each given criterion is turned round on its own. For tag 20, owner 3,
    // a sprite goes if its tag is not 20 and its owner is not 3: sprite 0 stays for its owner,
    // sprite 1 for its tag, and sprite 2 (10, 4) goes. A criterion of "any" keeps matching when
    // inverted: hiding owner 4 inverted still hides sprite 0, though priority and tag are -1.
    const Case cases[] = {
        {"412 priority 1", 412, {1, 0}, {false, true, false}},
        {"412 priority 1 inverted", 412, {1, 1}, {true, false, true}},
        {"413 tag 10, any owner", 413, {10, kMinus1, 0}, {false, true, false}},
        {"413 any tag, owner 4", 413, {kMinus1, 4, 0}, {true, false, false}},
        {"413 tag 20, owner 3, inverted", 413, {20, 3, 1}, {true, true, false}},
        {"413 65535 is a tag like any other", 413, {kAbsent, kMinus1, 0}, {true, true, true}},
        {"417 hide priority 1", 417, {0, 1, kMinus1, kMinus1, 0}, {false, true, false}},
        {"417 hide tag 65535: any tag and owner", 417, {0, kMinus1, kAbsent, 3, 0}, {false, false, false}},
        {"417 hide owner 4, inverted", 417, {0, kMinus1, kMinus1, 4, 1}, {false, true, true}},
        {"417 hide tag 20 inverted by the low byte only", 417, {0, kMinus1, 20, kMinus1, 0x100}, {true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        // The screen word leads in 412, 413 and 417 alike, so the table leaves it out.
        std::vector<std::uint32_t> words = {m_screens[2]};
        words.insert(words.end(), c.words.begin(), c.words.end());
        EXPECT_EQ(0, Call(c.opcode, words));
        for (int i = 0; i < 3; ++i) {
            // 417 changes visibility, so it is judged by IsVisible; 412 and 413 take sprites out
            // of their lists, so they are judged by List being null or not.
            const bool value = c.opcode == 417 ? Of(s[i])->IsVisible() : Of(s[i])->List() != nullptr;
            EXPECT_EQ(c.listed[i], value) << "sprite " << i;
        }
    }
}

TEST_F(SpriteCommands, CanvasSettings) {
    Canvas* canvas = CanvasOfMode(1);
    const std::uint32_t picture = WordOf(static_cast<Surface*>(m_picture));
    testsupport::NoAccessPage forged;
    forged.Revoke();

    EXPECT_EQ(0, Call(418, {m_screens[1], forged.Word(), 0, 0, 1})) << "a surface that does not resolve";
    EXPECT_EQ(1, Call(418, {m_screens[1], picture, 2, 3, 1}));
    EXPECT_EQ(0, Call(418, {m_screens[0], picture, 2, 3, 1})) << "no canvas";
    const std::uint32_t outs = Out(24);
    // The outs follow the order of 418's words: the picture at offset 0, then the x, null here,
    // then the y at offset 8, which gives back the 3 set above. Offset 4 is named by no word and
    // has to keep its fill pattern.
    EXPECT_EQ(1, Call(424, {m_screens[1], outs, 0, outs + 8, 0, 0, outs + 20}));
    EXPECT_EQ(U(picture), U(At(outs)));
    EXPECT_EQ(U(0xEEEEEEEE), U(At(outs + 4))) << "a null out is left";
    EXPECT_EQ(3, At(outs + 8));
    EXPECT_EQ(1, Call(424, {m_screens[1], 0, 0, 0, 0, 0, 0})) << "every out may be null";

    // 419: mode 0 drops the background, mode 1 also repaints all, mode 2 only stores the colour.
    ASSERT_EQ(1, Call(418, {m_screens[1], picture, 0, 0, 0}));
    // Clears what setting the background marked, so that the counts below reflect the 419 calls
    // alone.
    canvas->ResetDirty();
    EXPECT_EQ(1, Call(419, {m_screens[1], 0x123456, 2}));
    EXPECT_EQ(0x123456u, canvas->Colour());
    EXPECT_EQ(1, Call(424, {m_screens[1], outs, 0, 0, 0, 0, 0}));
    EXPECT_EQ(U(picture), U(At(outs))) << "mode 2 keeps the background";
    EXPECT_EQ(0, canvas->Dirty().Count());
    // 0x100 has a low byte of 0 and therefore counts as mode 0. It drops the background without
    // marking anything, so the dirty count stays 0 until the call with mode 1.
    EXPECT_EQ(1, Call(419, {m_screens[1], 0x654321, 0x100}));
    EXPECT_EQ(1, Call(424, {m_screens[1], outs, 0, 0, 0, 0, 0}));
    EXPECT_EQ(0, At(outs)) << "mode 0 (by the low byte) drops it";
    EXPECT_EQ(0, canvas->Dirty().Count());
    EXPECT_EQ(1, Call(419, {m_screens[1], 0x111111, 1}));
    EXPECT_NE(0, canvas->Dirty().Count());
    EXPECT_EQ(0, Call(419, {m_screens[0], 0, 1}));

    // 420: the same origin changes nothing.
    canvas->ResetDirty();
    // 420 answers 0 whether or not the origin changes, so the dirty region is what tells the two
    // cases apart.
    EXPECT_EQ(0, Call(420, {m_screens[1], 0, 0}));
    EXPECT_EQ(0, canvas->Dirty().Count());
    EXPECT_EQ(0, Call(420, {m_screens[1], 5, 6})) << "InvalidateAll's result";
    EXPECT_EQ(5, canvas->Origin().x);
    // The region's far edges are those of the 64 x 48 screen made in SetUp.
    EXPECT_EQ(64, Union(canvas->Dirty()).right) << "the whole canvas";
    EXPECT_EQ(48, Union(canvas->Dirty()).bottom);
    EXPECT_EQ(-1, Call(420, {m_screens[0], 5, 6}));

    // 427: the previous state; 431, 430, 432 store their switches.
    EXPECT_EQ(0, Call(427, {m_screens[1], 1}));
    EXPECT_EQ(1, Call(427, {m_screens[1], 0}));
    // A word that names no screen gives 0, the same value as a switch that was off.
    EXPECT_EQ(0, Call(427, {forged.Word(), 1}));
    EXPECT_EQ(0, Call(431, {m_screens[1], 1}));
    EXPECT_TRUE(canvas->NoBackground());
    EXPECT_EQ(-1, Call(431, {m_screens[0], 1}));
    EXPECT_EQ(0, Call(430, {m_screens[1], 0, 1}));
    // The two words of 430 are separate switches for x and y; different values show that they are
    // not mixed up.
    EXPECT_FALSE(canvas->ZeroOffsetX());
    EXPECT_TRUE(canvas->ZeroOffsetY());
    // This switch is a global, not part of a canvas, so its value is saved here and restored below
    // to keep later tests unaffected.
    const bool strips = g_stripRedraw;
    EXPECT_EQ(0, Call(432, {0}));
    EXPECT_FALSE(g_stripRedraw);
    g_stripRedraw = strips;

    // 429: -1 for a target that does not resolve, -2 for a screen without a canvas.
    Image* target = NewImage(64, 48);
    EXPECT_EQ(-1, Call(429, {m_screens[1], forged.Word(), 0, 0, 0}));
    // The target is valid here, so the -2 stems from the screen alone, while the -1 above stems
    // from the target.
    EXPECT_EQ(-2, Call(429, {m_screens[0], WordOf(static_cast<Surface*>(target)), 0, 0, 0}));
    EXPECT_EQ(0, Call(429, {m_screens[1], WordOf(static_cast<Surface*>(target)), 0, 0, 0}));
    EXPECT_EQ(-1, Call(428, {m_screens[0]}));
    EXPECT_EQ(-1, Call(425, {m_screens[0]}));
}

// The full-redraw switch repaints the whole canvas; the offset switches draw the background from
// offset 0; both seen in the composed picture.
TEST_F(SpriteCommands, FullRedrawAndOffsetSwitchesShowInThePicture) {
    Canvas* canvas = CanvasOfMode(1);
    Image* target = canvas->Target();
    // The background starts at picture pixel (3, 2), so canvas pixel (0, 0) must show 0xFF030200.
    // Both sides of the comparisons have the top byte forced to 0xFF, which leaves alpha out of
    // them.
    ASSERT_EQ(1, Call(418, {m_screens[1], WordOf(static_cast<Surface*>(m_picture)), 3, 2, 1}));
    Call(428, {m_screens[1]});
    EXPECT_EQ(0xFF000000u | (3 << 16) | (2 << 8), target->GetPixel(0, 0) | 0xFF000000u);
    EXPECT_EQ(0, Call(430, {m_screens[1], 1, 1}));
    // Wipes the pixels directly on the image, which the canvas does not notice. The -1 from the
    // next redraw also shows that 430 marks nothing dirty by itself.
    target->FillValue(0, nullptr);
    EXPECT_EQ(-1, Call(428, {m_screens[1]})) << "nothing dirty";
    EXPECT_EQ(0, Call(427, {m_screens[1], 1}));
    EXPECT_EQ(0, Call(428, {m_screens[1]}));
    EXPECT_EQ(0xFF000000u, target->GetPixel(0, 0) | 0xFF000000u) << "offset 0 in both directions";
    // With both offsets switched off, canvas pixel (5, 4) shows picture pixel (5, 4); with the
    // offsets of (3, 2) it would show (8, 6).
    EXPECT_EQ(0xFF000000u | (5 << 16) | (4 << 8), target->GetPixel(5, 4) | 0xFF000000u);
}

// The full-redraw switch is the back buffer's: a screen made without a canvas answers and keeps
// it, and while it is on a present transfers the whole picture instead of what changed. A canvas
// swapped to another screen takes that screen's switch.
TEST_F(SpriteCommands, FullRedrawSwitchBelongsToTheScreen) {
    ScreenBuffer* const plain = m_device.FindScreenBuffer(m_screens[0]);
    ASSERT_EQ(nullptr, plain->GetCanvas());
    // PendingPresentRects is called through ScreenCore, so the screen buffer has to be cast; the
    // ASSERT stops the test if the object is of another type.
    ScreenCore* const core = dynamic_cast<ScreenCore*>(plain);
    ASSERT_NE(nullptr, core);
    const RECT changed = {2, 3, 10, 7};
    // Marks the image modified and invalidates a rectangle before every query, so that each one
    // starts with a change pending. True means that the rectangles alone are to be transferred,
    // false that the whole picture is.
    const auto pending = [&](std::vector<RECT>& rects) {
        plain->GetImage()->SetModified(true);
        plain->Invalidate(&changed);
        return core->PendingPresentRects(true, rects);
    };
    std::vector<RECT> rects;
    ASSERT_TRUE(pending(rects)) << "only the changes";
    ASSERT_FALSE(rects.empty());

    EXPECT_EQ(0, Call(427, {m_screens[0], 1}));
    EXPECT_FALSE(pending(rects)) << "the whole picture";
    EXPECT_EQ(1, Call(427, {m_screens[0], 0x100})) << "any nonzero word sets it";
    // The previous value of 1 confirms that 0x100 had switched it on. Here the whole word counts,
    // unlike the modes of 407 and 419, which go by the low byte.
    EXPECT_EQ(1, Call(427, {m_screens[0], 0}));
    EXPECT_TRUE(pending(rects));
    EXPECT_EQ(0, Call(427, {m_screens[0], 0}));

    EXPECT_EQ(0, Call(427, {m_screens[1], 1}));
    EXPECT_TRUE(CanvasOfMode(1)->FullRedraw());
    // Only screen 1 has its switch on. After the swap the canvas now on screen 1 reads it as on
    // and the one that moved to screen 2 as off; the last call still finds screen 1's own switch
    // at 1.
    m_device.FindScreenBuffer(m_screens[1])->SwapCanvases(m_device.FindScreenBuffer(m_screens[2]));
    EXPECT_TRUE(CanvasOfMode(1)->FullRedraw()) << "the canvas that came from the other screen";
    EXPECT_FALSE(CanvasOfMode(2)->FullRedraw());
    EXPECT_EQ(1, Call(427, {m_screens[1], 0}));
}

// The dirty region: a command that changes nothing adds nothing; 441 adds the old and new bounds
// (what the canvas's next redraw repaints).
TEST_F(SpriteCommands, DirtyRegionOfMovesAndUnchangedSettings) {
    Canvas* canvas = CanvasOfMode(1);
    const std::uint32_t sprite = NewSprite(4, 5);
    ASSERT_EQ(0, Call(409, {m_screens[1], sprite, 1, 0, 0}));
    // Redraws once to use up what listing the sprite marked; otherwise the redraw below would find
    // that and not answer -1.
    Call(428, {m_screens[1]});
    EXPECT_EQ(0, Call(441, {sprite, 0, 0}));
    EXPECT_EQ(0, Call(452, {sprite, 0, 0, 4, 5}));
    EXPECT_EQ(0, Call(433, {sprite, 1}));
    EXPECT_EQ(-1, Call(428, {m_screens[1]})) << "nothing changed, nothing to repaint";
    // Moves by (10, 1), from (4, 5) to (14, 6). The old bounds are {4, 5, 20, 17} and the new ones
    // {14, 6, 30, 18}, so their union is {4, 5, 30, 18}.
    EXPECT_EQ(1, Call(441, {sprite, 10, 1}));
    DirtyRegion repainted;
    // Calls Redraw directly and not through 428, because it hands back the region that was
    // repainted.
    ASSERT_EQ(0, canvas->Redraw(&repainted, nullptr, 0, 0));
    const RECT all = Union(repainted);
    EXPECT_EQ(4, all.left);
    EXPECT_EQ(5, all.top);
    EXPECT_EQ(14 + 16, all.right);
    EXPECT_EQ(6 + 12, all.bottom);
    std::int64_t area = 0;
    ForEachRect(repainted,
                [&](const RECT& r) { area += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top); });
    EXPECT_LE(area, 2 * 16 * 12) << "the old and the new bounds, nothing more";
    // With the sprite at (14, 6), canvas pixel (15, 6) is its local pixel (1, 0), which shows that
    // the sprite was drawn in its new place.
    EXPECT_EQ(m_picture->GetPixel(1, 0) | 0xFF000000u, canvas->Target()->GetPixel(15, 6) | 0xFF000000u);
}

// 433-445 over every kind of word: served, or the null column.
TEST_F(SpriteCommands, PropertiesOverEveryKindOfWord) {
    // The released sprite's block is kept, so that no object made after it takes its address and
    // turns the stale word live again.
    testsupport::PoisonFreedMemory keepFreed;
    testsupport::NoAccessPage forged;
    forged.Revoke();
    // Created and then released through 408, so that this word did name a sprite once, unlike the
    // forged one.
    const std::uint32_t stale = NewSprite();
    const std::uint32_t variable = Out(4);
    script_memory::WriteWord(variable, stale);
    ASSERT_EQ(0, Call(408, {variable}));
    const std::uint32_t target = WordOf(static_cast<Surface*>(NewImage(32, 32)));
    struct Word {
        const char* name;
        std::uint32_t word;
        bool live;
    };
    const Word words[] = {{"sprite", NewSprite(2, 3), true},  {"fill", NewFill(), true},
                          {"movie", NewMovie(), true},        {"0", 0, false},
                          {"forged", forged.Word(), false},   {"stale", stale, false}};
    // The calls build on each other. 433 hides the drawable, 438 stores the alpha and 441 moves it
    // by (1, 1) before 444 reads the bounds, so the checks at the end see the state after all of
    // them.
    for (const Word& w : words) {
        SCOPED_TRACE(w.name);
        const std::uint32_t s = w.word;
        // Fresh outs for each word, so that values written for the word before cannot pass for
        // this one's.
        const std::uint32_t outs = Out(16);
        EXPECT_EQ(0, Call(433, {s, 0}));
        EXPECT_EQ(0, Call(434, {s})) << "in no list";
        EXPECT_EQ(w.live ? 1 : 0, Call(435, {s}));
        // For words that name nothing live, 437, 438 and 445 answer -2, while the other commands
        // here answer 0. The low byte of 0x180 is 0x80.
        EXPECT_EQ(w.live ? 0 : -2, Call(438, {s, 0x180}));
        EXPECT_EQ(w.live ? 0 : -2, Call(437, {s, 2}));
        EXPECT_EQ(w.live ? 1 : 0, Call(441, {s, 1, 1}));
        EXPECT_EQ(w.live ? 1 : 0, Call(444, {s, outs, outs + 4, 0, outs + 12}));
        // The box from -100 to 100 covers all three drawables, which sit near the origin; the box
        // from 200 to 300 lies clear of them.
        EXPECT_EQ(w.live ? 1 : 0, Call(436, {s, U(-100), U(-100), 100, 100}));
        EXPECT_EQ(0, Call(436, {s, 200, 200, 300, 300}));
        EXPECT_EQ(0, Call(440, {s, 44})) << "the previous owner";
        // Gives back the 44 stored by the call before and sets the owner to 0 again. A dead word
        // stores nothing, so it answers 0 both times.
        EXPECT_EQ(w.live ? 44 : 0, Call(440, {s, 0}));
        EXPECT_EQ(w.live ? 1 : 0, Call(443, {s, s}));
        EXPECT_EQ(w.live ? 0 : -2, Call(445, {target, s}));
        // Of gives null for the dead words, so the object itself can be inspected for the live
        // ones alone.
        if (w.live) {
            Drawable* d = Of(s);
            EXPECT_FALSE(d->IsVisible());
            EXPECT_EQ(0x80, d->Alpha()) << "the alpha by its low byte";
            RECT bounds;
            d->GetBounds(&bounds);
            EXPECT_EQ(bounds.left, At(outs));
            EXPECT_EQ(bounds.top, At(outs + 4));
            EXPECT_EQ(U(0xEEEEEEEE), U(At(outs + 8)));
            EXPECT_EQ(bounds.bottom, At(outs + 12));
            // A target that does not resolve gives -1, distinct from the -2 above for a drawable
            // that is not live.
            EXPECT_EQ(-1, Call(445, {forged.Word(), s}));
        }
    }
    EXPECT_TRUE(m_region.GuardsIntact());
}

// 451-465: the sprite-only and fill-only rows refuse the other kinds, and words that name no
// live sprite (0, forged, released), with their null value.
TEST_F(SpriteCommands, KindRowsServeTheirKindsOnly) {
    const std::uint32_t sprite = NewSprite(), fill = NewFill(), movie = NewMovie();
    testsupport::NoAccessPage forged;
    forged.Revoke();
    const std::uint32_t stale = NewSprite();
    const std::uint32_t variable = Out(4);
    script_memory::WriteWord(variable, stale);
    ASSERT_EQ(0, Call(408, {variable}));
    struct Row {
        int opcode;
        std::vector<std::uint32_t> words;  // after the sprite
        // One expected result per kind of drawable; onNone serves the three words that name
        // nothing live.
        std::int32_t onSprite, onFill, onMovie, onNone;
    };
    // The rows run in order on the same objects, so state carries over: 452 passes 21 and 11 where
    // 451 passed 20 and 10, and 465 comes last because its rectangle decides the fill's final
    // state checked below. The refusal value depends on the command: -2 for 453, -1 for 454 and
    // 455, 0 for the others.
    const Row rows[] = {
        {451, {20, 10}, 1, 1, 0, 0},
        {452, {21, 11, 7, 7}, 1, 1, 0, 0},
        {453, {30, 20}, 0, -2, -2, -2},
        {454, {0, 0, 8, 6}, 0, -1, -1, -1},
        {455, {1, 1}, 0, -1, -1, -1},
        {456, {0x11}, 1, 0, 0, 0},
        {460, {}, 1, 0, 0, 0},
        {462, {1}, 0, 0, 0, 0},
        {463, {0x00FF00}, 0, 1, 0, 0},
        {464, {4, 4}, 0, 1, 0, 0},
        {465, {1, 2, 11, 8}, 0, 1, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.opcode);
        // The first entry spells out std::pair so that the type of the list can be deduced from
        // it; the plain braces after it then convert to that type.
        for (auto [word, expected] : {std::pair{sprite, row.onSprite}, {fill, row.onFill}, {movie, row.onMovie},
                                      {0u, row.onNone}, {forged.Word(), row.onNone}, {stale, row.onNone}}) {
            std::vector<std::uint32_t> words = {word};
            words.insert(words.end(), row.words.begin(), row.words.end());
            EXPECT_EQ(expected, Call(row.opcode, words)) << "word " << word;
        }
    }
    auto* f = static_cast<FillRectSprite*>(Of(fill));
    EXPECT_EQ(1, f->X());
    EXPECT_EQ(2, f->Y());
    // The rectangle {1, 2, 11, 8} gives a width of 11 - 1 = 10 and a height of 8 - 2 = 6.
    EXPECT_EQ(10, f->Width()) << "465: right - left";
    EXPECT_EQ(6, f->Height());
    // The width would be INT32_MAX - INT32_MIN = 2^32 - 1, more than a signed 32-bit value holds.
    // The command refuses it, and x stays at 1.
    EXPECT_EQ(0, Call(465, {fill, U(INT32_MIN), 0, U(INT32_MAX), 5})) << "a width past 32 bits";
    EXPECT_EQ(1, f->X());
}

TEST_F(SpriteCommands, PivotRotationTextsAndImageReplacement) {
    const std::uint32_t sprite = NewSprite(6, 7);
    Sprite* s = m_device.FindSprite(sprite);
    struct Pivot {
        std::uint32_t anchor;
        POINT expected;
    };
    // On the 16 x 12 sprite, anchor 3 gives the far corner (16, 12), anchor 4 the centre (8, 6)
    // and anchor 0 the origin. Anchors 5 and -1 take the point from the words that follow.
    for (const Pivot& p : {Pivot{3, {16, 12}}, Pivot{4, {8, 6}}, Pivot{0, {0, 0}}, Pivot{5, {9, 2}},
                           Pivot{kMinus1, {3, 1}}}) {
        SCOPED_TRACE(p.anchor);
        // Anchors up to 4 are sent with 0, 0, so a result of (16, 12) or (8, 6) has to come from
        // the sprite's size. The anchor is unsigned, so -1 is above 4 and gets the words 3, 1.
        EXPECT_EQ(1, Call(457, {sprite, p.anchor, p.anchor <= 4 ? 0u : (p.anchor == 5 ? 9u : 3u),
                                p.anchor <= 4 ? 0u : (p.anchor == 5 ? 2u : 1u)}));
        EXPECT_EQ(p.expected.x, s->Pivot().x);
        EXPECT_EQ(p.expected.y, s->Pivot().y);
    }

    // Texts: 0 is 1.0; "nan", "1e999" and an unreadable word are refused, the sprite unchanged.
    EXPECT_EQ(0, Call(458, {sprite, 0, 0})) << "angle 0, zoom 1.0: unchanged";
    // Sets values that differ from the defaults, so that the refusals below can be seen to leave
    // both as they are.
    EXPECT_EQ(1, Call(458, {sprite, 128, Text("1.5")}));
    EXPECT_EQ(1.5, s->Zoom());
    EXPECT_EQ(128, s->Angle());
    testsupport::NoAccessPage forged;
    forged.Revoke();
    for (const std::uint32_t bad : {Text("nan"), Text("1e999"), forged.Word()}) {
        // The angle of 64 is valid in itself; that it stays 128 shows the zoom text is checked
        // before anything is stored.
        EXPECT_EQ(0, Call(458, {sprite, 64, bad}));
        EXPECT_EQ(1.5, s->Zoom());
        EXPECT_EQ(128, s->Angle());
        EXPECT_EQ(2, Call(459, {sprite, bad})) << "the size cannot be worked out";
    }
    EXPECT_EQ(0, Call(459, {sprite, 0}));
    // The two commands refuse a fill with different values: 459 with -2, 458 with 0.
    EXPECT_EQ(-2, Call(459, {NewFill(), 0}));
    EXPECT_EQ(0, Call(458, {NewFill(), 0, 0}));

    // 461: -1 keeps the rectangle and position, 65535 the whole image at (0, 0), else the given.
    Image* other = NewImage(20, 20);
    const std::uint32_t otherWord = WordOf(static_cast<Surface*>(other));
    // Cuts the sprite to an 8 x 6 part first, so that keeping the rectangle with -1 can be told
    // from taking the whole 20 x 20 image.
    ASSERT_EQ(0, Call(454, {sprite, 2, 2, 10, 8}));
    EXPECT_EQ(0, Call(461, {sprite, otherWord, kMinus1, 0, 0, 0, 50, 50}));
    EXPECT_EQ(other, s->GetImage());
    EXPECT_EQ(2, s->SourceRect().left);
    EXPECT_EQ(8, s->Width());
    EXPECT_EQ(6, s->X());
    // The words 1, 1, 1 and 50, 50 are ignored: the width becomes that of the new image and the
    // position goes back to 0.
    EXPECT_EQ(0, Call(461, {sprite, otherWord, kAbsent, 1, 1, 1, 50, 50}));
    EXPECT_EQ(20, s->Width());
    EXPECT_EQ(0, s->X());
    // An explicit rectangle {1, 2, 5, 6} gives a width of 5 - 1 = 4, and here the position words
    // 30, 31 do apply.
    EXPECT_EQ(0, Call(461, {sprite, otherWord, 1, 2, 5, 6, 30, 31}));
    EXPECT_EQ(4, s->Width());
    EXPECT_EQ(31, s->Y());
    // An image that does not resolve gives -2, a word that is no picture sprite gives -1.
    EXPECT_EQ(-2, Call(461, {sprite, 0, kAbsent, 0, 0, 0, 0, 0}));
    EXPECT_EQ(-2, Call(461, {sprite, forged.Word(), kAbsent, 0, 0, 0, 0, 0}));
    EXPECT_EQ(-1, Call(461, {NewFill(), otherWord, kAbsent, 0, 0, 0, 0, 0}));
    EXPECT_EQ(-1, Call(461, {forged.Word(), otherWord, kAbsent, 0, 0, 0, 0, 0}));
}

// Outs of 424 and 444 that are no script memory raise the script fault before anything changes.
TEST_F(SpriteCommands, BadOutsRaiseTheScriptFault) {
    testsupport::NoAccessPage forged;
    forged.Revoke();
    const std::uint32_t sprite = NewSprite();
    EXPECT_EQ(0, Call(444, {sprite, 0, forged.Word(), 0, 0}));
    // Taking the fault also clears it, so each check below reports on the call just before it. The
    // returned 0 alone would not show that a fault was raised.
    EXPECT_TRUE(TakeScriptFault());
    EXPECT_EQ(0, Call(424, {m_screens[1], 0, 0, 0, forged.Word(), 0, 0}));
    EXPECT_TRUE(TakeScriptFault());
    EXPECT_EQ(1, Call(444, {sprite, 0, 0, 0, 0})) << "null outs are allowed";
    EXPECT_FALSE(TakeScriptFault());
}

// Fixed-seed mutation runs: blocks of random words mixed with live and stale sprites, images,
// screens and forged words, for every opcode of the family; each answers a value and leaves the
// guards around the script region intact.
TEST_F(SpriteCommands, MutationRunsKeepTheGuards) {
    testsupport::NoAccessPage forged;
    forged.Revoke();
    std::uint32_t state = 0x5EED1234u;
    // A linear congruential step modulo 2^32 from a fixed start, so the same picks come in the
    // same order on every run and a failing opcode can be met again.
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state;
    };
    // 432 is among the opcodes run with random words and writes this global, so its value is saved
    // here and restored after the rounds.
    const bool strips = g_stripRedraw;
    for (int round = 0; round < 6; ++round) {
        // Every round makes its objects anew, as 405, 407 and 408 in the round before may have
        // released the earlier ones.
        const std::uint32_t stale = NewSprite();
        const std::uint32_t variable = Out(4);
        script_memory::WriteWord(variable, stale);
        Call(408, {variable});
        // A drawable of the device that is not made by the sprite commands: a live object, but of
        // another type than they expect.
        ColourRectSprite* drawable = nullptr;
        ASSERT_EQ(0, m_device.CreateColourRect(&drawable, 4, 4, 0xFF00FF00u, 0, 0));
        const std::uint32_t pool[] = {NewSprite(),  NewFill(),   NewMovie(),  stale,       forged.Word(),
                                      WordOf(static_cast<DeviceDrawable*>(drawable)),
                                      m_screens[0], m_screens[1], m_screens[2], WordOf(static_cast<Surface*>(m_picture)),
                                      0,            kAbsent,     kMinus1,     Out(4),      Text("2.5")};
        for (int opcode = 402; opcode <= 465; ++opcode) {
            // Leaves 58 of the 64 opcodes; with 3 trials and 6 rounds that makes 1044 calls.
            if (opcode == 439 || (opcode >= 446 && opcode <= 450)) continue;
            for (int trial = 0; trial < 3; ++trial) {
                // Eight words match the longest call in these tests, that of 461.
                std::vector<std::uint32_t> words(8);
                for (std::uint32_t& word : words) {
                    const std::uint32_t pick = next();
                    // About a third of the words come from the pool of 15, the others are small
                    // numbers from 0 to 79. A pick of 501 divides by 3 and gives pool[501 >> 8],
                    // entry 1, the fill; a pick of 502 does not and gives (502 >> 4) % 80 = 31.
                    word = pick % 3 == 0 ? pool[(pick >> 8) % (sizeof pool / sizeof pool[0])] : (pick >> 4) % 80;
                }
                Call(opcode, words);
                // A fault is an allowed outcome here, so it is taken and dropped, which keeps it
                // from carrying over into the next call.
                TakeScriptFault();
                ASSERT_TRUE(m_region.GuardsIntact()) << "opcode " << opcode;
            }
        }
    }
    g_stripRedraw = strips;
}

// The sample game's scene from its two pictures, as its MAIN makes it: the background on a GDI
// screen's canvas, a sprite of the disc listed on it and moved by (3, 1) a frame. The composed
// picture shows the background's colours in its corners and the disc, whole, where it moved.
TEST_F(SpriteCommands, SampleGameSceneComposes) {
    ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions, ElgImageLoader::kTypeString,
                                        2, nullptr, nullptr, nullptr));
    ImageLoaderHost* const host = g_imageLoaderHost;
    // The loader is registered with the fixture's host, so the global has to point there while the
    // images load; it is put back after the second one.
    g_imageLoaderHost = &m_host;
    const std::vector<std::uint8_t> backgroundFile = testsupport::DemoBackgroundElg();
    const std::vector<std::uint8_t> discFile = testsupport::DemoSpriteElg();
    Image* background = nullptr;
    Image* disc = nullptr;
    ASSERT_EQ(0, m_device.LoadImage(&background, nullptr, backgroundFile.data(),
                                    static_cast<std::int32_t>(backgroundFile.size()), 1));
    ASSERT_EQ(0, m_device.LoadImage(&disc, nullptr, discFile.data(), static_cast<std::int32_t>(discFile.size()), 0));
    g_imageLoaderHost = host;
    const std::int32_t w = testsupport::kDemoBackgroundWidth, h = testsupport::kDemoBackgroundHeight;
    ASSERT_EQ(w, background->Width());
    ASSERT_EQ(64, disc->Width());

    GdiScreen* screen = nullptr;
    ASSERT_EQ(0, m_device.CreateGdiScreen(&screen, w, h, 32, 1));
    const std::uint32_t game = WordOf(static_cast<Surface*>(screen));
    ASSERT_EQ(1, Call(418, {game, WordOf(static_cast<Surface*>(background)), 0, 0, 1}));
    const std::uint32_t sprite = U(Call(402, {WordOf(static_cast<Surface*>(disc)), 0, 0, 64, 64, 40, 200}));
    ASSERT_NE(0u, sprite);
    ASSERT_EQ(0, Call(409, {game, sprite, 10, 0, 0}));
    // Sixty moves of (3, 1) take the sprite from (40, 200) to (220, 260). Redrawing after each
    // move makes the canvas restore the background behind the sprite sixty times.
    for (int frame = 0; frame < 60; ++frame) {
        ASSERT_EQ(1, Call(441, {sprite, 3, 1}));
        Call(428, {game});
    }
    Image* const shown = screen->GetImage();
    // Top left, top right, bottom left, bottom right: the order has to match that of
    // kDemoBackgroundColours.
    const POINT corners[4] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(testsupport::kDemoBackgroundColours[i], shown->GetPixel(corners[i].x, corners[i].y) & 0xFFFFFF)
            << "corner " << i;
    // The library's alpha blend may give 254 for a full channel: the colour is taken within 2.
    auto isDisc = [](std::uint32_t pixel) {
        const std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        return r >= 0xFD && g <= 2 && b >= 0xFD;
    };
    // Counts over the whole picture and not just around the sprite, so that remains of earlier
    // frames would push the number above the area of one disc.
    int covered = 0;
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if (isDisc(shown->GetPixel(x, y))) ++covered;
    EXPECT_NEAR(3217, covered, 120) << "the disc, pi x 32 x 32, once";
    // The sprite's corner is at (220, 260), and the centre of the 64 x 64 image is 32 further in
    // both directions, at (252, 292).
    EXPECT_TRUE(isDisc(shown->GetPixel(40 + 180 + 32, 200 + 60 + 32))) << "the disc's centre after 60 frames";
    // One pixel inside the sprite's square at (221, 261), but outside the disc, so the
    // background's first colour has to show through.
    EXPECT_EQ(testsupport::kDemoBackgroundColours[0], shown->GetPixel(40 + 180 + 1, 200 + 60 + 1) & 0xFFFFFF)
        << "its transparent corner shows the background";
}

// The sample game's scenario files, as the content tool writes them, load through the program's
// ELG loader at the sizes the scenario screen cuts them by: window frames of two 9-pixel corners
// and a 1-pixel middle, opaque inside, cursor strips of six square cells, a choice face of three
// cells, and for each of the image set's ten buttons a strip of its four faces, named after the
// set ("SYS_FRAM" + the entry's name); the history screen's pictures, and the system menu's twelve
// items (a check box of eight faces, then buttons of four) named after their set "SM_BG".
TEST_F(SpriteCommands, SampleGameScenarioPicturesLoad) {
    ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions, ElgImageLoader::kTypeString,
                                        2, nullptr, nullptr, nullptr));
    ImageLoaderHost* const host = g_imageLoaderHost;
    g_imageLoaderHost = &m_host;
    // Both maps are read with operator[], which adds a null picture or an empty set for a name
    // that is missing. The checks for null and for size therefore have to come before any use.
    std::map<std::string, Image*> pictures;
    std::map<std::string, std::vector<std::uint8_t>> sets;
    for (const testsupport::DemoFile& file : testsupport::DemoScenarioFiles()) {
        // The length test guards the subtraction: for a name shorter than 4 characters, size() - 4
        // would wrap to a huge offset and compare would throw.
        if (file.name.size() > 4 && file.name.compare(file.name.size() - 4, 4, ".GMP") == 0) {
            sets[file.name] = file.bytes;
            continue;
        }
        Image* image = nullptr;
        // EXPECT and not ASSERT, so that a file that fails to load does not leave the test before
        // the loader host is put back; its null entry is caught further down.
        EXPECT_EQ(0, m_device.LoadImage(&image, nullptr, file.bytes.data(), static_cast<std::int32_t>(file.bytes.size()), 0))
            << file.name;
        pictures[file.name] = image;
    }
    g_imageLoaderHost = host;
    for (int n = 0; n < 8; ++n) {
        Image* const frame = pictures["SYS\\MS_FRM" + std::to_string(n) + ".ELG"];
        ASSERT_NE(nullptr, frame) << n;
        EXPECT_EQ(testsupport::kDemoFrameSize, frame->Width());
        EXPECT_EQ(testsupport::kDemoFrameSize, frame->Height());
        // The corners cover pixels 0 to 8, so (9, 9) is the single pixel of the middle.
        EXPECT_EQ(0xFF000000u | testsupport::kDemoWindowColour, frame->GetPixel(9, 9)) << "the middle tile";
    }
    for (const char* cursor : {"SYS\\MS_CUR0.ELG", "SYS\\MS_CUR1.ELG"}) {
        ASSERT_NE(nullptr, pictures[cursor]) << cursor;
        // Six square cells side by side make the strip six times as wide as it is high.
        EXPECT_EQ(6 * pictures[cursor]->Height(), pictures[cursor]->Width()) << cursor;
    }
    ASSERT_NE(nullptr, pictures["SYS\\MS_SEL.ELG"]);
    EXPECT_EQ(0, pictures["SYS\\MS_SEL.ELG"]->Width() % 3);
    ASSERT_NE(nullptr, pictures["BG\\BG01A.ELG"]);
    EXPECT_EQ(testsupport::kDemoBackgroundWidth, pictures["BG\\BG01A.ELG"]->Width());
    EXPECT_EQ(testsupport::kDemoBackgroundHeight, pictures["BG\\BG01A.ELG"]->Height());

    for (const char* name : {"SYS\\TH_BASE.ELG", "SYS\\TH_LINE.ELG", "SYS\\TH_RET.ELG", "SYS\\TH_BAR.ELG",
                             "SYS\\TH_UP.ELG", "SYS\\TH_DOWN.ELG", "SYS\\SM_BASE.ELG"})
        EXPECT_NE(nullptr, pictures[name]) << name;
    ASSERT_NE(nullptr, pictures["SYS\\TH_VOICE.ELG"]);
    EXPECT_EQ(48, pictures["SYS\\TH_VOICE.ELG"]->Width()) << "two cells of 24 x 23";
    EXPECT_EQ(23, pictures["SYS\\TH_VOICE.ELG"]->Height());

    // "QGM\0", no background, the part entries: name, kind, x, y, b5, visible, width, height, b11;
    // each entry's strip holds the faces its kind and option ask for.
    struct Kind {
        std::uint8_t kind, option;
        std::int32_t faces;
    };
    // Walks one set file entry by entry and ties it to the pictures loaded above. The first entry
    // has its own expectation because a set may start with a different kind of item than the rest.
    auto checkSet = [&](const std::string& stem, int count, const Kind& first, const Kind& rest) {
        SCOPED_TRACE(stem);
        const std::vector<std::uint8_t>& set = sets["SYS\\" + stem + ".GMP"];
        ASSERT_GE(set.size(), 7u);
        EXPECT_EQ(0, std::memcmp(set.data(), "QGM\0", 4));
        EXPECT_EQ(0, set[4]) << "no background: the set must not replace the screen's picture";
        // The header takes 4 bytes of signature, 1 for the background and 2 for the count, so the
        // entries start at 7. The size check above covers all of these reads.
        std::size_t at = 7;
        // The count is stored low byte first: ten entries are the bytes 10 and 0.
        ASSERT_EQ(count, set[5] | set[6] << 8);
        for (int n = 0; n < count; ++n) {
            ASSERT_LT(at, set.size());
            // The name is stored as a length byte followed by its characters without a terminator,
            // so the string is built from pointer and length.
            const std::string name(reinterpret_cast<const char*>(&set[at + 1]), set[at]);
            at += 1 + name.size();
            // The twelve bytes after the name have to be there before the offsets up to at + 11
            // are read.
            ASSERT_LE(at + 12, set.size());
            const Kind& kind = n == 0 ? first : rest;
            // The offsets count from the end of the name: kind at 0, width at 7 and 8, height at 9
            // and 10, option at 11, both sizes low byte first.
            const std::int32_t width = set[at + 7] | set[at + 8] << 8, height = set[at + 9] | set[at + 10] << 8;
            EXPECT_EQ(kind.kind, set[at]) << name;
            EXPECT_EQ(kind.option, set[at + 11]) << name;
            // The entry's name completes the file name: folder, set name and entry name together
            // must give the exact key under which the strip was loaded.
            Image* const strip = pictures["SYS\\" + stem + name];
            ASSERT_NE(nullptr, strip) << name;
            // The entry holds the size of one face, and the strip places the faces side by side: a
            // four-face button 50 wide would need a strip 200 wide.
            EXPECT_EQ(kind.faces * width, strip->Width()) << name;
            EXPECT_EQ(height, strip->Height()) << name;
            at += 12;
        }
        // The walk has to end exactly at the end of the file, so neither spare bytes nor a
        // miscounted entry go unnoticed.
        EXPECT_EQ(set.size(), at);
    };
    // Image buttons (kind 1) with a disabled face (option 4): four faces.
    const Kind button = {1, 4, 4};
    // All ten entries are of one kind, so the same expectation serves for the first and for the
    // rest.
    checkSet("SYS_FRAM", 10, button, button);
    // A check box (kind 4) with its two disabled faces (option 8): eight faces.
    checkSet("SM_BG", 12, Kind{4, 8, 8}, button);
}

}  // namespace
}  // namespace devicetest
