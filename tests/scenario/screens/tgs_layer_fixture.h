// A bound and opened frame on its own screens with the screen archive and the layer archive, its
// layer services over a registry that holds the stand-in "bg_anime" and bg_zoom assist, and a
// host whose frame function steps the layer scheduler.
#pragma once

#include <cstring>
#include <memory>

#include "graphics/image/image.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "tests/scenario/tgs/tgs_screen_fixture.h"
#include "tests/support/layer_test_content.h"

namespace tgsscreen {

class TgsLayerTest : public TgsScreenTest {
protected:
    void SetUp() override {
        TgsScreenTest::SetUp();
        MountScreenArchive();
        ASSERT_TRUE(testsupport::LayerArchive(testsupport::DefaultLayerPictures()).Write(Game("LAYER.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("LAYER.QPK", 0, false, true, nullptr));
        ASSERT_EQ(0, registry.RegisterBuiltin(&testsupport::CreateFakeBgAnime, "bg_anime", 0, nullptr, nullptr, 0));
        ASSERT_EQ(0, registry.RegisterBuiltin(&testsupport::CreateFakeBgAnime, "bg_zoom", 0, nullptr,
                                              reinterpret_cast<EffectAssistFunc>(&testsupport::FakeZoomAssist), 0));
        layered.layers.registry = &registry;
        layered.layers.characters = {"AKA", "AOI", "KEI", "RIN", "SAE", "TOMO", "YUI", "MOB"};
        stepping.screenServices = &layered;
        stepping.stepped = &layered.layers.scheduler;
        testsupport::FakeBgAnime::RefuseSetup() = 0;
        frame = std::make_unique<TgsFrame>(stepping);
        ASSERT_EQ(0, frame->BindScreen(0));
        ASSERT_EQ(0, frame->OpenScreen(false));
    }
    void TearDown() override {
        frame.reset();
        TgsScreenTest::TearDown();
    }

    Canvas* CanvasOf(std::int32_t page) { return frame->PageScreen(page)->GetCanvas(); }
    SpriteSlot* Slot(std::int32_t index, std::int32_t page = 0, std::int32_t group = 0) {
        return frame->GetSlot(index, page, group);
    }
    // The priority the slot's sprite has in its list.
    static std::uint32_t PriorityOf(const SpriteSlot& slot) {
        SpriteListNode* node = slot.sprite && slot.sprite->List() ? slot.sprite->List()->Find(slot.sprite) : nullptr;
        return node ? node->priority : 0xFFFFFFFFu;
    }
    static std::unique_ptr<Image> CopyOf(const Image* image) {
        auto copy = std::make_unique<Image>();
        EXPECT_EQ(0, copy->CopyFrom(image, kImageLikeSource));
        return copy;
    }
    // What the page's canvas paints into its screen now, all of it drawn again.
    std::unique_ptr<Image> Painted(std::int32_t page) {
        Canvas* canvas = CanvasOf(page);
        canvas->InvalidateAll();
        canvas->Redraw(nullptr, nullptr, 0, 0);
        return CopyOf(canvas->Target());
    }
    static bool SamePixels(Image* a, Image* b) {
        if (!a || !b || a->Width() != b->Width() || a->Height() != b->Height()) return false;
        for (std::int32_t y = 0; y < a->Height(); ++y) {
            if (std::memcmp(a->Row(y), b->Row(y), static_cast<std::size_t>(a->Width()) * 4) != 0) return false;
        }
        return true;
    }

    EffectRegistry registry;
    testsupport::LayeredScreenServices layered;
    testsupport::SteppingTgsHost stepping;
};

}  // namespace tgsscreen
