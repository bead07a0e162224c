// The TGS frame's state in the engine's save files and choice snapshot: written last, read with
// the other parts and committed only when every part has read, so that a state the frame
// refuses leaves the game as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scenario/tgs/tgs_frame.h"
#include "tests/game/save/save_test_game.h"
#include "tools/content/tob_writer.h"

namespace {

using gametest::SaveGame;

class EngineTgsState : public SaveGame {
protected:
    void SetUp() override {
        SaveGame::SetUp();
        m_engine->SetSaveServices(nullptr);
        m_appCfg.bytes[SaveAppCfg::kTextHistory] = 1;
        testsupport::TobWriter tob;
        for (int i = 0; i < 3; ++i) tob.Line().Text("line " + std::to_string(i) + "\n");
        m_files["SCRIPT\\M.TOB"] = tob.Bytes();
        TgsFrame::SetFileSourceForNewFrames([this](const std::string& path, TgsFileImage& image) {
            const auto found = m_files.find(path);
            if (found == m_files.end()) return false;
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(found->second);
            image.keeper = bytes;
            image.data = bytes->data();
            image.size = static_cast<std::uint32_t>(bytes->size());
            return true;
        });
        ASSERT_EQ(0, TgsFrame::CreateFrame(m_engine->Tgs(), 0));
        m_frame = TgsFrame::Current();
        ASSERT_NE(nullptr, m_frame);
        m_frame->History().Resize(8);
        ASSERT_EQ(0, m_frame->StartScript("M"));
    }
    void TearDown() override {
        TgsFrame::DestroyFrame();
        TgsFrame::SetFileSourceForNewFrames(nullptr);
    }

    // Text lines of the frame's history, oldest first.
    std::vector<std::string> History() {
        std::vector<std::string> lines;
        for (std::int32_t i = 0; i < m_frame->History().Count(); ++i) {
            const std::string& message = m_frame->History().Entry(i)->message;
            lines.push_back(message.substr(0, message.size() - 2));
        }
        return lines;
    }
    // The frame at line n, with a title and a history line of that name.
    void Reach(std::int32_t line, const char* text) {
        m_frame->Scenario().readFlagNumber = line;
        m_frame->SetSceneTitle(text);
        m_frame->History().AddTextLine(text, static_cast<std::uint32_t>(std::strlen(text)), 20, nullptr, nullptr, 0);
    }
    std::string Resumed() {
        const TgsModule* module = m_frame->Modules().current;
        const std::uint8_t* pc = m_frame->Pc();
        return module && pc ? std::string(reinterpret_cast<const char*>(pc), 6) : std::string();
    }

    std::map<std::string, std::vector<std::uint8_t>> m_files;
    TgsFrame* m_frame = nullptr;
};

TEST_F(EngineTgsState, ASaveFileBringsTheFrameBackToItsLine) {
    Reach(1, "saved");
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));
    Reach(2, "later");

    ASSERT_EQ(kSaveRead, m_engine->LoadSaveSlot(1, 1));
    EXPECT_STREQ("saved", m_frame->SceneTitle());
    EXPECT_EQ("line 1", Resumed());
    EXPECT_EQ((std::vector<std::string>{"saved"}), History());
}

TEST_F(EngineTgsState, ATitleOfFortyTwoByteCharactersComesBackWhole) {
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "場";
    Reach(1, wide.c_str());
    ASSERT_EQ(80u, std::strlen(m_frame->SceneTitle()));
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));
    Reach(2, "later");

    ASSERT_EQ(kSaveRead, m_engine->LoadSaveSlot(1, 1));
    EXPECT_EQ(wide, m_frame->SceneTitle());
}

TEST_F(EngineTgsState, AFrameStateThatDoesNotReadLeavesTheGameAsItWas) {
    Fill(0, 0x11);
    Reach(1, "saved");
    ASSERT_EQ(0, m_engine->WriteSaveFile(1, 1));
    Fill(0, 0x22);
    Reach(2, "later");
    const std::vector<std::uint8_t> variable = Value(0);
    const std::uint8_t* const pc = m_frame->Pc();

    // The module the state names is gone: the frame refuses the state after the variables and
    // the message history have read, and none of them is restored.
    m_files.erase("SCRIPT\\M.TOB");
    EXPECT_EQ(kSaveNotRestored, m_engine->LoadSaveSlot(1, 1));
    EXPECT_TRUE(variable == Value(0));
    EXPECT_STREQ("later", m_frame->SceneTitle());
    EXPECT_EQ(pc, m_frame->Pc());
    EXPECT_EQ((std::vector<std::string>{"saved", "later"}), History());
}

TEST_F(EngineTgsState, ReturningToTheLastChoiceKeepsTheHistoryOfTheWaySince) {
    Reach(0, "choice");
    ASSERT_EQ(0, m_engine->TakeChoiceSnapshot());
    Reach(2, "after");

    ASSERT_EQ(0, m_engine->ReturnToChoice());
    EXPECT_STREQ("choice", m_frame->SceneTitle());
    EXPECT_EQ("line 0", Resumed());
    EXPECT_EQ((std::vector<std::string>{"choice", "after"}), History())
        << "a snapshot without history leaves the frame's history alone";
}

}  // namespace
