// Sine stretches (2, 3) and row waves (23-26) against a piece model: in mode 2 the recorded
// pieces equal the model's list in order; in modes 0 and 1 the picture equals the model's
// pieces painted with the image primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/transitions/transition_routines.h"
#include "graphics/compose/math_tables.h"
#include "graphics/image/image.h"
#include "tests/effects/transitions/recording_surface_port.h"
#include "tests/effects/transitions/wave_model.h"
#include "tests/support/coded_picture.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::CodedPicture;
using testsupport::PixelAt;
using transtest::DirectDrawPicture;
using transtest::RecordingSurfacePort;
using transtest::WaveModel;
using transtest::WavePiece;

// Routines and WaveModel both read the cosine table through g_mathTables. The pointer refers to a
// member of the fixture, so it has to be cleared before the fixture is destroyed.
class WaveRoutines : public ::testing::Test {
protected:
    void SetUp() override { g_mathTables = &m_tables; }
    void TearDown() override { g_mathTables = nullptr; }
    MathTables m_tables;
};

constexpr std::int32_t kWaves[] = {2, 3, 23, 24, 25, 26};
// All lie from 1 to 255, where the pieces are really drawn; progress outside that range is tested
// separately. They cover both ends, the middle with its neighbours, and the quarters.
constexpr std::int32_t kPhases[] = {1, 2, 64, 127, 128, 129, 192, 255};
struct Shape {
    std::int32_t w, h;
};
// Odd sizes make the halving in the stretches round down, 13 / 2 = 6. The single pixel gives a
// half of 0 and a wave with just one line.
constexpr Shape kShapes[] = {{13, 7}, {16, 8}, {1, 1}};

TEST_F(WaveRoutines, Mode2PiecesEqualTheModelsListInOrder) {
    for (std::int32_t routine : kWaves) {
        for (const Shape& shape : kShapes) {
            for (std::int32_t p : kPhases) {
                // A fresh port for each combination starts with an empty list, so indices in blits
                // line up with those of the model.
                RecordingSurfacePort port;
                DirectDrawPicture destination, source;
                ASSERT_EQ(0, destination.Create(40, 30, 32, false));
                ASSERT_EQ(0, source.Create(shape.w, shape.h, 32, false));
                // Mode 0 is passed, yet the DirectDraw destination makes this a mode 2 draw. At y
                // = -2 the first rows lie above the destination and still have to be recorded,
                // since the model does not clip.
                ASSERT_EQ(0, RunTransitionEffect(routine, &destination, &source, p, 7, -2, 0,
                                                 nullptr));
                const auto model = WaveModel(routine, shape.w, shape.h, p, 7, -2);
                // Has to stop the test when it fails, because the loop below indexes the recorded
                // blits by the model's count.
                ASSERT_EQ(model.size(), port.blits.size()) << routine << " p " << p;
                for (std::size_t i = 0; i < model.size(); ++i) {
                    const WavePiece& m = model[i];
                    const transtest::PortBlit& b = port.blits[i];
                    SCOPED_TRACE(testing::Message() << "routine " << routine << " " << shape.w
                                                    << "x" << shape.h << " p " << p << " piece "
                                                    << i);
                    EXPECT_EQ(m.stretched, b.stretched);
                    EXPECT_EQ(m.x, b.x);
                    EXPECT_EQ(m.y, b.y);
                    EXPECT_EQ(m.rect.left, b.rect.left);
                    EXPECT_EQ(m.rect.top, b.rect.top);
                    EXPECT_EQ(m.rect.right, b.rect.right);
                    EXPECT_EQ(m.rect.bottom, b.rect.bottom);
                    // The model leaves the size of an unstretched piece at 0 by 0, so it is
                    // compared for stretched pieces only.
                    if (m.stretched) {
                        EXPECT_EQ(m.size.cx, b.size.cx);
                        EXPECT_EQ(m.size.cy, b.size.cy);
                    }
                }
            }
        }
    }
}

TEST_F(WaveRoutines, ImageModesShowTheModelsPiecesDrawnInOrder) {
    for (std::int32_t routine : kWaves) {
        for (const Shape& shape : kShapes) {
            for (std::int32_t p : kPhases) {
                for (std::int32_t mode : {0, 1}) {
                    Image destination, expected, source;
                    ASSERT_TRUE(CodedPicture(destination, 30, 20, 0x55));
                    ASSERT_TRUE(CodedPicture(expected, 30, 20, 0x55));
                    // With top byte 0x80 the source is half transparent, so mode 1 has to mix the
                    // colours and cannot pass by copying.
                    ASSERT_TRUE(CodedPicture(source, shape.w, shape.h, 0x80));
                    // The expected picture is painted with the Image's own primitives. This checks
                    // which pieces are drawn and how, and leaves clipping and rounding inside the
                    // primitives to their own rules. At progress 1 many pieces of the row waves
                    // fall partly or wholly outside the 30x20 picture.
                    for (const WavePiece& m : WaveModel(routine, shape.w, shape.h, p, 6, 4)) {
                        // Local copies, since the model's piece is const here and the primitives
                        // are handed addresses.
                        RECT rect = m.rect;
                        SIZE size = m.size;
                        if (m.stretched && mode == 0)
                            expected.StretchBlit(&source, &size, m.x, m.y, &rect, false);
                        else if (m.stretched)
                            expected.StretchAlphaBlend(&source, &size, m.x, m.y, &rect, false);
                        else if (mode == 0)
                            expected.Blit(&source, m.x, m.y, &rect, false);
                        else
                            expected.AlphaBlend(&source, m.x, m.y, &rect, false);
                    }
                    ASSERT_EQ(0, RunTransitionEffect(routine, &destination, &source, p, 6, 4,
                                                     mode, nullptr));
                    for (std::int32_t y = 0; y < 20; ++y)
                        for (std::int32_t x = 0; x < 30; ++x)
                            ASSERT_EQ(PixelAt(expected, x, y), PixelAt(destination, x, y))
                                << "routine " << routine << " " << shape.w << "x" << shape.h
                                << " p " << p << " mode " << mode << " pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(WaveRoutines, RowWaveEdgeCasesAndTheOppositeWave) {
    RecordingSurfacePort port;
    DirectDrawPicture destination, source;
    ASSERT_EQ(0, destination.Create(40, 30, 32, false));
    // 512 rows are one full period of waves 23 and 24, so each table entry is used once. The
    // destination is only 30 high, but all 512 rows still have to be issued.
    ASSERT_EQ(0, source.Create(4, 512, 32, false));
    ASSERT_EQ(0, RunTransitionEffect(23, &destination, &source, 1, 0, 0, 0, nullptr));
    ASSERT_EQ(512u, port.blits.size());
    // At progress 1 the swing is (255 - 1) * 2 = 508 pixels: full to the right at row 0, none a
    // quarter period on at row 128, full to the left at row 256.
    EXPECT_EQ(508, port.blits[0].x);
    EXPECT_EQ(0, port.blits[128].x);
    EXPECT_EQ(-508, port.blits[256].x);
    // Copied, because the port's list is cleared before the next wave is drawn.
    const std::vector<transtest::PortBlit> wave23 = port.blits;
    port.blits.clear();
    // 24 is 23 half a period on: row r of 24 moves as row r + 256 of 23.
    ASSERT_EQ(0, RunTransitionEffect(24, &destination, &source, 1, 0, 0, 0, nullptr));
    ASSERT_EQ(512u, port.blits.size());
    EXPECT_EQ(-508, port.blits[0].x);
    // The modulo wraps the second half: row 300 of wave 24 is compared with row 44 of wave 23.
    for (std::int32_t r = 0; r < 512; ++r) ASSERT_EQ(wave23[(r + 256) % 512].x, port.blits[r].x);
    // At 255 every row is in place.
    port.blits.clear();
    ASSERT_EQ(0, RunTransitionEffect(25, &destination, &source, 255, 3, 0, 0, nullptr));
    // The swing is 255 - 255 = 0, so only the x passed in remains.
    for (const auto& b : port.blits) ASSERT_EQ(3, b.x);
}

TEST_F(WaveRoutines, SineStretchAt255WidensTheMiddleRowByAboutOneHundredTwentyEighth) {
    RecordingSurfacePort port;
    DirectDrawPicture destination, source;
    ASSERT_EQ(0, destination.Create(40, 30, 32, false));
    // Two rows are enough for both extremes: row 0 lies at the start of the half wave and row 1 at
    // its peak. At progress 255 the peak factor is 1 + 2 / 256, so the width is 640 * 1.0078125 =
    // 645. Half of the growth is 2.5, cut to 2, which moves x from 10 to 8.
    ASSERT_EQ(0, source.Create(640, 2, 32, false));
    ASSERT_EQ(0, RunTransitionEffect(2, &destination, &source, 255, 10, 0, 0, nullptr));
    ASSERT_EQ(2u, port.blits.size());
    // Row 0: the sine is 0, the row keeps its width.
    EXPECT_EQ(640, port.blits[0].size.cx);
    EXPECT_EQ(10, port.blits[0].x);
    // Row 1 = H / 2: F = 1 + 2 / 256.
    EXPECT_EQ(645, port.blits[1].size.cx);
    EXPECT_EQ(8, port.blits[1].x);
}

TEST_F(WaveRoutines, WithoutMathTablesAnswerOneAfterTheWholeImageShortcut) {
    // Undoes what SetUp did, before any routine runs.
    g_mathTables = nullptr;
    RecordingSurfacePort port;
    DirectDrawPicture destination, source;
    ASSERT_EQ(0, destination.Create(40, 30, 32, false));
    ASSERT_EQ(0, source.Create(13, 7, 32, false));
    for (std::int32_t routine : kWaves) {
        port.blits.clear();
        // Progress 128 needs the cosine table, so the call must fail before it issues any piece.
        EXPECT_EQ(1, RunTransitionEffect(routine, &destination, &source, 128, 0, 0, 0, nullptr));
        EXPECT_TRUE(port.blits.empty());
        EXPECT_EQ(0, RunTransitionEffect(routine, &destination, &source, 0, 0, 0, 0, nullptr));
        EXPECT_EQ(0, RunTransitionEffect(routine, &destination, &source, 300, 0, 0, 0, nullptr));
        // Counts both calls above: progress 0 adds nothing and 300 adds one plain blit. Neither
        // needs the table, so the progress limits have to be handled before the table is looked
        // for.
        EXPECT_EQ(1u, port.blits.size());
    }
}

TEST_F(WaveRoutines, ProgressAtOrBelowZeroDrawsNothingAndFrom256ThePlainSource) {
    for (std::int32_t routine : kWaves) {
        for (std::int32_t p : {-1, 0, 256, 300}) {
            for (std::int32_t mode : {0, 1}) {
                Image destination, expected, source;
                ASSERT_TRUE(CodedPicture(destination, 30, 20, 0x55));
                ASSERT_TRUE(CodedPicture(expected, 30, 20, 0x55));
                ASSERT_TRUE(CodedPicture(source, 13, 7, 0x80));
                // At (-3, 15) the 13x7 source loses its first three columns and its last two rows,
                // so the plain draw is compared with clipping. For -1 and 0 the expected picture
                // stays as created.
                if (p >= 256 && mode == 0) expected.Blit(&source, -3, 15, nullptr, false);
                if (p >= 256 && mode == 1) expected.AlphaBlend(&source, -3, 15, nullptr, false);
                ASSERT_EQ(0, RunTransitionEffect(routine, &destination, &source, p, -3, 15, mode,
                                                 nullptr));
                for (std::int32_t y = 0; y < 20; ++y)
                    for (std::int32_t x = 0; x < 30; ++x)
                        ASSERT_EQ(PixelAt(expected, x, y), PixelAt(destination, x, y))
                            << routine << " p " << p;
            }
        }
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
