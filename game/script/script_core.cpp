/*
 * Loads compiled script modules into script memory, replaces the numbers in them by native
 * addresses and keeps them as a stack whose top is the current module. Commands, named symbols and
 * the variable table have to be in place before a module that uses them is linked, so
 * LoadInitFiles comes ahead of LoadModule. LoadModule links, compiles where the context asks for
 * it, pushes a 0 mark and sets the context's pc; a failure after linking pops the module again.
 * Linking and popping both end in SelectTopModule, which keeps the current image and flag record
 * in step with the stack.
 */
#include "game/script/script_core.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/files/author_log.h"
#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "game/script/command_handler_set.h"
#include "game/script/script_address.h"
#include "game/script/script_files.h"
#include "game/script/sob_module_format.h"

namespace {

// The module name of a script path: the file name without its extension, upper-cased. The
// second byte of a two-byte character is not a letter to change.
std::string ModuleNameOf(const char* path) {
    char name[kPathCapacity];
    // A path ending in \op01.sob leaves OP01, which FindFlagRecord compares exactly with the
    // record names.
    SplitPathPart(path, name, 0);
    StripExtension(name, nullptr);
    UpperCaseName(name);
    return name;
}

}  // namespace

ScriptCore::ScriptCore() {
    SetStackSize(kDefaultStackWords);
    // Registered first, so it is symbol 0; later symbols take the next numbers in the order they
    // are added.
    AddNamedSymbol("retTgsExp", &m_retTgsExp);
}

ScriptCore::~ScriptCore() {
    if (!m_variableGroupFileName.empty()) {
        WriteVariableGroups(nullptr);
    }
}

// LinkModule writes this address into the operands of modules, so the word must stay in place as
// long as they may use it.
void ScriptCore::AddNamedSymbol(const char* /*name*/, std::uint32_t* address) {
    // Compiled modules name symbols by number; the name documents the entry only.
    m_namedSymbols.push_back({address, {0, 0}});
    // Scripts read and write the symbol's word through operands like any script memory.
    m_symbolRegions.emplace_back(address, sizeof(std::uint32_t), true);
}

int ScriptCore::SetStackSize(std::uint32_t words) {
    return m_context.AllocateStack(words);
}

// The order matters: the library's variable numbers are checked against the table the second file
// builds. A null name or a file that cannot be read skips its step without an error, while a file
// that is read but refused ends the load with its own code.
int ScriptCore::LoadInitFiles(const char* initName, const char* varName, const char* libName, bool keepSaveCopy,
                              bool keepAutoSaveCopy) {
    if (m_initFilesLoaded) {
        return kInitAlreadyLoaded;
    }
    // Set before the work starts, so a load that fails part-way is not tried again: the next call
    // answers kInitAlreadyLoaded.
    m_initFilesLoaded = true;
    std::vector<std::uint8_t> file;
    if (initName && ReadWholeFile(initName, file)) {
        std::vector<SobInitRecord> records;
        if (!ParseSobInit(file.data(), file.size(), records)) {
            return kInitSobInitDamaged;
        }
        m_flagRecords.reset();
        m_flagRecordCount = 0;
        if (!records.empty()) {
            // Filled aside and moved in only when complete; a failed allocation half-way leaves no
            // records and a count of 0.
            std::unique_ptr<ModuleFlagRecord[]> flagRecords(new (std::nothrow) ModuleFlagRecord[records.size()]);
            if (!flagRecords) {
                return kInitNoMemory;
            }
            for (std::size_t i = 0; i < records.size(); ++i) {
                ModuleFlagRecord& flags = flagRecords[i];
                flags.name = records[i].name;
                // An empty array (a count of 0) is allowed; only a failed allocation is an error.
                if (flags.readFlags.Create(records[i].readFlagCount) == 2 ||
                    flags.choiceFlags.Create(records[i].choiceFlagCount) == 2) {
                    return kInitNoMemory;
                }
            }
            m_flagRecords = std::move(flagRecords);
            m_flagRecordCount = records.size();
        }
    }
    if (varName && ReadWholeFile(varName, file)) {
        const int result = LoadUserVar(file, keepSaveCopy, keepAutoSaveCopy);
        if (result != kInitLoaded) {
            return result;
        }
    }
    if (libName && ReadWholeFile(libName, file)) {
        if (!HasMagic(file, "SOB2")) {
            return kInitLibraryBadMagic;
        }
        if (LinkModule(file.data() + 4, file.size() - 4, 0, true, libName) != 0) {
            return kInitLibraryLinkFailed;
        }
        // Compiled modules reach the library through native addresses in its opcode words.
        if (m_context.UsesCompiled() && !CompileTopModule(m_context)) {
            // When the library is the only module, this also clears m_hasLibrary and
            // m_libraryImage.
            PopModulesTo(m_modules.size() - 1);
            return kInitLibraryLinkFailed;
        }
    }
    return kInitLoaded;
}

// Builds the live table and up to two copies from the same contents, so they start out alike. With
// keepSaveCopy alone set, m_save is filled and m_autoSave ends up null.
int ScriptCore::LoadUserVar(const std::vector<std::uint8_t>& file, bool keepSaveCopy, bool keepAutoSaveCopy) {
    SobUserVarContents contents;
    switch (ParseSobUserVar(file.data(), file.size(), contents)) {
    case kUserVarOk:
        break;
    case kUserVarBadMagic:
        return kInitUserVarBadMagic;
    case kUserVarBadTerminator:
        return kInitUserVarBadTerminator;
    default:
        return kInitUserVarDamaged;
    }
    if (!m_live.Build(contents.area, contents.areaSize, contents.definitions, contents.relocations)) {
        return kInitNoMemory;
    }
    m_save.reset();
    m_autoSave.reset();
    // Leaves the pointer null whether the allocation or the build failed, so no half-built copy
    // remains.
    auto buildCopy = [&contents](std::unique_ptr<VariableTable>& copy) {
        copy.reset(new (std::nothrow) VariableTable);
        if (copy && !copy->Build(contents.area, contents.areaSize, contents.definitions, contents.relocations)) {
            copy.reset();
        }
        return copy != nullptr;
    };
    if ((keepSaveCopy && !buildCopy(m_save)) || (keepAutoSaveCopy && !buildCopy(m_autoSave))) {
        return kInitNoMemory;
    }
    return kInitLoaded;
}

void ScriptCore::AddCommand(CommandHandler handler) {
    // The position in the list is the command's number: the third handler added is command 2.
    // Changing the order of these calls changes what compiled modules call.
    m_commands.push_back(handler);
    RegisterCommandHandler(handler);
}

void ScriptCore::ReplaceCommand(std::size_t opcode, CommandHandler handler) {
    // A handler that cannot be registered leaves the old one in place. Modules linked earlier keep
    // the old handler's address in their images; only later links pick up the new one.
    if (opcode >= m_commands.size() || !RegisterCommandHandler(handler)) return;
    m_commands[opcode] = handler;
}

// Answers 0 when the module is linked and 1 for every refusal. The record joins m_modules only
// after the last check that can refuse it.
int ScriptCore::LinkModule(const std::uint8_t* bytes, std::size_t length, std::int32_t flagRecordIndex, bool isLibrary,
                           const char* path) {
    SobModuleBody body;
    if (!ParseSobModuleBody(bytes, length, body) || body.terminator != 0) {
        return 1;
    }
    // Every number is checked before anything changes, so a refused module leaves no trace.
    const std::size_t limits[kFixupListCount] = {
        m_live.Entries().size(), m_commands.size(), m_namedSymbols.size(),
        m_hasLibrary ? m_modules.front()->imageSize + std::size_t{1} : 0, body.imageSize + std::size_t{1}};
    // A number must lie below its list's limit. The offset limits are the image size plus one, so
    // the end itself may be named: in a 100-byte image 100 passes and 101 is refused. Without a
    // library its limit is 0 and any library offset is refused.
    for (int list = 0; list < kFixupListCount; ++list) {
        for (const SobFixup& fixup : body.fixups[list]) {
            if (fixup.value >= limits[list]) {
                static const char* const kCauses[kFixupListCount] = {
                    "unknown variable ", "unknown command ", "unknown named symbol ",
                    "an offset past the function library: ", "an offset past the module: "};
                if (path) ReportAuthorFault(path, fixup.at, kCauses[list] + std::to_string(fixup.value));
                return 1;
            }
        }
    }
    std::unique_ptr<ModuleRecord> record(new (std::nothrow) ModuleRecord);
    if (!record) {
        return 1;
    }
    // Zeros after the data: a command handed an argument block at its end may read past it.
    const std::size_t words = (static_cast<std::size_t>(body.imageSize) + 3) / 4 + kScriptRegionPadding / 4;
    // Handed memory comes zeroed, which clears the padding and the spare bytes of the last word:
    // 10 image bytes take 3 words before the padding. An address kept after the module is gone
    // also still falls in handed memory, where the script-memory check can refuse it.
    record->image.reset(static_cast<std::uint32_t*>(handed_memory::Allocate(words * sizeof(std::uint32_t))));
    if (!record->image) {
        return 1;
    }
    record->imageSize = body.imageSize;
    if (path) record->file = path;
    record->instructionSize = body.instructionSize;
    // Without flag records the index is -1 whatever the caller passed, the library's 0 included.
    record->flagRecordIndex = m_flagRecordCount == 0 ? -1 : flagRecordIndex;
    std::uint8_t* const image = record->ImageBytes();
    if (body.imageSize != 0) {
        std::memcpy(image, body.image, body.imageSize);
    }
    for (int list = 0; list < kFixupListCount; ++list) {
        // Second walk over the lists, now writing. Variable numbers become addresses in m_live
        // only, so no fixup leads into the save or auto-save copy.
        for (const SobFixup& fixup : body.fixups[list]) {
            std::uint32_t word = 0;
            switch (list) {
            case kFixupVariable: word = m_live.Entries()[fixup.value].address; break;
            case kFixupCommand: word = AddressOf(reinterpret_cast<void*>(m_commands[fixup.value])); break;
            case kFixupSymbol: word = AddressOf(m_namedSymbols[fixup.value].address); break;
            case kFixupLibrary: word = AddressOf(m_libraryImage + fixup.value); break;
            default: word = AddressOf(image + fixup.value); break;
            }
            // Copied bytewise, so the place may have any alignment.
            std::memcpy(image + fixup.at, &word, sizeof(word));
        }
    }
    // Compiled scripts store into their own operands: the image is writable script memory.
    const std::uint32_t dataSize = body.imageSize - body.instructionSize;
    // The image is split at instructionSize: of 1000 bytes with 600 of instructions, the data
    // region covers the last 400. On failure the record is still owned here and goes with its
    // image.
    if (!record->region.Reset(image, body.instructionSize, true, true) ||
        !record->dataRegion.Reset(image + body.instructionSize, dataSize, true, false, true)) {
        return 1;
    }
    m_modules.push_back(std::move(record));
    // The library has to be linked before any other module: its size is read from
    // m_modules.front(), and PopModulesTo takes it for the last module left.
    if (isLibrary) {
        m_hasLibrary = true;
        m_libraryImage = image;
    }
    SelectTopModule();
    return 0;
}

// Answers the first match, or -1 when no record has the name.
std::int32_t ScriptCore::FindFlagRecord(const char* path) const {
    const std::string name = ModuleNameOf(path);
    for (std::size_t i = 0; i < m_flagRecordCount; ++i) {
        if (m_flagRecords[i].name == name) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

// Puts the module on top and starts the given context, or the core's own for null, at its first
// byte. The pc is set last, so a refused module leaves it unchanged.
int ScriptCore::LoadModule(const char* path, SobExecContext* context) {
    std::vector<std::uint8_t> file;
    if (!path || !ReadWholeFile(path, file)) {
        if (path) ReportAuthorFault(std::string("module not found: ") + path);
        return kModuleFileMissing;
    }
    if (!HasMagic(file, "SOB0")) {
        return kModuleBadFile;
    }
    std::int32_t flagRecord = -1;
    // Without flag records any module name is accepted and the index stays -1; once there are
    // some, a module that has none is refused before it is linked.
    if (m_flagRecordCount != 0) {
        flagRecord = FindFlagRecord(path);
        if (flagRecord < 0) {
            return kModuleBadFile;
        }
    }
    if (LinkModule(file.data() + 4, file.size() - 4, flagRecord, false, path) != 0) {
        return kModuleLinkFailed;
    }
    SobExecContext& target = context ? *context : m_context;
    // A module that does not compile is refused like one that does not link.
    if (target.UsesCompiled() && !CompileTopModule(target)) {
        // With the library and one script below it the stack holds 3 modules and is cut back to 2,
        // which makes the earlier script current again.
        PopModulesTo(m_modules.size() - 1);
        return kModuleLinkFailed;
    }
    // A context whose stack is full cannot take the module's 0 mark: the module goes again.
    if (target.PushZero() != 0) {
        PopModulesTo(m_modules.size() - 1);
        return kModuleLinkFailed;
    }
    target.SetPc(AddressOf(m_modules.back()->ImageBytes()));
    return kModuleLoaded;
}

bool ScriptCore::PlaceOf(std::uint32_t pc, std::string& module, std::uint32_t& offset) const {
    for (const auto& record : m_modules) {
        // The subtraction is unsigned, so one test rejects a pc on either side. For an image at
        // 0x10000, pc 0x10010 gives 0x10, while 0xFFF0 wraps to 0xFFFFFFF0, far beyond any
        // instruction size.
        const std::uint32_t at = pc - AddressOf(record->image.get());
        if (at >= record->instructionSize) continue;
        module = record->file;
        offset = at;
        return true;
    }
    return false;
}

// Looks at the core's own context only, not at one handed to LoadModule.
bool ScriptCore::RunningPlace(std::string& module, std::uint32_t& offset) const {
    return PlaceOf(m_context.Pc(), module, offset);
}

void ScriptCore::ReportInvalidScript(std::uint32_t pc) const {
    if (!AuthorLogOn()) return;
    for (const auto& module : m_modules) {
        const std::uint32_t offset = pc - AddressOf(module->image.get());
        if (offset >= module->instructionSize) continue;
        std::string cause = "the script stopped here as invalid";
        std::uint32_t words[2] = {};
        // Copies no further than the image's end: with 4 bytes left only the first word is read
        // and the second stays 0.
        std::memcpy(words, reinterpret_cast<const std::uint8_t*>(module->image.get()) + offset,
                    std::min<std::uint32_t>(sizeof words, module->imageSize - offset));
        // Compiling puts native addresses in opcode words, so a larger value is looked up to get
        // the instruction's opcode back. If the lookup finds nothing, the word stays as read.
        if (words[0] > 46) {
            const CompiledCode* owner = nullptr;
            if (const CompiledCode::Instruction* compiled = CompiledCode::Find(pc, &owner)) words[0] = compiled->opcode;
        }
        if (words[0] == 5) {
            cause = "a command refused its arguments";
            // The operand holds a handler's address, as LinkModule wrote it, so the number is
            // found by searching. A handler listed twice is reported under the lower number; one
            // no longer listed leaves the general wording.
            for (std::size_t i = 0; i < m_commands.size(); ++i) {
                if (AddressOf(reinterpret_cast<void*>(m_commands[i])) == words[1]) {
                    cause = "command " + std::to_string(i) + " refused its arguments";
                    break;
                }
            }
        }
        ReportAuthorFault(module->file, offset, cause);
        return;
    }
    ReportAuthorFault("the script stopped as invalid outside its modules");
}

// Works on the last module, so it must follow a successful link directly. The module takes the
// code only when compiling succeeds and owns it from then on; after a failure the caller has to
// pop the module.
bool ScriptCore::CompileTopModule(SobExecContext& context) {
    ModuleRecord& module = *m_modules.back();
    std::unique_ptr<CompiledCode> code(new (std::nothrow) CompiledCode(context.BoundFields()));
    if (!code || code->Compile(AddressOf(module.ImageBytes()), module.instructionSize) != 0) {
        return false;
    }
    module.compiled = std::move(code);
    return true;
}

int ScriptCore::UnloadModule() {
    // Called while the module is still on the stack, and even when the stack is empty. The failure
    // paths of LoadModule pop without it.
    BeforeUnload();
    if (!m_modules.empty()) {
        PopModulesTo(m_modules.size() - 1);
    }
    return 0;
}

void ScriptCore::PopModulesTo(std::size_t keep) {
    while (m_modules.size() > keep) {
        // The library lies at the bottom, so it goes last; its pointer is cleared before the image
        // is freed.
        if (m_hasLibrary && m_modules.size() == 1) {
            m_hasLibrary = false;
            m_libraryImage = nullptr;
        }
        m_modules.pop_back();
    }
    // Runs even when nothing was popped.
    SelectTopModule();
}

void ScriptCore::SelectTopModule() {
    // With the library alone there is no current image, and CurrentCode answers null although the
    // stack is not empty. The flag record still comes from the library's own record.
    const bool onlyLibrary = m_hasLibrary && m_modules.size() == 1;
    m_currentImage = m_modules.empty() || onlyLibrary ? nullptr : m_modules.back()->ImageBytes();
    // A record linked without flag records already holds -1.
    m_currentFlagRecord = m_modules.empty() ? -1 : m_modules.back()->flagRecordIndex;
}

std::uint8_t* ScriptCore::CurrentCode() {
    return m_currentImage;
}

int ScriptCore::PushZero() {
    return m_context.PushZero();
}

// Runs on the core's own context, as PushZero does.
std::uint32_t ScriptCore::Call(std::uint32_t address) {
    return m_context.Call(address);
}
