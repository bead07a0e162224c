/*
 * Answers the frame's host calls by passing them to the script engine, the current application or
 * the program's script memory. The application is looked up anew at each call that needs it, and
 * each such call has an answer for when there is none. Machines made here wrap an execution
 * context, which loading a module later unwraps again. Addresses travel as 32-bit words, so the
 * code depends on 32-bit pointers.
 */
#include "game/script/tgs_engine_host.h"

#include "game/app/application.h"
#include "game/script/handed_memory.h"
#include "game/script/script_engine.h"
#include "game/script/script_files.h"
#include "game/script/script_memory.h"

namespace {

// Lets the frame drive a SobExecContext through its own interface; the context is public so that
// LoadSobModule can hand it to the engine.
class EngineMachine : public TgsSobMachine {
public:
    std::uint32_t Call(std::uint32_t address) override { return context.Call(address); }
    // Goes on from the current pc, for example after a yield, whereas Call sets the pc and pushes
    // the 0 mark first.
    std::uint32_t Interpret() override { return context.Interpret(); }
    int PushReturn() override { return context.PushReturn(); }
    int PopReturn() override { return context.PopReturn(); }
    // Empties the stack only: pc, accumulator and the allocated words stay.
    void Reset() override { context.ResetStack(); }

    SobExecContext context;
};

}  // namespace

std::uint32_t TgsEngineHost::VariableCount() {
    return static_cast<std::uint32_t>(m_engine.LiveVariables().Entries().size());
}

// The outputs are written only when the index is in range.
bool TgsEngineHost::Variable(std::uint32_t index, std::uint32_t* address, std::uint32_t* bytes) {
    const auto& entries = m_engine.LiveVariables().Entries();
    if (index >= entries.size()) return false;
    *address = entries[index].address;
    *bytes = entries[index].size;
    return true;
}

std::uint32_t TgsEngineHost::CommandCount() { return static_cast<std::uint32_t>(m_engine.Commands().size()); }

std::uint32_t TgsEngineHost::CommandAddress(std::uint32_t index) {
    return index < m_engine.Commands().size() ? reinterpret_cast<std::uint32_t>(m_engine.Commands()[index]) : 0;
}

std::uint32_t TgsEngineHost::SymbolCount() { return m_engine.NamedSymbolCount(); }

std::uint32_t* TgsEngineHost::Symbol(std::uint32_t index) { return m_engine.NamedSymbolAddress(index); }

// Base and size are both 0 without a library, so an offset tested against the size finds no room.
std::uint32_t TgsEngineHost::LibraryBase() {
    return m_engine.HasLibrary() ? reinterpret_cast<std::uint32_t>(m_engine.LibraryCode()) : 0;
}

std::uint32_t TgsEngineHost::LibrarySize() { return m_engine.HasLibrary() ? m_engine.Module(0).imageSize : 0; }

// Hands out the engine's own word, so a write through the reference changes the request directly.
std::uint32_t& TgsEngineHost::RequestWord() { return ModuleControl().action; }

std::unique_ptr<TgsSobMachine> TgsEngineHost::CreateMachine(std::uint32_t words) {
    std::unique_ptr<EngineMachine> machine(new EngineMachine);
    // When the stack cannot be allocated, the machine is freed on return and the caller gets null.
    if (machine->context.AllocateStack(words) != 0) return nullptr;
    return machine;
}

int TgsEngineHost::LoadSobModule(const char* name, TgsSobMachine& machine) {
    // The cast is unchecked: the machine must come from CreateMachine, as any other implementation
    // would be undefined behaviour.
    return m_engine.LoadModule(name, &static_cast<EngineMachine&>(machine).context);
}

void TgsEngineHost::UnloadSobModule() { m_engine.UnloadModule(); }

std::uint32_t TgsEngineHost::StartParameter(int index) { return m_engine.TgsStartParameter(index); }

int TgsEngineHost::RunFrame() {
    Application* app = Application::Current();
    return app ? app->RunFrame() : 1;
}

bool TgsEngineHost::ReturnToTitlePending() {
    Application* app = Application::Current();
    // Only reads the request; it stays set for whoever acts on it.
    return app && app->restartRequest != 0;
}

std::string TgsEngineHost::SaveFolder() { return m_engine.SaveFolder(); }

ScriptMemory& TgsEngineHost::Memory() { return ProgramScriptMemory(); }

bool TgsEngineHost::IsReadable(std::uint32_t address, std::uint32_t size) {
    return script_memory::IsReadable(address, size);
}

bool TgsEngineHost::TextLength(std::uint32_t address, std::size_t* length, std::size_t limit) {
    return script_memory::TextLength(address, length, limit);
}

void TgsEngineHost::RegisterMemory(const void* start, std::size_t size, bool writable, bool code) {
    script_memory::Register(start, size, writable, code);
}

void TgsEngineHost::UnregisterMemory(const void* start) { script_memory::Unregister(start); }

const LoadedBlockMemory* TgsEngineHost::ModuleImageMemory() { return &handed_memory::ForLoadedFiles(); }

bool TgsEngineHost::WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The leading :: picks the free function; without it the call would find this method and
    // recurse without end.
    return ::WriteWholeFile(path, bytes);
}

void TgsEngineHost::ShowStopMessage(const char* text) {
    if (Application* app = Application::Current()) app->RequestMessageBox(0, text, 4, nullptr);
}

// Kind 0 becomes true and any other value false, so 1 and 7 reach the same flags. All four flag
// calls map it alike, which lets a test find what a set stored.
bool TgsEngineHost::TestReadFlag(std::uint32_t bit, std::uint8_t kind) { return m_engine.TestReadFlag(bit, kind == 0); }

void TgsEngineHost::SetReadFlag(std::uint32_t bit, std::uint8_t kind) { m_engine.SetReadFlag(bit, kind == 0); }

bool TgsEngineHost::TestChoiceFlag(std::uint32_t bit, std::uint8_t kind) {
    return m_engine.TestChoiceFlag(bit, kind == 0);
}

void TgsEngineHost::SetChoiceFlag(std::uint32_t bit, std::uint8_t kind) { m_engine.SetChoiceFlag(bit, kind == 0); }
// The object is a member, so the pointer is good no longer than this host.
TgsScreenServices* TgsEngineHost::ScreenServices() { return Application::Current() ? &m_screenServices : nullptr; }
