// The operands of the instruction a TGS opcode handler runs for, as the handler may read them.
// The executor hands over a pointer into the operand area; the words past this instruction's
// count belong to earlier instructions, so every read is bounded by the count the executor (or
// the message window's command decoder) recorded: an operand past it is omitted. An operand
// whose type word is 0 is omitted too where the opcode table names a default (immediates are
// stored with type 0). A string is an operand with the string bit and a non-null pointer; a
// label (0xFF) is never a string. A string's pointer is never the script's: the executor copies
// each text operand into storage of the op's own the moment it reads it, whether the instruction
// holds the text or gives it as a value (a value by the scripts' text rule), and a message
// window's embedded op gets copies too. So no later operand's code, no wait's system script and
// no "[s" block can change a text the op was given, and each text ends at its copy's 0: whatever
// reads it (a picture or module loader, the file system) stays within it. The copies live until
// the op returns; what an op keeps longer it copies itself.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "framework/util/text_read_report.h"
#include "scenario/tgs/tgs_frame.h"

// Thrown by TgsOpOperands::Text for a number where a text is due; the executor ends the op as
// for a damaged module.
struct TgsRefusedText {};

class TgsOpOperands {
public:
    TgsOpOperands(TgsFrame& frame, const std::uint32_t* words)
        : TgsOpOperands(words, frame.Executor().operandCount) {}
    TgsOpOperands(const std::uint32_t* words, std::uint32_t count) : m_words(words), m_count(words ? count : 0) {}

    std::uint32_t Count() const { return m_count; }
    // The operand is there and its type word is not 0.
    bool Given(std::uint32_t k) const { return k < m_count && m_words[2 * k] != 0; }
    // The value, 0 when omitted.
    std::int32_t Int(std::uint32_t k) const { return k < m_count ? static_cast<std::int32_t>(m_words[2 * k + 1]) : 0; }
    // The value, or `otherwise` when the operand is omitted.
    std::int32_t IntOr(std::uint32_t k, std::int32_t otherwise) const {
        return Given(k) ? static_cast<std::int32_t>(m_words[2 * k + 1]) : otherwise;
    }
    bool Flag(std::uint32_t k) const { return Int(k) != 0; }
    // The string as it was fixed when read, or null for an operand that is omitted or 0. Any
    // other value where a text is due is refused as a damaged module's: TgsRefusedText ends the
    // op before it acts, since ops read their operands before they call on anything.
    const char* Text(std::uint32_t k) const {
        if (k >= m_count) {
            text_read_report::Operand(k, 0, false);
            return nullptr;
        }
        const std::uint32_t word = m_words[2 * k + 1];
        const bool text = TgsIsString(m_words[2 * k]) && word != 0;
        text_read_report::Operand(k, word, text);
        if (text) return reinterpret_cast<const char*>(word);
        if (word != 0) throw TgsRefusedText{};
        return nullptr;
    }
    const std::uint32_t* Words() const { return m_words; }

private:
    const std::uint32_t* m_words;
    std::uint32_t m_count;
};

// One opcode of a family's table of ops, installed as the opcode's handler.
struct TgsOpEntry {
    std::uint32_t opcode;
    std::int32_t (*handler)(TgsFrame& frame, std::uint32_t* operands);
};

// The end of an op whose operands are damaged: the run ends as for a damaged module.
inline std::int32_t TgsDamagedOp(TgsFrame& frame) {
    frame.Executor().damaged = true;
    return kTgsDamagedScript;
}

// The skip chain of the waiting ops. With the cut flag set and the chain running, the instant
// form acts and the chain counts on; otherwise the waiting form runs (cuttable by the flag), a
// cut-short wait (1) starts the chain and a quit (below 0) ends the run with -1.
template <typename Instant, typename Wait>
std::int32_t TgsChainOp(TgsFrame& frame, bool cutFlag, Instant instant, Wait wait) {
    std::uint32_t& chain = frame.Executor().skipChain;
    if (cutFlag && chain != 0) {
        instant();
        ++chain;
        return 0;
    }
    const std::int32_t result = wait(cutFlag);
    if (result < 0) return -1;
    chain = result == 1 ? 1u : 0u;
    return 0;
}

// A deferred op: run by the script it joins the text output as an embedded command; run for a
// message window (in the text) it acts. Its text operands (`texts`) are read either way, so that a
// number where a text is due is refused at the op the script gives, not later in the window.
template <typename Act>
std::int32_t TgsDeferredOp(TgsFrame& frame, std::uint32_t opcode, const std::uint32_t* operands,
                           std::initializer_list<std::uint32_t> texts, Act act) {
    const TgsOpOperands given(frame, operands);
    for (const std::uint32_t k : texts) given.Text(k);
    if (!frame.Executor().inText) {
        frame.EncodeInstruction(opcode, operands, operands ? frame.Executor().operandCount : 0);
        return 0;
    }
    act(TgsOpOperands(frame, operands));
    return 0;
}
