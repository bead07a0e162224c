// What the animation-data and image-set command tests share: the device command fixture (a real
// screen device, the second scheduler on a fake clock, a guarded script region) with a game
// folder read through the virtual file system and the ELG loader, QAG, QAD, strip and image-set
// files written there by the content writers, static and streaming sound buffers on the
// in-memory DirectSound with the TSND test decoder, and a recording panel for the part sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/files/path_utilities.h"
#include "framework/files/virtual_file_system.h"
#include "framework/images/elg_image_loader.h"
#include "framework/runtime/com_init.h"
#include "framework/sound/sound_decoder_host.h"
#include "framework/sound/sound_buffer.h"
#include "framework/sound/sound_device.h"
#include "game/commands/animation_data_commands.h"
#include "game/commands/script_object_lists.h"
#include "game/commands/sound_routines.h"
#include "graphics/data/qgm_image_set.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/commands/device_command_fixture.h"
#include "tests/support/animation_file_writer.h"
#include "tests/support/fake_direct_sound.h"
#include "tests/support/qgm_writer.h"
#include "tests/support/recording_ui_panel.h"
#include "tests/support/tsnd_writer.h"
#include "tests/support/win_test_env.h"
#include "tools/content/content_files.h"
#include "tools/content/elg_writer.h"

namespace animcmdtest {

using Bytes = std::vector<std::uint8_t>;
using testsupport::WordOf;

// The fake part group the part sets are handed to (the recording panel only records it).
inline UiPartGroup* const kPartGroup = reinterpret_cast<UiPartGroup*>(0x5150);

inline Bytes Elg(std::uint16_t w, std::uint16_t h, std::uint32_t colour) {
    return testsupport::EncodeElgPicture(32, w, h, std::vector<std::uint32_t>(std::size_t{w} * h, colour));
}

class AnimationDataCommandTest : public devicetest::DeviceCommandTest {
protected:
    void SetUp() override {
        DeviceCommandTest::SetUp();
        static const bool com = ComInitForThread() == 0;
        (void)com;
        m_savedBase = GetBaseDirectory();
        ASSERT_EQ(0, SetBaseDirectory(m_folder.File("game\\").c_str()));
        ASSERT_TRUE(CreateDirectoryA(GetBaseDirectory(), nullptr));
        g_virtualFileSystem = &m_vfs;
        ASSERT_EQ(0, m_host.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                            ElgImageLoader::kTypeString, 1, nullptr, nullptr, nullptr));
        g_imageLoaderHost = &m_host;
        g_soundDecoderHost = &m_decoders;
        ASSERT_EQ(0, m_decoders.LoadPlugin(plugintest::BinaryFile("test_sound.SLL").c_str()));
        m_fake.Install();
        ASSERT_EQ(0, m_sound.Create(nullptr, false, false, nullptr));
        g_currentSoundDevice = &m_sound;
        SoundServices().device = &m_sound;
        QgmPartServices() = QgmPartPlace{&m_panel, kPartGroup};
        Write("A.QAG", Qag(0x101010));
        Write("B.QAG", Qag(0x202020));
        Write("STRIP.ELG", Strip());
    }
    void TearDown() override {
        // The lists' tasks end first, while the screens and buffers they use are whole.
        ClearScriptObjectLists();
        ScriptQgmSprites().Release();
        ScriptQgmParts().Release();
        QgmPartServices() = QgmPartPlace();
        m_scheduler.Clear();
        SoundServices() = SoundCommandServices();
        m_sound.DestroyAllBuffers();
        m_sound.ReleasePrimary();
        m_sound.Release();
        g_currentSoundDevice = nullptr;
        testsupport::FakeDirectSound::Uninstall();
        g_soundDecoderHost = nullptr;
        m_decoders.UnloadAll();
        g_imageLoaderHost = nullptr;
        g_virtualFileSystem = nullptr;
        SetBaseDirectory(m_savedBase.c_str());
        DeviceCommandTest::TearDown();
    }

    void Write(const std::string& name, const Bytes& bytes) {
        ASSERT_TRUE(testsupport::WriteFile(m_folder.File("game\\" + name), bytes)) << name;
    }

    // Two ranges over two 4 x 3 pictures: range 0 shows picture 0 at (1, 2) then picture 1 at
    // (3, 4), 100 ms each; range 1 picture 1 at (5, 6) for 50 ms.
    static Bytes Qag(std::uint32_t colour) {
        const std::vector<testsupport::QagItemSpec> items = {
            {0, 100, 1, 2}, {1, 100, 3, 4}, {-1, 0, 0, 0}, {1, 50, 5, 6}, {-1, 0, 0, 0}};
        return testsupport::WriteQag(0, 0, 2, 0, items, {{Elg(4, 3, 0xFF000000u | colour), -1, 0},
                                                          {Elg(4, 3, 0xFF000000u | (colour + 1)), -1, 0}})
            .bytes;
    }
    // A strip of four 5 x 4 cells, each of its own colour.
    static Bytes Strip() {
        std::vector<std::uint32_t> pixels(20 * 4);
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(((i % 20) / 5 + 1) * 0x303030);
        return testsupport::EncodeElgPicture(32, 20, 4, pixels);
    }

    // A text in the script region, written once per test.
    std::uint32_t Name(const std::string& text) {
        auto at = m_names.find(text);
        if (at == m_names.end()) at = m_names.emplace(text, Text(text)).first;
        return at->second;
    }
    static std::uint32_t U(std::int32_t value) { return static_cast<std::uint32_t>(value); }
    // A screen with a canvas; its word.
    std::uint32_t Screen() { return WordOf(static_cast<Surface*>(NewScreen(64, 48))); }
    Canvas* CanvasOf(std::uint32_t screen) { return m_device.FindScreenBuffer(screen)->GetCanvas(); }
    std::uint32_t LoadQag(const char* name) { return U(Call(510, {Name(name), 0})); }
    // A cel animation of range `range` played `loops` times, without options.
    std::uint32_t StartCel(std::uint32_t screen, std::uint32_t qag, std::int32_t range = 0, std::int32_t loops = -1) {
        return U(Call(514, {screen, qag, U(range), U(loops), 0xFFFF, 0xA5A5A5A5u, 0xA5A5A5A5u, 0xA5A5A5A5u,
                            0xA5A5A5A5u, 0xA5A5A5A5u}));
    }
    bool Held(std::uint32_t task) { return m_scheduler.Contains(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(task))); }
    void Run(std::uint32_t ms) {
        m_clock.AdvanceMs(ms);
        m_scheduler.RunDue(m_clock.Milliseconds());
    }
    // A 40 x 12 image to draw cells on; its word.
    std::uint32_t Target() { return WordOf(static_cast<Surface*>(NewImage(40, 12))); }
    // A cell image of STRIP.ELG on the target: four cells of 100 ms at (2, 3), play mode 0, end
    // state 0, without options.
    std::uint32_t Cells(std::uint32_t target, std::uint32_t sprite = 0) {
        return U(Call(532, {Name("STRIP.ELG"), 4, 100, sprite, target, 2, 3, 0, 0, 0xFFFF, 0xA5A5A5A5u, 0xA5A5A5A5u}));
    }
    // A static buffer of a one-second voice, playing.
    SoundBuffer* PlayingVoice() {
        testsupport::TsndSound sound;
        sound.tag = 0;
        Write("VOICE.TSN", testsupport::MakeTsnd(sound));
        SoundBuffer* buffer = nullptr;
        EXPECT_EQ(0, m_sound.CreateBufferFromFile(&buffer, "VOICE.TSN", 2));
        if (buffer) EXPECT_EQ(0, buffer->Play());
        return buffer;
    }

    testsupport::TempFolder m_folder;
    std::string m_savedBase;
    VirtualFileSystem m_vfs;
    SoundDecoderHost m_decoders;
    testsupport::FakeDirectSound m_fake;
    SoundDevice m_sound;
    testsupport::RecordingUiPanel m_panel;
    std::map<std::string, std::uint32_t> m_names;
};

}  // namespace animcmdtest
