#include <bitset>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/files/author_log.h"
#include "scenario/tgs/tgs_frame.h"
#include "scenario/tgs/tgs_op_operands.h"
#include "scenario/tgs/tgs_text_reader.h"

namespace {

enum : std::uint32_t { kOpCall = 7, kOpJump = 8, kOpReturn = 9, kOpLoad = 10, kOpUnload = 11 };

const char* StringOf(const std::uint32_t* operand) {
    return TgsIsString(operand[0]) ? reinterpret_cast<const char*>(operand[1]) : nullptr;
}

// A word given as a string operand is a text only where the scripts' text rule finds one (the
// module's own text lies in its image, which is script memory while the module lives).
bool IsReadableText(TgsHost& host, std::uint32_t word) {
    std::size_t length = 0;
    return host.TextLength(word, &length, 0x7FFFFFFF);
}

// A text operand stored in the instruction: its length, then the text with its 0 (none when the
// length is 0).
TgsWordRead ReadTextOperand(TgsTextReader& reader, std::uint8_t type, std::uint32_t* operand) {
    std::uint32_t length = 0;
    if (!reader.U16(length)) return TgsWordRead::kDamaged;
    operand[0] = type | 2u;
    if (length == 0) return TgsWordRead::kRead;
    if (!reader.Has(length) || reader.p[length - 1] != 0) return TgsWordRead::kDamaged;
    operand[1] = reinterpret_cast<std::uint32_t>(reader.p);
    reader.Skip(length);
    return TgsWordRead::kRead;
}

// The texts of the instruction being run, each copied as it is read. An inline text lies in the
// module's image and a value text in other script memory, both of which the SOB code of a later
// operand, a wait's system script or a "[s" block may write over (even a text's 0): the op reads
// only these copies, whose 0 is always where the copy ends. They are script memory that scripts
// may read and never write, so that what the op hands them to (an effect, which reads its words
// by the scripts' rule) takes them as it took the texts; they go when the op has returned.
class HeldTexts {
public:
    explicit HeldTexts(TgsHost& host) : m_host(host) {}
    ~HeldTexts() {
        for (const std::unique_ptr<char[]>& text : m_texts) m_host.UnregisterMemory(text.get());
    }
    HeldTexts(const HeldTexts&) = delete;
    HeldTexts& operator=(const HeldTexts&) = delete;

    // The copy of `length` bytes from `text` and a 0; null without memory for it.
    const char* Hold(const char* text, std::size_t length) {
        std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
        if (!copy) return nullptr;
        std::memcpy(copy.get(), text, length);
        copy[length] = 0;
        try {
            m_texts.reserve(m_texts.size() + 1);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
        m_host.RegisterMemory(copy.get(), length + 1, false);
        m_texts.push_back(std::move(copy));
        return m_texts.back().get();
    }

private:
    TgsHost& m_host;
    std::vector<std::unique_ptr<char[]>> m_texts;
};

// Puts the copy of a string operand in place of its word at once, before any later operand's code
// runs: `readTo` is the reader just past the operand (an inline text's 0 is its last byte before
// it). False for a value text that is no text by the scripts' rule, or without memory for the copy.
bool HoldText(TgsHost& host, std::uint32_t* operand, bool valueText, const std::uint8_t* readTo, HeldTexts& held) {
    if (!TgsIsString(operand[0]) || operand[1] == 0) return true;
    const char* const text = reinterpret_cast<const char*>(operand[1]);
    std::size_t length = 0;
    if (valueText) {
        if (!host.TextLength(operand[1], &length, 0x7FFFFFFF)) return false;
    } else {
        length = static_cast<std::size_t>(reinterpret_cast<const char*>(readTo) - text) - 1;
    }
    const char* const copy = held.Hold(text, length);
    if (!copy) return false;
    operand[1] = reinterpret_cast<std::uint32_t>(copy);
    return true;
}

}  // namespace

void TgsFrame::SetOpHandler(std::uint32_t opcode, TgsOpHandler handler) {
    if (opcode < kOpcodeCount) m_handlers[opcode] = std::move(handler);
}

TgsWordRead TgsFrame::ReadValueWord(TgsTextReader& reader, std::uint8_t source, std::uint32_t& value) {
    switch (source) {
    case 0: return reader.U32(value) ? TgsWordRead::kRead : TgsWordRead::kDamaged;
    case 2: {
        std::uint32_t array = 0;
        std::uint32_t element = 0;
        if (!reader.U32(array) || !reader.U32(element) || !ReadElement(array, element, value)) {
            return TgsWordRead::kDamaged;
        }
        return TgsWordRead::kRead;
    }
    case 3: {
        CodeBlock block;
        if (!ParseBlock(reader.p, false, block)) return TgsWordRead::kDamaged;
        if (!Evaluate(block, value)) return TgsWordRead::kEnded;
        reader.p = block.end;
        return TgsWordRead::kRead;
    }
    default: return TgsWordRead::kDamaged;
    }
}

TgsWordRead TgsFrame::ReadOperand(TgsTextReader& reader, std::uint32_t* operand, bool* valueText, bool* ranCode) {
    *valueText = false;
    *ranCode = false;
    std::uint8_t type = 0;
    if (!reader.U8(type)) return TgsWordRead::kDamaged;
    operand[0] = 0;
    operand[1] = 0;
    if (type == 0) return TgsWordRead::kRead;
    if (type == 2) return reader.U32(operand[1]) ? TgsWordRead::kRead : TgsWordRead::kDamaged;
    operand[0] = type;
    std::uint8_t source = 0;
    if (!reader.U8(source)) return TgsWordRead::kDamaged;
    if (source == 1) return ReadTextOperand(reader, type, operand);
    *ranCode = source == 3;
    *valueText = TgsIsString(operand[0]);
    // A string operand given as a value (an immediate, an element or an expression) must be a
    // text by the scripts' rule: the caller checks it as it copies it.
    return ReadValueWord(reader, source, operand[1]);
}

std::uint8_t* TgsFrame::ExecuteInstruction(std::uint8_t* at) {
    TgsModule* const module = m_modules.current;
    if (!module) return Damaged();
    TgsTextReader reader{at + 1, module->TextEnd()};
    std::uint32_t opcode = 0;
    std::uint8_t kind = 0;
    if (!reader.U32(opcode)) return Damaged();
    if (opcode >= kOpcodeCount) {
        ReportAuthorFault("unknown op " + std::to_string(opcode));
        return Damaged();
    }
    if (!reader.U8(kind)) return Damaged();

    // Kind 1 runs unconditionally.
    std::uint32_t value = 1;
    if (kind != 1) {
        const TgsWordRead read = ReadValueWord(reader, kind, value);
        if (read == TgsWordRead::kDamaged) return Damaged();
        if (read == TgsWordRead::kEnded) return nullptr;
    }
    std::uint8_t* const skipField = reader.p;
    std::uint32_t skip = 0;
    if (!reader.U32(skip)) return Damaged();
    const bool runs = opcode == 0 ? value == 0 : value != 0;
    if (!runs) {
        if (skip >= static_cast<std::uint32_t>(module->TextEnd() - skipField)) return Damaged();
        return skipField + skip;
    }

    std::uint8_t count = 0;
    if (!reader.U8(count)) return Damaged();
    const std::uint32_t base = m_operands.top;
    if (2u * count > TgsOperandArea::kWords - base) return Damaged();
    std::uint32_t* const operands = m_operands.words + base;
    // Each text operand is copied as it is read, so that the SOB code of a later operand cannot
    // change what the op reads. That code may also free, refill or unload what a value text read
    // before it lies in: the script's word for such a text is checked again once the last operand
    // is read, and one that names no text any more is refused as a damaged module's, as it would
    // have been had it been given so.
    HeldTexts held(m_host);
    std::bitset<256> valueTexts;
    std::uint32_t givenWords[256] = {};
    std::uint32_t readBeforeCode = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        bool valueText = false;
        bool ranCode = false;
        std::uint32_t* const operand = operands + 2 * i;
        const TgsWordRead read = ReadOperand(reader, operand, &valueText, &ranCode);
        if (read == TgsWordRead::kDamaged) return Damaged();
        if (read == TgsWordRead::kEnded) return nullptr;
        valueTexts[i] = valueText;
        givenWords[i] = operand[1];
        if (ranCode) readBeforeCode = i;
        if (!HoldText(m_host, operand, valueText, reader.p, held)) return Damaged();
    }
    for (std::uint32_t i = 0; i < readBeforeCode; ++i) {
        if (valueTexts[i] && givenWords[i] != 0 && !IsReadableText(m_host, givenWords[i])) return Damaged();
    }
    m_operands.top = base + 2u * count;
    if (s_opWatch) s_opWatch(opcode, false);
    std::uint8_t* const next =
        opcode >= 12 ? RunHandlerOp(opcode, operands, count, reader.p) : RunBuiltInOp(opcode, operands, count, reader.p);
    if (next && s_opWatch) s_opWatch(opcode, true);
    return next;
}

std::int32_t TgsFrame::RunOpHandler(std::uint32_t opcode, std::uint32_t* operands) {
    if (!m_handlers[opcode]) {
        ReportAuthorFault("unknown op " + std::to_string(opcode));
        return 0;
    }
    try {
        return m_handlers[opcode](*this, operands);
    } catch (const TgsRefusedText&) {
        return TgsDamagedOp(*this);
    }
}

std::uint8_t* TgsFrame::RunHandlerOp(std::uint32_t opcode, std::uint32_t* operands, std::uint8_t count,
                                     std::uint8_t* next) {
    const std::uint32_t base = m_operands.top - 2u * count;
    m_executor.result = static_cast<std::int32_t>(opcode);
    m_executor.operandCount = count;
    const std::uint32_t chain = m_executor.skipChain;
    const std::int32_t result = RunOpHandler(opcode, operands);
    if (result == kTgsDamagedScript) {
        ReportAuthorFault("op " + std::to_string(opcode) + " refused its operands (code -3)");
    }
    m_executor.result = result;
    if (m_executor.skipChain == chain) m_executor.skipChain = 0;
    if (result != 0) return nullptr;
    m_operands.top = base;
    return next;
}

std::uint8_t* TgsFrame::RunBuiltInOp(std::uint32_t opcode, std::uint32_t* operands, std::uint8_t count,
                                     std::uint8_t* next) {
    TgsModule* const module = m_modules.current;
    const std::uint32_t base = m_operands.top - 2u * count;
    static const std::uint32_t kOmitted[2] = {0, 0};
    auto operandAt = [&](std::uint32_t i) { return i < count ? operands + 2 * i : kOmitted; };
    m_executor.result = 0;
    // The text an op reads (the shown text, a module's name) goes by the ops' one rule: a word
    // other than 0 that is no text ends the run as a damaged module's before the op acts.
    const std::uint32_t textPlace = opcode == 6 || opcode == kOpLoad || opcode == kOpUnload ? 0
                                    : opcode == kOpCall || opcode == kOpJump || opcode == kOpReturn ? 1
                                                                                                    : count;
    if (textPlace < count) {
        try {
            TgsOpOperands(operands, count).Text(textPlace);
        } catch (const TgsRefusedText&) {
            return Damaged();
        }
    }
    const std::uint32_t* const first = operandAt(0);
    switch (opcode) {
    case 0:
    case 1:
    case 2:
    case 3:
        if (first[1] >= module->textSize) return Damaged();
        next = module->Text() + first[1];
        break;
    case 4: break;
    case 5: {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", static_cast<std::int32_t>(first[1]));
        AppendText(digits);
        break;
    }
    case 6:
        if (StringOf(first)) AppendText(StringOf(first));
        break;
    case kOpCall:
    case kOpJump:
    case kOpReturn:
        next = RunMoveOp(opcode, first, operandAt(1), next);
        if (!next) return nullptr;
        break;
    case kOpLoad:
        if (StringOf(first)) LoadModule(StringOf(first));
        break;
    case kOpUnload: UnloadModule(StringOf(first)); break;
    default: break;
    }
    m_operands.top = base;
    return next;
}

std::uint8_t* TgsFrame::RunMoveOp(std::uint32_t opcode, const std::uint32_t* first, const std::uint32_t* second,
                                  std::uint8_t* next) {
    const char* moduleText = StringOf(second);
    const bool hasModule = moduleText && *moduleText;
    if (hasModule) m_executor.moduleName = moduleText;
    if (hasModule || opcode == kOpReturn) m_scenario.readFlagNumber = -1;
    bool hasLabel = false;
    std::int32_t offset = static_cast<std::int32_t>(first[1]);
    if (TgsIsLabel(first[0])) {
        if (opcode == kOpReturn && offset == 0) offset = -1;
    } else if (TgsIsString(first[0])) {
        const char* label = StringOf(first);
        offset = 0;
        if (label && *label) {
            m_executor.labelName = label;
            hasLabel = true;
        }
    }
    const std::string* moduleName = hasModule ? &m_executor.moduleName : nullptr;
    const std::string* labelName = hasLabel ? &m_executor.labelName : nullptr;
    m_modules.pc = next;
    std::uint8_t* target = nullptr;
    TgsMove move = opcode == kOpCall   ? Call(moduleName, labelName, offset, target)
                   : opcode == kOpJump ? Jump(moduleName, labelName, offset, target)
                                       : Return(moduleName, labelName, offset, target);
    if (move == TgsMove::kDamaged) return Damaged();
    if (move == TgsMove::kFailed) {
        m_executor.result = opcode == kOpReturn ? 0x7FFFFFFF : 0;
        return nullptr;
    }
    return target;
}

std::int32_t TgsFrame::RunOpInText(std::uint32_t opcode, std::uint32_t* operands) {
    if (opcode >= kOpcodeCount) return kTgsDamagedScript;
    m_executor.inText = true;
    const std::int32_t result = RunOpHandler(opcode, operands);
    m_executor.result = result;
    if (std::uint32_t* symbol = m_host.Symbol(0)) *symbol = static_cast<std::uint32_t>(result);
    m_executor.inText = false;
    return result;
}
