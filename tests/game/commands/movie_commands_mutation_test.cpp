// The movie commands (632-651) fed fixed-seed blocks of hostile words: names of movies that play,
// that are missing or that run to the region's end unterminated, edge numbers, words at the
// edges of script memory and on a page that faults, and the sprite movie's word while it lives
// and after it went, with the kind switched between the calls. A command answers one of its
// listed values; it never crashes and never writes outside script memory (the guard bytes
// around the region show it).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

#include "graphics/movie/sprite_movie.h"
#include "tests/game/commands/movie_command_fixture.h"
#include "tests/support/command_doubles.h"

namespace movietest {
namespace SORAHANE_TEST_FILE {
namespace {

using Listed = std::function<bool(std::int32_t result)>;

Listed OneOf(std::vector<std::int32_t> values) {
    return [values](std::int32_t r) {
        for (const std::int32_t v : values)
            if (v == r) return true;
        return false;
    };
}

constexpr std::int32_t kInvalid = static_cast<std::int32_t>(0x80070057);

class MovieCommandMutation : public MovieCommandTest {};

TEST_F(MovieCommandMutation, HostileWordsGetListedValuesAndKeepEveryGuard) {
    testsupport::NoAccessPage forged;
    forged.Revoke();
    const std::uint32_t start = WordOf(m_region.Bytes());
    const std::uint32_t end = start + commandtest::GuardedRegion::kSize;
    std::vector<std::uint32_t> texts = {Name("m.mpg"), Name("paint.mpg"), Name("none.mpg"), Name(""),
                                        Name("M.MPG"), Name("%s%s%s")};
    // The region's last bytes: a name that never ends inside it.
    std::memset(m_region.Bytes() + commandtest::GuardedRegion::kSize - 16, 'u', 16);
    texts.push_back(end - 16);
    const std::vector<std::uint32_t> edges = {0u,          1u,          2u,         0xFFFFFFFFu, 0x80000000u,
                                              0x7FFFFFFFu, 65535u,      0xFFFF0000u, end - 1,    end,
                                              forged.Word(), forged.Word(100)};
    std::uint32_t staleSprite = 0;

    const Listed control = OneOf({-1, 0, 1});
    const std::map<int, Listed> listed = {
        {kOpen, OneOf({0, 1, 2, 3, 4, 5, 6, 7, 8})},
        {kClose, OneOf({0})},
        {kLoop, OneOf({0})},
        {kPlay, control},
        {kStop, control},
        {kPause, control},
        {kResume, control},
        {kRect, OneOf({-1, 0, kInvalid})},
        {kPosition, OneOf({0, 40, 80, 120})},
        {kWidth, OneOf({0, 16})},
        {kHeight, OneOf({0, 8})},
        {kSeek, OneOf({-1, 0, kInvalid})},
        {kDuration, OneOf({0, 160})},
        {kState, OneOf({0, 1, 2, 3})},
        {kVolume, OneOf({-1, 0})},
        {kControl18, OneOf({-1, 0, 2})},
        {kControl19, OneOf({-1, 0, 2})},
        {kRate, OneOf({-1, 0})},
        {kFixedParam, OneOf({-1, 0})},
        {kSpriteMovie, [](std::int32_t r) {
             return r == 0 || static_cast<std::uint32_t>(r) == WordOf(static_cast<Drawable*>(ScriptSpriteMovie()));
         }},
    };

    std::mt19937 random(20261211);
    const auto pick = [&]() -> std::uint32_t {
        switch (random() % 5) {
        case 0: return texts[random() % texts.size()];
        case 1: return static_cast<std::uint32_t>(random() % 16) - 2;
        case 2: return ScriptSpriteMovie() ? WordOf(static_cast<Drawable*>(ScriptSpriteMovie())) : staleSprite;
        case 3: return static_cast<std::uint32_t>(random());
        default: return edges[random() % edges.size()];
        }
    };
    for (int round = 0; round < 30; ++round) {
        for (const auto& [opcode, isListed] : listed) {
            m_port.spriteMovies = random() % 2 != 0;
            std::vector<std::uint32_t> words(8);
            for (std::uint32_t& word : words) word = pick();
            // Mostly movies that exist, so that the other commands meet every kind.
            if (opcode == kOpen && random() % 3 != 0) words[0] = texts[random() % 2];
            if (opcode == kOpen) words[1] = random() % 3 == 0 ? pick() : random() % 2;
            if (ScriptSpriteMovie()) staleSprite = WordOf(static_cast<Drawable*>(ScriptSpriteMovie()));
            const std::int32_t result = Call(opcode, words);
            const bool faulted = TakeScriptFault();
            ASSERT_TRUE(faulted || isListed(result)) << "opcode " << opcode << " answered " << result;
            ASSERT_TRUE(m_region.GuardsIntact()) << "opcode " << opcode << " round " << round;
        }
    }
    // The run met every kind.
    EXPECT_GT(testsupport::MovieStandIn("DS_SPRITE.DLL").Count("GetDShowGdiSpriteCtrl"), 0);
    EXPECT_GT(testsupport::MovieStandIn("DS_PRIM.DLL").Count("GetDShowPrimCtrl"), 0);
    EXPECT_GT(testsupport::MovieStandIn("DS_MOVIE.DLL").Count("GetMovieObject"), 0);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace movietest
