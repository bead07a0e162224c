/*
 * Turns `name = value` text into the bytes of one settings file. BuildSettingsFromLines parses all
 * the lines first, then hands them to the function for the file's kind. Most kinds start from
 * default values and apply the lines in order, so a later line replaces an earlier one for the
 * same field; the settings description collects groups and items instead. Numbers are checked
 * against the width of their field before they are stored, and a mistake in a line throws
 * SourceError with its number.
 */
#include "tools/content/content_tool.h"

#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "tools/content/config_description_writer.h"
#include "tools/content/operand_signature.h"
#include "tools/content/settings_file_writer.h"
#include "tools/content/source_error.h"
#include "tools/content/source_lines.h"

namespace testsupport {

namespace {

// One setting with its name and value trimmed; `number` counts from 1 and is kept for error
// messages.
struct Line {
    int number;
    std::string name;
    std::string value;
};

// Stripping the carriage return lets text with CRLF line ends parse the same. Text of blanks alone
// gives an empty string.
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<Line> Parse(const std::string& lines) {
    std::vector<Line> out;
    std::istringstream in(lines);
    std::string text;
    // Skipped lines are counted too, so an error names the line as an editor shows it.
    for (int number = 1; std::getline(in, text); ++number) {
        text = Trim(text);
        if (text.empty() || text[0] == '#') continue;
        const std::size_t equals = text.find('=');
        if (equals == std::string::npos)
            throw SourceError(number, "no '='");
        // Only the first '=' separates, so `title = a=b` gives the value "a=b".
        out.push_back({number, Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))});
    }
    return out;
}

[[noreturn]] void Fail(const Line& line, const std::string& what) {
    throw SourceError(line.number, what + " (" + line.name + ")");
}

// The value of a field `width` bytes wide: from the least signed to the greatest unsigned value
// it holds. A wider value is refused, never cut to its low bytes.
// Stored as the field's bytes (a negative value in two's complement).
std::uint32_t Number(const Line& line, std::size_t width = 4) {
    std::int64_t value = 0;
    const NumberRead read = ReadNumber(line.value, value);
    if (read == NumberRead::kNotNumber) Fail(line, "not a number");
    // One byte takes -128 to 255. The 64-bit shifts keep the limits exact at width 4 too:
    // -2147483648 to 4294967295.
    const std::int64_t low = -(std::int64_t{1} << (8 * width - 1));
    const std::int64_t high = (std::int64_t{1} << (8 * width)) - 1;
    if (read == NumberRead::kTooWide || value < low || value > high)
        Fail(line, line.value + " does not fit a field of " + std::to_string(width) + (width == 1 ? " byte" : " bytes") +
                       " (" + std::to_string(low) + " to " + std::to_string(high) + ")");
    // The mask drops the sign extension: -2 in a one-byte field becomes 0xFE.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & static_cast<std::uint64_t>(high));
}

// A number that is a place or a size, 0 or more.
std::size_t Place(const Line& line, const std::string& text) {
    std::int64_t value = 0;
    // `text` is a piece of the line's name, not its value. The cap of 0xFFFF also keeps the sum of
    // place and width in Set from overflowing.
    if (ReadNumber(text, value) != NumberRead::kNumber || value < 0 || value > 0xFFFF) Fail(line, "bad field place");
    return static_cast<std::size_t>(value);
}

// UTF-8 to Shift-JIS; a character it has none for is refused.
std::string ShiftJis(const Line& line, const std::string& text) {
    return ShiftJisOfLine(line.number, text);
}

// `@offset[:width]` after the prefix; false when the name has another form.
bool RawField(const Line& line, const std::string& prefix, std::size_t& at, std::size_t& width) {
    // With an empty prefix `@10:4` gives place 10 and width 4, and `@10` gives width 1. With
    // prefix "b1" the name must start with "b1@". On false, `at` and `width` are left as they
    // were.
    if (line.name.compare(0, prefix.size() + 1, prefix + "@") != 0) return false;
    const std::string place = line.name.substr(prefix.size() + 1);
    const std::size_t colon = place.find(':');
    at = Place(line, place.substr(0, colon));
    width = colon == std::string::npos ? 1 : Place(line, place.substr(colon + 1));
    return true;
}

void Set(const Line& line, std::vector<std::uint8_t>& record, std::size_t at, std::size_t width) {
    // The width must be checked before Number, which shifts by 8 * width - 1 and has no meaning
    // for a width of 0, as in `@4:0`.
    if (width != 1 && width != 2 && width != 4) Fail(line, "a field is 1, 2 or 4 bytes wide");
    if (at + width > record.size()) Fail(line, "field outside the record");
    SetField(record, at, width, Number(line, width));
}

std::vector<std::uint8_t> AppSys(const std::vector<Line>& lines) {
    // Each field's offset in the file and its width in bytes. The offsets count the two length
    // bytes in front, which `record` does not hold.
    static const std::map<std::string, std::pair<std::size_t, std::size_t>> kFields = {
        {"width", {2, 2}}, {"height", {4, 2}}, {"style", {6, 4}}, {"exstyle", {10, 4}}, {"icon", {14, 2}},
        {"menu", {16, 2}}, {"accelerators", {18, 2}}, {"single_instance", {20, 1}}, {"screen_mode_policy", {21, 1}},
        {"save_folder_switch", {22, 1}}, {"save_folder_mode", {23, 1}}, {"menu_bar_mode", {24, 1}}};
    std::vector<std::uint8_t> record = DefaultAppSysRecord();
    // -1 stands for no `length` line. A given length cannot be mistaken for it, as Number returns
    // the stored bytes: `length = -1` becomes 65535.
    int length = -1;
    for (const Line& line : lines) {
        std::size_t at = 0;
        std::size_t width = 1;
        if (line.name == "length") {
            length = static_cast<int>(Number(line, 2));
            continue;
        }
        const auto named = kFields.find(line.name);
        if (named != kFields.end()) {
            at = named->second.first;
            width = named->second.second;
        } else if (!RawField(line, "", at, width)) {
            Fail(line, "unknown field");
        }
        // This must come before the subtraction below, where an unsigned place under 2 would wrap.
        // The height, at file offset 4, lands at byte 2 of the record.
        if (at < 2) Fail(line, "the length is set by `length`");
        Set(line, record, at - 2, width);
    }
    return BuildAppSysFile(record, length);
}

std::vector<std::uint8_t> AppInf(const std::vector<Line>& lines) {
    // A name's position here is its slot in `texts`, so the order must match what BuildAppInfFile
    // takes.
    static const char* const kTexts[] = {"title", "product", "notice", "web", "save_folder"};
    std::uint8_t version[3] = {1, 0, 0};
    std::vector<std::string> texts(5);
    for (const Line& line : lines) {
        if (line.name == "major") version[0] = static_cast<std::uint8_t>(Number(line, 1));
        else if (line.name == "minor") version[1] = static_cast<std::uint8_t>(Number(line, 1));
        else if (line.name == "letter") version[2] = static_cast<std::uint8_t>(Number(line, 1));
        else {
            std::size_t slot = 0;
            while (slot < 5 && line.name != kTexts[slot]) ++slot;
            if (slot == 5) Fail(line, "unknown field");
            texts[slot] = ShiftJis(line, line.value);
            // The limit is in bytes after conversion, so a two-byte Shift-JIS character counts
            // twice.
            if (texts[slot].size() > 254) Fail(line, "text longer than 254 bytes");
        }
    }
    return BuildAppInfFile(version[0], version[1], version[2], texts);
}

std::vector<std::uint8_t> UserCfg(const std::vector<Line>& lines) {
    // Each field's block, counted from 0, and its byte in that block; all are one byte wide.
    static const std::map<std::string, std::pair<std::size_t, std::size_t>> kFields = {
        {"threaded", {0, 0}}, {"display_canvas", {0, 5}}, {"log", {0, 14}}, {"input", {0, 16}}, {"screen_mode", {1, 0}}};
    UserCfgBlocks content = DefaultUserCfg();
    int lengths[3] = {-1, -1, -1};
    for (const Line& line : lines) {
        if (line.name == "folder") {
            content.folder = ShiftJis(line, line.value);
            continue;
        }
        // Takes exactly length1 to length3; the digit picks the entry, so length2 sets lengths[1].
        if (line.name.size() == 7 && line.name.compare(0, 6, "length") == 0 && line.name[6] >= '1' && line.name[6] <= '3') {
            lengths[line.name[6] - '1'] = static_cast<int>(Number(line, 2));
            continue;
        }
        const auto named = kFields.find(line.name);
        if (named != kFields.end()) {
            Set(line, content.blocks[named->second.first], named->second.second, 1);
            continue;
        }
        bool placed = false;
        for (std::size_t b = 0; b < 3 && !placed; ++b) {
            std::size_t at = 0;
            std::size_t width = 1;
            // Blocks count from 1 in the source: `b2@5:2` sets bytes 5 and 6 of blocks[1]. A bad
            // place throws from Set, so `placed` is true only once a value is stored.
            if (RawField(line, "b" + std::to_string(b + 1), at, width)) {
                Set(line, content.blocks[b], at, width);
                placed = true;
            }
        }
        if (!placed) Fail(line, "unknown field");
    }
    std::vector<std::uint8_t> file = BuildUserCfgFile(content);
    // A stored length other than the block's size is patched in after writing.
    std::size_t at = 0;
    // `at` walks over the blocks, each with its two length bytes in front. It advances by the real
    // block size, not the patched length, because the bytes still lie where the real sizes put
    // them. A block whose length was not given keeps the one the builder wrote.
    for (std::size_t b = 0; b < 3; ++b) {
        if (lengths[b] >= 0) SetField(file, at, 2, static_cast<std::uint32_t>(lengths[b]));
        at += 2 + content.blocks[b].size();
    }
    return file;
}

std::vector<std::uint8_t> AppCfg(const std::vector<Line>& lines) {
    std::vector<std::uint8_t> block = DefaultAppCfgBlock();
    // 64 bits wide, because a four-byte length may be as great as 4294967295 and must stay
    // distinct from the -1 for no `length` line.
    std::int64_t length = -1;
    for (const Line& line : lines) {
        std::size_t at = 0;
        std::size_t width = 1;
        if (line.name == "length") length = Number(line);
        else if (RawField(line, "", at, width)) Set(line, block, at, width);
        else Fail(line, "unknown field");
    }
    return BuildAppCfgFile(block, length);
}

std::vector<std::uint8_t> SetUp(const std::vector<Line>& lines) {
    std::string key;
    std::uint8_t scope = 0;
    // As a given length is 0 to 255, -1 is free to mean that none was given.
    int length = -1;
    for (const Line& line : lines) {
        if (line.name == "key") {
            key = ShiftJis(line, line.value);
            if (key.size() > 254) Fail(line, "text longer than 254 bytes");
        }
        else if (line.name == "scope") scope = static_cast<std::uint8_t>(Number(line, 1));
        else if (line.name == "length") length = static_cast<int>(Number(line, 1));
        else Fail(line, "unknown field");
    }
    return BuildSetUpFile(key, scope, length);
}

// Gives one more part than there are separators, each trimmed, with empty parts kept: "a;;b" gives
// "a", "" and "b", and empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        out.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return out;
        start = end + 1;
    }
}

// `group = title` opens a group; an item is `type = record offset width default | name |
// choices separated by ';' | description` with the type's name (choice, number, number2, text,
// digit, adapter, device, screenmode). The choices and the description may be left empty.
std::vector<std::uint8_t> ConfigDescription(const std::vector<Line>& lines) {
    // The index is the type number written to the file, so the order is part of the format:
    // "choice" is 0 and "text" is 3.
    static const char* const kTypes[] = {"choice", "number", "number2", "text", "digit", "adapter", "device",
                                         "screenmode"};
    std::vector<DescriptionGroup> groups;
    for (const Line& line : lines) {
        if (line.name == "group") {
            groups.push_back({ShiftJis(line, line.value), {}});
            continue;
        }
        int type = -1;
        for (int i = 0; i < 8; ++i)
            if (line.name == kTypes[i]) type = i;
        if (type < 0) Fail(line, "unknown item type");
        // Items go into the last group opened, and groups.back() below needs one to exist.
        if (groups.empty()) Fail(line, "an item before the first group");
        const std::vector<std::string> fields = Split(line.value, '|');
        if (fields.size() < 2 || fields.size() > 4) Fail(line, "an item needs place | name [| choices [| description]]");
        std::istringstream place(fields[0]);
        long long record = -1, offset = -1, width = -1, defaultValue = 0;
        std::string rest;
        // Reading `rest` has to fail, so that a fifth word is refused: "2 16 1 0" passes, "2 16 1
        // 0 7" does not. The width is checked here, before the shifts below use it.
        if (!(place >> record >> offset >> width >> defaultValue) || (place >> rest) || record < 0 || record > 5 ||
            offset < 0 || offset > UINT32_MAX || width < 1 || width > 4)
            Fail(line, "the place is `record offset width default` (record 0-5, width 1-4)");
        // The default is a value of the item's field.
        if (defaultValue < -(1ll << (8 * width - 1)) || defaultValue > (1ll << (8 * width)) - 1)
            Fail(line, "the default " + std::to_string(defaultValue) + " does not fit a field of " +
                           std::to_string(width) + " bytes");
        if (fields[1].empty()) Fail(line, "an item needs a name");
        std::vector<std::string> choices;
        // The test for an empty field matters because Split would turn it into one choice with no
        // text.
        if (fields.size() > 2 && !fields[2].empty())
            for (const std::string& choice : Split(fields[2], ';')) choices.push_back(ShiftJis(line, choice));
        // A default above the signed range keeps its bits through the cast: 4294967295 becomes -1
        // here and is written as four 0xFF bytes.
        DescriptionItem item = MakeDescriptionItem(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(record),
                                                   static_cast<std::uint32_t>(offset),
                                                   static_cast<std::uint8_t>(width), ShiftJis(line, fields[1]),
                                                   std::move(choices), static_cast<std::int32_t>(defaultValue));
        if (fields.size() > 3) item.description = ShiftJis(line, fields[3]);
        groups.back().items.push_back(std::move(item));
    }
    return BuildConfigDescription(groups);
}

}  // namespace

std::vector<std::uint8_t> BuildSettingsFromLines(const std::string& kind, const std::string& text) {
    // Parsing comes before the kind is looked at, so a line without '=' is reported first even
    // when the kind is unknown.
    const std::vector<Line> lines = Parse(text);
    if (kind == "sys") return AppSys(lines);
    if (kind == "inf") return AppInf(lines);
    if (kind == "user") return UserCfg(lines);
    if (kind == "appcfg") return AppCfg(lines);
    if (kind == "setup") return SetUp(lines);
    if (kind == "config") return ConfigDescription(lines);
    // The kind comes from the caller and not from a line, so this error carries no line number.
    throw std::invalid_argument("unknown settings file kind " + kind);
}

}  // namespace testsupport
