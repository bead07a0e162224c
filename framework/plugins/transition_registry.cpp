/*
 * Keeps an ordered list of named transitions and creates their callback objects on request.
 * Built-ins are added directly, plug-in entries through the exports of their DLL, whose module
 * goes into a second list. Lookups by name pass through FindInitialised, which runs a pending init
 * function; CreateByName then hands the new object to the tracker together with its module, and
 * the set-up forms build on that.
 */
#include "framework/plugins/transition_registry.h"

#include <cstdarg>
#include <new>

#include "framework/plugins/plugin_folder_scan.h"

namespace {

// Operations in a transition callback's table.
constexpr std::uint32_t kTransCallbackSlots = 10;

}  // namespace

TransitionRegistry::~TransitionRegistry() { UnloadAll(); }

void TransitionRegistry::UnloadByType(std::uint8_t category) {
    RemoveEntriesOfCategory(m_entries, m_modules, category, [](const TransitionEntry& entry) {
        if (entry.exit) entry.exit();
    });
}

void TransitionRegistry::UnloadAll() {
    // Exit functions run first, while entries and modules are still in place, and also for entries
    // that were never looked up, whose init has not run. The entries go before the modules because
    // their names and create functions point into the DLLs.
    for (const TransitionEntry& entry : m_entries) {
        if (entry.exit) entry.exit();
    }
    m_entries.clear();
    FreePluginModules(m_modules);
}

std::int32_t TransitionRegistry::RegisterBuiltin(TransCreateFunc create, const char* name,
                                                 std::uint8_t category,
                                                 std::int32_t createArgument, TransEntryHook init,
                                                 TransEntryHook exit) {
    if (!create || !name) return 1;
    try {
        m_entries.push_back(
            TransitionEntry{category, 0, name, create, nullptr, createArgument, init, exit});
    } catch (const std::bad_alloc&) {
        // The entry was not stored, so no later unload would run its exit function; it has to run
        // here. The refusal with 1 above does not run it.
        if (exit) exit();
        return 2;
    }
    return 0;
}

std::int32_t TransitionRegistry::LoadPlugin(const char* path) {
    HMODULE module = nullptr;
    PluginObjectExports exports;
    const std::int32_t loaded = LoadPluginObjectModule(path, &module, &exports);
    if (loaded != 0) return loaded;
    const auto create = reinterpret_cast<TransCreateFunc>(exports.getObject);
    // All entries of a plug-in share one create function, so the index is kept as the create
    // argument to tell them apart: index 2 is later made by create(2). They carry no init or exit
    // function.
    return AddPluginModuleEntries(
        module, exports, m_entries, m_modules,
        [&](std::uint8_t category, const char* name, std::int32_t index) {
            return TransitionEntry{category, 0, name, create, module, index, nullptr, nullptr};
        });
}

std::int32_t TransitionRegistry::ScanFolder(const char* folder) {
    return ScanPluginFolder(folder, "*.TCP", [this](const char* path) { return LoadPlugin(path); });
}

TransitionEntry* TransitionRegistry::FindInitialised(const char* name) {
    TransitionEntry* entry = FindNamedEntry(m_entries, name);
    if (entry && !entry->initialised) {
        if (entry->init) entry->init();
        entry->initialised = 1;
    }
    return entry;
}

TransCreateFunc TransitionRegistry::FindByName(const char* name, std::int32_t* outArgument) {
    const TransitionEntry* entry = FindInitialised(name);
    if (!entry) return nullptr;
    if (outArgument) *outArgument = entry->createArgument;
    return entry->create;
}

TransCallback* TransitionRegistry::CreateByName(const char* name) {
    const TransitionEntry* entry = FindInitialised(name);
    if (!entry) return nullptr;
    // Read before create runs, so tracking the object does not depend on the entry still being in
    // place afterwards.
    const HMODULE module = entry->module;
    return TrackPluginObject(entry->create(entry->createArgument), module, kTransCallbackSlots);
}

TransCallback* TransitionRegistry::CreateByNameAndSetup(ScreenBuffer* target, const char* name,
                                                        ...) {
    va_list arguments;
    va_start(arguments, name);
    // Relies on va_list being a plain pointer to consecutive 32-bit words, as on x86 Windows. The
    // words live only for the duration of this call.
    TransCallback* callback =
        CreateByNameAndSetupV(target, name, reinterpret_cast<const std::int32_t*>(arguments));
    va_end(arguments);
    return callback;
}

TransCallback* TransitionRegistry::CreateByNameAndSetupV(ScreenBuffer* target, const char* name,
                                                         const std::int32_t* params) {
    TransCallback* callback = CreateByName(name);
    if (callback && callback->Setup(target, params) != 0) {
        ReleaseObject(callback);
        return nullptr;
    }
    return callback;
}

bool TransitionRunsUntilEnded(TransCallback* transition) {
    // The ownership test short-circuits, so Control is not called on an object that fails it. Only
    // the exact answer 1 counts as endless.
    return IsProgramsOwnObject(transition) && transition->Control(kTransControlAskEndless, 0) == 1;
}
