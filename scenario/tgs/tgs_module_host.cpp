/*
 * Loads TGS scene modules from files, keeps them in two lists and moves the script position within
 * and between them. ReadModule fetches, checks and registers a module, and LoadTob puts it either
 * among the resident ones, which stay until unloaded by name or position, or on the call-loaded
 * stack, which jumps and returns to another module pop. Call, Jump and Return work on the shared
 * m_modules and only compute a target; their public wrappers write pc once that succeeds. An index
 * of 0 or more means a resident module, -1 the top of the call-loaded stack. Each registered image
 * is unregistered through Forget before its module is freed.
 */
#include <cstring>

#include "framework/files/author_log.h"
#include "framework/files/file_stream.h"
#include "game/interfaces/tgs_host.h"
#include "scenario/tgs/tgs_script.h"

namespace {

// Copies the file into a shared vector, because FileStream is a local and its buffer cannot be
// relied on after the return. image.keeper owns the bytes and image.data merely points into them,
// so whoever keeps data has to keep keeper too.
bool ReadThroughFileSystem(const std::string& path, TgsFileImage& image) {
    FileStream file;
    if (file.LoadFile(path.c_str()) != 0) return false;
    const std::uint8_t* data = static_cast<const std::uint8_t*>(file.Data());
    // A null Data() becomes the empty range null to null, giving a size of 0, which ReadModuleFile
    // then turns away by its size test. Without the conditional, null plus a nonzero size would be
    // read.
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(data, data + (data ? file.Size() : 0));
    image.keeper = bytes;
    image.data = bytes->data();
    image.size = static_cast<std::uint32_t>(bytes->size());
    return true;
}

}  // namespace

// The file system reader is the default source; ReadModuleFile goes through m_fileSource alone and
// never opens a file itself.
TgsScript::TgsScript(TgsHost& host) : m_host(host), m_fileSource(ReadThroughFileSystem) {}

// Unregisters every image still held, so the host has to outlive the script object.
TgsScript::~TgsScript() { ReleaseModules(); }

namespace {

// Why a module did not load, for the author's log.
void ReportUnloaded(const std::string& file, int code) {
    // Leaves before any message string is put together when the author's log is off.
    if (!AuthorLogOn()) return;
    switch (code) {
    case kTgsFileMissing: ReportAuthorFault("scene not found: " + file); break;
    case kTgsBadMagic: ReportAuthorFault("scene " + file + " does not load: not a TOB file"); break;
    case kTgsNotListed: ReportAuthorFault("scene " + file + " does not load: not listed in TGS_INIT.DAT"); break;
    case kTgsDamagedModule:
        ReportAuthorFault("scene " + file + " does not load: a table or offset lies outside the file");
        break;
    default: break;
    }
}

}  // namespace

// Wraps ReadModuleFile so that its several early returns share one place of reporting. Both
// LoadTob and ParseState come through here, so a failed load is logged alike for a running script
// and a restored one.
std::unique_ptr<TgsModule> TgsScript::ReadModule(const std::string& name, int& code) {
    std::unique_ptr<TgsModule> module = ReadModuleFile(name, code);
    if (!module) ReportUnloaded(ModuleFile(name), code);
    return module;
}

// The checks run in a fixed order and the first to fail sets code: file, magic, listing in the
// flag table, structure, memory. The caller gets a module or null, and code is set in both cases.
std::unique_ptr<TgsModule> TgsScript::ReadModuleFile(const std::string& name, int& code) {
    TgsFileImage image;
    if (!m_fileSource(ModuleFile(name), image)) {
        code = kTgsFileMissing;
        return nullptr;
    }
    // The size test comes first so that memcmp never reads 4 bytes from a shorter image.
    if (image.size < 4 || (std::memcmp(image.data, "TOB0", 4) != 0 && std::memcmp(image.data, "TOB1", 4) != 0)) {
        code = kTgsBadMagic;
        return nullptr;
    }
    std::unique_ptr<TgsModule> module(new TgsModule);
    if (m_flags.present) {
        // The entry names are compared exactly with the upper-cased name, so an entry is found
        // only if it is stored in upper case. The position found is kept as tableIndex, which
        // SelectCurrent later uses to pick the module's flags.
        const std::string upper = UpperCaseSjis(name);
        for (std::size_t i = 0; i < m_flags.entries.size(); ++i) {
            if (m_flags.entries[i]->name == upper) {
                module->tableIndex = static_cast<std::int32_t>(i);
                break;
            }
        }
        if (module->tableIndex < 0) {
            code = kTgsNotListed;
            return nullptr;
        }
    }
    // Parsing runs on the bytes as read, before KeepImage may move them to another block. What it
    // records about the image therefore has to be offsets, since addresses into the old bytes
    // would go stale.
    if (!ParseTob(image.data, image.size, *module)) {
        code = kTgsDamagedModule;
        return nullptr;
    }
    // Without memory for the image the file is as unreadable as when it could not be loaded.
    if (!KeepImage(image)) {
        code = kTgsFileMissing;
        return nullptr;
    }
    // No failure is returned below this point, so an image is registered only for a module that is
    // really handed out, and the rejected ones above need no unregistering.
    module->keeper = image.keeper;
    module->image = image.data;
    module->size = image.size;
    module->name = name;
    // Inline SOB code in the module's text runs from the image.
    m_host.RegisterMemory(module->image, module->size, true, true);
    code = kTgsLoaded;
    return module;
}

// Moves the image into a block from the host's allocator where the host supplies one; with none,
// the image stays in the memory it was read into. False means the allocation failed, and image is
// then unchanged.
bool TgsScript::KeepImage(TgsFileImage& image) {
    const LoadedBlockMemory* const memory = m_host.ModuleImageMemory();
    if (!memory) return true;
    void* const block = memory->allocate(image.size);
    if (!block) return false;
    // The copy must come before keeper is replaced: dropping the old keeper may free the bytes
    // being copied.
    std::memcpy(block, image.data, image.size);
    // The host's free becomes the deleter, so the block goes back to the allocator it came from
    // when the last holder lets go.
    image.keeper = std::shared_ptr<void>(block, memory->free);
    image.data = static_cast<std::uint8_t*>(block);
    return true;
}

// Unregisters while the image address still exists, then frees the module. The list slot stays
// behind holding null, and callers erase, pop or clear it themselves.
void TgsScript::Forget(std::unique_ptr<TgsModule>& module) {
    if (!module) return;
    m_host.UnregisterMemory(module->image);
    module.reset();
}

// Adds a module without selecting it: current, its index and pc stay as they were. It does not
// look for a module of the same name already loaded, so loading a name twice gives two modules.
int TgsScript::LoadTob(const char* name, bool ontoStack) {
    int code = kTgsFileMissing;
    // A std::string cannot be built from a null pointer, hence the substitute.
    std::unique_ptr<TgsModule> module = ReadModule(name ? name : "", code);
    if (!module) return code;
    (ontoStack ? m_modules.callLoaded : m_modules.resident).push_back(std::move(module));
    return kTgsLoaded;
}

// Sets the module, its index and its flag entry together, so the three cannot drift apart. The
// flag entry is null for no module, for a module without a table position and when no table is
// present. pc is not touched; callers set it.
void TgsScript::SelectCurrent(TgsModule* module, std::int32_t index) {
    m_modules.current = module;
    m_modules.currentIndex = index;
    m_flags.current = module && module->tableIndex >= 0 && m_flags.present
                          ? m_flags.entries[static_cast<std::size_t>(module->tableIndex)].get()
                          : nullptr;
}

// Begins a script on an empty call-loaded stack and returns 1 if one is already there. A load
// failure comes back as the kTgs code plus one, so callers must subtract one before comparing it
// with those codes.
int TgsScript::StartScript(const char* name) {
    if (!m_modules.callLoaded.empty()) return 1;
    const int code = LoadTob(name, true);
    if (code != kTgsLoaded) return code + 1;
    SelectCurrent(m_modules.callLoaded.back().get(), -1);
    m_modules.pc = m_modules.current->Text();
    return 0;
}

int TgsScript::LoadModule(const char* name) { return LoadTob(name, false); }

// Unloads the named resident module, or the one loaded last when name is null. Returns 1 when none
// is resident, 2 when the name is not found and 3 when the module is running or a return entry
// leads back into it.
int TgsScript::UnloadModule(const char* name) {
    auto& resident = m_modules.resident;
    if (resident.empty()) return 1;
    std::size_t index = resident.size() - 1;
    if (name) {
        index = resident.size();
        for (std::size_t i = 0; i < resident.size(); ++i) {
            if (EqualNoCaseSjis(resident[i]->name, name)) {
                index = i;
                break;
            }
        }
        if (index == resident.size()) return 2;
    }
    if (resident[index].get() == m_modules.current) return 3;
    // A return entry stores a position in the resident list, so removing that module would leave a
    // later Return nowhere to go.
    for (std::uint32_t i = 0; i < m_modules.returnDepth; ++i) {
        if (m_modules.returns[i].module == static_cast<std::int32_t>(index)) return 3;
    }
    Forget(resident[index]);
    resident.erase(resident.begin() + static_cast<std::ptrdiff_t>(index));
    // Erasing shifts the later modules down by one, and stored positions must follow. With
    // residents A, B, C and C current, unloading A turns currentIndex 2 into 1, and an entry for B
    // goes from 1 to 0. The markers -1 and -2 are never above an index, so they stay.
    for (std::uint32_t i = 0; i < m_modules.returnDepth; ++i) {
        if (m_modules.returns[i].module > static_cast<std::int32_t>(index)) --m_modules.returns[i].module;
    }
    if (m_modules.currentIndex > static_cast<std::int32_t>(index)) --m_modules.currentIndex;
    return 0;
}

// Selects a module by name, preferring a resident one; names are matched without regard to case.
// Otherwise it loads a fresh copy onto the call-loaded stack, even if the stack already holds that
// name, which gives each call its own entry to pop.
bool TgsScript::FindModule(const char* name) {
    for (std::size_t i = 0; i < m_modules.resident.size(); ++i) {
        if (EqualNoCaseSjis(m_modules.resident[i]->name, name)) {
            SelectCurrent(m_modules.resident[i].get(), static_cast<std::int32_t>(i));
            return true;
        }
    }
    if (LoadTob(name, true) != kTgsLoaded) return false;
    SelectCurrent(m_modules.callLoaded.back().get(), -1);
    return true;
}

void TgsScript::PopCallLoaded() {
    if (m_modules.callLoaded.empty()) return;
    // Deselects first so that current and the flag entry do not point at a freed module. The
    // caller has to select another module before going on.
    if (m_modules.current == m_modules.callLoaded.back().get()) SelectCurrent(nullptr, -1);
    Forget(m_modules.callLoaded.back());
    m_modules.callLoaded.pop_back();
}

// Turns a label or an offset into an address in the current module; a label, when given, replaces
// the offset. An unknown label is kFailed, while an offset outside the text is kDamaged. The
// offset is 64 bits wide so that a saved unsigned 32-bit offset cannot turn negative.
TgsMove TgsScript::Target(const std::string* label, std::int64_t offset, std::uint8_t*& target) {
    TgsModule* module = m_modules.current;
    if (!module) return TgsMove::kFailed;
    if (label) {
        offset = FindLabel(*module, label->c_str());
        if (offset < 0) return TgsMove::kFailed;
    }
    if (offset < 0 || offset >= module->textSize) return TgsMove::kDamaged;
    target = module->Text() + offset;
    return TgsMove::kDone;
}

// Records where to come back to, then finds the target. The entry is filled before FindModule
// runs, because that changes current and currentIndex, which describe the caller.
TgsMove TgsScript::Call(const std::string* module, const std::string* label, std::int32_t offset,
                        std::uint8_t*& target) {
    if (!m_modules.current || !m_modules.pc) return TgsMove::kFailed;
    if (m_modules.returnDepth >= TgsModuleSet::kReturnDepth) return TgsMove::kDamaged;
    TgsReturnEntry& entry = m_modules.returns[m_modules.returnDepth++];
    // The marker -2 means the call stays in its module, so Return switches nothing. A call naming
    // a module stores the caller's index instead. With pc 64 bytes into the text, a local call
    // stores {-2, 64}.
    entry.module = module ? m_modules.currentIndex : -2;
    entry.offset = static_cast<std::uint32_t>(m_modules.pc - m_modules.current->Text());
    if (module && !FindModule(module->c_str())) return TgsMove::kFailed;
    return Target(label, offset, target);
}

TgsMove TgsScript::Jump(const std::string* module, const std::string* label, std::int32_t offset,
                        std::uint8_t*& target) {
    if (module) {
        // A jump leaves no way back, so a call-loaded module is dropped before the next is found;
        // otherwise a chain of jumps would pile modules up. A resident module stays loaded.
        if (m_modules.currentIndex == -1) PopCallLoaded();
        if (!FindModule(module->c_str())) return TgsMove::kFailed;
    }
    return Target(label, offset, target);
}

TgsMove TgsScript::Return(const std::string* module, const std::string* label, std::int32_t offset,
                          std::uint8_t*& target) {
    if (m_modules.returnDepth == 0) return TgsMove::kFailed;
    // Copied out as the depth drops.
    const TgsReturnEntry entry = m_modules.returns[--m_modules.returnDepth];
    if (entry.module != -2) {
        // The called module has to go first, so that the top of the stack is its caller again. If
        // call-loaded A called B, the stack is A, B and the entry holds -1; popping B leaves A to
        // be selected.
        if (m_modules.currentIndex == -1) PopCallLoaded();
        if (entry.module == -1) {
            if (m_modules.callLoaded.empty()) return TgsMove::kFailed;
            SelectCurrent(m_modules.callLoaded.back().get(), -1);
        } else {
            if (entry.module < 0 || static_cast<std::size_t>(entry.module) >= m_modules.resident.size()) {
                return TgsMove::kFailed;
            }
            SelectCurrent(m_modules.resident[static_cast<std::size_t>(entry.module)].get(), entry.module);
        }
    }
    if (module) {
        // Naming a module here acts like Jump from the place returned to: a call-loaded caller is
        // dropped as well.
        if (m_modules.currentIndex == -1) PopCallLoaded();
        if (!FindModule(module->c_str())) return TgsMove::kFailed;
    }
    std::int64_t target64 = offset;
    // Without a label, 0 means the saved position and -1 the start of the text; any other offset
    // is taken as given. With 64 saved, 0 resumes at 64, -1 goes to 0 and 16 goes to 16.
    if (!label) {
        if (offset == 0) target64 = entry.offset;
        if (offset == -1) target64 = 0;
    }
    return Target(label, target64, target);
}

// Keeps the difference between no text and some text, which a plain std::string would lose. The
// copy in holder also stays readable if the text lay in a module that PopCallLoaded frees during
// the move.
static const std::string* Optional(const char* text, std::string& holder) {
    if (!text) return nullptr;
    holder = text;
    return &holder;
}

// Returns the new position, or null with pc not moved. JumpLabel and ReturnFromCall follow the
// same pattern.
std::uint8_t* TgsScript::CallLabel(const char* module, const char* label, std::int32_t offset) {
    std::string m, l;
    std::uint8_t* target = nullptr;
    if (Call(Optional(module, m), Optional(label, l), offset, target) != TgsMove::kDone) return nullptr;
    m_modules.pc = target;
    return target;
}

std::uint8_t* TgsScript::JumpLabel(const char* module, const char* label, std::int32_t offset) {
    std::string m, l;
    std::uint8_t* target = nullptr;
    if (Jump(Optional(module, m), Optional(label, l), offset, target) != TgsMove::kDone) return nullptr;
    m_modules.pc = target;
    return target;
}

std::uint8_t* TgsScript::ReturnFromCall(const char* module, const char* label, std::int32_t offset) {
    std::string m, l;
    std::uint8_t* target = nullptr;
    if (Return(Optional(module, m), Optional(label, l), offset, target) != TgsMove::kDone) return nullptr;
    m_modules.pc = target;
    return target;
}

// Returns the text offset of the first label with exactly this name, or -1. Unlike module names,
// labels are compared with regard to case.
std::int64_t TgsScript::FindLabel(const TgsModule& module, const char* name) const {
    if (!name) return -1;
    for (const auto& label : module.labels) {
        if (label.first == name) return label.second;
    }
    return -1;
}

// Looks n up by position in the module's lines, counted from 0; a number past the end gives -1,
// the same answer as for an unknown label.
std::int64_t TgsScript::FindNumberedLabel(const TgsModule& module, std::uint32_t n) const {
    return n < module.lines.size() ? static_cast<std::int64_t>(module.lines[n]) : -1;
}

void TgsScript::ReleaseModules() {
    // Every image is unregistered before the lists are cleared, since clearing alone would free
    // the modules and leave the host with their addresses.
    for (auto& module : m_modules.callLoaded) Forget(module);
    for (auto& module : m_modules.resident) Forget(module);
    m_modules.callLoaded.clear();
    m_modules.resident.clear();
    SelectCurrent(nullptr, -1);
    m_modules.returnDepth = 0;
    // With current and pc null, Call and SaveState refuse until a script is started or a state is
    // committed.
    m_modules.pc = nullptr;
    m_operands.top = 0;
}
