/*
 * Checks the subtractive random generator against a reference model, against fixed draw values,
 * and as the script engine seeds it. The first three tests seed a local generator and compare its
 * draws in order, so one extra or skipped call to Next would shift the comparisons after it. The
 * last test works on the shared generator behind ScriptRandom(), which building a ScriptEngine
 * seeds again, so it leaves that state changed.
 */
#include "game/script/script_engine.h"
#include "effects/objects/subtractive_random.h"

#include <gtest/gtest.h>

#include "tests/support/random_models.h"

#include <cstdint>
#include <vector>

namespace {

using ModelGenerator = testsupport::SubtractiveModel;

TEST(SubtractiveRandom, MatchesTheModelWithTheSeedReducedToItsRange) {
    // The seeds lie on both sides of the modulus: 1000000000 reduces to 0, 1000000001 to 1, and
    // 0xFFFFFFFF (4294967295) to 294967295.
    const std::uint32_t seeds[] = {0, 1, 123456789, 999999999, 1000000000, 1000000001, 0xFFFFFFFFu};
    for (std::uint32_t seed : seeds) {
        SCOPED_TRACE(seed);
        SubtractiveRandom generator;
        generator.Seed(seed);
        EXPECT_EQ(seed % 1000000000u, generator.Seed());
        EXPECT_EQ(55, generator.Index());
        ModelGenerator model(seed % 1000000000u);
        // Past several refills of the table.
        for (int draw = 0; draw < 400; ++draw) {
            const std::uint32_t value = generator.Next();
            ASSERT_EQ(model.Next(), static_cast<std::int64_t>(value)) << "draw " << draw;
            ASSERT_LT(value, 1000000000u);
        }
    }
}

// Draws 1, 2, 3, 55, 56 and 200 after seeding, worked out by hand from the recurrence.
TEST(SubtractiveRandom, ExactDrawsOfKnownSeeds) {
    struct Case {
        std::uint32_t seed;
        std::uint32_t draws[6];
    };
    const Case cases[] = {
        {0, {692824711, 864580962, 30005235, 783916132, 613610054, 866982692}},
        {1, {89320604, 577544758, 463496939, 806007132, 849306556, 501727893}},
        {123456789, {494292288, 791992006, 863983691, 709715132, 929062132, 215602281}},
        {999999999, {296328818, 151617166, 596513531, 761825132, 377913552, 232237491}},
        {1000000001, {89320604, 577544758, 463496939, 806007132, 849306556, 501727893}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SubtractiveRandom generator;
        generator.Seed(c.seed);
        std::vector<std::uint32_t> draws;
        for (int draw = 1; draw <= 200; ++draw) {
            const std::uint32_t value = generator.Next();
            // Draws 55 and 56 stand on either side of the 55-word table's end, so a faulty refill
            // shows between them.
            if (draw <= 3 || draw == 55 || draw == 56 || draw == 200) draws.push_back(value);
        }
        EXPECT_EQ(std::vector<std::uint32_t>(c.draws, c.draws + 6), draws);
    }
}

// Why the seed is reduced: taken unreduced, a clock reading of 3,000,000,000 ms puts words
// outside the modulus into the table, and the draws leave their range from the first one on.
TEST(SubtractiveRandom, AnUnreducedLargeSeedWouldLeaveTheRange) {
    ModelGenerator unreduced(3000000000LL);
    const std::int64_t first = unreduced.Next();
    EXPECT_TRUE(first < 0 || first >= 1000000000) << first;
    SubtractiveRandom generator;
    generator.Seed(3000000000u);
    // The remainder here is 0, so this model starts just as seed 0 does.
    ModelGenerator reduced(3000000000LL % 1000000000);
    for (int draw = 0; draw < 400; ++draw) {
        const std::uint32_t value = generator.Next();
        ASSERT_EQ(reduced.Next(), static_cast<std::int64_t>(value)) << "draw " << draw;
        ASSERT_LT(value, 1000000000u);
    }
}

TEST(SubtractiveRandom, TheEngineSeedsTheSharedGenerator) {
    ScriptRandom().Seed(5);
    // One draw takes the shared generator past its freshly seeded state, so the index of 55 below
    // shows that the engine's constructor seeded it again.
    ScriptRandom().Next();
    ScriptEngine engine;
    EXPECT_EQ(55, ScriptRandom().Index());
    for (std::uint16_t i = 1; i <= 55; ++i) {
        EXPECT_LT(ScriptRandom().Word(i), 1000000000u);
    }
}

}  // namespace
