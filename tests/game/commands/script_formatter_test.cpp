// The script's formatter against the platform's own wvsprintfA: for every flag, width,
// precision, size and type, known to wvsprintfA or not, both give the same text and the same
// answer. Only the argument words differ in kind: ours are checked, the platform's are trusted.
#include "game/commands/script_formatter.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "game/script/script_memory.h"
#include "tests/support/script_words.h"

namespace SORAHANE_TEST_FILE {
namespace {

using testsupport::WordOf;

// Strings that read safely as byte strings and as 16-bit strings alike, so that every size of a
// string conversion may take them.
const wchar_t kWide[] = L"wide\x3042z\x0101";
const char kBytes[] = "\x82\xA0\x82\xA2xyz\0\0\0";

struct Result {
    std::int32_t answer;
    std::string text;
};

// wvsprintfA with the words as its argument list; the words after them are zero.
Result Platform(const std::string& format, const std::vector<std::uint32_t>& words) {
    std::vector<std::uint32_t> list(words);
    list.resize(words.size() + 4, 0);
    std::vector<char> buffer(2048, 'Z');
    const int answer = wvsprintfA(buffer.data(), format.c_str(), reinterpret_cast<va_list>(list.data()));
    return {answer, std::string(buffer.data(), answer < 1023 ? answer : 1023)};
}

// Ours reads its strings from script memory only, where a script's strings lie.
Result Ours(const std::string& format, const std::vector<std::uint32_t>& words) {
    const ScriptMemoryRegistration wide(kWide, sizeof kWide, false);
    const ScriptMemoryRegistration bytes(kBytes, sizeof kBytes, false);
    Result result;
    result.answer = FormatScriptText(format.c_str(), words.data(), words.size(), 2048, result.text);
    return result;
}

std::string Shown(const std::string& text) {
    std::string shown;
    for (unsigned char c : text.substr(0, 80)) {
        char hex[8];
        if (c >= 32 && c < 127) shown += static_cast<char>(c);
        else wsprintfA(hex, "\\x%02X", c), shown += hex;
    }
    return shown;
}

// Every combination of the parts of a conversion, each followed by '|'. Decimal types with '#'
// stay out: the platform then copies two bytes past its digits (what they hold is not defined);
// ours ignores the '#' there.
TEST(ScriptFormatterAgainstWvsprintf, EveryConversionGivesTheSameTextAndAnswer) {
    const char* const flags[] = {"", "-", "#", "0", "-#", "-0", "#0", "-#0", "0#", "0-", "#-"};
    const char* const widths[] = {"", "1", "6", "12"};
    const char* const precisions[] = {"", ".", ".0", ".3", ".10"};
    const char* const sizes[] = {"", "h", "l", "w", "I", "I32", "I64", "ll", "L"};
    const char types[] = "diuxXpcCsSfeEgnoqz%*";
    const std::vector<std::vector<std::uint32_t>> numbers = {
        {0, 0x8001}, {65, 0}, {0xFFFFCFC7u, 0xFFFFFFFFu}, {0x80000000u, 7}, {0x3042, 0}};
    const std::vector<std::vector<std::uint32_t>> strings = {
        {WordOf(kWide), 0}, {WordOf(kBytes), 0}, {0, 0}};
    int compared = 0;
    int differing = 0;
    for (const char* flag : flags) {
        for (const char* width : widths) {
            for (const char* precision : precisions) {
                for (const char* size : sizes) {
                    for (const char* type = types; *type != '\0'; ++type) {
                        const bool decimal = *type == 'd' || *type == 'i' || *type == 'u';
                        if (decimal && std::strchr(flag, '#') != nullptr && flag[0] != '0') continue;
                        const std::string format = std::string("%") + flag + width + precision + size + *type + "|";
                        const bool string = *type == 's' || *type == 'S';
                        for (const std::vector<std::uint32_t>& words : string ? strings : numbers) {
                            const Result platform = Platform(format, words);
                            const Result ours = Ours(format, words);
                            ++compared;
                            if (platform.answer == ours.answer && platform.text == ours.text) continue;
                            if (++differing <= 20) {
                                ADD_FAILURE() << format << " with " << words[0] << ": platform " << platform.answer
                                              << " [" << Shown(platform.text) << "], ours " << ours.answer << " ["
                                              << Shown(ours.text) << "]";
                            }
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(0, differing) << "of " << compared;
}

// Whole texts: several conversions, text around them, characters 0 and double-byte ones, and
// the 1024-byte buffer filled exactly or past it.
TEST(ScriptFormatterAgainstWvsprintf, WholeTextsGiveTheSameTextAndAnswer) {
    const std::uint32_t wide = WordOf(kWide);
    const std::uint32_t bytes = WordOf(kBytes);
    const struct {
        std::string format;
        std::vector<std::uint32_t> words;
    } rows[] = {
        {"name %s, %d%% done, %5.2f left", {bytes, 42}},
        {"%c%c%c|%C", {0, 1, '0', 0}},
        {"ab%cde", {0}},
        {"%S and %ls and %ws and %hs", {wide, wide, wide, bytes}},
        {"%I64d %I64u %I64x %#I64X|%d", {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 2, 3, 0, 0xABCDEF, 0x12, 9}},
        {"100%% %", {}},
        {"%", {}},
        {"a%", {}},
        {"%I", {}},
        {"%I6d %I3d %Iu", {5}},
        {"%5%|%-5%|%05%|%.%|%#%|%l%|", {}},
        {"\x82\xA0%d\x83\x25%d", {1, 2}},
        {"%1022d", {5}},
        {"%1023d", {5}},
        {"%1030d", {5}},
        {"%.1023d", {0xFFFFFFFBu}},
        {"%.1024d", {5}},
        {"%1022s", {bytes}},
        {"%1023s", {bytes}},
        {"%-1023s", {bytes}},
        {"%1023c", {'A'}},
        {"%1023S", {wide}},
        {"%1021S", {wide}},
        {std::string(1030, 'a'), {}},
        {std::string(1020, 'a') + "%d", {12345}},
        {std::string(1020, 'a') + "%s", {bytes}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format.substr(0, 60));
        const Result platform = Platform(row.format, row.words);
        const Result ours = Ours(row.format, row.words);
        EXPECT_EQ(platform.answer, ours.answer);
        EXPECT_EQ(Shown(platform.text), Shown(ours.text));
        EXPECT_EQ(platform.text, ours.text);
    }
}

}  // namespace
}  // namespace SORAHANE_TEST_FILE
