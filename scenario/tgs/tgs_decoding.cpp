/*
 * Finds, links and runs the SOB code stored in a module's text, and fetches single words of script
 * arrays. ParseBlock only locates a block's parts, LinkBlock writes this run's addresses into its
 * code, and Evaluate links the block, calls it and takes the value from symbol 0. A block must
 * have passed ParseBlock before it reaches LinkBlock, which walks the fixup lists again without
 * testing its reads.
 */
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_text_reader.h"

std::uint8_t* TgsFrame::TextEnd() const { return m_modules.current ? m_modules.current->TextEnd() : nullptr; }

// The null return lets a function that yields the next instruction's address end the run in one
// statement. Null alone also stands for an op that stopped, so the result has to be set here.
std::uint8_t* TgsFrame::Damaged() {
    m_executor.damaged = true;
    m_executor.result = kTgsDamagedScript;
    return nullptr;
}

// A narrow block has 2-byte length words and 1-byte list counts, a wide one 4 bytes for both. A
// narrow block with a single fixup thus has the fixup length 2 + 5 * 1 + 8 = 15. On false, block
// may be half filled and must not be used.
bool TgsFrame::ParseBlock(std::uint8_t* at, bool wide, CodeBlock& block) {
    TgsTextReader reader{at, TextEnd()};
    std::uint32_t codeLength = 0;
    if (!(wide ? reader.U32(codeLength) : reader.U16(codeLength))) return false;
    block.code = reader.p;
    block.codeLength = codeLength;
    if (!reader.Skip(codeLength)) return false;
    block.mark = reader.p;
    if (!reader.Skip(1)) return false;
    std::uint8_t* const fixupStart = reader.p;
    std::uint32_t fixupLength = 0;
    if (!(wide ? reader.U32(fixupLength) : reader.U16(fixupLength))) return false;
    block.fixups = reader.p;
    std::uint64_t parsed = wide ? 4 : 2;
    for (int list = 0; list < 5; ++list) {
        std::uint32_t count = 0;
        if (wide) {
            if (!reader.U32(count)) return false;
        } else {
            std::uint8_t narrow = 0;
            if (!reader.U8(narrow)) return false;
            count = narrow;
        }
        if (!reader.Skip(8ull * count)) return false;
        parsed += (wide ? 4 : 1) + 8ull * count;
    }
    // The fixup part's length counts its own word and the lists, and nothing else.
    if (parsed != fixupLength || reader.p != fixupStart + fixupLength) return false;
    block.end = reader.p;
    block.wide = wide;
    return true;
}

bool TgsFrame::LinkBlock(const CodeBlock& block) {
    TgsModule* module = m_modules.current;
    const std::uint32_t at = static_cast<std::uint32_t>(block.code - module->Text());
    if (*block.mark == 1 && module->linkedBlocks.count(at) != 0) return true;
    // A mark other than 0 that this frame did not set is not a linked block: the file is damaged.
    if (*block.mark != 0) return false;
    TgsHost& host = m_host;
    // One limit per list, in the order of the switch below. The last two let an index equal the
    // size, giving the address just past the end; without a library the limit 0 refuses every
    // entry of that list.
    const std::uint64_t limits[5] = {host.VariableCount(), host.CommandCount(), host.SymbolCount(),
                                     host.LibraryBase() ? host.LibrarySize() + 1ull : 0ull,
                                     block.codeLength + 1ull};
    // Every entry is checked before anything is patched.
    for (int pass = 0; pass < 2; ++pass) {
        TgsTextReader reader{block.fixups, block.end};
        for (int list = 0; list < 5; ++list) {
            std::uint32_t count = 0;
            if (block.wide) {
                reader.U32(count);
            } else {
                std::uint8_t narrow = 0;
                reader.U8(narrow);
                count = narrow;
            }
            for (std::uint32_t i = 0; i < count; ++i) {
                std::uint32_t offset = 0;
                std::uint32_t index = 0;
                reader.U32(offset);
                reader.U32(index);
                if (pass == 0) {
                    // The order of the tests keeps the subtraction from wrapping. With 10 bytes of
                    // code, offset 6 passes (bytes 6 to 9) and 7 fails, as a patch writes 4 bytes.
                    if (offset > block.codeLength || block.codeLength - offset < 4 || index >= limits[list]) return false;
                    continue;
                }
                std::uint32_t word = 0;
                switch (list) {
                case 0: {
                    std::uint32_t bytes = 0;
                    if (!host.Variable(index, &word, &bytes)) return false;
                    break;
                }
                case 1: word = host.CommandAddress(index); break;
                case 2: word = reinterpret_cast<std::uint32_t>(host.Symbol(index)); break;
                case 3: word = host.LibraryBase() + index; break;
                default: word = reinterpret_cast<std::uint32_t>(block.code) + index; break;
                }
                // The word in the code is replaced, not added to, and its offset need not be a
                // multiple of 4.
                std::memcpy(block.code + offset, &word, 4);
            }
        }
    }
    *block.mark = 1;
    module->linkedBlocks.insert(at);
    return true;
}

// On false, m_executor already holds the result the run ends with: ReadValueWord passes this on as
// kEnded, and ExecuteInstruction then returns null without setting one. value is written only on
// true.
bool TgsFrame::Evaluate(const CodeBlock& block, std::uint32_t& value) {
    RunScope scope(*this);
    if (!m_machine) {
        Damaged();
        return false;
    }
    if (!LinkBlock(block)) {
        Damaged();
        return false;
    }
    // An expression's SOB code may delete the bar's buttons (711, 714, 715).
    EndBarFade();
    const std::uint32_t result = m_machine->Call(reinterpret_cast<std::uint32_t>(block.code));
    if (result == TgsSobMachine::kInvalid) {
        Damaged();
        return false;
    }
    // Code that yields runs on as an inline block does, with the frame function between turns.
    if (result == TgsSobMachine::kYielded) {
        // The outcome only tells whether the code ran to its end; the expression's value still
        // comes from symbol 0.
        const std::int32_t outcome = RunSobCode(false, true);
        if (outcome == kTgsDamagedScript) {
            Damaged();
            return false;
        }
        if (outcome != 0) {
            m_executor.result = -1;
            return false;
        }
    }
    // The instruction of an expression that loaded a game does not run: the run ends there.
    if (LoadLanded()) {
        m_executor.result = kRunLoad;
        return false;
    }
    const std::uint32_t* symbol = m_host.Symbol(0);
    value = symbol ? *symbol : 0;
    return true;
}

// A rest of less than 4 bytes is out of reach: an array of 10 bytes has elements 0 and 1.
bool TgsFrame::ReadElement(std::uint32_t array, std::uint32_t element, std::uint32_t& value) {
    std::uint32_t address = 0;
    std::uint32_t bytes = 0;
    if (!m_host.Variable(array, &address, &bytes) || element >= bytes / 4) return false;
    std::memcpy(&value, reinterpret_cast<const void*>(address + 4 * element), 4);
    return true;
}
