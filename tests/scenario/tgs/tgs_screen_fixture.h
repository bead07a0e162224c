// A TGS frame over the fake host with the screen doubles: real GdiScreens and AntialiasFonts,
// recording part views and group, the settings block and permissions of the fake services, a
// game folder with the QPK file system and the ELG loader (MountScreenArchive puts the screen's
// pictures in), and the real qmxgl.dll on its portable kernels.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/images/elg_image_loader.h"
#include "framework/images/image_loader_host.h"
#include "graphics/compose/blend_tables.h"
#include "graphics/compose/math_tables.h"
#include "graphics/text/default_font.h"
#include "scenario/tgs/tgs_frame.h"
#include "tests/framework/vfs_test_fixture.h"
#include "tests/graphics/pixel_configs.h"
#include "tests/support/fake_tgs_host.h"
#include "tests/support/tgs_screen_archive.h"
#include "tests/support/tgs_screen_doubles.h"

namespace tgsscreen {

class TgsScreenTest : public VfsTestBase {
protected:
    void SetUp() override {
        m_scope = std::make_unique<testsupport::PixelConfigScope>(testsupport::PixelConfig::LibraryPortable);
        ASSERT_TRUE(m_scope->Ready()) << "qmxgl.dll did not load";
        VfsTestBase::SetUp();
        g_mathTables = &m_tables;
        InitBlendTables();
        ASSERT_EQ(0, m_loaders.RegisterBuiltin(new ElgImageLoader, ElgImageLoader::kExtensions,
                                               ElgImageLoader::kTypeString, 1, nullptr, nullptr, nullptr));
        g_imageLoaderHost = &m_loaders;
        host.screenServices = &services;
        DefaultFont = nullptr;
    }
    void TearDown() override {
        frame.reset();
        DefaultFont = nullptr;
        g_imageLoaderHost = nullptr;
        m_loaders.UnloadAll();
        g_mathTables = nullptr;
        VfsTestBase::TearDown();
        m_scope.reset();
    }

    void MountScreenArchive(const testsupport::TgsScreenArchive& archive = testsupport::TgsScreenArchive()) {
        ASSERT_TRUE(archive.Writer().Write(Game("SCREEN.QPK")));
        ASSERT_EQ(0, m_vfs.MountArchive("SCREEN.QPK", 0, false, true, nullptr));
    }
    // A frame bound to its own screens.
    void Bind(std::int32_t expected = 0) {
        frame = std::make_unique<TgsFrame>(host);
        ASSERT_EQ(expected, frame->BindScreen(0));
    }
    testsupport::RecordingScreenBuilder& Builder() { return services.builder; }
    testsupport::RecordingWindow* Window(int i) { return static_cast<testsupport::RecordingWindow*>(frame->WindowView(i)); }
    testsupport::RecordingPart* ButtonView(int n) { return static_cast<testsupport::RecordingPart*>(frame->Button(n)); }

    testsupport::FakeTgsHost host;
    testsupport::FakeScreenServices services;
    std::unique_ptr<TgsFrame> frame;

private:
    std::unique_ptr<testsupport::PixelConfigScope> m_scope;
    MathTables m_tables;
    ImageLoaderHost m_loaders;
};

}  // namespace tgsscreen
