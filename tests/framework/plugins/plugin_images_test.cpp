// Which module images hold plug-in texts: a DLL's, from the moment its host's load succeeded until
// the host lets it go. The test holds each DLL itself throughout, so that the module stays mapped
// and only the record can tell.
#include "framework/plugins/plugin_images.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "framework/images/image_loader_host.h"
#include "framework/sound/sound_decoder_host.h"
#include "tests/framework/plugin_test_files.h"

namespace {

constexpr std::size_t kProbe = 16;

// Readable plug-in bytes at the module's headers.
std::size_t Readable(HMODULE module) {
    return plugin_images::ReadableBytes(reinterpret_cast<std::uintptr_t>(module), kProbe);
}

std::string ModuleFile(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    return path;
}

// The test's own hold on a DLL.
struct HeldLibrary {
    explicit HeldLibrary(const std::string& file) : module(LoadLibraryA(file.c_str())) {}
    ~HeldLibrary() {
        if (module) FreeLibrary(module);
    }
    HMODULE module;
};

TEST(PluginImages, APlugInsImageCountsFromItsLoadUntilItsHostLetsItGo) {
    const std::string file = plugintest::BinaryFile("test_sound_second.SLL");
    HeldLibrary held(file);
    ASSERT_NE(nullptr, held.module);
    EXPECT_EQ(0u, Readable(held.module)) << "loaded, but by no plug-in host";
    SoundDecoderHost first;
    SoundDecoderHost second;
    ASSERT_EQ(0, first.LoadPlugin(file.c_str()));
    EXPECT_EQ(kProbe, Readable(held.module));
    ASSERT_EQ(0, second.LoadPlugin(file.c_str()));
    first.UnloadAll();
    EXPECT_EQ(kProbe, Readable(held.module)) << "the second host still holds it";
    second.UnloadAll();
    EXPECT_EQ(0u, Readable(held.module)) << "every host let it go";
}

TEST(PluginImages, ALoadThatFailsLeavesNoRecordWhereTheModuleStaysMapped) {
    const struct {
        const char* what;
        HMODULE module;
    } rows[] = {
        {"a sound plug-in, loaded as an image plug-in", nullptr},
        {"the program", GetModuleHandleA(nullptr)},
        {"kernel32.dll", GetModuleHandleA("kernel32.dll")},
    };
    const std::string plugIn = plugintest::BinaryFile("test_sound_second.SLL");
    HeldLibrary held(plugIn);
    ASSERT_NE(nullptr, held.module);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const HMODULE module = row.module ? row.module : held.module;
        ImageLoaderHost images;
        SoundDecoderHost sounds;
        EXPECT_EQ(3, images.LoadPlugin(ModuleFile(module).c_str())) << "no image plug-in's exports";
        if (row.module) EXPECT_EQ(3, sounds.LoadPlugin(ModuleFile(module).c_str())) << "no sound plug-in's exports";
        EXPECT_EQ(0u, Readable(module));
    }
}

// The program's image and the system's DLLs never count, however a host came to record them.
TEST(PluginImages, TheProgramAndTheSystemsDllsAreNeverRecorded) {
    for (const HMODULE module : {GetModuleHandleA(nullptr), GetModuleHandleA("kernel32.dll")}) {
        ASSERT_NE(nullptr, module);
        plugin_images::Loaded(module);
        EXPECT_EQ(0u, Readable(module)) << ModuleFile(module);
        plugin_images::Unloaded(module);
    }
}

}  // namespace
