// A voiced line of a scene in the started program: its click wait enters the scene shown (the
// field background) into the history, so that the history's voice button has the scene's picture
// to show; a quick save from the keys carries it, and after a quick load the rebuilt scene shows
// the same screen and text and the history still holds the scene's picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/image/image.h"
#include "scenario/tgs/text_history_store.h"
#include "tests/game/app/scene_program.h"
#include "tools/content/content_files.h"

namespace gameapptest {
namespace SORAHANE_TEST_FILE {
namespace {

// The field's voiced line, whose line first brings in the field (`background`), then a second line.
std::string Scene(const std::string& background) {
    return "*start\n"
           ".line\n" +
           background +
           "[25 \"ソラ\", \"V_FIELD\"]「野原に着いた。」[16]\n"
           ".line\n"
           "[25 \"ソラ\"]「二行目です。」[16]\n";
}

// Frames a shown line is left to settle (its reveal) before the screen is read. After a load the
// line runs again from its start, its transition too; the load's notice slides in and out again
// within two seconds, and frames come at most 60 a second.
constexpr int kSettleFrames = 60;
constexpr int kSettleFramesAfterLoad = 150;

const HistoryEntry* SceneEntry(TgsFrame& frame) {
    for (std::int32_t i = 0; i < frame.History().Count(); ++i) {
        const HistoryEntry* entry = frame.History().Entry(i);
        if (entry && entry->kind == TextHistoryStore::kSceneSnapshot) return entry;
    }
    return nullptr;
}

// The scene's picture as the history's voice button shows it, sampled at its corners and middle.
std::vector<std::uint32_t> ScenePicture(TgsFrame& frame, const HistoryEntry& entry) {
    Image target;
    if (target.Create(1024, 576, 32, 0) != 0) return {};
    frame.RenderSceneSnapshot(entry, &target);
    std::vector<std::uint32_t> samples;
    for (const auto& point : {std::pair<int, int>{0, 0}, {1023, 0}, {0, 575}, {1023, 575}, {512, 288}})
        samples.push_back(reinterpret_cast<const std::uint32_t*>(target.Row(point.second))[point.first] & 0xFFFFFF);
    return samples;
}

std::vector<std::uint32_t> ScreenPixels(TgsFrame& frame) {
    std::vector<std::uint32_t> pixels;
    Image* image = frame.Screen() ? frame.Screen()->GetImage() : nullptr;
    if (!image || !image->Bits() || image->Depth() != 32) return pixels;
    for (std::int32_t y = 0; y < image->Height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image->Row(y));
        for (std::int32_t x = 0; x < image->Width(); ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
    return pixels;
}

// Pixels that differ by more than a rounding step in some channel (text blended through the
// reveal and drawn at once by the rebuild differ by a few steps at its edges).
int Differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        bool differs = false;
        for (int shift : {0, 8, 16}) {
            const int ca = static_cast<int>(a[i] >> shift & 0xFF);
            const int cb = static_cast<int>(b[i] >> shift & 0xFF);
            differs = differs || ca - cb > 16 || cb - ca > 16;
        }
        count += differs;
    }
    return count;
}

// Pixels of the lower third that are neither the field nor the window's frame: the text.
int TextPixels(const std::vector<std::uint32_t>& screen) {
    int count = 0;
    for (std::size_t i = 1024 * 400; i < screen.size(); ++i)
        count += screen[i] != kSceneField &&
                 screen[i] != (testsupport::TgsScreenArchive::kFrameColours[0] & 0xFFFFFF);
    return count;
}

struct FieldEntrance {
    const char* name;
    const char* line;
};

class TgsSceneHistoryProgram : public ::testing::TestWithParam<FieldEntrance> {};

const FieldEntrance kFieldEntrances[] = {
    {"AtOnce", "[35 \"BG/FIELD.ELG\", 0]\n"},
    // The back page takes the field and a cross brings it to the front: the screen and its
    // partner have exchanged canvases when the line is saved.
    {"ThroughACrossTransition", "[104 \"BG/FIELD.ELG\", 800]\n[94 1]\n"},
};

INSTANTIATE_TEST_SUITE_P(FieldEntrances, TgsSceneHistoryProgram, ::testing::ValuesIn(kFieldEntrances),
                         [](const ::testing::TestParamInfo<FieldEntrance>& info) { return info.param.name; });

TEST_P(TgsSceneHistoryProgram, AVoicedLineKeepsTheScenesPictureThroughAQuickSaveAndLoad) {
    SavedStartupGlobals saved;
    SceneProgram scene(std::string("TgsSceneHistory") + GetParam().name, Scene(GetParam().line));
    ASSERT_EQ(0, scene.program.start);
    ASSERT_EQ(0, scene.program.scripts);
    QuickSaveAndLoad quick(scene);

    struct Seen {
        std::vector<std::uint32_t> picture;
        std::vector<std::uint32_t> screen;
    } before, after;
    int stage = 0;
    int settled = 0;
    scene.program.AddFrameHand([&] {
        TgsFrame* const frame = TgsFrame::Current();
        if (!frame || !frame->Screen()) return false;
        switch (stage) {
        case 0: {  // the voiced line waits: look, then save and load it
            const HistoryEntry* entry = SceneEntry(*frame);
            if (!entry || ++settled < kSettleFrames) return false;
            before.picture = ScenePicture(*frame, *entry);
            before.screen = ScreenPixels(*frame);
            break;
        }
        case 1:  // MAIN read the save and the rebuilt scene runs the voiced line again
            if (!quick.Step()) return false;
            settled = 0;
            break;
        case 2: {  // the line waits for its click again: look again, then read on
            if (frame->Modes().resuming) return false;
            const HistoryEntry* entry = SceneEntry(*frame);
            if (!entry || ++settled < kSettleFramesAfterLoad) return false;
            after.picture = ScenePicture(*frame, *entry);
            after.screen = ScreenPixels(*frame);
            scene.HoldKey(kFastForwardKey);
            ++stage;
            return true;
        }
        }
        ++stage;
        return false;
    });
    ASSERT_EQ(kStepYielded, scene.Play());
    EXPECT_EQ(3, stage) << "the hand stopped at this stage";
    ExpectLoadedOnceAndEnded(scene);

    const std::vector<std::uint32_t> field(5, kSceneField);
    EXPECT_EQ(field, before.picture) << "the history's picture of the voiced line's scene";
    EXPECT_EQ(field, after.picture) << "the same after the save and the load";
    ASSERT_FALSE(before.screen.empty());
    EXPECT_GT(TextPixels(before.screen), 0) << "the line's text shows";
    // The rebuilt screen: the same background, window and text; only the wait cursor's
    // animation (16 x 16) may stand at another cell.
    const int differing = Differing(before.screen, after.screen);
    EXPECT_GE(differing, 0);
    EXPECT_LE(differing, 16 * 16);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace gameapptest
