// What the UI-part operation command tests share: the animation-data fixture (a real screen
// device with fonts and images, a game folder read through the ELG loader, cell images, the second
// scheduler on a fake clock, a guarded script region) with a real panel of its own on a memory
// canvas, put where the commands find their parts and connected to the part notice, and a maker
// of each part type: index and thumb pictures for hit maps and select lists, a face strip for
// check parts, a message text for SOB windows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/commands/command_services.h"
#include "game/commands/ui_part_pins.h"
#include "graphics/text/font.h"
#include "scenario/text/message_text.h"
#include "scenario/ui/check_part_base.h"
#include "scenario/ui/ui_panel.h"
#include "tests/game/commands/animation_data_fixture.h"

namespace uiopstest {

using testsupport::WordOf;

// The message text the SOB window reads, owned by the test.
class TestMessageText final : public MessageText {};

inline constexpr std::int32_t kTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 111};

class UiPartOperationTest : public animcmdtest::AnimationDataCommandTest {
protected:
    void SetUp() override {
        AnimationDataCommandTest::SetUp();
        if (HasFatalFailure()) return;
        // An 8 x 2 index picture of regions 0-3, two pixels each, over a row of 255.
        std::vector<std::uint32_t> palette;
        for (std::uint32_t i = 0; i < 256; ++i) palette.push_back(0xFF000000u | i * 0x010101u);
        Write("MAP.ELG", testsupport::EncodeElgPicture(8, 8, 2, std::vector<std::uint32_t>(16, 0), palette,
                                                       {0, 0, 1, 1, 2, 2, 3, 3, 255, 255, 255, 255, 255, 255, 255,
                                                        255}));
        Write("THUMB.ELG", animcmdtest::Elg(8, 12, 0xFF808080u));
        m_fontWord = NewFont(true, 16);
        m_font = m_device.FindFont(m_fontWord);
        ASSERT_NE(nullptr, m_font);
        ASSERT_EQ(0, m_target.Create(128, 96, 32, 0));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_target, false));
        ASSERT_EQ(0, m_strip.Create(8 * CheckPartBase::FaceCount(2, false), 8, 32, 0));
        m_strip.FillValueXywh(0, 0, m_strip.Width(), 8, 0xFF404040u);
        m_panel2.BindCanvas(&m_canvas);
        m_panel2.SetTaskScheduler(&m_scheduler);
        m_savedParts = Services().parts;
        Services().parts = &m_panel2;
        ConnectUiPartNotice(&m_panel2);
    }
    void TearDown() override {
        SetCurrentChoiceList(nullptr);
        m_panel2.DeleteParts();
        ConnectUiPartNotice(nullptr);
        Services().parts = m_savedParts;
        AnimationDataCommandTest::TearDown();
    }

    // A part of the type made through the panel, or null.
    UiPart* Make(std::int32_t type, UiPart* leader = nullptr) {
        UiPart* p = nullptr;
        std::int32_t code = -100;
        switch (type) {
            case 0: code = m_panel2.NewTextButton(&p, 0, 0, 40, 16, false, "OK", m_font, 1); break;
            case 1:
                code = m_panel2.NewCheckPartFromImage(&p, 0, 0, &m_strip, leader ? 2 : 0, false, leader, 0, 255, 1);
                break;
            case 2: code = m_panel2.NewFrameButtonPart(&p, 0, 0, 20, 10, 0xFF00FF00u, 0xFF0000FFu, 0xFFFF0000u, 1); break;
            case 3: code = m_panel2.NewTextBoxPart(&p, 0, 0, m_font, 16, 2, true, 1); break;
            case 4:
                code = m_panel2.NewSliderPart(&p, 0, 0, false, 12, 0xFF808080u, 0xFF404040u, 0xFFA0A0A0u,
                                              0xFFC0C0C0u, 0xFF000000u, 1);
                break;
            case 5: code = m_panel2.NewTextWindowPart(&p, 0, 0, 64, 32, m_font, nullptr, nullptr, nullptr, nullptr, 1); break;
            case 6: code = m_panel2.NewListPart(&p, 0, 40, 60, 16, 2, m_font, 1); break;
            case 7: code = m_panel2.NewHitRectPart(&p, 0, 0, 10, 10, -1, -1, true, true); break;
            case 9:
                code = m_panel2.NewSelectListPart(&p, m_font, 40, 60, 0, 0, "THUMB.ELG", 1, 1, 40, 60, 0, 0, nullptr,
                                                  0, 1);
                break;
            case 10: code = m_panel2.NewHitMapPart(&p, "MAP.ELG", 4, 0, 0, true); break;
            case 111:
                code = m_panel2.NewSobMessageWindow(&p, &m_text, &m_scheduler, 0, 0, 96, 48, m_font, nullptr, nullptr,
                                                    nullptr, nullptr, 1);
                break;
            default: break;
        }
        EXPECT_EQ(0, code) << "type " << type;
        return p;
    }
    // A radio leader (kind 2) leading a group of its own.
    UiPart* RadioLeader() {
        UiPart* p = nullptr;
        EXPECT_EQ(0, m_panel2.NewCheckPartFromImage(&p, 0, 0, &m_strip, 2, false, nullptr, 0, 255, 1));
        return p;
    }
    // Calls the opcode with w0 and the words after it (the rest of the block 0).
    std::int32_t Op(int opcode, const void* part, const std::vector<std::uint32_t>& words = {}) {
        std::vector<std::uint32_t> block{WordOf(part)};
        block.insert(block.end(), words.begin(), words.end());
        return Call(opcode, block);
    }
    std::int32_t OpWord(int opcode, std::uint32_t word, const std::vector<std::uint32_t>& words = {}) {
        std::vector<std::uint32_t> block{word};
        block.insert(block.end(), words.begin(), words.end());
        return Call(opcode, block);
    }
    // A word of a part the panel made and deleted again.
    std::uint32_t StaleWord() {
        UiPart* const part = Make(0);
        const std::uint32_t word = WordOf(part);
        EXPECT_EQ(0, m_panel2.RemovePart(part));
        return word;
    }

    Image m_target;
    Canvas m_canvas;
    Image m_strip;
    TestMessageText m_text;
    std::uint32_t m_fontWord = 0;
    Font* m_font = nullptr;
    UiPartLookup* m_savedParts = nullptr;
    // Last: its parts go before the canvas, the strip and the message text.
    UiPanel m_panel2;
};

}  // namespace uiopstest
