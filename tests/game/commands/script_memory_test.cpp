// Script memory, the bounded string writer and the script's formatter: what a script may name by
// address, and the two ways a command hands text back.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/commands/script_formatter.h"
#include "game/commands/script_string_writer.h"
#include "game/script/script_address.h"
#include "game/script/script_memory.h"
#include "framework/plugins/plugin_module.h"
#include "framework/runtime/kept_address_space.h"
#include "framework/util/handle_table.h"
#include "tests/framework/plugin_test_files.h"
#include "tests/game/script/sob_snippet.h"

namespace {

// Two committed pages, the second made no-access: a text running to the end of the first page
// has nothing readable after it.
class PageEdge {
public:
    PageEdge() {
        // 8192 bytes are two pages of 4096 on x86, and protection is set for whole pages, so the
        // split falls exactly at offset 4096.
        m_base = static_cast<char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(m_base + 4096, 4096, PAGE_NOACCESS, &old);
    }
    // MEM_RELEASE takes the address VirtualAlloc returned with a size of 0 and gives back both
    // pages, the no-access one included.
    ~PageEdge() { VirtualFree(m_base, 0, MEM_RELEASE); }
    // The address of the last `n` bytes before the no-access page.
    char* Tail(std::size_t n) { return m_base + 4096 - n; }

private:
    char* m_base;
};

// A buffer with guard bytes around the part registered as script memory.
class GuardedBuffer {
public:
    static constexpr std::size_t kGuard = 16;
    // The bytes are laid out as guard, buffer, guard: for a size of 8 that makes 40 bytes, with
    // the script's part at offsets 16 to 23. All of them start as 0xEE, so an untouched buffer
    // reads 0xEE as well.
    explicit GuardedBuffer(std::size_t size, bool writable = true) : m_bytes(size + 2 * kGuard, 0xEE), m_size(size) {
        // Only the middle part is registered, by its address. The vector must therefore keep its
        // size for the object's whole life, since a reallocation would leave the region pointing
        // at freed bytes.
        m_registration.Reset(Data(), size, writable);
    }
    char* Data() { return reinterpret_cast<char*>(m_bytes.data() + kGuard); }
    std::uint32_t Address() { return AddressOf(Data()); }
    std::uint32_t End() { return Address() + static_cast<std::uint32_t>(m_size); }
    // Finds a stray write by its changed value, so a write of 0xEE itself onto a guard byte would
    // go unnoticed.
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuard; ++i) {
            if (m_bytes[i] != 0xEE || m_bytes[kGuard + m_size + i] != 0xEE) return false;
        }
        return true;
    }

private:
    std::vector<unsigned char> m_bytes;
    std::size_t m_size;
    // Declared last, so it is built after the bytes it registers and destroyed before they are
    // freed; no region is left over freed memory in between.
    ScriptMemoryRegistration m_registration;
};

TEST(ScriptMemory, LooksUpTheRegionOfAnAddressUpToItsEnd) {
    GuardedBuffer buffer(64);
    ScriptMemoryRegion region;
    ASSERT_TRUE(script_memory::Lookup(buffer.Address(), &region));
    EXPECT_EQ(region.start, buffer.Address());
    EXPECT_EQ(region.end, buffer.End());
    EXPECT_TRUE(region.writable);
    // The last byte still belongs to the region and the address after it does not. A null region
    // pointer asks only whether the address lies in a region.
    EXPECT_TRUE(script_memory::Lookup(buffer.End() - 1, nullptr));
    EXPECT_FALSE(script_memory::Lookup(buffer.End(), nullptr));
    EXPECT_FALSE(script_memory::Lookup(buffer.Address() - 1, nullptr));
    EXPECT_FALSE(script_memory::Lookup(0, nullptr));

    // Room is counted from the address to the region's end, 64 - 60 = 4 bytes. A word at offset 60
    // fills bytes 60 to 63 and fits, while one at 61 would need byte 64, the first guard byte, and
    // is refused.
    EXPECT_EQ(script_memory::WritableRoom(buffer.Address() + 60), 4u);
    EXPECT_TRUE(script_memory::IsWritable(buffer.Address() + 60, 4));
    EXPECT_FALSE(script_memory::IsWritable(buffer.Address() + 61, 4));
    EXPECT_TRUE(script_memory::WriteWord(buffer.Address() + 60, 0x01020304u));
    EXPECT_FALSE(script_memory::WriteWord(buffer.Address() + 61, 7));
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(ScriptMemory, ReadOnlyRegionsAreNoDestinationAndDroppedRegionsAreGone) {
    std::uint32_t address;
    {
        GuardedBuffer readOnly(32, false);
        address = readOnly.Address();
        EXPECT_TRUE(script_memory::IsReadable(address, 32));
        EXPECT_FALSE(script_memory::IsReadable(address, 33));
        EXPECT_FALSE(script_memory::IsWritable(address, 1));
        EXPECT_EQ(script_memory::WritableRoom(address), 0u);
        EXPECT_FALSE(script_memory::WriteWord(address, 1));
    }
    EXPECT_FALSE(script_memory::Lookup(address, nullptr));
}

TEST(ScriptMemory, TheLinkerAndTheStackRegisterTheirMemory) {
    std::uint32_t image;
    std::uint32_t stack;
    {
        sobtest::Snippet snippet("ret\n.data\nword: .word 1");
        ASSERT_TRUE(snippet.Linked());
        image = AddressOf(snippet.Image());
        stack = AddressOf(snippet.Context().StackBase());
        // The instructions, where the machine may run, and the data after them.
        ScriptMemoryRegion region;
        ASSERT_TRUE(script_memory::Lookup(image, &region));
        EXPECT_TRUE(region.writable);
        EXPECT_TRUE(region.code);
        // Code and data are two neighbouring regions, not one for the whole image. This one ends
        // where the instructions end, so the lookup at image + instructionSize below lands in the
        // second, whose code flag is off.
        EXPECT_EQ(region.end - region.start, snippet.Module().instructionSize);
        ASSERT_TRUE(script_memory::Lookup(image + snippet.Module().instructionSize, &region));
        EXPECT_TRUE(region.writable);
        EXPECT_FALSE(region.code);
        EXPECT_EQ(region.end, image + snippet.Module().image.size());
        ASSERT_TRUE(script_memory::Lookup(stack, &region));
        EXPECT_EQ(region.end - region.start, ScriptCore::kDefaultStackWords * 4);
        // Unloading the module drops the image's region while the snippet still lives; the stack
        // is asked for again only after the block, when the snippet itself is gone.
        snippet.Core().UnloadModule();
        EXPECT_FALSE(script_memory::Lookup(image, nullptr));
    }
    EXPECT_FALSE(script_memory::Lookup(stack, nullptr));
}

TEST(ScriptMemory, ATextEndsInsideItsRegion) {
    GuardedBuffer buffer(8);
    // Eight bytes are copied, which leaves out the literal's own terminator: "abc" ends at offset
    // 3, and "defg" fills offsets 4 to 7 with no zero before the region ends.
    std::memcpy(buffer.Data(), "abc\0defg", 8);
    std::size_t length = 99;
    EXPECT_TRUE(script_memory::TextLength(buffer.Address(), &length));
    EXPECT_EQ(length, 3u);
    // "defg" runs to the region's end: the guard byte after it does not count as readable.
    EXPECT_FALSE(script_memory::TextLength(buffer.Address() + 4, &length));
    EXPECT_FALSE(script_memory::TextLength(0, &length));
    // The limit counts the text without its terminator.
    EXPECT_TRUE(script_memory::TextLength(buffer.Address(), &length, 3));
    EXPECT_FALSE(script_memory::TextLength(buffer.Address(), &length, 2));

    GuardedBuffer wide(8);
    // wchar_t has two bytes on Windows, so the four characters fill the region: the terminator
    // lies at offset 4, and the "x" at offset 6 has none after it.
    std::memcpy(wide.Data(), L"ab\0x", 8);
    EXPECT_TRUE(script_memory::WideTextLength(wide.Address(), &length));
    EXPECT_EQ(length, 2u);
    EXPECT_FALSE(script_memory::WideTextLength(wide.Address() + 1, &length)) << "an odd address";
    EXPECT_FALSE(script_memory::WideTextLength(wide.Address() + 6, &length)) << "runs to the region's end";
}

// Readable memory the engine never handed to scripts is no text, whatever its bytes read as: the
// heap (an object a handle table holds, or one it let go), committed pages of no region, the
// program's own image and the system's shared page.
TEST(ScriptMemory, MemoryTheEngineNeverHandedToScriptsIsNoText) {
    struct Object {
        char bytes[8] = "abc";
    } object;
    HandleTable<Object> fonts;
    fonts.Add(&object);
    const std::uint32_t live = HandleTable<Object>::WordOf(&object);
    auto released = std::make_unique<Object>();
    const std::uint32_t gone = HandleTable<Object>::WordOf(released.get());
    {
        // The table lets the object go when the block ends, but `released` still owns the memory.
        // The bytes at that word stay readable and still spell "abc", so a refusal can only come
        // from the lack of a region.
        HandleTable<Object> sprites;
        sprites.Add(released.get());
    }
    PageEdge edge;
    // Four bytes take the terminator along, so this is a whole text that ends on the last readable
    // byte. Only the lack of a region speaks against it.
    std::memcpy(edge.Tail(4), "xyz", 4);
    const std::uint32_t image = AddressOf(GetModuleHandleA(nullptr));
    static const char kProgramText[] = "in the program's image";
    const struct {
        const char* name;
        std::uint32_t word;
    } words[] = {
        {"a live object's word", live},
        {"a byte into a live object", live + 1},
        {"an object its table let go", gone},
        {"a committed page of no region", AddressOf(edge.Tail(4))},
        {"the program's image", image},
        {"its code", image + 0x1000},
        {"a text of the program's", AddressOf(kProgramText)},
        {"the system's shared page", 0x7FFE0000u},
    };
    for (const auto& word : words) {
        SCOPED_TRACE(word.name);
        std::size_t length = 99;
        EXPECT_FALSE(script_memory::TextLength(word.word, &length));
        EXPECT_EQ(99u, length);
    }
    std::size_t length = 99;
    EXPECT_FALSE(script_memory::WideTextLength(AddressOf(L"wide"), &length)) << "a wide text of the program's";
}

// A text a plug-in answers lies in its own image: read while a host holds the DLL as a plug-in,
// refused once the host lets it go. A DLL no host took as a plug-in is no plug-in's.
TEST(ScriptMemory, APlugInsTextIsReadWhileItsDllIsLoaded) {
    HMODULE module = nullptr;
    ASSERT_EQ(0, LoadPluginLibrary(plugintest::BinaryFile("test_effect.DCP").c_str(), &module));
    plugin_images::Loaded(module);  // what a host does once the whole load succeeded
    const auto name = reinterpret_cast<const char* (*)(std::int32_t)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "GetObjectName")));
    ASSERT_NE(nullptr, name);
    // The word is fixed here because the export cannot be called any more once the DLL is
    // unloaded; the lookup after FreePluginLibrary uses the word alone.
    const std::uint32_t word = AddressOf(name(0));
    std::size_t length = 0;
    EXPECT_TRUE(script_memory::TextLength(word, &length));
    EXPECT_EQ(std::strlen(name(0)), length);
    EXPECT_FALSE(script_memory::TextLength(word, &length, length - 1)) << "the limit holds as anywhere";
    FreePluginLibrary(module);
    EXPECT_FALSE(script_memory::TextLength(word, &length)) << "a plug-in that went";

    // LoadLibraryA maps a DLL of the same kind without telling plugin_images. It stays mapped
    // until after the check, so its text is readable memory and is refused all the same.
    HMODULE other = LoadLibraryA(plugintest::BinaryFile("test_transition.TCP").c_str());
    ASSERT_NE(nullptr, other);
    const FARPROC export0 = GetProcAddress(other, "GetObjectName");
    ASSERT_NE(nullptr, export0);
    const auto otherName = reinterpret_cast<const char* (*)(std::int32_t)>(reinterpret_cast<void (*)()>(export0));
    EXPECT_FALSE(script_memory::TextLength(AddressOf(otherName(0)), &length)) << "a DLL loaded as no plug-in";
    FreeLibrary(other);
}

// Address space where freed script memory lay and that went back to the system may still be
// named by a word a script kept: a plug-in whose image would lie there is loaded elsewhere, and
// its texts are read there as anywhere. (The test plug-in's own place is noted as given back,
// which the process keeps: later loads of it take another place.)
TEST(ScriptMemory, APlugInIsLoadedOutsideAddressSpaceGivenBack) {
    const std::string file = plugintest::BinaryFile("test_effect.DCP");
    HMODULE first = LoadLibraryA(file.c_str());
    ASSERT_NE(nullptr, first);
    const auto base = reinterpret_cast<std::uintptr_t>(first);
    // A module handle is the address of its mapped image, which begins with the DOS header;
    // e_lfanew leads from there to the NT headers, and SizeOfImage gives the image's whole extent
    // in memory.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const std::uintptr_t end = base + reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew)->OptionalHeader.SizeOfImage;
    FreeLibrary(first);
    // If the DLL were still mapped, the next load would only raise its count and answer the same
    // address, and the test could not succeed.
    ASSERT_EQ(nullptr, GetModuleHandleA(file.c_str())) << "no one else holds the test plug-in";
    kept_address_space::NoteGivenBack(base, end);

    HMODULE module = nullptr;
    ASSERT_EQ(0, LoadPluginLibrary(file.c_str(), &module));
    plugin_images::Loaded(module);
    const auto at = reinterpret_cast<std::uintptr_t>(module);
    // Two ranges are apart when one starts at or after the other's end. With a base of 0x10000000
    // and a size of 0x5000, an image at 0x10005000 passes and one at 0x10004000 does not.
    EXPECT_TRUE(at >= end || at + (end - base) <= base) << "its image lies outside the space given back";
    const auto name = reinterpret_cast<const char* (*)(std::int32_t)>(
        reinterpret_cast<void (*)()>(GetProcAddress(module, "GetObjectName")));
    ASSERT_NE(nullptr, name);
    std::size_t length = 0;
    EXPECT_TRUE(script_memory::TextLength(AddressOf(name(0)), &length));
    EXPECT_EQ(std::strlen(name(0)), length);
    FreePluginLibrary(module);
}

TEST(ScriptMemory, TheScenarioCheckAnswersFromTheRegions) {
    std::uint32_t address;
    {
        GuardedBuffer buffer(16);
        address = buffer.Address();
        EXPECT_EQ(ProgramScriptMemory().WritableBytes(address + 12, 4), buffer.Data() + 12);
        EXPECT_EQ(ProgramScriptMemory().WritableBytes(address + 13, 4), nullptr);
        GuardedBuffer readOnly(16, false);
        EXPECT_EQ(ProgramScriptMemory().WritableBytes(readOnly.Address(), 4), nullptr);
    }
    EXPECT_EQ(ProgramScriptMemory().WritableBytes(address, 4), nullptr) << "a dropped region";
}

TEST(ScriptMemory, ArgumentWordsStayInTheBlocksOwnRegion) {
    GuardedBuffer block(16);
    const std::uint32_t* words = PointerAt<const std::uint32_t>(block.Address());
    // The block has 16 / 4 = 4 words. Skipping 2 leaves 2, and the third argument then caps the
    // count: 100 changes nothing, 1 leaves 1.
    EXPECT_EQ(script_memory::ArgumentWords(words, 2, 100), 2u);
    EXPECT_EQ(script_memory::ArgumentWords(words, 2, 1), 1u);
    EXPECT_EQ(script_memory::ArgumentWords(words, 4, 100), 0u) << "the word after the region is another's";
    // Starting past the end must give 0 too; 4 - 6 in unsigned arithmetic would wrap to a huge
    // count.
    EXPECT_EQ(script_memory::ArgumentWords(words, 6, 100), 0u);
    PageEdge edge;
    const std::uint32_t* unregistered = reinterpret_cast<const std::uint32_t*>(edge.Tail(12));
    // Outside any region the count ends where memory stops being readable: the 12 bytes before the
    // no-access page are 3 words, less the 1 skipped.
    EXPECT_EQ(script_memory::ArgumentWords(unregistered, 1, 100), 2u);
    EXPECT_EQ(script_memory::ArgumentWords(unregistered, 3, 100), 0u);
}

struct WriterCase {
    const char* name;
    std::string text;
    std::size_t bufferSize;
    std::size_t sizeLimit;
    std::int32_t result;
    std::string written;
};

TEST(ScriptStringWriter, CutsAtTheRoomOrTheGivenSizeAtAWholeCharacter) {
    // The room includes the terminator, so 4 bytes keep 3 characters, and the smaller of room and
    // given size decides. For "a\x83\x41" in 3 bytes a plain cut would keep the lead byte 0x83
    // alone; the cut moves back to 1 byte instead.
    const WriterCase cases[] = {
        {"fits", "abc", 8, SIZE_MAX, 3, "abc"},
        {"cut to the room", "abcdefgh", 4, SIZE_MAX, 3, "abc"},
        {"cut to the given size", "abcdefgh", 8, 3, 2, "ab"},
        {"a room of one holds the terminator", "abc", 1, SIZE_MAX, 0, ""},
        {"a double-byte character is not split", "a\x83\x41", 3, SIZE_MAX, 1, "a"},
        {"a double-byte character that fits stays", "a\x83\x41", 4, SIZE_MAX, 3, "a\x83\x41"},
        {"a trail byte that looks like a backslash", "\x95\x5C", 2, SIZE_MAX, 0, ""},
        {"empty text", "", 4, SIZE_MAX, 0, ""},
        {"given size 0 writes nothing", "abc", 8, 0, -1, "\xEE"},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer buffer(c.bufferSize);
        std::memset(buffer.Data(), 0xEE, c.bufferSize);
        EXPECT_EQ(WriteScriptString(buffer.Address(), c.text, c.sizeLimit), c.result);
        // In the size 0 case `written` is the fill byte, so this comparison shows that not even a
        // terminator was stored.
        EXPECT_EQ(std::string(buffer.Data(), c.written.size()), c.written);
        if (c.result >= 0) {
            EXPECT_EQ(buffer.Data()[c.result], '\0');
        }
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

TEST(ScriptStringWriter, RefusesDestinationsOutsideWritableScriptMemory) {
    GuardedBuffer readOnly(16, false);
    EXPECT_EQ(WriteScriptString(readOnly.Address(), std::string("abc")), -1);
    EXPECT_EQ(readOnly.Data()[0], '\xEE');
    char unregistered[16] = "zzz";
    EXPECT_EQ(WriteScriptString(AddressOf(unregistered), std::string("abc")), -1);
    EXPECT_STREQ(unregistered, "zzz");
    EXPECT_EQ(WriteScriptString(0, std::string("abc")), -1);
    GuardedBuffer buffer(8);
    EXPECT_EQ(WriteScriptString(buffer.End(), std::string("abc")), -1);
    EXPECT_TRUE(buffer.GuardsIntact());
}

TEST(ScriptStringWriter, CopiesWithinOneBufferWhenSourceAndDestinationOverlap) {
    GuardedBuffer buffer(16);
    std::memcpy(buffer.Data(), "0123456789", 11);
    // The source starts at offset 0 and the destination at 2, so a plain forward copy would read
    // bytes it had already replaced and give "010101010101". The result has to be what memmove
    // gives, with the terminator at offset 12.
    EXPECT_EQ(WriteScriptString(buffer.Address() + 2, buffer.Data(), 10), 10);
    EXPECT_STREQ(buffer.Data(), "010123456789");
}

struct FormatCase {
    const char* name;
    const char* format;
    std::vector<std::uint32_t> words;
    bool accepted;
    std::string text;
};

std::uint32_t TextWord(const char* text) { return AddressOf(text); }

TEST(ScriptFormatter, FollowsWvsprintfConversions) {
    static const char kName[] = "Sora";
    static const char kKana[] = "\x83\x41\x83\x43";  // two double-byte characters
    static const wchar_t kWide[] = L"Wide";
    // Script memory, as the texts a script hands over are.
    const ScriptMemoryRegistration texts[] = {
        {kName, sizeof kName, false}, {kKana, sizeof kKana, false}, {kWide, sizeof kWide, false}};
    // Some rows need working out. 42 under "%6.4d" first becomes "0042" and then gets two spaces.
    // "%#06x" counts six digits and puts "0x" before them, eight characters in all. "%I64d" takes
    // the low word first, so 1 and 1 give 1 + 4294967296. In the byte-by-byte row 0x25 is "%",
    // which forms "%%" with the next byte and leaves "d" as text.
    const FormatCase cases[] = {
        {"plain text and %%", "100%% sure", {}, true, "100% sure"},
        {"signed decimal", "%d|%i", {static_cast<std::uint32_t>(-42), 7}, true, "-42|7"},
        {"INT_MIN", "%d", {0x80000000u}, true, "-2147483648"},
        {"unsigned", "%u", {0xFFFFFFFFu}, true, "4294967295"},
        {"hex both cases", "%x %X", {0xBEEFu, 0xBEEFu}, true, "beef BEEF"},
        {"# prefixes every hex value", "%#x %#X %#x", {255, 255, 0}, true, "0xff 0XFF 0x0"},
        {"width pads on the left", "[%5d]", {42}, true, "[   42]"},
        {"- pads on the right", "[%-5d]", {42}, true, "[42   ]"},
        {"0 pads after the sign", "[%05d]", {static_cast<std::uint32_t>(-42)}, true, "[-0042]"},
        {"0 is ignored with -", "[%-05d]", {42}, true, "[42   ]"},
        {"0 after the hex prefix, which the width does not count", "[%#06x]", {0x1F}, true, "[0x00001f]"},
        {"precision is the least digit count", "[%6.4d]", {42}, true, "[  0042]"},
        {"h changes nothing on numbers", "%hd %hu %hx", {0x1FFFFu, 0x1FFFFu, 0x12345u}, true,
         "131071 131071 12345"},
        {"l changes nothing on numbers", "%ld %lu", {static_cast<std::uint32_t>(-3), 3}, true, "-3 3"},
        {"a byte string", "<%s>", {TextWord(kName)}, true, "<Sora>"},
        {"string width and precision", "[%6.2s]", {TextWord(kName)}, true, "[    So]"},
        {"precision counts bytes, also inside a character", "[%.3s]", {TextWord(kKana)}, true, "[\x83\x41\x83]"},
        {"a null string", "%s", {0}, true, "(null)"},
        {"a wide string by S and by ls", "%S %ls", {AddressOf(kWide), AddressOf(kWide)}, true, "Wide Wide"},
        {"hs is a byte string", "%hS", {TextWord(kName)}, true, "Sora"},
        {"characters", "%c%C%hC%lc", {'a', 'B', 'c', 'D'}, true, "aBcD"},
        {"a character 0 is a zero byte in the text", "ab%cde", {0}, true, std::string("ab\0de", 5)},
        {"the format is read byte by byte", "\x83\x25%d", {1}, true, "\x83%d"},
        {"an unknown type is text and takes no word", "%f|%n|%d", {7}, true, "f|n|7"},
        {"an unknown type still pads", "[%4f]", {}, true, "[    f]"},
        {"p: eight upper-case digits", "%p", {0xAB}, true, "000000AB"},
        {"star is no width", "%*d", {3, 4}, true, "*d"},
        {"I64 takes two words", "%I64d|%d", {1, 1, 5}, true, "4294967297|5"},
        {"a lone % at the end is nothing", "abc%", {}, true, "abc"},
        {"a word past the block refused", "%d %d", {1}, false, ""},
        {"a string word that is not there refused", "%d%s", {1}, false, ""},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A known old content shows that the output is replaced, and that it is emptied when a
        // format is refused: the refused rows expect "".
        std::string out = "stale";
        EXPECT_EQ(FormatScriptText(c.format, c.words.data(), c.words.size(), 1024, out) >= 0, c.accepted);
        EXPECT_EQ(out, c.text);
    }
}

TEST(ScriptFormatter, StopsAtTheLimitAndRefusesUnreadableStrings) {
    std::string out;
    const std::uint32_t huge[] = {1};
    // The limit cuts the output, not the answer: 1024 comes back for a limit of 16 and for one of
    // 2000.
    EXPECT_EQ(1024, FormatScriptText("%999999999d", huge, 1, 16, out)) << "wvsprintfA's full buffer";
    EXPECT_EQ(out, std::string(16, ' '));
    EXPECT_EQ(1024, FormatScriptText("%999999999d", huge, 1, 2000, out));
    EXPECT_EQ(out, std::string(1022, ' ') + "1") << "the field fits the buffer's 1023 bytes";
    PageEdge edge;
    std::memcpy(edge.Tail(3), "abc", 3);
    // "abc" without a terminator runs into the no-access page, and the next word points at that
    // page's first byte. Both must be refused without a crash, and neither address lies in a
    // region.
    const std::uint32_t unterminated[] = {AddressOf(edge.Tail(3))};
    EXPECT_EQ(kFormatRefused, FormatScriptText("%s", unterminated, 1, 1024, out));
    const std::uint32_t noAccess[] = {AddressOf(edge.Tail(0))};
    EXPECT_EQ(kFormatRefused, FormatScriptText("%s", noAccess, 1, 1024, out));
}

}  // namespace
