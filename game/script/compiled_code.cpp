/*
 * Turns a range of bytecode into native code by copying a machine-code template per instruction
 * and filling its address holes. Compile measures and checks the range in a first walk, emits in a
 * second, and then overwrites the opcode words with native addresses; Release reverses that from
 * the saved opcodes. While it runs, native code calls back into SobInvokeCommand, SobCheckWord and
 * SobResolveTarget, the last of which searches the list of live codes. Failures inside a command
 * handler are parked in thread-local state and picked up after the native code has returned.
 */
#include "game/script/compiled_code.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "game/script/command_handler_set.h"
#include "game/script/script_address.h"
#include "game/script/script_memory.h"
#include "game/script/script_fault.h"
#include "game/script/templates/native_exit.h"
#include "framework/runtime/kept_address_space.h"

static_assert(SOB_FIRST_NATIVE_WORD == kTemplateCount, "a compiled opcode word is above every entry number");

namespace {

constexpr std::uint32_t kListEnd = 0xFFFFFFFFu;
constexpr std::uint32_t kDescriptorBits = kOperandCountMask | kOperandList;
// Native code larger than this is refused: no module comes near it, and sizes stay in range.
constexpr std::uint64_t kMaxNativeSize = 0x40000000;

// One classifier for checking a table, sizing and emitting, so that the passes never disagree.
enum class CodeKind { kByte, kCurrentWord, kNextWord, kField, kEnd, kInvalid };

// Codes up to 0xFF are literal bytes. Above that the high byte picks the kind and the low byte is
// an argument: 0xFD02 is word 2 of the current instruction. The field codes share the high byte
// 0xFF with the end code, so they are told apart by range, and 0xFF0C is invalid.
CodeKind Classify(std::uint16_t code) {
    if (code <= kCodeLastByte) {
        return CodeKind::kByte;
    }
    switch (code & 0xFF00) {
    case kCodeCurrentWord:
        return CodeKind::kCurrentWord;
    case kCodeNextWord:
        return CodeKind::kNextWord;
    default:
        break;
    }
    if (code >= kCodePc && code <= kCodeCheckWord) {
        return CodeKind::kField;
    }
    return code == kCodeEnd ? CodeKind::kEnd : CodeKind::kInvalid;
}

// Holes take four bytes because each is a 32-bit value. An invalid code would count as four too,
// but Check returns before it asks for that size.
std::uint32_t EmittedBytes(CodeKind kind) {
    switch (kind) {
    case CodeKind::kByte:
        return 1;
    case CodeKind::kEnd:
        return 0;
    default:
        return 4;
    }
}

std::uint32_t ReadWord(std::uint32_t address) {
    std::uint32_t word;
    std::memcpy(&word, PointerAt<const void>(address), sizeof(word));
    return word;
}

void WriteWord(std::uint32_t address, std::uint32_t word) {
    std::memcpy(PointerAt<void>(address), &word, sizeof(word));
}

class VirtualMemory final : public ExecutableMemory {
public:
    void* Allocate(std::size_t bytes) override {
        return kept_address_space::Retrying(
            [bytes] { return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE); });
    }
    // With MEM_RELEASE the size must be 0 and the pointer must be the base address that Allocate
    // returned.
    void Free(void* block) override { VirtualFree(block, 0, MEM_RELEASE); }
};

ExecutableMemory* g_defaultMemory = nullptr;

// The codes with compiled ranges, for the interpreter's look-up. Only the thread that runs the
// scripts compiles and runs them.
std::vector<const CompiledCode*>& LiveCodes() {
    // The pointers are not owned. Compile adds a code once it has succeeded and Release, also run
    // by the destructor, takes it out, so an entry does not outlive its object.
    static std::vector<const CompiledCode*> codes;
    return codes;
}

thread_local std::exception_ptr t_handlerException;
thread_local bool t_handlerFault = false;

}  // namespace

bool TemplateTable::Valid() const {
    // The verdict is cached even when it is false, so the entries must not change after the first
    // call.
    if (!m_checked) {
        Check();
        m_checked = true;
    }
    return m_valid;
}

void TemplateTable::Check() const {
    // Starting from false lets every early return below leave the table refused.
    m_valid = false;
    if (!m_entries || m_count < kTemplateCount) {
        return;
    }
    for (std::uint32_t entry = 0; entry < kTemplateCount; ++entry) {
        const CodeTemplate& tmpl = m_entries[entry];
        if (!tmpl.codes || (tmpl.operands & ~kDescriptorBits) != 0) {
            return;
        }
        const std::uint32_t words = tmpl.operands & kOperandCountMask;
        std::uint32_t size = 0;
        bool ended = false;
        for (std::uint32_t i = 0; i < tmpl.length && !ended; ++i) {
            const std::uint16_t code = tmpl.codes[i];
            const CodeKind kind = Classify(code);
            const std::uint32_t word = code & 0xFFu;
            // Word 0 is the opcode word itself, so an instruction with two operands may name words
            // 0 to 2: 0xFD02 passes and 0xFD03 is refused. A next-word code takes no argument.
            if (kind == CodeKind::kInvalid || (kind == CodeKind::kCurrentWord && word > words) ||
                (kind == CodeKind::kNextWord && word != 0)) {
                return;
            }
            ended = kind == CodeKind::kEnd;
            size += EmittedBytes(kind);
        }
        // Emit has no length limit and stops only at the end code, so a template without one would
        // make it run past the stored codes.
        if (!ended) {
            return;
        }
        m_sizes[entry] = size;
    }
    m_valid = true;
}

const TemplateTable& SobTemplateTable() {
    static const TemplateTable table(kSobTemplates, kTemplateCount);
    return table;
}

ExecutableMemory& SystemExecutableMemory() {
    static VirtualMemory memory;
    return memory;
}

ExecutableMemory& DefaultExecutableMemory() {
    return g_defaultMemory ? *g_defaultMemory : SystemExecutableMemory();
}

// Affects only codes constructed afterwards. A CompiledCode keeps the reference it was given and
// frees through it, so replaced memory must outlive the codes that use it.
ExecutableMemory* ReplaceDefaultExecutableMemory(ExecutableMemory* memory) {
    ExecutableMemory* const previous = g_defaultMemory;
    g_defaultMemory = memory;
    return previous;
}

// A failed look-up leaves both windows as they were. Any access other than kScriptWrite uses the
// read windows.
bool SobChecks::Miss(std::uint32_t address, std::uint32_t access) {
    const script_memory::ScriptWindow found = script_memory::WindowAt(address, access, 4);
    if (!found.Holds(address)) {
        return false;
    }
    script_memory::ScriptWindow* const windows = access == kScriptWrite ? writes : reads;
    windows[1] = windows[0];
    windows[0] = found;
    return true;
}

bool SobChecks::BlockMiss(std::uint32_t block) {
    ScriptMemoryRegion region;
    if (!script_memory::Lookup(block, &region)) {
        return false;
    }
    // Where blocks may start that have the words a handler reads in the region or its padding.
    const std::uintptr_t size = region.end - region.start;
    // The window counts permitted start addresses, not bytes. In a padded region only the first
    // word has to lie inside: 100 bytes give 97 starts, and the last, offset 96, leaves exactly
    // four bytes. A region smaller than the room needed gets a count of 0.
    const std::uintptr_t room = region.padded ? 4 : 4 * kBlockWords;
    const script_memory::ScriptWindow found{static_cast<std::uint32_t>(region.start),
                                            static_cast<std::uint32_t>(size >= room ? size - room + 1 : 0)};
    if (!found.Holds(block)) {
        return false;
    }
    blocks[1] = blocks[0];
    blocks[0] = found;
    return true;
}

bool SobChecks::CallWithCopiedBlock(CommandHandler call, std::uint32_t block, std::uint32_t* result) {
    ScriptMemoryRegion region;
    if (!script_memory::Lookup(block, &region) || region.end - block < 4) {
        return false;
    }
    // A trailing partial word is dropped: 10 bytes left make 2 words. The copy is large enough
    // because CallCommand comes here only after BlockMiss refused the block, so fewer than
    // kBlockWords words remain.
    const std::size_t words = (region.end - block) / 4;
    std::uint32_t* const original = PointerAt<std::uint32_t>(block);
    std::vector<std::uint32_t> copy(kBlockWords, 0);
    std::memcpy(copy.data(), original, words * 4);
    // Comparing with this snapshot limits the write-back to words changed in the copy. Copying
    // everything back would undo what the handler wrote to the original block by another route.
    const std::vector<std::uint32_t> before(copy.begin(), copy.begin() + words);
    {
        ScriptMemoryRegistration registration;
        if (!registration.Reset(copy.data(), words * 4, region.writable)) {
            return false;
        }
        if (g_commandCallWatch) g_commandCallWatch(call, copy.data());
        *result = call(copy.data());
        if (g_commandReturnWatch) g_commandReturnWatch(*result);
    }
    // Asked again after the call, since the handler may have changed the script's memory regions.
    // A handler that throws skips the write-back altogether.
    if (region.writable && script_memory::IsWritable(block, words * 4)) {
        for (std::size_t i = 0; i < words; ++i) {
            if (copy[i] != before[i]) {
                original[i] = copy[i];
            }
        }
    }
    return true;
}

// The low word carries the handler's result and the high word tells the native code whether to
// leave, so even a result of 0xFFFFFFFF is not mistaken for a failure.
extern "C" std::uint64_t XM_CDECL SobInvokeCommand(CommandHandler handler, std::uint32_t* arguments,
                                                   SobChecks* checks) {
    try {
        std::uint32_t result = 0;
        switch (checks->CallCommand(AddressOf(reinterpret_cast<void*>(handler)), AddressOf(arguments), &result)) {
        case SobChecks::kCalled:
            return result;
        default:
            // Leaves the native code the way a throwing handler does, pc at the command.
            t_handlerFault = true;
            return std::uint64_t{1} << 32;
        }
    } catch (...) {
        t_handlerException = std::current_exception();
        return std::uint64_t{1} << 32;
    }
}

// Native code has its own context's field addresses built in, so a target compiled for another
// context yields 0 although it is a valid instruction start.
extern "C" std::uint32_t XM_CDECL SobResolveTarget(std::uint32_t target, std::uint32_t pcField) noexcept {
    const CompiledCode* owner = nullptr;
    const CompiledCode::Instruction* found = CompiledCode::Find(target, &owner);
    if (!found || !owner->IsBoundTo(pcField)) {
        return 0;
    }
    return AddressOf(owner->NativeCode() + found->nativeOffset);
}

extern "C" std::uint32_t XM_CDECL SobCheckWord(std::uint32_t address, std::uint32_t access,
                                               SobChecks* checks) noexcept {
    return checks->Miss(address, access) ? 1 : 0;
}

// Stays false when the native code left because of an exception, as that path sets only the stored
// exception.
bool TakeHandlerFault() {
    const bool faulted = t_handlerFault;
    t_handlerFault = false;
    return faulted;
}

// Call this only after an exception was caught, because rethrowing a null pointer is undefined.
// The stored copy is cleared first, as control does not come back from the rethrow.
void RethrowHandlerException() {
    std::exception_ptr exception = t_handlerException;
    t_handlerException = nullptr;
    std::rethrow_exception(exception);
}

// The table and memory are held by reference and must outlive this object. Emit builds the field
// addresses into the code, so the context must stay where it is while the code is in use.
CompiledCode::CompiledCode(const BoundContextFields& fields, const TemplateTable& table, ExecutableMemory& memory)
    : m_fields(fields), m_table(table), m_memory(memory) {}

CompiledCode::~CompiledCode() {
    Release();
}

std::uint32_t CompiledCode::NextInstruction(std::uint32_t at, std::uint32_t end) const {
    if (end - at < 4) {
        return 0;
    }
    const std::uint32_t opcode = ReadWord(at);
    // This also refuses a word that already holds a native address, so instructions that another
    // live code has patched do not compile a second time.
    if (opcode >= kTrampolineEntry) {
        return 0;
    }
    const std::uint32_t descriptor = m_table.Entry(opcode).operands;
    const std::uint32_t words = 1 + (descriptor & kOperandCountMask);
    // Comparing word counts avoids computing an address beyond the range first. With descriptor
    // 0x101 and list words 5 and -1, the instruction has an opcode, one operand and two list
    // words, so the next one is at + 16.
    if ((end - at) / 4 < words) {
        return 0;
    }
    std::uint32_t next = at + words * 4;
    if ((descriptor & kOperandList) != 0) {
        for (;;) {
            // The list ran to the end of the range without its closing -1. Equality is enough
            // because Compile accepts only aligned ranges and every step is four bytes.
            if (next == end) {
                return 0;
            }
            const std::uint32_t word = ReadWord(next);
            next += 4;
            if (word == kListEnd) {
                break;
            }
        }
    }
    return next;
}

// Writes exactly Size(entry) bytes and moves `out` past them. There are no bounds checks: the
// table must have passed Valid, and m_start, m_length and m_starts must already describe the range
// being compiled.
void CompiledCode::Emit(std::uint32_t entry, std::uint32_t current, std::uint32_t next, std::uint8_t*& out) const {
    const std::uint16_t* code = m_table.Entry(entry).codes;
    for (;; ++code) {
        std::uint32_t hole = 0;
        switch (Classify(*code)) {
        case CodeKind::kByte:
            *out++ = static_cast<std::uint8_t>(*code);
            continue;
        case CodeKind::kCurrentWord:
            // For an instruction at 0x1000, code 0xFD02 becomes the address 0x1008.
            hole = current + 4 * (*code & 0xFFu);
            break;
        case CodeKind::kNextWord:
            hole = next;
            break;
        case CodeKind::kField:
            switch (*code) {
            case kCodePc: hole = m_fields.pc; break;
            case kCodeStackPointer: hole = m_fields.stackPointer; break;
            case kCodeAccumulator: hole = m_fields.accumulator; break;
            case kCodeStackBase: hole = m_fields.stackBase; break;
            case kCodeStackEnd: hole = m_fields.stackEnd; break;
            case kCodeInvokeCommand: hole = AddressOf(reinterpret_cast<void*>(&SobInvokeCommand)); break;
            case kCodeRangeStart: hole = m_start; break;
            case kCodeRangeLength: hole = m_length; break;
            case kCodeStarts: hole = StartsAddress(); break;
            case kCodeChecks: hole = m_fields.checks; break;
            case kCodeCheckWord: hole = AddressOf(reinterpret_cast<void*>(&SobCheckWord)); break;
            // Of the codes Classify calls fields, only kCodeResolveTarget is left here.
            default: hole = AddressOf(reinterpret_cast<void*>(&SobResolveTarget)); break;
            }
            break;
        default:  // the end; the table was checked, so nothing else is here
            return;
        }
        std::memcpy(out, &hole, sizeof(hole));
        out += sizeof(hole);
    }
}

int CompiledCode::Compile(std::uint32_t start, std::uint32_t length) {
    // Must come before the range is read: compiling the same range again needs its opcodes back in
    // place of the native addresses.
    Release();
    if (!m_table.Valid()) {
        return 1;
    }
    // The sum is taken in 64 bits so that it cannot wrap: 0xFFFFFFF0 + 0x10 is refused instead of
    // ending at 0. An empty range at 0 is accepted and produces just the trampoline.
    if (start % 4 != 0 || length % 4 != 0 || (start == 0 && length != 0) ||
        std::uint64_t{start} + length > 0xFFFFFFFFu) {
        return 1;
    }
    const std::uint32_t end = start + length;
    std::uint64_t total = m_table.Size(kTrampolineEntry);
    std::size_t count = 0;
    for (std::uint32_t at = start; at != end; ++count) {
        const std::uint32_t next = NextInstruction(at, end);
        if (next == 0) {
            return 1;
        }
        total += m_table.Size(ReadWord(at));
        at = next;
    }
    if (total > kMaxNativeSize) {
        return 1;
    }
    std::vector<Instruction> instructions;
    try {
        // Room is taken now so that the later push_backs cannot throw. The table of starts gets
        // its final size here too, because Emit puts its address into the native code and it must
        // not move afterwards.
        instructions.reserve(count);
        // Released code leaves the table's memory behind, so a range compiled again gets the same.
        m_starts.assign(length / 4, 0);
        LiveCodes().reserve(LiveCodes().size() + 1);
    } catch (const std::bad_alloc&) {
        m_starts.clear();
        return 1;
    }
    // A block is never empty, so that every native address lies inside memory of its own.
    const std::size_t size = std::max<std::size_t>(static_cast<std::size_t>(total), 1);
    std::uint8_t* const native = static_cast<std::uint8_t*>(m_memory.Allocate(size));
    if (!native) {
        m_starts.clear();
        return 1;
    }
    // Nothing fails from here on; everything is emitted before the range changes, so a failure
    // up to here has left it untouched.
    m_start = start;
    m_length = length;
    std::uint8_t* out = native;
    Emit(kTrampolineEntry, start, start, out);
    for (std::uint32_t at = start; at != end;) {
        const std::uint32_t next = NextInstruction(at, end);
        // Offsets are added in ascending order, which the binary search in Find relies on.
        instructions.push_back({at - start, static_cast<std::uint32_t>(out - native), ReadWord(at)});
        // One slot per bytecode word: an instruction at offset 12 fills slot 3, and the slots of
        // its operands stay 0.
        m_starts[(at - start) / 4] = AddressOf(out);
        Emit(instructions.back().opcode, at, next, out);
        at = next;
    }
    for (const Instruction& instruction : instructions) {
        WriteWord(start + instruction.offset, AddressOf(native + instruction.nativeOffset));
    }
    FlushInstructionCache(GetCurrentProcess(), native, size);
    m_native = native;
    m_nativeSize = size;
    m_instructions = std::move(instructions);
    LiveCodes().push_back(this);
    return 0;
}

void CompiledCode::Release() {
    // m_native is set only by a successful Compile, so releasing twice, or after a failure, does
    // nothing.
    if (!m_native) {
        return;
    }
    std::vector<const CompiledCode*>& live = LiveCodes();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    for (const Instruction& instruction : m_instructions) {
        const std::uint32_t word = m_start + instruction.offset;
        // A word the program has since overwritten keeps its new value. The bytecode must still be
        // readable here, so code has to be released before the range's memory goes away.
        if (ReadWord(word) == AddressOf(m_native + instruction.nativeOffset)) {
            WriteWord(word, instruction.opcode);
        }
    }
    m_instructions.clear();
    m_starts.clear();
    m_memory.Free(m_native);
    m_native = nullptr;
    m_nativeSize = 0;
    m_start = 0;
    m_length = 0;
}

std::uint32_t CompiledCode::StartsAddress() const {
    return m_starts.empty() ? 0 : AddressOf(m_starts.data());
}

// The trampoline is emitted first, so the block's start is the entry. Null until a Compile has
// succeeded.
CompiledCode::Entry CompiledCode::EntryPoint() const {
    return reinterpret_cast<Entry>(const_cast<std::uint8_t*>(m_native));
}

const CompiledCode::Instruction* CompiledCode::Find(std::uint32_t address, const CompiledCode** owner) {
    for (const CompiledCode* code : LiveCodes()) {
        // One unsigned compare covers both ends: with a start of 0x1000, address 0x0FFC wraps to
        // 0xFFFFFFFC and fails. An empty range matches nothing.
        if (address - code->m_start >= code->m_length) {
            continue;
        }
        const std::uint32_t offset = address - code->m_start;
        const auto found = std::lower_bound(code->m_instructions.begin(), code->m_instructions.end(), offset,
                                            [](const Instruction& i, std::uint32_t o) { return i.offset < o; });
        // For an address inside an instruction, lower_bound lands on the following one or the end,
        // so the offsets differ.
        if (found == code->m_instructions.end() || found->offset != offset ||
            ReadWord(address) != AddressOf(code->m_native + found->nativeOffset)) {
            return nullptr;
        }
        *owner = code;
        // Points into the owner's vector and is valid only until that code is released or compiled
        // again.
        return &*found;
    }
    return nullptr;
}
