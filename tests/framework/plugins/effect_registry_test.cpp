/*
 * Drives EffectRegistry through registering built-in effects, loading DCP plug-ins, looking up and
 * creating effects by name, and unloading. Built-in effects come from a host-side stub that counts
 * its live objects; plug-in effects come from test DLLs built beside the program, which report
 * their own count through an export. The fixture gives each test a fresh registry and, once that
 * registry is gone, requires that the test plug-in is unloaded and no built-in object is left. A
 * test must therefore release what it created before it ends. The later tests follow plug-in
 * objects that outlive the registry, alone or as scheduler tasks, and the last one pins the binary
 * layout plug-ins depend on.
 */
#include "framework/plugins/effect_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/framework/plugin_test_files.h"
#include "tests/support/fake_clock.h"
#include "tests/support/stub_plugin_objects.h"
#include "tests/support/table_slots.h"
#include "tests/support/win_test_env.h"

namespace SORAHANE_TEST_FILE {
namespace {

// Serves both as the file beside the test program and as the module name asked of Windows. A copy
// loaded under another file name is not found by it, so such tests check their own name.
const char kPlugin[] = "test_effect.DCP";

int g_builtinLive = 0;
// The way to reach an object whose creation the registry answered with null. It is not cleared on
// destruction, so use it just where the object is known to be alive.
EffectObject* g_lastCreated = nullptr;

// A host-side effect: its create argument is its initial count of extra holders, and Prepare
// returns its first argument word.
class BuiltinEffect final : public testsupport::StubEffect<BuiltinEffect> {
public:
    explicit BuiltinEffect(std::int32_t holders) {
        m_holders = holders;
        ++g_builtinLive;
    }
    ~BuiltinEffect() { --g_builtinLive; }

    std::int32_t XM_METHOD Kind() override { return 14000; }
    std::int32_t XM_METHOD Step(std::uint32_t) override { return 1; }
    void XM_METHOD Finish() override {}
    const char* XM_METHOD Name() override { return "builtin"; }
    std::uint8_t XM_METHOD Category() override { return 0; }
    // Reads two words, so callers must pass at least two. The second is kept so that a test can
    // see the arguments arrived; a nonzero first word makes the registry refuse the object.
    std::int32_t XM_METHOD Prepare(const void* arguments) override {
        m_prepared = static_cast<const std::int32_t*>(arguments)[1];
        return static_cast<const std::int32_t*>(arguments)[0];
    }
    std::int32_t XM_METHOD Setup(TaskScheduler*, ScreenBuffer*, const std::int32_t*) override {
        return 0;
    }

    std::int32_t m_prepared = 0;
};

// The parameter is the create argument given at registration, so registering with 1 yields an
// object that survives its first release.
EffectObject* XM_CDECL CreateBuiltin(std::int32_t holders) {
    g_lastCreated = new BuiltinEffect(holders);
    return g_lastCreated;
}
EffectObject* XM_CDECL CreateNothing(std::int32_t) { return nullptr; }
void XM_CDECL AssistOne() {}
void XM_CDECL AssistTwo() {}

// Calls the function as one that returns an integer, so that a plug-in's assist functions can be
// told apart by their results. AssistOne and AssistTwo return nothing and must be compared by
// address instead.
std::int32_t CallAssist(EffectAssistFunc assist) {
    return reinterpret_cast<std::int32_t (*)()>(assist)();
}

class EffectRegistryTest : public ::testing::Test {
protected:
    void SetUp() override { g_builtinLive = 0; }
    // The registry must go first, because it holds the plug-in DLL itself; checked before that,
    // the module would still be loaded.
    void TearDown() override {
        m_registry.reset();
        EXPECT_FALSE(plugintest::IsModuleLoaded(kPlugin));
        EXPECT_EQ(0, g_builtinLive);
    }

    std::unique_ptr<EffectRegistry> m_registry = std::make_unique<EffectRegistry>();
};

TEST_F(EffectRegistryTest, BuiltinsAreFoundByExactNameFirstRegisteredFirst) {
    // A missing create function or a missing name is refused with 1 and adds no entry, which is
    // why the count below is 2 and not 4.
    EXPECT_EQ(1, m_registry->RegisterBuiltin(nullptr, "a", 0, nullptr, nullptr, 0));
    EXPECT_EQ(1, m_registry->RegisterBuiltin(CreateBuiltin, nullptr, 0, nullptr, nullptr, 0));
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateNothing, "bg_wave", 0, AssistOne, nullptr, 7));
    // A duplicate name is accepted as a second entry, but lookups stop at the first: the argument
    // found below is 7, not 8.
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateBuiltin, "bg_wave", 1, AssistTwo, AssistTwo, 8));
    EXPECT_EQ(2u, m_registry->Entries().size());

    std::int32_t argument = -5;
    EXPECT_EQ(&CreateNothing, m_registry->FindByName("bg_wave", &argument));
    EXPECT_EQ(7, argument);
    EXPECT_EQ(&AssistOne, m_registry->FindAssistFunc("bg_wave"));
    // The first entry's null is the answer. The search does not go on to the second "bg_wave",
    // which does have a second assist function.
    EXPECT_EQ(nullptr, m_registry->FindAssistFunc2("bg_wave"));

    // A marker value: a failed lookup must leave the caller's argument untouched.
    argument = -5;
    EXPECT_EQ(nullptr, m_registry->FindByName("BG_WAVE", &argument));
    EXPECT_EQ(-5, argument);
    EXPECT_EQ(nullptr, m_registry->FindByName("bg_wav", &argument));
    // The first entry's create function returns null, and that ends the attempt; the second
    // entry's CreateBuiltin is not tried.
    EXPECT_EQ(nullptr, m_registry->CreateByName("bg_wave"));
    EXPECT_EQ(nullptr, m_registry->FindAssistFunc("missing"));
}

TEST_F(EffectRegistryTest, SetupFormsHandTheArgumentsOverAndReleaseRefusedObjects) {
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateBuiltin, "one_holder", 0, nullptr, nullptr, 0));
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateBuiltin, "two_holders", 0, nullptr, nullptr, 1));

    // The values after the name reach Prepare as consecutive words: 0 accepts the object and 42
    // lands in m_prepared.
    EffectObject* accepted = m_registry->CreateByNameAndSetup("one_holder", 0, 42);
    ASSERT_NE(nullptr, accepted);
    EXPECT_EQ(42, static_cast<BuiltinEffect*>(accepted)->m_prepared);

    // First word 3 refuses. This object has no extra holder, so the registry's release destroys it
    // and the live count stays at 1, the accepted object.
    EXPECT_EQ(nullptr, m_registry->CreateByNameAndSetup("one_holder", 3, 0));
    EXPECT_EQ(1, g_builtinLive);

    // An object that another holder keeps is only counted down when it refuses.
    EXPECT_EQ(nullptr, m_registry->CreateByNameAndSetup("two_holders", 3, 0));
    EXPECT_EQ(2, g_builtinLive);
    // The call returned null, so the creation record is the way left to the object. Its extra
    // holders went from 1 to 0, and one more release destroys it.
    EffectObject* keptByOtherHolder = g_lastCreated;
    EXPECT_EQ(0, keptByOtherHolder->ExtraHolders());

    const std::int32_t words[2] = {0, 9};
    EffectObject* viaList = m_registry->CreateByNameAndSetupV("one_holder", words);
    ASSERT_NE(nullptr, viaList);
    EXPECT_EQ(9, static_cast<BuiltinEffect*>(viaList)->m_prepared);
    EXPECT_EQ(nullptr, m_registry->CreateByNameAndSetupV("missing", words));

    ReleaseObject(accepted);
    ReleaseObject(viaList);
    ReleaseObject(keptByOtherHolder);
}

TEST_F(EffectRegistryTest, PluginEntriesFollowTheBuiltinsAndHideBehindThem) {
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateBuiltin, "quake", 3, nullptr, nullptr, 0));
    ASSERT_EQ(0, m_registry->LoadPlugin(plugintest::BinaryFile(kPlugin).c_str()));
    ASSERT_EQ(4u, m_registry->Entries().size());
    ASSERT_EQ(1u, m_registry->Modules().size());
    // Counts the module's entries beyond its first: three plug-in entries give 2.
    EXPECT_EQ(2, m_registry->Modules()[0].extraCount);

    const EffectEntry& wave = m_registry->Entries()[1];
    EXPECT_STREQ("dcp_wave", wave.name);
    EXPECT_EQ(0, wave.category);
    EXPECT_EQ(0, wave.createArgument);
    EXPECT_STREQ("dcp_snow", m_registry->Entries()[2].name);
    EXPECT_EQ(3, m_registry->Entries()[2].category);
    EXPECT_EQ(2, m_registry->Entries()[3].createArgument);
    EXPECT_EQ(101, CallAssist(m_registry->FindAssistFunc("dcp_snow")));
    EXPECT_EQ(102, CallAssist(m_registry->FindAssistFunc2("dcp_snow")));

    // Both the built-in and the plug-in register "quake"; the built-in comes first in the list and
    // hides the other.
    EffectObject* builtin = m_registry->CreateByName("quake");
    ASSERT_NE(nullptr, builtin);
    EXPECT_STREQ("builtin", builtin->Name());
    ReleaseObject(builtin);

    EffectObject* snow = m_registry->CreateByNameAndSetup("dcp_snow", 0);
    ASSERT_NE(nullptr, snow);
    EXPECT_STREQ("dcp_snow", snow->Name());
    EXPECT_EQ(3, snow->Category());
    EXPECT_EQ(1, plugintest::LiveObjectsIn(kPlugin));
    // A first word of 1 makes the plug-in's effect refuse. The count inside the DLL stays at 1, so
    // the refused object was destroyed there and not leaked.
    EXPECT_EQ(nullptr, m_registry->CreateByNameAndSetup("dcp_snow", 1));
    EXPECT_EQ(1, plugintest::LiveObjectsIn(kPlugin));
    ReleaseObject(snow);
    // Zero and not -1: the registry still holds the DLL after its last object is gone.
    EXPECT_EQ(0, plugintest::LiveObjectsIn(kPlugin));
}

struct LoadFailure {
    const char* name;
    std::string path;
    std::int32_t code;
    const char* module;  // must not stay loaded
};

TEST_F(EffectRegistryTest, FailedLoadsLeaveTheRegistryAsItWas) {
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateBuiltin, "kept", 0, nullptr, nullptr, 0));
    // The codes tell the stages apart: 1 for the path, 2 for loading the file, 3 for a missing
    // export, 4 for an object without a name. In the last row the failure comes at the second
    // object, so nothing of the first may remain either.
    const LoadFailure failures[] = {
        {"path too long to resolve", std::string(300, 'x') + ".DCP", 1, nullptr},
        {"no such file", plugintest::BinaryFile("missing.DCP"), 2, nullptr},
        {"not a DLL", plugintest::BinaryFile("framework_tests.exe") + "\\x.DCP", 2, nullptr},
        {"GetObjectType missing", plugintest::BinaryFile("test_effect_no_type.DCP"), 3,
         "test_effect_no_type.DCP"},
        {"second object without a name", plugintest::BinaryFile("test_effect_unnamed.DCP"), 4,
         "test_effect_unnamed.DCP"},
    };
    // One registry serves all rows, so anything a failed load left behind would also upset the
    // rows after it.
    for (const LoadFailure& failure : failures) {
        SCOPED_TRACE(failure.name);
        EXPECT_EQ(failure.code, m_registry->LoadPlugin(failure.path.c_str()));
        EXPECT_EQ(1u, m_registry->Entries().size());
        EXPECT_TRUE(m_registry->Modules().empty());
        if (failure.module) {
            EXPECT_FALSE(plugintest::IsModuleLoaded(failure.module));
        }
    }
}

TEST_F(EffectRegistryTest, UnloadByTypeKeepsTheDllUntilItsLastEntryGoes) {
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateBuiltin, "quake", 3, nullptr, nullptr, 0));
    ASSERT_EQ(0, m_registry->RegisterBuiltin(CreateBuiltin, "bg_blur", 0, nullptr, nullptr, 0));
    ASSERT_EQ(0, m_registry->LoadPlugin(plugintest::BinaryFile(kPlugin).c_str()));

    // No entry has category 9, so all five stay: two built-ins and three from the plug-in.
    m_registry->UnloadByType(9);
    EXPECT_EQ(5u, m_registry->Entries().size());

    // Category 3: the built-in "quake" and the plug-in's "dcp_snow" and "quake".
    m_registry->UnloadByType(3);
    ASSERT_EQ(2u, m_registry->Entries().size());
    EXPECT_STREQ("bg_blur", m_registry->Entries()[0].name);
    EXPECT_STREQ("dcp_wave", m_registry->Entries()[1].name);
    EXPECT_TRUE(plugintest::IsModuleLoaded(kPlugin));
    // Two of the plug-in's three entries went, taking the count from 2 to 0. Zero still means one
    // entry, "dcp_wave", and so the DLL stays.
    EXPECT_EQ(0, m_registry->Modules()[0].extraCount);

    m_registry->UnloadByType(0);
    EXPECT_TRUE(m_registry->Entries().empty());
    EXPECT_TRUE(m_registry->Modules().empty());
    EXPECT_FALSE(plugintest::IsModuleLoaded(kPlugin));
}

TEST_F(EffectRegistryTest, ScanLoadsTheGoodPluginsAndCountsTheOthers) {
    testsupport::TempFolder folder;
    ASSERT_TRUE(plugintest::CopyPlugin(kPlugin, folder.File("a.DCP")));
    ASSERT_TRUE(plugintest::CopyPlugin("test_effect_no_type.DCP", folder.File("b.DCP")));
    ASSERT_TRUE(plugintest::CopyPlugin("test_effect_unnamed.DCP", folder.File("c.DCP")));
    ASSERT_TRUE(CreateDirectoryA(folder.File("d.DCP").c_str(), nullptr));
    ASSERT_TRUE(testsupport::WriteFile(folder.File("e.DCP"), std::string("not a DLL")));
    ASSERT_TRUE(testsupport::WriteFile(folder.File("f.TCP"), std::string("other family")));

    // The result is the number of failures: b, c, the folder d and the text file e make 4. The
    // file f.TCP does not match the pattern and is not counted.
    EXPECT_EQ(4, m_registry->ScanFolder(folder.Path().c_str()));
    EXPECT_EQ(1u, m_registry->Modules().size());
    EXPECT_EQ(3u, m_registry->Entries().size());
    // The temporary folder goes out of scope before TearDown resets the registry, and Windows does
    // not delete the file of a loaded DLL, so the plug-in must be let go here.
    m_registry->UnloadAll();
    EXPECT_FALSE(plugintest::IsModuleLoaded("a.DCP"));

    testsupport::TempFolder empty;
    // An empty folder is no failure and gives 0; a path too long to resolve gives -1, distinct
    // from any count.
    EXPECT_EQ(0, m_registry->ScanFolder(empty.Path().c_str()));
    EXPECT_EQ(-1, m_registry->ScanFolder(std::string(300, 'd').c_str()));
}

// The folder's name ends in the second byte of "表", which equals '\': the scan must still add
// its own separator before the pattern.
TEST_F(EffectRegistryTest, ScanOfAFolderWhoseNameEndsInAShiftJisTrailByte) {
    testsupport::TempFolder temporary;
    const std::string folder = temporary.File("効果表");
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(plugintest::CopyPlugin(kPlugin, folder + "\\a.DCP"));
    ASSERT_TRUE(plugintest::CopyPlugin("test_effect_no_type.DCP", folder + "\\b.DCP"));
    // Without the added separator the pattern would search the parent folder and find neither
    // file. The 1 is b.DCP failing, and the three entries come from a.DCP.
    EXPECT_EQ(1, m_registry->ScanFolder(folder.c_str()));
    EXPECT_EQ(3u, m_registry->Entries().size());
    m_registry->UnloadAll();
}

// Effects travel to schedulers and screens that the application may destroy after the
// registry: the DLL must stay until its last object is gone, in either order.
TEST_F(EffectRegistryTest, PluginObjectsKeepTheirDllUntilTheyAreDestroyed) {
    ASSERT_EQ(0, m_registry->LoadPlugin(plugintest::BinaryFile(kPlugin).c_str()));
    EffectObject* first = m_registry->CreateByName("dcp_wave");
    EffectObject* second = m_registry->CreateByName("dcp_snow");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // With one extra holder, the object needs two releases: the first counts down, the second
    // destroys.
    second->AddHolder();

    // Object destroyed while the registry still holds the DLL.
    first->DeletingDestructor(xm::kDeleteMemory);
    EXPECT_EQ(1, plugintest::LiveObjectsIn(kPlugin));

    // Registry gone first: the object still works and its release unloads the DLL.
    m_registry.reset();
    ASSERT_TRUE(plugintest::IsModuleLoaded(kPlugin));
    EXPECT_STREQ("dcp_snow", second->Name());
    ReleaseObject(second);
    EXPECT_TRUE(plugintest::IsModuleLoaded(kPlugin));
    EXPECT_EQ(1, plugintest::LiveObjectsIn(kPlugin));
    // This release unmaps the DLL along with the object's code, so the pointer must not be used
    // afterwards.
    ReleaseObject(second);
    EXPECT_FALSE(plugintest::IsModuleLoaded(kPlugin));
}

// A plug-in effect is a task of the host's scheduler: it queues itself when set up, is paused
// by its kind and stepped through the shared table and fields, and at its end is deleted inside
// its DLL, which stays loaded until the last of its effects is gone, registry or not.
TEST_F(EffectRegistryTest, PluginEffectsRunOnTheSchedulerUntilTheirEnd) {
    testsupport::FakeClock clock(1000);
    TaskScheduler scheduler(clock);
    ASSERT_EQ(0, m_registry->LoadPlugin(plugintest::BinaryFile(kPlugin).c_str()));
    EffectObject* snow = m_registry->CreateByName("dcp_snow");
    EffectObject* wave = m_registry->CreateByName("dcp_wave");
    ASSERT_NE(nullptr, snow);
    ASSERT_NE(nullptr, wave);
    // These handles turn empty when their effect is deleted, which lets the test see the end of an
    // effect without touching freed memory.
    TaskPointer<EffectObject> snowHandle, waveHandle;
    snowHandle.Reset(snow);
    waveHandle.Reset(wave);
    const std::int32_t twoStepsEvery100Ms[2] = {100, 2};
    ASSERT_EQ(0, snow->Setup(&scheduler, nullptr, twoStepsEvery100Ms));
    ASSERT_EQ(0, wave->Setup(&scheduler, nullptr, twoStepsEvery100Ms));
    EXPECT_TRUE(scheduler.Contains(snow));
    EXPECT_EQ(wave, scheduler.FindByKind(14000));
    m_registry.reset();

    // Kind 14000 is the wave's but not the snow's. The snow takes its two steps at 1000 and 1100
    // and is deleted, while the paused wave takes none.
    scheduler.PauseKind(14000);
    scheduler.RunDue(0);
    clock.SetMs(1100);
    scheduler.RunDue(0);
    EXPECT_FALSE(snowHandle);
    EXPECT_EQ(1, plugintest::LiveObjectsIn(kPlugin));

    scheduler.ResumeKind(14000);
    // Resuming makes the wave due at the current time. It steps at 1100, is due again at 1200, and
    // its second step there ends it and unloads the DLL.
    EXPECT_EQ(1100u, wave->DueTime());
    scheduler.RunDue(0);
    ASSERT_TRUE(waveHandle);
    EXPECT_EQ(1200u, wave->DueTime());
    EXPECT_TRUE(plugintest::IsModuleLoaded(kPlugin));
    clock.SetMs(1200);
    scheduler.RunDue(0);
    EXPECT_FALSE(waveHandle);
    EXPECT_EQ(0, scheduler.TaskCount());
    EXPECT_FALSE(plugintest::IsModuleLoaded(kPlugin));
}

// What a DCP plug-in built by another compiler relies on: the holder count at byte 36, the
// busy state at byte 40, and Prepare in slot 12 of the table.
TEST_F(EffectRegistryTest, EffectObjectKeepsThePluginLayout) {
    // Lives on the stack, so its holders are just counted up here and it must not be passed to
    // ReleaseObject, which could delete it.
    BuiltinEffect effect(0);
    const char* bytes = reinterpret_cast<const char*>(&effect);
    effect.AddHolder();
    effect.AddHolder();
    EXPECT_EQ(2, *reinterpret_cast<const std::int32_t*>(bytes + 36));
    EXPECT_EQ(1, bytes[40]);

    typedef std::int32_t(__thiscall * PrepareSlot)(void* self, const void* arguments);
    const std::int32_t words[2] = {5, 77};
    // Calls through the table as a plug-in would, passing the object explicitly. The result 5
    // shows that the argument pointer arrived, and the 77 stored in the effect shows that the
    // object pointer did too.
    EXPECT_EQ(5, testsupport::SlotAs<PrepareSlot>(&effect, 12)(&effect, words));
    EXPECT_EQ(77, effect.m_prepared);
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
