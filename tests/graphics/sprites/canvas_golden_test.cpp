// The canvas's main property: after every Redraw the target equals a fresh Render of the same
// state (on the library's portable kernels: the processor forms may round a pixel differently
// by its place in a row), and the rectangles Redraw reports cover exactly what the script changed. A seeded
// random script moves, fades, hides, reorders, reshapes, turns, adds and removes drawables in
// both lists, changes pictures and backgrounds, with strips and coalescing each on and off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics/sprites/canvas.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite.h"
#include "tests/graphics/image_pixels.h"
#include "tests/graphics/rect_helpers.h"
#include "tests/graphics/sprites/sprite_fixture.h"
#include "tests/support/test_pictures.h"

namespace SORAHANE_TEST_FILE {
namespace {

using graphicstest::PixelsOf;
using graphicstest::RegionRects;
using spritetest::LibraryTest;
using spritetest::ProbeDrawable;
using testsupport::MakePicture;
using testsupport::PaintPicture;
using testsupport::PictureRandom;

// The random ranges in the script (positions, offsets, rectangles) are plain numbers that fit a 64
// by 48 target, so a new size here needs them looked at again.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Which target pixels the script changed.
class AreaMask {
public:
    AreaMask() : m_cells(kWidth * kHeight, false) {}
    // Clamps to the target first, so a rectangle partly outside counts only where it can be seen:
    // {60, 40, 70, 50} marks x 60 to 63 and y 40 to 47, 32 cells. An empty or inverted rectangle
    // marks nothing, because the loops never start.
    void Add(const RECT& r) {
        for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, kHeight); ++y)
            for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, kWidth); ++x)
                m_cells[y * kWidth + x] = true;
    }
    void AddAll() { Add(RECT{0, 0, kWidth, kHeight}); }
    // Compares the area covered, not the rectangles: overlapping, split or merged lists are equal
    // when they cover the same pixels, which lets one check serve with coalescing on and off.
    bool operator==(const AreaMask& o) const { return m_cells == o.m_cells; }
    int Count() const {
        int n = 0;
        for (bool b : m_cells) n += b;
        return n;
    }

private:
    std::vector<bool> m_cells;
};

struct Switches {
    bool strips;
    bool coalesce;
};

class CanvasGoldenTest : public LibraryTest, public ::testing::WithParamInterface<Switches> {
protected:
    // Both switches are globals, so they are set before the test body builds its canvas.
    void SetUp() override {
        LibraryTest::SetUp();
        g_stripRedraw = GetParam().strips;
        g_coalesceDirty = GetParam().coalesce;
    }
    // Puts both switches back to true whatever the parameter was, so that the last combination
    // does not leak into other tests of the same program.
    void TearDown() override {
        g_stripRedraw = true;
        g_coalesceDirty = true;
        LibraryTest::TearDown();
    }
};

// Where a listed drawable was last drawn, as the canvas should remember it.
struct Tracked {
    Drawable* drawable;
    // False until action 9 or 10 adds the drawable; inOverlay then tells which of the two lists
    // holds it.
    bool listed = false;
    bool inOverlay = false;
    // `last` has a meaning only while this is true. It is already clipped to the target, and it is
    // the area to be repainted when the drawable moves or goes away.
    bool hasLast = false;
    RECT last = {0, 0, 0, 0};
};

// A rectangle wholly outside comes back inverted, not zeroed: {70, 10, 80, 20} gives {70, 10, 64,
// 20}. Empty() therefore tests with >= and not with ==.
RECT Clipped(const RECT& r) {
    return RECT{std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
                std::min<LONG>(r.right, kWidth), std::min<LONG>(r.bottom, kHeight)};
}

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

TEST_P(CanvasGoldenTest, RedrawEqualsAFreshRenderAndReportsWhatChanged) {
    // Declared before the canvas and the sprites that point to them, so that the pictures are
    // destroyed after both.
    Image target, alphaPicture, keyedPicture, indexedPicture, background, bigBackground;
    ASSERT_TRUE(MakePicture(target, kWidth, kHeight, 32, 1));
    // Made with kImageDirtyRegion because action 8 clears this picture's dirty region through
    // GetDirtyRegion() without a null check.
    ASSERT_TRUE(MakePicture(alphaPicture, 20, 16, 32, 2, kImageDirtyRegion));
    alphaPicture.SetHasAlpha(true);
    ASSERT_TRUE(MakePicture(keyedPicture, 12, 12, 32, 3));
    keyedPicture.SetColourKeyFromPixel(5, 5);
    ASSERT_TRUE(MakePicture(indexedPicture, 10, 14, 8, 4));
    ASSERT_TRUE(MakePicture(background, 80, 60, 32, 5));
    SetAllAlpha(&background, 255);
    ASSERT_TRUE(MakePicture(bigBackground, 50, 40, 32, 6));

    Canvas canvas;
    SpriteList overlay;
    canvas.AttachOverlay(&overlay);
    ASSERT_EQ(0, canvas.SetTarget(&target, true));
    canvas.SetSource(&background, 8, 6, true);

    std::vector<std::unique_ptr<Sprite>> sprites;
    // Three of the six sprites share alphaPicture, so that one change of the picture in action 8
    // can reach several places on the target at once.
    Surface* pictures[] = {&alphaPicture, &keyedPicture, &indexedPicture, &alphaPicture,
                           &alphaPicture, &keyedPicture};
    for (Surface* p : pictures) {
        sprites.push_back(std::make_unique<Sprite>());
        ASSERT_EQ(0, sprites.back()->SetImage(p, nullptr, 5, 5));
    }
    FillRectSprite panel, flash;
    panel.Setup(30, 20, 0x80204080, 10, 10);
    flash.Setup(12, 40, 0xFF808080, 40, 2);
    flash.SetBlendMode(2);
    ProbeDrawable probe(RECT{50, 30, 58, 44}, 0xFF00FF00);

    // Nothing is in a list yet: until action 9 or 10 adds a drawable, the actions only change its
    // own state. The pointers stay good as `sprites` grows no further and owns each sprite
    // separately.
    std::vector<Tracked> tracked;
    for (auto& s : sprites) tracked.push_back(Tracked{s.get()});
    tracked.push_back(Tracked{&panel});
    tracked.push_back(Tracked{&flash});
    tracked.push_back(Tracked{&probe});

    // The first Redraw after the set-up paints everything.
    ASSERT_EQ(0, canvas.Redraw(nullptr, nullptr, 0, 0));

    // Each combination runs its own repeatable script: the seeds are 14, 13, 12 and 11 in the
    // order of the instantiation below.
    PictureRandom random(GetParam().strips * 2 + GetParam().coalesce + 11);
    for (int step = 0; step < 160; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        AreaMask changed;
        Tracked& t = tracked[random.Below(static_cast<std::int32_t>(tracked.size()))];
        // A drawable of any other kind leaves both pointers null, and actions 6, 7 and 14 then do
        // nothing to it.
        Sprite* sprite = t.drawable->Kind() == 0 ? static_cast<Sprite*>(t.drawable) : nullptr;
        FillRectSprite* fill =
            t.drawable->Kind() == 1 ? static_cast<FillRectSprite*>(t.drawable) : nullptr;
        const int action = random.Below(16);
        switch (action) {
            case 0:
            case 1:
                // Gives x from -20 to 69 and y from -16 to 53, so drawables also land partly or
                // wholly outside the target.
                t.drawable->SetPosition(random.Below(90) - 20, random.Below(70) - 16);
                break;
            // Gives 0, 127 or 254: fully transparent is among the cases.
            case 2: t.drawable->SetAlpha(static_cast<std::uint8_t>(random.Below(3) * 127)); break;
            case 3: t.drawable->SetVisible(static_cast<std::uint8_t>(random.Below(2))); break;
            case 4:
                // Only the list that holds the drawable may reorder it. No area is added here: the
                // pass after the switch picks the drawable up if the change made it dirty.
                if (t.listed)
                    (t.inOverlay ? overlay : canvas.Sprites())
                        .SetPriority(t.drawable, random.Next() >> random.Below(32), false);
                break;
            case 5: {
                static const std::uint8_t kModes[] = {0, 2, 4, 5, 9, 16, 3};
                // Below(7) must match the number of entries in kModes.
                t.drawable->SetBlendMode(kModes[random.Below(7)]);
                break;
            }
            case 6:
                if (sprite)
                    sprite->SetStretch(random.Below(3) == 0 ? 0 : random.Below(40),
                                       random.Below(3) == 0 ? 0 : random.Below(40));
                else if (fill)
                    fill->SetSize(random.Below(40), random.Below(30));
                break;
            case 7:
                if (sprite)
                    sprite->SetRotationZoom(random.Below(600),
                                            random.Below(4) == 0 ? 1.0 : 0.5 + random.Below(15) / 10.0);
                else if (fill)
                    fill->SetColourAlpha(random.Next());
                break;
            case 8: {
                // The picture changes; every listed sprite showing it is told.
                const RECT area = {random.Below(20), random.Below(16), random.Below(24),
                                   random.Below(20)};
                // The random area may be empty, inverted or reach past the 20 by 16 picture, hence
                // the clipping in `shown`.
                alphaPicture.FillValue(random.Next(), &area);
                for (auto& s : sprites) {
                    if (s->GetImage() != &alphaPicture || !s->List()) continue;
                    // Only an unscaled, unturned sprite maps picture pixels one to one, by a plain
                    // shift: with bounds starting at x 30 and a source starting at 0, columns 4 to
                    // 8 land on 34 to 38. For the others the area comes from the pass after the
                    // switch, if they are dirty.
                    if (!s->Rotated() && !s->Stretched()) {
                        RECT part;
                        const RECT shown = {area.left, area.top, std::min<LONG>(area.right, 20),
                                            std::min<LONG>(area.bottom, 16)};
                        if (IntersectRects(&part, shown, s->SourceRect())) {
                            const LONG dx = s->BoundsRef().left - s->SourceRect().left;
                            const LONG dy = s->BoundsRef().top - s->SourceRect().top;
                            changed.Add(RECT{part.left + dx, part.top + dy, part.right + dx,
                                             part.bottom + dy});
                        }
                    }
                    s->RefreshCache(false);
                }
                // Cleared only after the loop, once each sprite concerned has been refreshed, so
                // that the next fill starts from an empty region.
                alphaPicture.GetDirtyRegion()->Clear();
                break;
            }
            case 9:
            case 10:
                if (!t.listed) {
                    t.inOverlay = random.Below(3) == 0;
                    SpriteList& list = t.inOverlay ? overlay : canvas.Sprites();
                    // The random shift spreads priorities over many magnitudes, so that small and
                    // equal ones turn up too; equal ones are where Add and AddAfterEquals can
                    // differ.
                    const std::uint32_t priority = random.Next() >> random.Below(32);
                    if (random.Below(2))
                        ASSERT_EQ(0, list.Add(t.drawable, priority, 0));
                    else
                        ASSERT_EQ(0, list.AddAfterEquals(t.drawable, priority, 0));
                    t.listed = true;
                    t.hasLast = false;
                }
                break;
            case 11:
                if (t.listed) {
                    ASSERT_TRUE((t.inOverlay ? overlay : canvas.Sprites()).Remove(t.drawable));
                    // The old area has to be added here, since the pass after the switch skips
                    // drawables that are no longer listed.
                    if (t.hasLast) changed.Add(t.last);
                    t.listed = false;
                    t.hasLast = false;
                }
                break;
            case 12: {
                const int kind = random.Below(5);
                // Kinds 2 and 3 replace this with the canvas's own answer. When it says nothing
                // changed, the mask stays as it is and Redraw is held to that.
                bool repaint = true;
                if (kind == 0) {
                    // The background is 80 by 60, so offsets up to 16 and 12 keep a 64 by 48
                    // window inside it: 16 + 64 = 80 and 12 + 48 = 60.
                    canvas.SetSource(&background, random.Below(17), random.Below(13), true);
                } else if (kind == 1) {
                    canvas.SetBackgroundColour(random.Next() & 0xFFFFFF, true);
                } else if (kind == 2) {
                    repaint = canvas.SetSourceRect(random.Below(10) - 5, random.Below(10) - 5,
                                                   40 + random.Below(40), 30 + random.Below(30),
                                                   nullptr);
                } else if (kind == 3) {
                    repaint = canvas.SetZoom(random.Below(10), random.Below(10),
                                             random.Below(512),
                                             0.5 + random.Below(20) / 10.0) == 1;
                } else {
                    // A background smaller than the target, scaled up to cover it.
                    const RECT part = {0, 0, 40, 30};
                    // Despite its name this picture is 50 by 40. The 40 by 30 part is scaled by
                    // 1.6 on both axes to fill 64 by 48.
                    canvas.SetSource(&bigBackground, 0, 0, false);
                    canvas.SetSourceRect(0, 0, kWidth, kHeight, &part);
                }
                if (!repaint) break;
                // Every background change repaints the whole target; visible drawables are
                // drawn anew.
                changed.AddAll();
                // The mask is already full, so this matters to later steps only: the pass below
                // records a new `last` for those that are dirty, while hidden or fully transparent
                // drawables keep the one they had.
                for (Tracked& u : tracked)
                    if (u.listed && u.drawable->IsVisible() && u.drawable->Alpha() != 0)
                        u.hasLast = false;
                break;
            }
            case 13: {
                const RECT r = {random.Below(80) - 8, random.Below(60) - 6, random.Below(80),
                                random.Below(60)};
                // The rectangle may be inverted or reach outside; it counts only when the canvas
                // accepts it, and Add clips it.
                if (canvas.InvalidateRect(&r)) changed.Add(r);
                break;
            }
            case 14:
                if (sprite) sprite->SetFilter(static_cast<std::uint8_t>(random.Below(2)));
                break;
            default: break;  // nothing changes
        }
        // What the canvas collects: each dirty listed drawable's last and new clipped bounds.
        for (Tracked& u : tracked) {
            // Has to run before Redraw, while the dirty flags still show what this step did. A 20
            // by 16 sprite moved from x 10 to x 14 adds both places, together x 10 to 33, or 384
            // pixels.
            if (!u.listed || !u.drawable->IsDirty()) continue;
            if (u.hasLast) changed.Add(u.last);
            const RECT now = Clipped(u.drawable->BoundsRef());
            // A drawable that left the target has nothing to repaint next time; `last` keeps its
            // old value but is no longer read.
            u.hasLast = !Empty(now);
            if (u.hasLast) {
                u.last = now;
                changed.Add(now);
            }
        }

        const auto before = PixelsOf(target);
        // Taken anew in each step, because the full Render at the end of a step may draw the probe
        // as well.
        const int rendersBefore = probe.renders + probe.renderClipped;
        DirtyRegion out;
        const std::int32_t result = canvas.Redraw(&out, nullptr, 0, 0);
        AreaMask reported;
        for (const RECT& r : RegionRects(&out)) reported.Add(r);
        // Fails both ways: a changed pixel left out of the report, and a reported pixel that the
        // script did not change.
        ASSERT_TRUE(reported == changed)
            << "reported " << reported.Count() << " pixels, changed " << changed.Count()
            << ", action " << action;
        // Also reached when an action took place but touched no target pixel. Redraw must then
        // answer -1, leave the pixels alone and not draw the probe.
        if (changed.Count() == 0) {
            ASSERT_EQ(-1, result);
            ASSERT_EQ(before, PixelsOf(target));
            ASSERT_EQ(rendersBefore, probe.renders + probe.renderClipped);
        } else {
            ASSERT_EQ(0, result);
        }
        // Anything left over here would be reported again in the next step, whose mask starts
        // empty.
        EXPECT_EQ(0, canvas.Dirty().Count());

        // A new image in each step, so that the reference owes nothing to earlier redraws, and an
        // error that builds up in the target shows at the step that caused it.
        Image fresh;
        ASSERT_TRUE(MakePicture(fresh, kWidth, kHeight, 32, 99));
        ASSERT_EQ(0, canvas.Render(&fresh, 0, 0, true));
        const auto want = PixelsOf(fresh);
        const auto got = PixelsOf(target);
        for (std::size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(want[i], got[i]) << "pixel (" << i % kWidth << ", " << i / kWidth
                                       << "), action " << action;
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, CanvasGoldenTest,
                         ::testing::Values(Switches{true, true}, Switches{true, false},
                                           Switches{false, true}, Switches{false, false}),
                         [](const ::testing::TestParamInfo<Switches>& info) {
                             // The names must be unique and without spaces or punctuation for
                             // GoogleTest: {true, false} becomes StripsAsCollected.
                             return std::string(info.param.strips ? "Strips" : "Whole") +
                                    (info.param.coalesce ? "Coalesced" : "AsCollected");
                         });

}  // namespace
}  // namespace SORAHANE_TEST_FILE
