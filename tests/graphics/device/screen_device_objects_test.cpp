// The screen device's object lists: creation order and counts, the release codes, owner keys,
// DestroyAllObjects, the handle tables behind the lookup service, and what a released image or
// font leaves behind (nothing the lists can see may still point at it), all under a delete
// that poisons freed memory.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/device/screen_device.h"
#include "graphics/device/state_blocks.h"
#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/text/default_font.h"
#include "graphics/text/font.h"
#include "tests/graphics/poisoning_delete.h"
#include "tests/graphics/sprites/sprite_fixture.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Gives the 32-bit word under which the device's lookup tables file an object. The parameter is a
// void pointer, so no base-class adjustment happens here: a screen has to be cast to Surface* by
// the caller first, or the word could name a different address from the one the surface table
// holds.
std::uint32_t W(const void* p) { return HandleTable<Surface>::WordOf(p); }

// Refuses the n-th allocation a create asks for (1-based) and counts them.
int g_allocations = 0;
// Zero refuses nothing, because CountingGate counts before it compares and the first request is
// already 1. With g_failAt at 1 the first request compares 1 with 1 and is refused, while the
// second compares 2 with 1 and goes through.
int g_failAt = 0;
bool CountingGate() { return ++g_allocations != g_failAt; }

// Installs the counting allocation gate around each test and offers create helpers that check the
// result code. The gate and DefaultFont are globals that outlive a test, so both are put back in
// TearDown as well as prepared in SetUp.
class ScreenDeviceObjects : public spritetest::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        g_allocations = 0;
        g_failAt = 0;
        ScreenObjectAllocationGate = CountingGate;
        // A default font left by an earlier test would point into a device that no longer exists.
        DefaultFont = nullptr;
    }
    void TearDown() override {
        ScreenObjectAllocationGate = nullptr;
        DefaultFont = nullptr;
        LibraryTest::TearDown();
    }

    // Uses EXPECT because the ASSERT macros return from a void function and this one returns a
    // value. On failure the test goes on with a null pointer, which is why the fill is guarded.
    // The default fill is opaque red, the colour the canvas tests look for.
    Image* NewImage(ScreenDevice& device, std::uint32_t fill = 0xFFFF0000) {
        Image* image = nullptr;
        EXPECT_EQ(0, device.CreateImage(&image, 16, 16, 32, 0));
        if (image) image->FillValue(fill, nullptr);
        return image;
    }
    RenderStateBlock* NewBlock(ScreenDevice& device) {
        RenderStateBlock* block = nullptr;
        EXPECT_EQ(0, device.CreateRenderStateBlock(&block));
        return block;
    }
    Sprite* NewSprite(ScreenDevice& device, Surface* image, std::int32_t x = 0, std::int32_t y = 0) {
        Sprite* sprite = nullptr;
        EXPECT_EQ(0, device.CreateSprite(&sprite, image, nullptr, x, y));
        return sprite;
    }

    // Being a fixture member, it outlives every device declared in a test body, so deletions made
    // by a device's destructor are recorded too. FreedAt answers -1 for an address not freed and
    // otherwise its place in the order of deletions; FreedCount is the running total.
    testsupport::PoisonFreedMemory m_poison;
};

// Collects bare addresses so that lists of different types can be compared with one vector of
// expected pointers. What goes in is the Surface address, so an expected screen must be cast to
// Surface* before it is turned into a void pointer.
std::vector<const void*> Surfaces(ScreenDevice& device) {
    std::vector<const void*> out;
    device.ForEachSurface([&](Surface* s) { out.push_back(s); });
    return out;
}
std::vector<const void*> Drawables(ScreenDevice& device) {
    std::vector<const void*> out;
    device.ForEachDrawable([&](DeviceDrawable* d) { out.push_back(d); });
    return out;
}
// The callback takes Drawable rather than Sprite because this list also holds fill rectangles,
// which are created through a different call.
std::vector<const void*> Sprites(ScreenDevice& device) {
    std::vector<const void*> out;
    device.ForEachSprite([&](Drawable* d) { out.push_back(d); });
    return out;
}

// Creates the kinds interleaved, image, screen, image, and then sprite, fill rectangle, clone, so
// that a list grouped by kind instead of by creation order would fail the comparison.
TEST_F(ScreenDeviceObjects, ListsKeepCreationOrderAndCounts) {
    ScreenDevice device;
    Image* a = NewImage(device);
    MemoryScreen* screen = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreenSimple(&screen, 8, 8, 32, 1));
    Image* b = NewImage(device);
    RenderStateBlock* r = NewBlock(device);
    TextureStageBlock* t = nullptr;
    ASSERT_EQ(0, device.CreateTextureStageBlock(&t));
    Sprite* s = NewSprite(device, a);
    FillRectSprite* f = nullptr;
    ASSERT_EQ(0, device.CreateFillRectSprite(&f, 1, 2, 0x80FF0000, 4, 4));
    Sprite* c = nullptr;
    ASSERT_EQ(0, device.CloneSprite(&c, s));
    Font* font = nullptr;
    ASSERT_EQ(0, device.CreateGdiFont(&font, "Arial", 16));

    // The cast picks the Surface part of the screen, the address ForEachSurface hands out; a plain
    // conversion of the MemoryScreen pointer need not give the same value.
    EXPECT_EQ((std::vector<const void*>{a, static_cast<Surface*>(screen), b}), Surfaces(device));
    EXPECT_EQ((std::vector<const void*>{r, t}), Drawables(device));
    EXPECT_EQ((std::vector<const void*>{s, f, c}), Sprites(device));
    EXPECT_EQ(3, device.SurfaceCount());
    EXPECT_EQ(2, device.DrawableCount());
    EXPECT_EQ(3, device.SpriteCount());
    EXPECT_EQ(1, device.FontCount());
    EXPECT_EQ(a, c->GetImage()) << "the clone shows the same picture";
}

// Each kind's allocation code, and an initialisation's own code passed on with nothing left.
TEST_F(ScreenDeviceObjects, FailedCreationsLeaveNothing) {
    struct Case {
        const char* name;
        // All the create calls are brought to one signature with a void** result, so each lambda
        // casts it back to the pointer type its own call expects.
        std::function<std::int32_t(ScreenDevice&, void**)> create;
        std::int32_t allocationCode;
    };
    // The last number in each row is the code for a refused allocation, and it differs by kind.
    // Some rows pass null sources: the refusal has to be answered before these matter. The sprite
    // row shows it, since a null image gives 3 here but 1 further down, where the allocation
    // succeeds.
    const std::vector<Case> cases = {
        {"image", [](ScreenDevice& d, void** o) { return d.CreateImage(reinterpret_cast<Image**>(o), 4, 4, 32, 0); }, 4},
        {"loaded image", [](ScreenDevice& d, void** o) { return d.LoadImage(reinterpret_cast<Image**>(o), nullptr, nullptr, 0, 0); }, 6},
        {"copied image", [](ScreenDevice& d, void** o) { return d.CopyImage(reinterpret_cast<Image**>(o), nullptr, 0); }, 4},
        {"memory screen", [](ScreenDevice& d, void** o) { return d.CreateGdiScreenSimple(reinterpret_cast<MemoryScreen**>(o), 4, 4, 32, 0); }, 2},
        {"gdi screen", [](ScreenDevice& d, void** o) { return d.CreateGdiScreen(reinterpret_cast<GdiScreen**>(o), 4, 4, 32, 0); }, 2},
        {"video frame", [](ScreenDevice& d, void** o) { return d.CreateVideoFrameSurface(reinterpret_cast<VideoFrameSurface**>(o)); }, 1},
        {"render block", [](ScreenDevice& d, void** o) { return d.CreateRenderStateBlock(reinterpret_cast<RenderStateBlock**>(o)); }, 1},
        {"stage block", [](ScreenDevice& d, void** o) { return d.CreateTextureStageBlock(reinterpret_cast<TextureStageBlock**>(o)); }, 1},
        {"gdi font", [](ScreenDevice& d, void** o) { return d.CreateGdiFont(reinterpret_cast<Font**>(o), "Arial", 12); }, 2},
        {"fill rect", [](ScreenDevice& d, void** o) { return d.CreateFillRectSprite(reinterpret_cast<FillRectSprite**>(o), 0, 0, 0, 2, 2); }, 1},
        {"sprite", [](ScreenDevice& d, void** o) { return d.CreateSprite(reinterpret_cast<Sprite**>(o), nullptr, nullptr, 0, 0); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenDevice device;
        // A non-null start value shows that the create call itself writes null on failure;
        // starting from null would hide a call that leaves the result untouched.
        void* out = reinterpret_cast<void*>(1);
        // Reset after the device is constructed, so that request number 1 is the first one made by
        // the create call under test.
        g_allocations = 0;
        g_failAt = 1;
        EXPECT_EQ(c.allocationCode, c.create(device, &out));
        EXPECT_EQ(nullptr, out);
        // One sum is enough because counts are not negative: it can be zero only if all four lists
        // are empty.
        EXPECT_EQ(0, device.SurfaceCount() + device.DrawableCount() + device.FontCount() + device.SpriteCount());
    }

    // Initialisations that fail: their own code, the object deleted, the lists unchanged.
    ScreenDevice device;
    // Lets every allocation through from here on, so the codes below come from the initialisation
    // that follows a successful allocation.
    g_failAt = 0;
    const std::size_t freedBefore = m_poison.FreedCount();
    Image* image = reinterpret_cast<Image*>(1);
    EXPECT_EQ(1, device.CreateImage(&image, 4, 4, 16, 0)) << "16 bits is not an image depth";
    EXPECT_EQ(nullptr, image);
    Sprite* sprite = reinterpret_cast<Sprite*>(1);
    EXPECT_EQ(1, device.CreateSprite(&sprite, nullptr, nullptr, 0, 0)) << "no image";
    EXPECT_EQ(nullptr, sprite);
    EXPECT_EQ(0, device.SurfaceCount() + device.SpriteCount());
    // A lower bound, not an exact count: the image and the sprite account for two deletions, and
    // an object may free further blocks of its own along with itself.
    EXPECT_LE(freedBefore + 2, m_poison.FreedCount()) << "both half-made objects were deleted";
}

// The codes mean the same in every family: 0 for deleted, 1 for a null pointer and 2 for an object
// the device does not list. Code 3, for a pinned object, is covered by the pin tests. The sprite
// is released before the image it shows.
TEST_F(ScreenDeviceObjects, ReleaseCodes) {
    ScreenDevice device;
    Image* image = NewImage(device);
    RenderStateBlock* block = NewBlock(device);
    Sprite* sprite = NewSprite(device, image);
    Font* font = nullptr;
    ASSERT_EQ(0, device.CreateGdiFont(&font, "Arial", 12));

    EXPECT_EQ(1, device.ReleaseImage(nullptr));
    EXPECT_EQ(1, device.ReleaseDrawable(nullptr));
    EXPECT_EQ(1, device.ReleaseSprite(nullptr));
    Font* none = nullptr;
    EXPECT_EQ(1, device.ReleaseFont(&none));
    EXPECT_EQ(nullptr, none);

    // Ref forms clear only what they deleted.
    Drawable* spriteRef = sprite;
    // The sprite is passed as a Drawable*, the type the sprite list works with. The old address is
    // then put back and released again: the device has to find out from its list alone that the
    // object is gone, since the memory behind the pointer is already poisoned.
    EXPECT_EQ(0, device.ReleaseSpriteRef(&spriteRef));
    EXPECT_EQ(nullptr, spriteRef);
    spriteRef = sprite;
    EXPECT_EQ(2, device.ReleaseSpriteRef(&spriteRef)) << "released twice";
    EXPECT_EQ(sprite, spriteRef);

    Surface* imageRef = image;
    const std::size_t freed = m_poison.FreedCount();
    EXPECT_EQ(0, device.ReleaseImageRef(&imageRef));
    EXPECT_EQ(nullptr, imageRef);
    const std::size_t afterFirst = m_poison.FreedCount();
    // Only asks for an increase, as deleting an image may free more than one block. The total
    // after the first release is kept and must then stay exactly the same through the second one.
    EXPECT_LT(freed, afterFirst);
    imageRef = image;
    EXPECT_EQ(2, device.ReleaseImageRef(&imageRef));
    EXPECT_EQ(image, imageRef);
    EXPECT_EQ(afterFirst, m_poison.FreedCount()) << "a second release deletes nothing";

    EXPECT_EQ(0, device.ReleaseDrawable(block));
    EXPECT_EQ(2, device.ReleaseDrawable(block));

    Font* fontRef = font;
    EXPECT_EQ(0, device.ReleaseFont(&fontRef));
    EXPECT_EQ(nullptr, fontRef);
    fontRef = font;
    // With code 2 the caller's pointer is left as it was, so a null pointer after the call means
    // that this call did the deleting.
    EXPECT_EQ(2, device.ReleaseFont(&fontRef));
    EXPECT_EQ(font, fontRef);
}

// A pin outranks each release tried here: the direct release answers 3, and release by owner and
// DestroyAllObjects pass over the entry. Only the device's destructor deletes it, so the device
// sits in an inner block and the address is kept outside it.
TEST_F(ScreenDeviceObjects, PinnedEntriesStayUntilTheDestructor) {
    testsupport::PoisonFreedMemory* poison = &m_poison;
    const void* pinnedAddress = nullptr;
    {
        ScreenDevice device;
        Image* pinned = NewImage(device);
        Image* other = NewImage(device);
        pinnedAddress = pinned;
        ASSERT_TRUE(device.Pin(W(pinned)));
        EXPECT_EQ(3, device.ReleaseImage(pinned));
        // Key 0 is what both images carry, as no owner key was set, and flag 1 includes surfaces.
        // The unpinned image therefore goes and the pinned one is the only surface left.
        device.ReleaseDrawablesByOwner(0, 1);
        EXPECT_EQ((std::vector<const void*>{pinned}), Surfaces(device)) << "release by owner skips it";
        EXPECT_EQ(-1, poison->FreedAt(pinned));
        EXPECT_NE(-1, poison->FreedAt(other));
        device.DestroyAllObjects();
        EXPECT_EQ(1, device.SurfaceCount());
        EXPECT_EQ(pinned, device.FindImage(W(pinned)));
    }
    EXPECT_NE(-1, poison->FreedAt(pinnedAddress)) << "the destructor deletes it";
}

TEST_F(ScreenDeviceObjects, DestroyAllDeletesDrawablesThenSpritesThenSurfacesAndKeepsFonts) {
    ScreenDevice device;
    Image* image = NewImage(device);
    Sprite* sprite = NewSprite(device, image);
    RenderStateBlock* block = NewBlock(device);
    // Puts the block into the drawing list as well, so that the loop at the end can show that
    // deleting a drawable also takes it out of there.
    ASSERT_EQ(0, device.DrawingList().InsertAfterEquals(block, 5, 0));
    TextureStageBlock* stage = nullptr;
    ASSERT_EQ(0, device.CreateTextureStageBlock(&stage));
    Font* font = nullptr;
    ASSERT_EQ(0, device.CreateGdiFont(&font, "Arial", 12));

    device.DestroyAllObjects();

    const int blockAt = m_poison.FreedAt(block);
    const int stageAt = m_poison.FreedAt(stage);
    const int spriteAt = m_poison.FreedAt(sprite);
    const int imageAt = m_poison.FreedAt(image);
    // Needed before the order checks: -1 is less than any position, so a block that was never
    // freed would pass the first comparison. Once blockAt is known to be 0 or more, the chain of
    // comparisons proves that the stage block and the sprite were freed too.
    ASSERT_NE(-1, blockAt);
    ASSERT_NE(-1, imageAt);
    EXPECT_LT(blockAt, stageAt) << "drawables in list order";
    EXPECT_LT(stageAt, spriteAt);
    EXPECT_LT(spriteAt, imageAt);
    EXPECT_EQ(0, device.SurfaceCount() + device.DrawableCount() + device.SpriteCount());
    EXPECT_EQ(1, device.FontCount());
    EXPECT_EQ(-1, m_poison.FreedAt(font));
    int listed = 0;
    // The block was the only entry, so a count of zero means no pointer to the deleted drawable
    // stays behind in the drawing list.
    device.DrawingList().ForEach([&](DeviceDrawable*, std::uint32_t, std::uint8_t) { ++listed; });
    EXPECT_EQ(0, listed);
}

// Drawables and surfaces under key K and another key; sprites likewise with invert 0 and 1.
TEST_F(ScreenDeviceObjects, ReleaseByOwnerKey) {
    const std::uint32_t K = 0x1234;
    struct Case {
        std::uint8_t flags;
        bool drawableK, drawableOther, surfaceK, surfaceOther;  // survivors
    };
    // Bit 0 of the flags takes surfaces along and bit 1 turns the key test round. Flags 1 deletes
    // the drawable and the surface under K; flags 2 deletes only the drawable under the other key;
    // flags 3 deletes both objects under the other key.
    const Case cases[] = {
        {0, false, true, true, true},
        {1, false, true, false, true},
        {2, true, false, true, true},
        {3, true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << int(c.flags));
        ScreenDevice device;
        // The key is stamped on an object when it is created, so it has to be set before the
        // create calls; changing it to 7 afterwards leaves the first pair under K.
        device.objectOwnerKey = K;
        Image* surfaceK = NewImage(device);
        RenderStateBlock* drawableK = NewBlock(device);
        device.objectOwnerKey = 7;
        Image* surfaceOther = NewImage(device);
        RenderStateBlock* drawableOther = NewBlock(device);
        EXPECT_EQ(K, surfaceK->OwnerKey());
        EXPECT_EQ(K, drawableK->m_ownerKey);

        device.ReleaseDrawablesByOwner(K, c.flags);
        // Survival is checked through the lookup by word and again through the counts, so the
        // handle table and the list cannot drift apart unnoticed.
        EXPECT_EQ(c.drawableK, device.FindDrawable(W(drawableK)) != nullptr);
        EXPECT_EQ(c.drawableOther, device.FindDrawable(W(drawableOther)) != nullptr);
        EXPECT_EQ(c.surfaceK, device.FindSurface(W(surfaceK)) != nullptr);
        EXPECT_EQ(c.surfaceOther, device.FindSurface(W(surfaceOther)) != nullptr);
        EXPECT_EQ(int(c.drawableK) + int(c.drawableOther), device.DrawableCount());
        EXPECT_EQ(int(c.surfaceK) + int(c.surfaceOther), device.SurfaceCount());
    }
    for (std::uint8_t invert : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "invert " << int(invert));
        ScreenDevice device;
        Image* image = NewImage(device);
        // Sprites take their key from this separate field, not from objectOwnerKey.
        device.spriteOwnerKey = K;
        Sprite* spriteK = NewSprite(device, image);
        device.spriteOwnerKey = 9;
        FillRectSprite* other = nullptr;
        ASSERT_EQ(0, device.CreateFillRectSprite(&other, 0, 0, 0xFF000000, 2, 2));
        EXPECT_EQ(static_cast<std::int32_t>(K), spriteK->OwnerKey());
        // Invert 0 deletes the sprite under K and keeps the fill rectangle under 9; invert 1 does
        // the opposite. One sprite is left either way. The fill rectangle is looked up with
        // FindSpriteDrawable because it is not a Sprite.
        device.ReleaseSpritesByOwner(K, invert);
        EXPECT_EQ(invert != 0, device.FindSprite(W(spriteK)) != nullptr);
        EXPECT_EQ(invert == 0, device.FindSpriteDrawable(W(other)) != nullptr);
        EXPECT_EQ(1, device.SpriteCount());
    }
}

// After every delete path the deleted objects' words find nothing and the others still resolve.
TEST_F(ScreenDeviceObjects, HandleTablesFollowEveryDeletePath) {
    struct Path {
        const char* name;
        std::function<void(ScreenDevice&, Image*, RenderStateBlock*, Sprite*, Font*)> release;
        bool image, block, sprite, font;  // deleted
    };
    // The four flags say which of image, block, sprite and font the path deletes. Deleting an
    // image does not delete the sprite that shows it, and destroying everything still leaves the
    // font.
    const std::vector<Path> paths = {
        {"image", [](ScreenDevice& d, Image* i, RenderStateBlock*, Sprite*, Font*) { d.ReleaseImage(i); }, true, false, false, false},
        {"drawable", [](ScreenDevice& d, Image*, RenderStateBlock* b, Sprite*, Font*) { d.ReleaseDrawable(b); }, false, true, false, false},
        {"sprite", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite* s, Font*) { d.ReleaseSprite(s); }, false, false, true, false},
        {"font", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font* f) { d.ReleaseFont(&f); }, false, false, false, true},
        {"owner with surfaces", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseDrawablesByOwner(0, 1); }, true, true, false, false},
        {"sprites by owner", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseSpritesByOwner(0, 0); }, false, false, true, false},
        {"all fonts", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseAllFonts(); }, false, false, false, true},
        {"all sprites", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseAllSprites(); }, false, false, true, false},
        {"destroy all", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.DestroyAllObjects(); }, true, true, true, false},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        ScreenDevice device;
        Image* image = NewImage(device);
        MemoryScreen* keptScreen = nullptr;
        // Key 5 keeps the screen out of the release by owner, which asks for key 0. The key goes
        // back to 0 afterwards so that the block is within that path's reach.
        device.objectOwnerKey = 5;
        ASSERT_EQ(0, device.CreateGdiScreenSimple(&keptScreen, 8, 8, 32, 0));
        device.objectOwnerKey = 0;
        RenderStateBlock* block = NewBlock(device);
        Sprite* sprite = NewSprite(device, image);
        Font* font = nullptr;
        ASSERT_EQ(0, device.CreateGdiFont(&font, "Arial", 12));
        ASSERT_EQ(image, device.FindImage(W(image)));
        ASSERT_EQ(static_cast<Surface*>(image), device.FindSurface(W(image)));
        ASSERT_EQ(static_cast<ScreenBuffer*>(keptScreen), device.FindScreenBuffer(W(static_cast<Surface*>(keptScreen))));

        // The font pointer is passed by value, so ReleaseFont clears only the lambda's copy. The
        // test still has the old address and can ask for its word, as it does for the other
        // deleted objects; none of these pointers is followed after this call.
        p.release(device, image, block, sprite, font);
        EXPECT_EQ(p.image, device.FindSurface(W(image)) == nullptr);
        EXPECT_EQ(p.image, device.FindImage(W(image)) == nullptr);
        EXPECT_EQ(p.block, device.FindDrawable(W(block)) == nullptr);
        EXPECT_EQ(p.sprite, device.FindSprite(W(sprite)) == nullptr);
        EXPECT_EQ(p.font, device.FindFont(W(font)) == nullptr);
        // Among these paths only DestroyAllObjects reaches the unpinned screen, as the others name
        // a different object, family or key.
        const bool screenGone = std::string(p.name) == "destroy all";
        EXPECT_EQ(screenGone, device.FindScreenBuffer(W(static_cast<Surface*>(keptScreen))) == nullptr);
    }
    ScreenDevice device;
    // Zero and a word that was never handed out both find nothing; the lookup must answer null
    // without treating the word as an address to read.
    EXPECT_EQ(nullptr, device.FindSurface(0));
    EXPECT_EQ(nullptr, device.FindSurface(0x12345678)) << "a forged word";
}

// Records each notice and whether the object could still be found when it came.
class RecordingDeletionListener : public ObjectDeletionListener {
public:
    explicit RecordingDeletionListener(ScreenDevice* device) : m_device(device) {}
    // Looks the object up again from inside the notice, in the table of the family it was told.
    // This works only if the device sends the notice before it takes the object out of its list
    // and table, which is the order the test is after.
    void OnObjectDeleting(ListedObjectFamily family, const void* object, const void*) override {
        const std::uint32_t word = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
        bool found = false;
        switch (family) {
        case ListedObjectFamily::kSurface: found = m_device->FindSurface(word) != nullptr; break;
        case ListedObjectFamily::kDrawable: found = m_device->FindDrawable(word) != nullptr; break;
        case ListedObjectFamily::kFont: found = m_device->FindFont(word) != nullptr; break;
        case ListedObjectFamily::kSprite: found = m_device->FindSpriteDrawable(word) != nullptr; break;
        }
        notices.push_back({family, object, found});
    }
    struct Notice {
        ListedObjectFamily family;
        const void* object;
        bool stillListed;
    };
    std::vector<Notice> notices;
    // Counts only notices that came while the object was still listed. One that came too late adds
    // nothing here but still adds to notices.size(), so comparing both numbers exposes it.
    int CountFor(const void* object) const {
        int n = 0;
        for (const Notice& x : notices) n += x.object == object && x.stillListed;
        return n;
    }

private:
    ScreenDevice* m_device;
};

// Every delete path, the destructor included, tells the listeners once per object, while the
// object is still whole and listed; a removed listener hears nothing more.
TEST_F(ScreenDeviceObjects, DeletionNoticeComesOnceBeforeEveryDeletePath) {
    struct Path {
        const char* name;
        std::function<void(ScreenDevice&, Image*, RenderStateBlock*, Sprite*, Font*)> release;
        int image, block, sprite, font;  // notices expected
    };
    // The numbers are notices, not survivors. In the last row the pin makes the release answer
    // with a refusal, so nobody may be told of a deletion that does not take place.
    const std::vector<Path> paths = {
        {"image", [](ScreenDevice& d, Image* i, RenderStateBlock*, Sprite*, Font*) { d.ReleaseImage(i); }, 1, 0, 0, 0},
        {"drawable", [](ScreenDevice& d, Image*, RenderStateBlock* b, Sprite*, Font*) { d.ReleaseDrawable(b); }, 0, 1, 0, 0},
        {"sprite", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite* s, Font*) { d.ReleaseSprite(s); }, 0, 0, 1, 0},
        {"font", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font* f) { d.ReleaseFont(&f); }, 0, 0, 0, 1},
        {"owner with surfaces", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseDrawablesByOwner(0, 1); }, 1, 1, 0, 0},
        {"sprites by owner", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseSpritesByOwner(0, 0); }, 0, 0, 1, 0},
        {"all fonts", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseAllFonts(); }, 0, 0, 0, 1},
        {"all sprites", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.ReleaseAllSprites(); }, 0, 0, 1, 0},
        {"destroy all", [](ScreenDevice& d, Image*, RenderStateBlock*, Sprite*, Font*) { d.DestroyAllObjects(); }, 1, 1, 1, 0},
        {"refused: pinned image", [](ScreenDevice& d, Image* i, RenderStateBlock*, Sprite*, Font*) { d.Pin(W(i)); d.ReleaseImage(i); }, 0, 0, 0, 0},
    };
    for (const Path& p : paths) {
        SCOPED_TRACE(p.name);
        // Held by pointer so that the destructor can be run in the middle of the test, while both
        // listeners are still alive to be called.
        auto device = std::make_unique<ScreenDevice>();
        RecordingDeletionListener listener(device.get());
        RecordingDeletionListener removed(device.get());
        device->AddDeletionListener(&listener);
        // If the second add were registered too, each deletion would be counted twice and the
        // expected 1 would become 2.
        device->AddDeletionListener(&listener);  // once only
        device->AddDeletionListener(&removed);
        device->RemoveDeletionListener(&removed);
        Image* image = NewImage(*device);
        RenderStateBlock* block = NewBlock(*device);
        Sprite* sprite = NewSprite(*device, image);
        Font* font = nullptr;
        ASSERT_EQ(0, device->CreateGdiFont(&font, "Arial", 12));

        p.release(*device, image, block, sprite, font);
        EXPECT_EQ(p.image, listener.CountFor(image));
        EXPECT_EQ(p.block, listener.CountFor(block));
        EXPECT_EQ(p.sprite, listener.CountFor(sprite));
        EXPECT_EQ(p.font, listener.CountFor(font));
        // Catches notices about anything else and notices sent twice. For the release by owner
        // with surfaces the sum is 1 + 1 + 0 + 0 = 2.
        EXPECT_EQ(static_cast<std::size_t>(p.image + p.block + p.sprite + p.font), listener.notices.size());
        EXPECT_TRUE(removed.notices.empty());

        // The destructor tells of what is left, pinned entries too.
        listener.notices.clear();
        // Must come before the listeners go out of scope, because the destructor calls them for
        // everything still listed.
        device.reset();
        // Whatever the path did not delete, the destructor must report, so the two phases add up
        // to one notice per object. The pinned image gives 0 in the first phase and 1 in this one.
        EXPECT_EQ(1 - p.image, listener.CountFor(image));
        EXPECT_EQ(1 - p.block, listener.CountFor(block));
        EXPECT_EQ(1 - p.sprite, listener.CountFor(sprite));
        EXPECT_EQ(1 - p.font, listener.CountFor(font));
    }
}

// Pins count: an object lent out twice stays listed until both holders let it go.
// A listed image sprite and its listed software image pass to another owner: their words are
// released, the device no longer deletes them, and lets go of them when the owner does.
// Anything else is refused and stays as it was.
TEST_F(ScreenDeviceObjects, HandOverSpriteGivesASpriteAndItsImageAway) {
    ScreenDevice device;
    Image* const listed = NewImage(device);
    Sprite unlisted;
    ASSERT_EQ(0, unlisted.SetImage(listed, nullptr, 0, 0));
    Image loose;
    ASSERT_EQ(0, loose.Create(8, 8, 32, 0));
    MemoryScreen* screen = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreenSimple(&screen, 16, 16, 32, 0));
    Image* const pinnedImage = NewImage(device);
    ASSERT_TRUE(device.Pin(W(pinnedImage)));
    Sprite* const pinned = NewSprite(device, listed);
    ASSERT_TRUE(device.Pin(W(pinned)));
    Sprite lentSprite;
    ASSERT_EQ(0, lentSprite.SetImage(listed, nullptr, 0, 0));
    // A non-zero word means the sprite was lent. It is the one entry that makes LentCount 1
    // throughout the refused cases.
    ASSERT_NE(0u, device.LendSprite(&lentSprite));
    struct Refused {
        const char* name;
        Sprite* sprite;
    };
    // Each row breaks one condition: the sprite must exist, be listed by this device, be neither
    // lent nor pinned, and show a listed, unpinned image that is not a screen.
    const Refused refused[] = {
        {"no sprite", nullptr},
        {"a sprite the device does not list", &unlisted},
        {"a lent sprite", &lentSprite},
        {"a pinned sprite", pinned},
        {"a sprite on a pinned image", NewSprite(device, pinnedImage)},
        {"a sprite on a screen", NewSprite(device, screen)},
        {"a sprite on an image the device does not list", NewSprite(device, &loose)},
    };
    for (const Refused& r : refused) {
        const auto surfaces = Surfaces(device);
        const auto sprites = Sprites(device);
        // The flag chooses between asking, with false, and doing, with true. Both must refuse, and
        // the lists and the lent count are compared afterwards to show that a refusal stops before
        // anything has been moved.
        EXPECT_FALSE(device.HandOverSprite(r.sprite, false)) << r.name;
        EXPECT_FALSE(device.HandOverSprite(r.sprite, true)) << r.name;
        EXPECT_EQ(surfaces, Surfaces(device)) << r.name;
        EXPECT_EQ(sprites, Sprites(device)) << r.name;
        EXPECT_EQ(1, device.LentCount()) << r.name;
    }

    Image* const picture = NewImage(device);
    Sprite* const given = NewSprite(device, picture);
    Sprite* const sharing = NewSprite(device, picture);
    EXPECT_TRUE(device.HandOverSprite(given, false));
    EXPECT_EQ(1, device.LentCount()) << "only asked";
    ASSERT_TRUE(device.HandOverSprite(given, true));
    // The one sprite lent earlier, plus the sprite and the image just handed over: 1 + 2 = 3. The
    // device still keeps track of both although it no longer owns them.
    EXPECT_EQ(3, device.LentCount());
    EXPECT_EQ(nullptr, device.FindSprite(W(given))) << "their words are released";
    EXPECT_EQ(nullptr, device.FindImage(W(picture)));
    EXPECT_EQ(nullptr, device.FindSurface(W(picture)));
    EXPECT_EQ(0u, device.LendSprite(given)) << "nor lent again";
    EXPECT_EQ(0u, device.LendImage(picture));
    EXPECT_EQ(3, device.LentCount());
    EXPECT_EQ(2, device.ReleaseSprite(given));
    EXPECT_EQ(2, device.ReleaseImage(picture));
    // The second sprite on the same picture was not handed over, so it is still the device's and
    // is deleted here, while the given sprite and the picture are left for their new owner.
    device.DestroyAllObjects();
    EXPECT_EQ(-1, m_poison.FreedAt(given)) << "not the device's to delete";
    EXPECT_EQ(-1, m_poison.FreedAt(picture));
    EXPECT_NE(-1, m_poison.FreedAt(sharing));

    // Made on a picture the device no longer owns, to show that it still watches that picture:
    // when the owner deletes it, the device's own sprite loses its pointer.
    Sprite* const other = NewSprite(device, picture);
    SurfaceDelete(picture);
    EXPECT_EQ(nullptr, other->GetImage()) << "a sprite of the device that showed it is reset";
    EXPECT_EQ(nullptr, device.FindImage(W(picture)));
    delete given;
    EXPECT_EQ(nullptr, device.FindSpriteDrawable(W(given)));
    // Back from 3 to 1, because the picture and the sprite each dropped out of the lent objects as
    // their owner deleted them.
    EXPECT_EQ(1, device.LentCount());
}

// A picture that lives inside another owner (a part's own image) and that a lent sprite or a
// clone of one shows: the owner frees it without any release, and the clone copied the pointer.
// The device takes the picture into its lent objects when the sprite is lent or cloned, so the
// picture's own deletion reaches every sprite showing it; pictures of its own it leaves as they
// are.
TEST_F(ScreenDeviceObjects, ALentOrClonedSpriteTakesItsOwnersPictureIntoTheLentObjects) {
    ScreenDevice device;
    Image* const listed = NewImage(device);
    MemoryScreen* screen = nullptr;
    ASSERT_EQ(0, device.CreateGdiScreenSimple(&screen, 16, 16, 32, 0));
    // The rows cover both choices in every combination: whose picture is shown, and whether the
    // sprite is lent or a listed one is cloned.
    const struct {
        const char* name;
        bool ownersPicture;  // else one of the device's own
        bool lend;           // else a listed sprite is cloned
    } rows[] = {
        {"a lent sprite of an owner's picture", true, true},
        {"a clone of a sprite of an owner's picture", true, false},
        {"a lent sprite of a listed picture", false, true},
        {"a clone of a sprite of a screen", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::int32_t lentBefore = device.LentCount();
        // Stands for a picture inside another owner. It is held by pointer so that the row can
        // free it while the clone still shows it.
        auto owned = std::make_unique<Image>();
        ASSERT_EQ(0, owned->Create(8, 8, 32, 0));
        Surface* const shown = row.ownersPicture ? static_cast<Surface*>(owned.get())
                               : row.lend         ? static_cast<Surface*>(listed)
                                                  : static_cast<Surface*>(screen);
        Sprite ownersSprite;
        ASSERT_EQ(0, ownersSprite.SetImage(shown, nullptr, 0, 0));
        Sprite* const source = row.lend ? &ownersSprite : NewSprite(device, shown);
        if (row.lend) ASSERT_NE(0u, device.LendSprite(source));
        Sprite* clone = nullptr;
        ASSERT_EQ(0, device.CloneSprite(&clone, source));
        // Read from the clone before the picture is freed, so the later check compares the clone
        // with its own earlier state.
        Surface* const held = clone->GetImage();
        ASSERT_NE(nullptr, held);
        // One entry for a lent sprite and one for an owner's picture. The rows expect increases of
        // 2, 1, 1 and 0: the device's own pictures are never added to the lent objects.
        EXPECT_EQ(lentBefore + (row.lend ? 1 : 0) + (row.ownersPicture ? 1 : 0), device.LentCount());
        owned.reset();
        // Only the clones of an owner's picture lose it. The count falls by the same entry, so the
        // first row goes from 2 above the start to 1 and the second from 1 to 0.
        EXPECT_EQ(row.ownersPicture ? nullptr : held, clone->GetImage());
        EXPECT_EQ(lentBefore + (row.lend ? 1 : 0), device.LentCount()) << "the freed picture is forgotten";
    }
}

// Traces the count through 1, 2 and 1, where the release is still refused, and then 0. The extra
// unpin succeeds but the count stays at 0, so the next pin and unpin bring it to 1 and back to 0
// and the release goes through.
TEST_F(ScreenDeviceObjects, PinsCountPerHolder) {
    ScreenDevice device;
    Image* image = NewImage(device);
    EXPECT_FALSE(device.IsPinned(W(image)));
    ASSERT_TRUE(device.Pin(W(image)));
    ASSERT_TRUE(device.Pin(W(image)));
    ASSERT_TRUE(device.Unpin(W(image)));
    EXPECT_TRUE(device.IsPinned(W(image)));
    EXPECT_EQ(3, device.ReleaseImage(image)) << "one pin is still on";
    ASSERT_TRUE(device.Unpin(W(image)));
    ASSERT_TRUE(device.Unpin(W(image))) << "unpinning an unpinned object changes nothing";
    EXPECT_FALSE(device.IsPinned(W(image)));
    ASSERT_TRUE(device.Pin(W(image)));
    ASSERT_TRUE(device.Unpin(W(image)));
    EXPECT_EQ(0, device.ReleaseImage(image)) << "no pin was left over from the extra unpin";
    // Pinning looks the word up first, so an object already released cannot be pinned by its old
    // word.
    EXPECT_FALSE(device.Pin(W(image))) << "a released word names nothing";
    EXPECT_FALSE(device.IsPinned(0));
}

// Image I is a sprite's picture on a canvas and that canvas's background; font F is the
// default font. Every path that deletes them leaves the canvas, the drawing list and the
// restore pass running clean, and the sprite's old area shows the background colour.
TEST_F(ScreenDeviceObjects, ReleasedImageAndFontLeaveNothingPointingAtThem) {
    const std::vector<std::string> paths = {"ReleaseImage", "ReleaseImageRef", "by owner", "destroy all"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ScreenDevice device;
        MemoryScreen* screen = nullptr;
        device.objectOwnerKey = 1;
        ASSERT_EQ(0, device.CreateGdiScreenSimple(&screen, 32, 32, 32, 1));
        // The pin and the different owner key keep the screen alive through every path, so its
        // canvas can still be drawn and read after the image is gone.
        ASSERT_TRUE(device.Pin(W(static_cast<Surface*>(screen))));
        device.objectOwnerKey = 2;
        Image* image = NewImage(device, 0xFFFF0000);
        Canvas* canvas = screen->GetCanvas();
        ASSERT_NE(nullptr, canvas);
        canvas->SetBackgroundColour(0x00336699, false);
        ASSERT_TRUE(canvas->SetSource(image, 0, 0, false));
        // The sprite is 16 pixels wide and high, so from 20, 20 it covers pixel 25, 25 of the 32
        // by 32 screen. That pixel is read as red before the release and as the background colour
        // after it.
        Sprite* sprite = NewSprite(device, image, 20, 20);
        device.spriteOwnerKey = 0;
        ASSERT_EQ(0, canvas->Sprites().Add(sprite, 1, 0));
        RenderStateBlock* block = NewBlock(device);
        // The block is in the drawing list under key 2, so release by owner and DestroyAllObjects
        // delete it while it is listed for drawing. The Draw call further down would then run into
        // poisoned memory if its entry had stayed.
        ASSERT_EQ(0, device.DrawingList().InsertAfterEquals(block, 1, 0));
        ASSERT_EQ(0, canvas->InvalidateAll());
        ASSERT_EQ(0, canvas->Redraw(nullptr, nullptr, 0, 0));
        ASSERT_EQ(0xFFFF0000u, screen->GetImage()->GetPixel(25, 25) | 0xFF000000u);

        if (path == "ReleaseImage") {
            EXPECT_EQ(0, device.ReleaseImage(image));
        } else if (path == "ReleaseImageRef") {
            Surface* ref = image;
            EXPECT_EQ(0, device.ReleaseImageRef(&ref));
        } else if (path == "by owner") {
            device.ReleaseDrawablesByOwner(2, 1);
        } else {
            device.DestroyAllObjects();
        }
        ASSERT_NE(-1, m_poison.FreedAt(image));

        // A non-null start value proves that GetBackground reports the missing image by writing
        // null.
        Surface* background = reinterpret_cast<Surface*>(1);
        canvas->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(nullptr, background);
        // Marks the whole canvas for drawing again, so the redraw has to visit the places where
        // the deleted image was used instead of keeping the old pixels.
        canvas->InvalidateAll();
        EXPECT_EQ(0, canvas->Redraw(nullptr, nullptr, 0, 0));
        device.DrawingList().Draw(nullptr, nullptr, &device);
        EXPECT_EQ(0, device.RestoreObjects(false));
        EXPECT_EQ(0x336699u, screen->GetImage()->GetPixel(25, 25) & 0xFFFFFFu);
        // DestroyAllObjects deletes the sprite as well, so it may be read only if it has not been
        // freed. On the other paths it survives and must have let go of its image.
        if (m_poison.FreedAt(sprite) == -1) EXPECT_EQ(nullptr, sprite->GetImage());
    }

    // The list holds plain character pointers, but the loop variable is a std::string, so the
    // comparisons below are by text and not by address.
    for (const std::string& path : {"ReleaseFont", "ReleaseAllFonts", "destructor"}) {
        SCOPED_TRACE(path);
        Font* kept = nullptr;
        {
            ScreenDevice device;
            Font* font = nullptr;
            ASSERT_EQ(0, device.CreateGdiFont(&font, "Arial", 12));
            DefaultFont = font;
            if (path == "ReleaseFont") {
                EXPECT_EQ(0, device.ReleaseFont(&font));
            } else if (path == "ReleaseAllFonts") {
                device.ReleaseAllFonts();
            }
            // On the destructor path nothing has been released yet, so the default font is still
            // the first one and there is nothing to check.
            if (path != "destructor") EXPECT_EQ(nullptr, DefaultFont);
            ASSERT_EQ(0, device.CreateGdiFont(&kept, "Arial", 12));
            DefaultFont = kept;
            if (path != "destructor") {
                Font* other = nullptr;
                ASSERT_EQ(0, device.CreateGdiFont(&other, "Arial", 14));
                EXPECT_EQ(0, device.ReleaseFont(&other));
                // DefaultFont is cleared only when the font being deleted is the default one.
                EXPECT_EQ(kept, DefaultFont) << "another font leaves it";
            }
        }
        // The device has just been destroyed with the kept font as default, so in all three rounds
        // the destructor must have cleared the pointer.
        EXPECT_EQ(nullptr, DefaultFont);
    }
}

// A screen's own picture (its back buffer, a member of the screen) is what a sprite made on the
// screen's word, its clone and a canvas background set from that word show. Every path that
// deletes the screen resets them as it does for a released image, and the canvas that showed
// them draws its background colour there.
TEST_F(ScreenDeviceObjects, ReleasedScreenLeavesNoSpriteOrBackgroundOnItsPicture) {
    for (const std::string& path : {"ReleaseImage", "by owner", "destroy all"}) {
        SCOPED_TRACE(path);
        ScreenDevice device;
        MemoryScreen* shown = nullptr;
        device.objectOwnerKey = 1;
        ASSERT_EQ(0, device.CreateGdiScreenSimple(&shown, 32, 32, 32, 1));
        // The screen that is looked at afterwards has key 1 and a pin, while the one to be deleted
        // has key 2 and none. Release by owner and DestroyAllObjects therefore remove only the
        // second screen.
        ASSERT_TRUE(device.Pin(W(static_cast<Surface*>(shown))));
        device.objectOwnerKey = 2;
        MemoryScreen* second = nullptr;
        ASSERT_EQ(0, device.CreateGdiScreenSimple(&second, 32, 32, 32, 1));
        // The picture belongs to the second screen and goes when the screen does, so resetting
        // only the users of the released surface itself would miss the sprites and the background
        // that point at the picture.
        Image* const picture = second->GetImage();
        ASSERT_NE(nullptr, picture);
        picture->FillValue(0xFFFF0000, nullptr);

        Canvas* const canvas = shown->GetCanvas();
        ASSERT_NE(nullptr, canvas);
        canvas->SetBackgroundColour(0x00336699, false);
        Sprite* sprite = nullptr;
        const RECT quarter = {0, 0, 16, 16};
        ASSERT_EQ(0, device.CreateSprite(&sprite, picture, &quarter, 0, 0));
        Sprite* clone = nullptr;
        ASSERT_EQ(0, device.CloneSprite(&clone, sprite));
        // The sprite covers 0 to 15 and the moved clone 16 to 31 in both directions, so pixel 8, 8
        // belongs to the sprite alone and pixel 24, 24 to the clone alone.
        clone->SetPosition(16, 16);
        ASSERT_EQ(0, canvas->Sprites().Add(sprite, 1, 0));
        ASSERT_EQ(0, canvas->Sprites().Add(clone, 2, 0));
        ASSERT_EQ(0, canvas->InvalidateAll());
        ASSERT_EQ(0, canvas->Redraw(nullptr, nullptr, 0, 0));
        ASSERT_EQ(0xFF0000u, shown->GetImage()->GetPixel(8, 8) & 0xFFFFFFu) << "the sprite";
        ASSERT_EQ(0xFF0000u, shown->GetImage()->GetPixel(24, 24) & 0xFFFFFFu) << "the clone";

        // The same picture as the background of another screen's canvas.
        MemoryScreen* backed = nullptr;
        // Back to key 1, or the release by owner for key 2 would ask for this screen as well.
        device.objectOwnerKey = 1;
        ASSERT_EQ(0, device.CreateGdiScreenSimple(&backed, 32, 32, 32, 1));
        ASSERT_TRUE(device.Pin(W(static_cast<Surface*>(backed))));
        ASSERT_TRUE(backed->GetCanvas()->SetSource(picture, 0, 0, false));

        if (path == "ReleaseImage") {
            EXPECT_EQ(0, device.ReleaseImage(second));
        } else if (path == "by owner") {
            device.ReleaseDrawablesByOwner(2, 1);
        } else {
            device.DestroyAllObjects();
        }
        ASSERT_NE(-1, m_poison.FreedAt(second));

        Surface* background = reinterpret_cast<Surface*>(1);
        backed->GetCanvas()->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(nullptr, background);
        EXPECT_EQ(0, backed->GetCanvas()->InvalidateAll());
        EXPECT_EQ(0, backed->GetCanvas()->Redraw(nullptr, nullptr, 0, 0));
        EXPECT_EQ(0, canvas->InvalidateAll());
        EXPECT_EQ(0, canvas->Redraw(nullptr, nullptr, 0, 0));
        // Both pixels were red before the release. The masks drop the top byte, so only the colour
        // is compared.
        EXPECT_EQ(0x336699u, shown->GetImage()->GetPixel(8, 8) & 0xFFFFFFu);
        EXPECT_EQ(0x336699u, shown->GetImage()->GetPixel(24, 24) & 0xFFFFFFu);
        // DestroyAllObjects frees both sprites, so each is read only if it is still alive; on the
        // other two paths both are, and each must have dropped the picture.
        for (Sprite* held : {sprite, clone}) {
            if (m_poison.FreedAt(held) == -1) EXPECT_EQ(nullptr, held->GetImage());
        }
    }
}

// With nothing listed there is no object whose restoring could fail, so the answer has to be 0.
// The argument is true here, where the released-image test passes false.
TEST_F(ScreenDeviceObjects, RestoreOnEmptyListsAnswersTheStatePass) {
    ScreenDevice device;
    EXPECT_EQ(0, device.RestoreObjects(true));
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
