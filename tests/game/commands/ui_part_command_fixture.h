// What the UI-part command tests share: the UI bench (the game's part group over a framework
// application, a canvas over a 1024 x 576 image, BMP pictures from the game folder), a real
// screen device put where the commands find it, the real panel bound to the bench's canvas and
// connected to the device's and the panel's deletion notices, a recording port around the panel
// where the commands find it, the second scheduler on the bench's clock, and a guarded script
// region that holds each call's argument block, texts and variables.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/commands/device_command_services.h"
#include "game/commands/ui_part_commands.h"
#include "game/commands/ui_part_pins.h"
#include "game/script/command_table.h"
#include "game/script/script_fault.h"
#include "graphics/device/screen_device.h"
#include "graphics/surfaces/gdi_screen.h"
#include "scenario/ui/ui_panel.h"
#include "tests/game/commands/guarded_script_region.h"
#include "tests/game/process_globals.h"
#include "tests/support/command_doubles.h"
#include "tests/support/recording_panel_port.h"
#include "tests/support/ui_bench.h"

namespace uicmdtest {

using testsupport::WordOf;

inline const char kGothic[] = "ＭＳ ゴシック";

class UiPartCommandTest : public testsupport::UiBench {
protected:
    static constexpr std::size_t kBlockBytes = 128;

    void SetUp() override {
        UiBench::SetUp();
        SetCommandScreenDevice(&m_device);
        DeviceServices().effectScheduler = &m_scheduler;
        // As the engine's start gives them.
        m_panel.SetTaskScheduler(&m_scheduler);
        m_panel.SetTextInput(&app.Ime());
        m_panel.SetGroup(&group);
        m_panel.SetObjectLookup(&m_device);
        m_device.AddDeletionListener(&m_panel);
        m_panel.BindCanvas(&canvas);
        ConnectUiPartNotice(&m_panel);
        UiPartCommandServices& services = UiPartServices();
        services.panel = &port;
        services.group = &group;
        services.app = &app;
        services.captureWindow = window.Handle();
        port.Name(&m_scheduler, "S");
    }
    void TearDown() override {
        m_panel.DeleteParts();
        m_panel.DropImeIndicator();
        ConnectUiPartNotice(nullptr);
        ResetUiPartCommandState();
        SetCurrentChoiceList(nullptr);
        UiPartServices() = UiPartCommandServices();
        m_device.RemoveDeletionListener(&m_panel);
        m_panel.BindCanvas(nullptr);
        SetCommandScreenDevice(nullptr);
        DeviceServices() = DeviceCommandServices();
        TakeScriptFault();
        UiBench::TearDown();
    }

    // Runs the opcode on a block holding the words; its result.
    std::int32_t Call(int opcode, const std::vector<std::uint32_t>& words) {
        std::uint32_t* const block = Block();
        std::memset(block, 0, kBlockBytes);
        std::memcpy(block, words.data(), words.size() * sizeof(std::uint32_t));
        return static_cast<std::int32_t>(kCommandTable[opcode].handler(block));
    }
    std::uint32_t* Block() { return reinterpret_cast<std::uint32_t*>(m_region.Bytes()); }
    // A text in the region, after the block; its word.
    std::uint32_t Text(const std::string& text) {
        std::uint8_t* const at = Take(text.size() + 1);
        std::memcpy(at, text.c_str(), text.size() + 1);
        return WordOf(at);
    }
    // A 32-bit variable in the region holding `value`; its address.
    std::uint32_t Variable(std::uint32_t value) {
        std::uint8_t* const at = Take(4);
        std::memcpy(at, &value, 4);
        return WordOf(at);
    }
    static std::uint32_t At(std::uint32_t word) {
        std::uint32_t value;
        std::memcpy(&value, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(word)), sizeof value);
        return value;
    }

    std::uint32_t NewFont(std::int32_t size = 16) {
        Font* font = nullptr;
        EXPECT_EQ(0, m_device.CreateAntialiasFont(&font, kGothic, size));
        return WordOf(font);
    }
    Font* FontOf(std::uint32_t word) { return m_device.FindFont(word); }
    // A 32-bit software image of the device (a surface of kind 4); its word.
    std::uint32_t NewImage(std::int32_t width, std::int32_t height, std::uint32_t colour = 0xFF336699) {
        Image* image = nullptr;
        EXPECT_EQ(0, m_device.CreateImage(&image, width, height, 32, 0));
        if (image) image->FillValue(colour, nullptr);
        return WordOf(static_cast<Surface*>(image));
    }
    // A memory screen with a canvas; its surface word.
    std::uint32_t NewScreen(std::int32_t width, std::int32_t height, MemoryScreen** out = nullptr) {
        MemoryScreen* screen = nullptr;
        EXPECT_EQ(0, m_device.CreateGdiScreenSimple(&screen, width, height, 32, 1));
        if (out) *out = screen;
        return WordOf(static_cast<Surface*>(screen));
    }
    std::int32_t ReleaseSurface(std::uint32_t word) { return m_device.ReleaseImage(m_device.FindSurface(word)); }
    std::int32_t ReleaseFont(std::uint32_t word) {
        Font* font = m_device.FindFont(word);
        return m_device.ReleaseFont(&font);
    }
    UiPart* Part(std::uint32_t word) { return m_panel.FindUiPart(word); }

    // Parts that need no file.
    std::uint32_t NewFrameButton() { return static_cast<std::uint32_t>(Call(690, {10, 10, 40, 20, 1, 2, 3, 0})); }
    std::uint32_t NewSlider() {
        return static_cast<std::uint32_t>(Call(693, {300, 10, 1, 0xFFFF}));
    }
    std::uint32_t NewList(std::uint32_t font) {
        return static_cast<std::uint32_t>(Call(698, {10, 200, 200, 20, 2, font, 0}));
    }
    // A select list with its scroll bar (the thumb strip written to the game folder).
    std::uint32_t NewSelectList(std::uint32_t font) {
        testsupport::DibLayout thumb;
        thumb.bitCount = 24;
        thumb.width = 32;
        thumb.rows.assign(20, std::vector<std::uint32_t>(32, 0x5060A0));
        WriteBmp("thumb.bmp", thumb);
        return static_cast<std::uint32_t>(
            Call(700, {100, 100, font, static_cast<std::uint32_t>(-5), 200, Text("thumb.bmp"), 0, 0, 92, 320, 100,
                       0, 0, 3, 0}));
    }

    gametest::ProcessGlobalsScope m_globals;
    commandtest::GuardedRegion m_region;
    ScreenDevice m_device;
    TaskScheduler m_scheduler{clock()};
    UiPanel m_panel;
    testsupport::RecordingPanelPort port{m_panel};

private:
    std::uint8_t* Take(std::size_t size) {
        const std::size_t rounded = (size + 3) & ~std::size_t{3};
        EXPECT_LE(m_used + rounded, commandtest::GuardedRegion::kSize - kBlockBytes) << "the region is full";
        std::uint8_t* const at = m_region.Bytes() + kBlockBytes + m_used;
        m_used += rounded;
        return at;
    }
    std::size_t m_used = 0;
};

}  // namespace uicmdtest
