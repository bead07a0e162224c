/*
 * Carries out the script commands that clear, store, restore, read and write script variables
 * through the current ScriptEngine. Each command entry wraps a handler of the unnamed namespace in
 * GuardedCommand, with a second template argument chosen per command. The handler takes its words
 * from the argument block, and names given by scripts pass through NameOf before the engine sees
 * them. The variables live in the engine; the one thing held here is the saver callback, which
 * SaveGroups runs before the engine writes its data.
 */
#include "game/commands/variable_commands.h"

#include <windows.h>

#include <stdexcept>
#include <string>

#include "game/commands/command_args.h"
#include "game/commands/command_guard.h"
#include "game/commands/script_string_writer.h"
#include "game/script/script_engine.h"

// The function-local static is built on the first call, so the saver can be filled during start-up
// whatever the initialisation order. The reference lets a caller install a saver by assignment.
std::function<void()>& TgsVariableGroupSaver() {
    static std::function<void()> saver;
    return saver;
}

namespace {

using command_args::Result;

// The core's class selectors for a command's scope selector.
struct ClassSelectors {
    std::uint32_t classes[2];
    int count;
};

// Only the first count entries of classes are used. Scope 3 gives {1, 2} with count 2, hence two
// passes; an unknown scope such as 9 falls to the single selector 0.
ClassSelectors ForScope(std::uint32_t scope) {
    switch (scope) {
    case 1: return {{1, 0}, 1};
    case 2: return {{2, 0}, 1};
    case 3: return {{1, 2}, 2};
    default: return {{0, 0}, 1};
    }
}

// The engine operation is a template argument, so each instantiation is a plain function that
// GuardedCommand can take. The results of the passes are dropped: the answer is 0 in every case.
template <int (ScriptCore::*Operation)(std::uint32_t, std::uint32_t)>
std::uint32_t OverSelected(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine) return 0;
    // The block may lie in the variables the first pass rewrites: its words are read once, first.
    const ClassSelectors selectors = ForScope(a[0]);
    const std::uint32_t kinds = a[1];
    for (int i = 0; i < selectors.count; ++i) (engine->*Operation)(selectors.classes[i], kinds);
    return 0;
}

std::uint32_t RestoreOne(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    if (!engine) return 1;
    return Result(engine->RestoreOneFromAutoSaveCopy(a[0]));
}

// A file name word: null stays null (the command's default), a bad word is no name, and so is
// a name that with the save folder would not fit a path (260 characters with the terminator).
bool NameOf(std::uint32_t word, std::string& name, bool& isNull) {
    // A null word returns true with name left empty, so callers must look at isNull before they
    // use name. For other words the length test leaves room for the terminator: a folder of 200
    // characters takes a name of 59 (259 < 260) but not one of 60.
    isNull = word == 0;
    if (isNull) return true;
    ScriptEngine* const engine = ScriptEngine::Current();
    return ReadScriptText(word, &name) && engine && engine->SaveFolder().size() + name.size() < MAX_PATH;
}

std::uint32_t WriteFile(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    std::string name;
    bool isNull = false;
    // Unlike the read commands, writing has no default file, so a null name is refused here
    // together with a bad one.
    if (!engine || !NameOf(a[0], name, isNull) || isNull) return 1;
    // Scope class 1 is serialised by selector 0.
    return Result(engine->WriteVariableFile(name.c_str(), 0, a[1], a[2], command_args::Bool(a[3])));
}

std::uint32_t ReadHeader(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    std::string name;
    bool isNull = false;
    if (!engine || !NameOf(a[0], name, isNull)) return 1;
    const char* const file = isNull ? engine->VariableGroupFileName().c_str() : name.c_str();
    return Result(engine->ReadVariableFileHeader(file, a[1], a[2]));
}

std::uint32_t ReadVariables(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    std::string name;
    bool isNull = false;
    if (!engine || !NameOf(a[0], name, isNull)) return 1;
    return Result(engine->ReadVariableFile(isNull ? engine->VariableGroupFileName().c_str() : name.c_str()));
}

std::uint32_t SetGroupFile(std::uint32_t* a) {
    ScriptEngine* const engine = ScriptEngine::Current();
    std::string name;
    bool isNull = false;
    if (!engine) return 0;
    // The other file commands answer 1 for a bad name; this one throws and leaves the outcome to
    // its guard, which is set up with kFailWithScriptFault.
    if (!NameOf(a[0], name, isNull)) throw std::invalid_argument("bad name word");
    engine->SetVariableGroupFileName(isNull ? nullptr : name.c_str());
    return 0;
}

std::uint32_t SaveGroups(std::uint32_t*) {
    // The saver must run before WritePersistentData, and it runs even when there is no engine. An
    // empty std::function would throw when called, hence the test.
    if (TgsVariableGroupSaver()) TgsVariableGroupSaver()();
    ScriptEngine* const engine = ScriptEngine::Current();
    return engine ? Result(engine->WritePersistentData()) : 2;
}

std::uint32_t LoadGroups(std::uint32_t*) {
    ScriptEngine* const engine = ScriptEngine::Current();
    return engine ? Result(engine->ReadVariableGroups(engine->VariableGroupFileName().c_str())) : 1;
}

}  // namespace

std::uint32_t XM_CDECL CmdRestoreVariablesFromSaveState(std::uint32_t* a) {
    return GuardedCommand<OverSelected<&ScriptCore::RestoreFromSaveCopy>, 0>(a);
}
std::uint32_t XM_CDECL CmdClearVariables(std::uint32_t* a) {
    return GuardedCommand<OverSelected<&ScriptCore::ClearVariables>, 0>(a);
}
std::uint32_t XM_CDECL CmdStoreVariablesInChoiceState(std::uint32_t* a) {
    return GuardedCommand<OverSelected<&ScriptCore::StoreToAutoSaveCopy>, 0>(a);
}
std::uint32_t XM_CDECL CmdRestoreVariablesFromChoiceState(std::uint32_t* a) {
    return GuardedCommand<OverSelected<&ScriptCore::RestoreFromAutoSaveCopy>, 0>(a);
}
std::uint32_t XM_CDECL CmdRestoreVariableFromChoiceState(std::uint32_t* a) { return GuardedCommand<RestoreOne, 2>(a); }
std::uint32_t XM_CDECL CmdWriteVariableFile(std::uint32_t* a) { return GuardedCommand<WriteFile, 1>(a); }
std::uint32_t XM_CDECL CmdReadVariableFile(std::uint32_t* a) { return GuardedCommand<ReadHeader, 1>(a); }
std::uint32_t XM_CDECL CmdReadVariableFileVariables(std::uint32_t* a) { return GuardedCommand<ReadVariables, 1>(a); }
std::uint32_t XM_CDECL CmdSetVariableGroupFile(std::uint32_t* a) {
    return GuardedCommand<SetGroupFile, kFailWithScriptFault>(a);
}
std::uint32_t XM_CDECL CmdSaveVariableGroups(std::uint32_t* a) { return GuardedCommand<SaveGroups, 1>(a); }
std::uint32_t XM_CDECL CmdLoadVariableGroups(std::uint32_t* a) { return GuardedCommand<LoadGroups, 1>(a); }
