#include "tools/content/tgs_scene_source.h"

#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "framework/files/path_utilities.h"
#include "framework/files/shift_jis.h"
#include "scenario/screens/layer_records.h"
#include "scenario/tgs/tgs_frame_state.h"
#include "scenario/tgs/tgs_module.h"
#include "scenario/tgs/tgs_op_table.h"
#include "tools/content/operand_signature.h"
#include "tools/content/scene_branches.h"
#include "tools/content/source_error.h"
#include "tools/content/voice_table_writer.h"

namespace testsupport {

namespace {

[[noreturn]] void Fail(int line, const std::string& what) {
    throw SourceError(line, what);
}

// The text as it stands, once code page 932 is known to hold every character of it.
const std::string& Representable(int line, const std::string& text) {
    ShiftJisOfLine(line, text);
    return text;
}

// The kind of an operand as written.
enum class Written { kNumber, kText, kOmitted, kLabel, kVariable };

const char* WrittenName(Written kind) {
    switch (kind) {
    case Written::kNumber: return "a number";
    case Written::kText: return "a text";
    case Written::kOmitted: return "omitted";
    case Written::kLabel: return "a label";
    case Written::kVariable: return "a variable";
    }
    return "?";
}

// Shift-JIS characters (a lead byte and its trail count as one).
std::size_t ShiftJisCharacters(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i, ++count) {
        if (IsShiftJisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ++i;
    }
    return count;
}

// A text operand against the field the game keeps it in: a longer one would be cut, or refused
// and shown as nothing.
void CheckTextField(int line, const std::string& title, std::size_t k, const OperandSpec& expected,
                    const std::string& shiftJis) {
    const std::string what = title + " operand " + std::to_string(k + 1) + " (" + DescribeOperand(expected) + ")";
    auto bytes = [&](std::size_t most) {
        if (shiftJis.size() > most)
            Fail(line, what + " is " + std::to_string(shiftJis.size()) + " bytes in Shift-JIS; the game keeps " +
                           std::to_string(most) + " at most");
    };
    if (expected.name == "picture") bytes(BackgroundLayer::kNameSize - 1);
    if (title.compare(0, 9, "Speaker (") == 0 && expected.name == "name") bytes(TgsFrameStateLayout::kSpeakerBytes);
    if (title.compare(0, 9, "Speaker (") == 0 && expected.name == "voice") bytes(TgsFrameStateLayout::kVoiceBytes);
    // Forty characters of one or two bytes.
    if (title.compare(0, 12, "SceneTitle (") == 0 && ShiftJisCharacters(shiftJis) > TgsFrameStateLayout::kTitleBytes / 2)
        Fail(line, what + " is " + std::to_string(ShiftJisCharacters(shiftJis)) + " characters; the game keeps " +
                       std::to_string(TgsFrameStateLayout::kTitleBytes / 2) + " at most");
}

// The game takes a fade of 0 as its default (1000 ms) in these two ops: an explicit 0 would not
// do what it says.
void CheckFade(int line, const std::string& title, std::size_t k, const OperandSpec& expected, std::int32_t value) {
    const bool zeroIsDefault = title.compare(0, 13, "SoundFadeIn (") == 0 || title.compare(0, 14, "FadeOutSound (") == 0;
    if (zeroIsDefault && expected.name == "fade" && value == 0)
        Fail(line, title + " operand " + std::to_string(k + 1) + " (" + DescribeOperand(expected) +
                       "): the game takes a fade of 0 as " + expected.fallback + " ms; write 1 for the shortest fade");
}

// The operands against the op table's list: at most its count, each of its kind or omitted.
void CheckOperands(int line, const TgsOpDescriptor& op, const std::vector<Written>& given,
                   const std::vector<TobOperand>& operands) {
    const OperandSignature signature = ParseOperandSignature(op.operands);
    const std::string title = std::string(op.name) + " (" + std::to_string(op.opcode) + ")";
    if (!signature.open && given.size() > signature.operands.size())
        Fail(line, title + " takes " + std::to_string(signature.operands.size()) + " operands at most, not " +
                       std::to_string(given.size()) + " (" + op.operands + ")");
    for (std::size_t k = 0; k < given.size() && k < signature.operands.size(); ++k) {
        const OperandSpec& expected = signature.operands[k];
        const Written kind = given[k];
        bool fits = kind == Written::kOmitted || expected.kind == OperandKind::kAny;
        if (expected.kind == OperandKind::kNumber) fits = fits || kind == Written::kNumber || kind == Written::kVariable;
        if (expected.kind == OperandKind::kText) fits = fits || kind == Written::kText;
        if (expected.kind == OperandKind::kTarget) fits = fits || kind == Written::kLabel || kind == Written::kText;
        if (!fits)
            Fail(line, title + " operand " + std::to_string(k + 1) + " (" + DescribeOperand(expected) + ") is " +
                           WrittenName(kind));
        if (kind == Written::kText)
            CheckTextField(line, title, k, expected, std::string(operands[k].text.begin(), operands[k].text.end()));
        if (kind == Written::kNumber) CheckFade(line, title, k, expected, operands[k].value);
    }
}

// A label operand and the line that names it.
struct LabelUse {
    std::string name;  // Shift-JIS
    int line;
    std::string written;
};

// The names an op gives of places: a `text module` operand names a scene, and a `target` operand
// a label, of the scene named beside it or else of this one. A text target names a label by its
// name, which only the ops with a module operand look up (Call, Jump, Return); an @label is an
// offset into this scene, which the game would take into the scene named instead.
void CheckPlaces(int line, const TgsOpDescriptor& op, const std::vector<Written>& given,
                 const std::vector<TobOperand>& operands, const std::vector<std::string>& words,
                 const AuthorChecks* checks, std::vector<LabelUse>& labels) {
    const OperandSignature signature = ParseOperandSignature(op.operands);
    const std::string title = std::string(op.name) + " (" + std::to_string(op.opcode) + ")";
    std::size_t module = given.size();
    std::size_t target = given.size();
    bool takesModule = false;
    for (std::size_t k = 0; k < signature.operands.size(); ++k) {
        const OperandSpec& expected = signature.operands[k];
        if (expected.kind == OperandKind::kText && expected.name == "module") {
            takesModule = true;
            if (k < given.size() && given[k] == Written::kText && !operands[k].text.empty()) module = k;
        }
        if (expected.kind == OperandKind::kTarget && k < given.size()) target = k;
    }
    auto text = [&](std::size_t k) { return std::string(operands[k].text.begin(), operands[k].text.end()); };
    if (module < given.size()) CheckScene(line, text(module), words[module], checks);
    if (target == given.size()) return;
    const std::string operand = title + " operand " + std::to_string(target + 1);
    if (given[target] == Written::kText && !takesModule)
        Fail(line, operand + " is a place in this scene: write @label, not a text");
    if (given[target] == Written::kLabel && module < given.size())
        Fail(line, operand + ": an @label is a place in this scene; a label of the scene named is written as its "
                             "name in quotes");
    if (given[target] != Written::kText || operands[target].text.empty()) return;
    if (module < given.size())
        CheckSceneLabel(line, text(module), words[module], text(target), words[target], checks);
    else if (std::string(op.name) != "Return")  // a Return's label is one of the scene it returns to
        labels.push_back({text(target), line, words[target]});
}

std::string TrimLeft(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first);
}

std::string Trim(const std::string& text) {
    const std::string left = TrimLeft(text);
    const std::size_t last = left.find_last_not_of(" \t\r");
    return last == std::string::npos ? std::string() : left.substr(0, last + 1);
}

std::int32_t Number(int line, const std::string& text) {
    return static_cast<std::int32_t>(WordOfLine(line, text));
}

// Reads one instruction from `at` (its '['); `at` ends after its ']'. The op is its number or
// its name in the op table.
void Instruction(int line, const std::string& text, std::size_t& at, TobWriter& tob, std::vector<LabelUse>& labels,
                 const AuthorChecks* checks) {
    ++at;
    std::size_t start = at;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
    if (at == start) Fail(line, "an instruction without opcode");
    const std::string head = text.substr(start, at - start);
    if (head == "if") Fail(line, "[if] starts its line");
    if (head == "else" || head == "end") Fail(line, "[" + head + "] stands alone on its line");
    if (head == "set") {
        const std::size_t close = text.find(']', at);
        if (close == std::string::npos) Fail(line, "an instruction without its closing ']'");
        tob.Inline(SceneAssignment(line, text.substr(at, close - at), checks));
        at = close + 1;
        return;
    }
    const TgsOpDescriptor* op = nullptr;
    if (std::isdigit(static_cast<unsigned char>(head[0]))) {
        const std::int32_t opcode = Number(line, head);
        op = FindTgsOp(static_cast<std::uint32_t>(opcode));
        if (!op) Fail(line, "unknown op " + head);
    } else {
        op = FindTgsOpByName(head.c_str());
        if (!op) Fail(line, "unknown op " + head);
    }
    std::vector<TobOperand> operands;
    std::vector<Written> kinds;
    std::vector<std::string> words;  // as written
    auto skipBlanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    };
    skipBlanks();
    bool first = true;
    std::uint32_t variable = 0;
    while (at < text.size() && text[at] != ']') {
        if (!first) {
            if (text[at] != ',') Fail(line, "',' or ']' expected");
            ++at;
            skipBlanks();
        }
        first = false;
        if (at < text.size() && text[at] == '"') {
            std::string value;
            for (++at;; ++at) {
                if (at >= text.size()) Fail(line, "a string without its closing '\"'");
                if (text[at] == '"') break;
                if (text[at] == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) ++at;
                value += text[at];
            }
            ++at;
            const TobOperand operand = TobOperand::String(Representable(line, value));
            // The game reads a text operand's length as 16 bits, its NUL counted.
            if (operand.text.size() + 1 > 0xFFFF)
                Fail(line, "a text operand of " + std::to_string(operand.text.size()) +
                               " bytes in Shift-JIS; the game reads 65534 at most");
            operands.push_back(operand);
            kinds.push_back(Written::kText);
            words.push_back("\"" + value + "\"");
        } else {
            start = at;
            while (at < text.size() && text[at] != ',' && text[at] != ']') ++at;
            const std::string word = Trim(text.substr(start, at - start));
            if (word.empty()) Fail(line, "an empty operand");
            words.push_back(word);
            if (word == "_") {
                operands.push_back(TobOperand::Omitted());
                kinds.push_back(Written::kOmitted);
            } else if (SceneVariable(line, word, &variable, checks)) {
                operands.push_back(TobOperand::Element(variable, 0));
                kinds.push_back(Written::kVariable);
            } else if (word[0] == '@') {
                if (word.size() == 1) Fail(line, "'@' without a label");
                operands.push_back(TobOperand::LabelRef(ShiftJisOfLine(line, word.substr(1))));
                kinds.push_back(Written::kLabel);
                labels.push_back({ShiftJisOfLine(line, word.substr(1)), line, word});
            } else {
                operands.push_back(TobOperand::Number(Number(line, word)));
                kinds.push_back(Written::kNumber);
            }
        }
        skipBlanks();
    }
    if (at >= text.size()) Fail(line, "an instruction without its closing ']'");
    ++at;
    if (operands.size() > 255) Fail(line, "more than 255 operands");
    CheckOperands(line, *op, kinds, operands);
    CheckPlaces(line, *op, kinds, operands, words, checks, labels);
    tob.Instruction(op->opcode, TobCondition::Always(), operands);
}

}  // namespace

namespace {

// A line that starts with `[word ...]`: `inside` gets what stands between the word and the ']',
// `rest` what follows the ']'.
bool StartsWithKeyword(int line, const std::string& text, const std::string& word, std::string& inside,
                       std::string& rest) {
    if (text.compare(0, 1 + word.size(), "[" + word) != 0) return false;
    const std::size_t after = 1 + word.size();
    if (after < text.size() && text[after] != ']' && text[after] != ' ' && text[after] != '\t') return false;
    const std::size_t close = text.find(']', after);
    if (close == std::string::npos) Fail(line, "an instruction without its closing ']'");
    inside = text.substr(after, close - after);
    rest = text.substr(close + 1);
    return true;
}

// An `[if]` block open at its line: where a failed condition goes ([else] or [end]), and where
// the lines before an [else] go on.
struct OpenBranch {
    int line;
    std::string otherwise;
    std::string end;
    bool hasElse = false;
};

// The scene; `defined` gets its labels.
std::vector<std::uint8_t> Compile(const std::string& source, std::vector<SourceLine>* lines, const AuthorChecks* checks,
                                  std::map<std::string, int>& defined) {
    TobWriter tob;
    std::vector<LabelUse> labels;
    std::vector<OpenBranch> branches;
    int places = 0;
    std::int32_t numberedLines = 0;
    std::istringstream in(source);
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string text = TrimLeft(raw);
        if (text.empty() || text[0] == ';') continue;
        std::string inside;
        std::string rest;
        std::string lineEnd;
        auto mapLine = [&] {
            if (lines && (lines->empty() || lines->back().line != line)) lines->push_back({tob.TextOffset(), line});
        };
        if (StartsWithKeyword(line, text, "if", inside, rest)) {
            // GotoUnless (op 0) goes when its condition does not hold: past the line, or to the
            // block's [else] or [end].
            const TobCondition condition = SceneCondition(line, inside, checks);
            // A place's name starts with a blank, which no label of the source can (they are trimmed).
            const std::string target = " if " + std::to_string(++places);
            mapLine();
            tob.Instruction(0, condition, {TobOperand::LabelRef(target)});
            if (Trim(rest).empty()) {
                branches.push_back({line, target, " end " + std::to_string(places)});
                continue;
            }
            lineEnd = target;
            text = TrimLeft(rest);
        } else if (StartsWithKeyword(line, text, "else", inside, rest)) {
            if (!Trim(inside).empty() || !Trim(rest).empty()) Fail(line, "[else] stands alone on its line");
            if (branches.empty() || branches.back().hasElse) Fail(line, "[else] without its [if]");
            mapLine();
            tob.Instruction(1, TobCondition::Always(), {TobOperand::LabelRef(branches.back().end)});
            tob.Place(branches.back().otherwise);
            branches.back().hasElse = true;
            continue;
        } else if (StartsWithKeyword(line, text, "end", inside, rest)) {
            if (!Trim(inside).empty() || !Trim(rest).empty()) Fail(line, "[end] stands alone on its line");
            if (branches.empty()) Fail(line, "[end] without its [if]");
            if (!branches.back().hasElse) tob.Place(branches.back().otherwise);
            tob.Place(branches.back().end);
            branches.pop_back();
            continue;
        }
        if (text[0] == '*') {
            const std::string name = ShiftJisOfLine(line, Trim(text.substr(1)));
            if (name.empty()) Fail(line, "a label without name");
            // Its length byte counts the NUL.
            if (name.size() > 254) Fail(line, "a label of 254 bytes at most in Shift-JIS");
            const auto first = defined.emplace(name, line);
            if (!first.second)
                Fail(line, "the label *" + Trim(text.substr(1)) + " is defined twice (first at line " +
                               std::to_string(first.first->second) + ")");
            tob.Label(name);
            continue;
        }
        if (Trim(text) == ".line") {
            // The line entry names the place a loaded save resumes, and op 12 there makes the
            // line's number the current one: the number a save records and the read flag it sets.
            mapLine();
            tob.Line();
            tob.Instruction(12, TobCondition::Always(), {TobOperand::Number(numberedLines++)});
            continue;
        }
        // A line that starts like a directive is one the compiler does not know, not message text.
        if (text[0] == '.' && text.size() > 1 && std::isalpha(static_cast<unsigned char>(text[1]))) {
            const std::string word = text.substr(0, text.find_first_of(" \t"));
            Fail(line, word == ".line" ? "`.line` takes nothing: " + Trim(text)
                                       : "unknown directive " + word + " (message text cannot start with '.' and a letter)");
        }
        std::size_t at = 0;
        std::string run;
        while (at < text.size()) {
            if (text[at] != '[') {
                run += text[at++];
                continue;
            }
            if (!run.empty()) tob.Text(Representable(line, run));
            run.clear();
            mapLine();
            Instruction(line, text, at, tob, labels, checks);
        }
        if (!run.empty()) tob.Text(Representable(line, run));
        if (!lineEnd.empty()) tob.Place(lineEnd);
    }
    if (!branches.empty()) Fail(branches.back().line, "[if] without its [end]");
    // The source's own labels only: the places the compiler gives its [if] lines are no one's to name.
    for (const LabelUse& use : labels)
        if (!defined.count(use.name)) Fail(use.line, "unknown label " + use.written);
    return tob.Bytes();
}

}  // namespace

std::vector<std::uint8_t> CompileTgsScene(const std::string& source, std::vector<SourceLine>* lines,
                                          const AuthorChecks* checks) {
    std::map<std::string, int> defined;
    return Compile(source, lines, checks, defined);
}

std::set<std::string> TgsSceneLabels(const std::string& source) {
    std::map<std::string, int> defined;
    Compile(source, nullptr, nullptr, defined);
    std::set<std::string> names;
    for (const auto& label : defined) names.insert(label.first);
    return names;
}

namespace {

// `NAME = reads, choices`.
TgsInitEntry ModuleLine(int line, const std::string& text) {
    const std::size_t equals = text.find('=');
    const std::size_t comma = text.find(',', equals == std::string::npos ? 0 : equals);
    if (equals == std::string::npos || comma == std::string::npos) Fail(line, "NAME = reads, choices expected");
    TgsInitEntry entry;
    // In Shift-JIS and folded as the game folds the name of a module it loads, so that the two
    // compare equal.
    entry.name = ShiftJisOfLine(line, Trim(text.substr(0, equals)));
    if (entry.name.empty() || entry.name.size() > 254)
        Fail(line, "a module name of 1 to 254 bytes in Shift-JIS expected");
    UpperCaseName(&entry.name[0]);
    entry.readFlags = static_cast<std::uint32_t>(Number(line, Trim(text.substr(equals + 1, comma - equals - 1))));
    entry.choiceFlags = static_cast<std::uint32_t>(Number(line, Trim(text.substr(comma + 1))));
    return entry;
}

}  // namespace

// The game refuses a module list past its bounds: none is written.
std::vector<TgsInitEntry> TgsInitEntries(const std::string& lines,
                                         const std::function<bool(const std::string&)>& sceneExists) {
    std::vector<TgsInitEntry> entries;
    std::map<std::string, int> listed;
    std::istringstream in(lines);
    std::string raw;
    std::uint64_t flagBytes = 0;
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string text = Trim(raw);
        if (text.empty() || text[0] == ';') continue;
        const TgsInitEntry entry = ModuleLine(line, text);
        const auto first = listed.emplace(entry.name, line);
        if (!first.second)
            Fail(line, Trim(text.substr(0, text.find('='))) + " is listed twice (first at line " +
                           std::to_string(first.first->second) + "); the game would keep the flags of one");
        if (sceneExists && !sceneExists(entry.name))
            Fail(line, "no scene " + Trim(text.substr(0, text.find('='))) +
                           ": the game has no scene source of that name");
        if (entry.readFlags > kTgsMaxFlagCount || entry.choiceFlags > kTgsMaxFlagCount)
            Fail(line, "more flags than a module may have");
        if (entries.size() == kTgsMaxModules) Fail(line, "more modules than the game reads");
        flagBytes += (entry.readFlags + 7ull) / 8 + (entry.choiceFlags + 7ull) / 8;
        if (flagBytes > kTgsMaxFlagBytes) Fail(line, "more flags in all than the game reads");
        entries.push_back(entry);
    }
    return entries;
}

std::vector<std::uint8_t> CompileTgsInit(const std::string& lines,
                                         const std::function<bool(const std::string&)>& sceneExists) {
    return TgsInitFile(TgsInitEntries(lines, sceneExists));
}

std::vector<std::uint8_t> CompileTextLog(const std::string& lines) {
    std::vector<TextLogRecord> records;
    std::istringstream in(lines);
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string text = Trim(raw);
        if (text.empty() || text[0] == ';') continue;
        const std::size_t colon = text.find(':');
        const TgsInitEntry module = ModuleLine(line, text.substr(0, colon));
        TextLogRecord record;
        record.name = module.name;
        record.readBits = module.readFlags;
        record.choiceBits = module.choiceFlags;
        record.readBytes.assign((record.readBits + 7) / 8, 0);
        record.choiceBytes.assign((record.choiceBits + 7) / 8, 0);
        std::istringstream taken(colon == std::string::npos ? std::string() : text.substr(colon + 1));
        std::string word;
        while (taken >> word) {
            const std::int32_t n = Number(line, word);
            if (n < 0 || static_cast<std::uint32_t>(n) >= record.choiceBits)
                Fail(line, "a taken choice outside the module's choice flags");
            record.choiceBytes[static_cast<std::size_t>(n / 8)] |= static_cast<std::uint8_t>(1u << (n % 8));
        }
        records.push_back(record);
    }
    return TextLogFile(records, false);
}

std::vector<std::uint8_t> CompileVoiceTable(const std::string& lines) {
    VoiceInf table;
    bool extension = false;
    std::istringstream in(lines);
    std::string raw;
    for (int line = 1; std::getline(in, raw); ++line) {
        const std::string text = Trim(raw);
        if (text.empty() || text[0] == ';') continue;
        std::istringstream words(text);
        std::string word;
        words >> word;
        if (word == ".extension") {
            if (extension || !(words >> table.folder) || (words >> word)) Fail(line, "one extension expected");
            table.folder = ShiftJisOfLine(line, table.folder);
            if (table.folder.size() > 7) Fail(line, "an extension of at most 7 characters");
            extension = true;
            continue;
        }
        if (!extension) Fail(line, "the extension comes before the voices");
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos) Fail(line, "'=' expected after the voice's file");
        VoiceInfVoice voice;
        // Shift-JIS, as the scenes send the names and as the game opens the files.
        voice.fileName = ShiftJisOfLine(line, Trim(text.substr(0, equals)));
        std::istringstream names(text.substr(equals + 1));
        while (names >> word) voice.names.push_back(ShiftJisOfLine(line, word));
        if (voice.fileName.empty() || voice.names.empty()) Fail(line, "a voice needs its file and a name");
        // Each has a length byte that counts its NUL.
        for (const std::string& name : voice.names)
            if (name.size() > 254) Fail(line, "a voice name of 254 bytes at most in Shift-JIS");
        if (voice.fileName.size() > 254) Fail(line, "a voice file of 254 bytes at most in Shift-JIS");
        table.voices.push_back(voice);
    }
    if (table.voices.empty()) Fail(1, "no voice");
    return table.Bytes();
}

}  // namespace testsupport
