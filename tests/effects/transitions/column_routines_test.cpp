// The routines that draw a picture column by column, on a picture a screen wide (its rows 4096
// bytes apart), in every pixel configuration: the picture they leave equals the model's pieces
// drawn one by one with the image primitives, however the routine walks them, also where the
// picture is drawn onto itself and a column reads what an earlier one drew.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "effects/transitions/transition_routines.h"
#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "tests/effects/transitions/transition_drawing_model.h"
#include "tests/effects/transitions/wave_model.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/coded_picture.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::CodedPicture;
using testsupport::PixelConfig;
using testsupport::PixelConfigScope;

constexpr std::int32_t kWidth = 1024, kSourceHeight = 24, kTargetHeight = 32;

// A piece as the routine hands it to its primitive; size.cx 0: unstretched.
struct Drawn {
    RECT rect;
    SIZE size;
    std::int32_t x, y;
};

class ColumnRoutines : public ::testing::TestWithParam<PixelConfig> {
protected:
    void SetUp() override {
        m_scope = std::make_unique<PixelConfigScope>(GetParam());
        ASSERT_TRUE(m_scope->Ready());
        g_mathTables = &m_tables;
    }
    void TearDown() override {
        g_mathTables = nullptr;
        m_scope.reset();
    }

    std::vector<Drawn> Pieces(std::int32_t routine, std::int32_t p, POINT at) {
        std::vector<Drawn> out;
        if (routine == 3) {
            for (const transtest::WavePiece& m : transtest::WaveModel(3, kWidth, kSourceHeight, p,
                                                                      at.x, at.y))
                out.push_back({m.rect, m.size, m.x, m.y});
            return out;
        }
        transtest::ModelWorld world;
        world.cosine = m_tables.CosFixed();
        for (const transtest::ModelPiece& m :
             transtest::ModelRoutinePieces(routine, kWidth, kSourceHeight, p, at.x, at.y, world))
            out.push_back({m.rect, SIZE{0, 0}, m.at.x, m.at.y});
        return out;
    }

    // The routine on `target` from `source` (which may be `target` itself) against the model's
    // pieces drawn one by one on `expected` from `expectedSource`.
    void Compare(std::int32_t routine, std::int32_t p, std::int32_t mode, POINT at, Image& target,
                 Surface* source, Image& expected, Surface* expectedSource) {
        std::ostringstream what;
        what << "routine " << routine << " p " << p << " mode " << mode << " at " << at.x << ","
             << at.y << (source == &target ? ", onto itself" : "");
        for (const Drawn& d : Pieces(routine, p, at)) {
            RECT r = d.rect;
            SIZE size = d.size;
            if (size.cx && mode == 0)
                expected.StretchBlit(expectedSource, &size, d.x, d.y, &r, false);
            else if (size.cx)
                expected.StretchAlphaBlend(expectedSource, &size, d.x, d.y, &r, false);
            else if (mode == 0)
                expected.Blit(expectedSource, d.x, d.y, &r, false);
            else
                expected.AlphaBlend(expectedSource, d.x, d.y, &r, false);
        }
        ASSERT_EQ(0, RunTransitionEffect(routine, &target, source, p, at.x, at.y, mode, nullptr))
            << what.str();
        for (std::int32_t y = 0; y < target.Height(); ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                ASSERT_EQ(testsupport::PixelAt(expected, x, y), testsupport::PixelAt(target, x, y))
                    << what.str() << ": pixel " << x << "," << y;
    }

    MathTables m_tables;

private:
    std::unique_ptr<PixelConfigScope> m_scope;
};

constexpr std::int32_t kColumnRoutines[] = {0, 3, 17, 19, 35, 36, 37, 38};
constexpr std::int32_t kProgress[] = {1, 40, 128, 200, 255};
constexpr POINT kPlaces[] = {{0, 4}, {-7, 2}};

TEST_P(ColumnRoutines, DrawWhatTheirPiecesDrawOneByOne) {
    for (std::int32_t routine : kColumnRoutines)
        for (std::int32_t p : kProgress)
            for (std::int32_t mode : {0, 1})
                for (const POINT& at : kPlaces) {
                    Image target, expected, source;
                    ASSERT_TRUE(CodedPicture(target, kWidth, kTargetHeight, 0x55));
                    ASSERT_TRUE(CodedPicture(expected, kWidth, kTargetHeight, 0x55));
                    // Half-transparent in mode 1, so a pixel drawn twice shows it.
                    ASSERT_TRUE(
                        CodedPicture(source, kWidth, kSourceHeight, mode == 1 ? 0x80 : 0xFF));
                    Compare(routine, p, mode, at, target, &source, expected, &source);
                }
}

// Moved one column over onto itself, each column reads one an earlier column has drawn.
TEST_P(ColumnRoutines, OntoTheirOwnPictureDrawWhatTheirPiecesDrawOneByOne) {
    for (std::int32_t routine : {3, 36})
        for (std::int32_t p : {40, 200})
            for (std::int32_t mode : {0, 1}) {
                Image target, expected;
                ASSERT_TRUE(CodedPicture(target, kWidth, kSourceHeight, mode == 1 ? 0x80 : 0xFF));
                ASSERT_TRUE(
                    CodedPicture(expected, kWidth, kSourceHeight, mode == 1 ? 0x80 : 0xFF));
                Compare(routine, p, mode, POINT{1, 0}, target, &target, expected, &expected);
            }
}

INSTANTIATE_TEST_SUITE_P(Configs, ColumnRoutines,
                         ::testing::ValuesIn(testsupport::kPixelConfigs),
                         testsupport::PixelConfigTestName);

}  // namespace
}  // namespace SORAHANE_TEST_FILE
