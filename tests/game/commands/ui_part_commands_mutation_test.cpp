// The UI-part commands (685-722) fed fixed-seed blocks of hostile words: edge numbers, words at
// and past the edges of script memory, a page that faults, live and deleted parts of several
// types, live and released fonts, images and screens, and texts that run to their region's end
// unterminated. A command answers one of its listed values; it never crashes and never writes
// outside script memory (guard bytes around the region show it). Sizes are kept small so that
// no part asks for a picture of gigabytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "tests/game/commands/ui_part_command_fixture.h"
#include "tests/support/command_doubles.h"

namespace uicmdtest {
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
Listed Any() {
    return [](std::int32_t) { return true; };
}

class UiPartCommandMutation : public UiPartCommandTest {
protected:
    void SetUp() override {
        UiPartCommandTest::SetUp();
        m_forged.Revoke();
        const std::uint32_t start = WordOf(m_region.Bytes());
        const std::uint32_t end = start + commandtest::GuardedRegion::kSize;
        m_edges = {0u, 1u, 2u, 3u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu, 65535u, 4096u,
                   start + 256, start + 300, end - 1, end - 4, end, m_forged.Word(), m_forged.Word(100)};
        m_texts = {Text("a.bmp"), Text(""), Text(kGothic), Text("W\x88\x9F")};
        std::memset(m_region.Bytes() + commandtest::GuardedRegion::kSize - 16, 'u', 16);
        m_texts.push_back(end - 16);
        m_font = NewFont();
    }

    // Live and deleted objects of every family the commands take.
    void MakeObjects() {
        m_objects.clear();
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::uint32_t> words = {NewFont(), NewImage(16, 8), NewScreen(32, 24), NewFrameButton(),
                                                NewSlider(), NewList(m_font),
                                                static_cast<std::uint32_t>(Call(699, {1, 2, 30, 40, 0xFFFFFFFFu}))};
            if (pass == 0) {
                ReleaseFont(words[0]);
                ReleaseSurface(words[1]);
                ReleaseSurface(words[2]);
                for (std::size_t i = 3; i < words.size(); ++i) m_panel.RemovePart(Part(words[i]));
            }
            m_objects.insert(m_objects.end(), words.begin(), words.end());
        }
    }

    std::uint32_t Pick(std::mt19937& random) {
        switch (random() % 6) {
        case 0: return m_texts[random() % m_texts.size()];
        case 1: return static_cast<std::uint32_t>(random() % 16) - 2;
        case 2:
        case 3: return m_objects[random() % m_objects.size()];
        default: return m_edges[random() % m_edges.size()];
        }
    }

    bool Known(std::uint32_t word) const {
        return std::find(m_texts.begin(), m_texts.end(), word) != m_texts.end() ||
               std::find(m_objects.begin(), m_objects.end(), word) != m_objects.end();
    }
    bool IsLivePart(std::int32_t word) { return Part(static_cast<std::uint32_t>(word)) != nullptr; }

    void Run(const std::map<int, Listed>& listed, int rounds) {
        std::mt19937 random(20261211);
        MakeObjects();
        for (const auto& [opcode, isListed] : listed) {
            for (int round = 0; round < rounds; ++round) {
                if (round % 10 == 9) MakeObjects();
                std::vector<std::uint32_t> words(20);
                for (std::uint32_t& word : words) word = Pick(random);
                // Widths, heights, lengths and margins stay small (objects and texts stay).
                for (std::size_t at = 2; at < 10; ++at) {
                    if (words[at] > 400 && !Known(words[at])) words[at] = random() % 300;
                }
                const std::int32_t result = Call(opcode, words);
                ASSERT_TRUE(isListed(result)) << "opcode " << opcode << " answered " << result;
                ASSERT_TRUE(m_region.GuardsIntact()) << "opcode " << opcode << " round " << round;
                ASSERT_FALSE(TakeScriptFault()) << "opcode " << opcode;
            }
        }
    }

    testsupport::NoAccessPage m_forged;
    std::vector<std::uint32_t> m_edges;
    std::vector<std::uint32_t> m_texts;
    std::vector<std::uint32_t> m_objects;
    std::uint32_t m_font = 0;
};

TEST_F(UiPartCommandMutation, CreationAnswersALivePartOrItsFailureAndKeepsEveryGuard) {
    const Listed made = [this](std::int32_t r) { return r == 0 || IsLivePart(r); };
    const Listed madeOrNoImage = [this](std::int32_t r) { return r == 0 || r == -1 || IsLivePart(r); };
    std::map<int, Listed> listed;
    for (int opcode = 685; opcode <= 701; ++opcode) listed[opcode] = made;
    listed[687] = madeOrNoImage;
    listed[689] = madeOrNoImage;
    listed[695] = Any();
    Run(listed, 20);
}

TEST_F(UiPartCommandMutation, PanelAndGroupCommandsAnswerListedValuesAndKeepEveryGuard) {
    const Listed zero = OneOf({0});
    const Listed flag = OneOf({0, 1});
    const std::map<int, Listed> listed = {
        {702, flag},  {703, zero}, {704, flag}, {705, zero},           {706, OneOf({-1, 0, 1, 2, 3, 4})},
        {707, Any()}, {708, OneOf({0, 1, 2, 3})}, {709, zero}, {710, zero}, {711, zero},
        {712, flag},  {713, zero}, {714, zero}, {715, OneOf({0, 1, 2})}, {716, OneOf({-1, 0, 1, 2, 3})},
        {717, flag},  {718, zero}, {720, Any()}, {721, OneOf({-1, 0, 1})}, {722, OneOf({0, 1})},
    };
    Run(listed, 30);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
}  // namespace uicmdtest
