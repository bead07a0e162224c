// The resolver through which effects map words to objects: the trusting one in place by
// default, and an installed one answering instead.
#include <gtest/gtest.h>

#include <cstdint>

#include "effects/interfaces/effect_word_resolver.h"
#include "framework/interfaces/deleting_destructor.h"
#include "graphics/sprites/fill_rect_sprite.h"
#include "graphics/sprites/sprite.h"
#include "tests/effects/screen_effect_fixture.h"
#include "tests/support/script_words.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::WordOf;

// Answers null or false to every request and ignores the take-over calls, so a non-null object
// from EffectWords() shows that this resolver is not the one in place.
class RefusingResolver final : public WithDeletingDestructor<RefusingResolver, EffectWordResolver> {
public:
    Sprite* XM_METHOD ImageSprite(std::uint32_t) override { return nullptr; }
    ScreenBuffer* XM_METHOD ScreenBufferOf(std::uint32_t) override { return nullptr; }
    QadAnimation* XM_METHOD Animation(std::uint32_t) override { return nullptr; }
    const char* XM_METHOD Text(std::uint32_t) override { return nullptr; }
    void* XM_METHOD OutWord(std::uint32_t, std::uint32_t) override { return nullptr; }
    Image* XM_METHOD Picture(std::uint32_t) override { return nullptr; }
    bool XM_METHOD CanTakeOver(Sprite*) override { return false; }
    void XM_METHOD TakeOver(Sprite*) override {}
    void XM_METHOD KeepSurface(Surface*) override {}
};

using EffectWordResolverTest = effecttest::ScreenEffectTest;

TEST_F(EffectWordResolverTest, TrustingResolverTakesLiveObjectsByFamily) {
    Sprite sprite;
    FillRectSprite fill;
    EffectWordResolver* words = EffectWords();
    EXPECT_EQ(&sprite, words->ImageSprite(WordOf(&sprite)));
    EXPECT_EQ(nullptr, words->ImageSprite(WordOf(&fill))) << "a fill sprite is no image sprite";
    EXPECT_EQ(nullptr, words->ImageSprite(0));
    // The two pointers name different base parts of one screen object, so their addresses differ.
    // The word carries the Surface address, and the resolver has to convert it to the buffer part;
    // handing the address back unchanged would fail.
    ScreenBuffer* buffer = &m_screen[1];
    Surface* surface = &m_screen[1];
    EXPECT_EQ(buffer, words->ScreenBufferOf(WordOf(surface))) << "the screen's buffer, not its address";
    EXPECT_NE(static_cast<const void*>(buffer), static_cast<const void*>(surface));
    Image image;
    ASSERT_EQ(0, image.Create(4, 4, 32, 0));
    // An Image is a Surface as well but has no screen buffer, so the answer is null and not a
    // wrongly adjusted pointer.
    EXPECT_EQ(nullptr, words->ScreenBufferOf(WordOf(static_cast<Surface*>(&image))));
    const char text[] = "P1";
    EXPECT_EQ(text, words->Text(WordOf(text)));
    std::int32_t out = 0;
    EXPECT_EQ(&out, words->OutWord(WordOf(&out), 4));
}

TEST_F(EffectWordResolverTest, InstalledResolverAnswersUntilReplaced) {
    RefusingResolver refusing;
    // The refusing resolver lives on the stack, so it has to be replaced before this test returns.
    EffectWordResolver* previous = InstallEffectWordResolver(&refusing);
    Sprite sprite;
    EXPECT_EQ(nullptr, EffectWords()->ImageSprite(WordOf(&sprite)));
    // Installing returns the resolver being replaced, which is the refusing one here.
    EXPECT_EQ(&refusing, InstallEffectWordResolver(nullptr));
    EXPECT_EQ(&sprite, EffectWords()->ImageSprite(WordOf(&sprite))) << "null brings back the trusting one";
    // Puts back whatever was in place before, so later tests see the same resolver.
    InstallEffectWordResolver(previous);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
