// Commands 466-504 on the engine's message text: a real script engine (flag records for MAIN and
// the global arrays), a real screen device with images, screens and fonts, and a real panel
// whose list part is the current choice list. Words go in direct calls through the command
// table with their argument blocks, texts and outs in a guarded script region, and as SOB
// programs where a module's own blocks and texts are the arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/util/byte_cursor.h"
#include "game/commands/choice_list_marks.h"
#include "game/commands/command_services.h"
#include "game/commands/message_text_commands.h"
#include "game/commands/surface_resolution.h"
#include "game/commands/ui_part_pins.h"
#include "graphics/sprites/canvas.h"
#include "graphics/sprites/sprite.h"
#include "graphics/surfaces/gdi_screen.h"
#include "graphics/text/antialias_font.h"
#include "scenario/ui/list_part.h"
#include "scenario/ui/ui_panel.h"
#include "tests/game/commands/command_program.h"
#include "tests/game/commands/device_command_fixture.h"

namespace {

using cmdtest::Num;
using cmdtest::Var;
using testsupport::WordOf;

// A program's game (SOB_INIT.DAT gives MAIN and the global arrays 32 flags each) and its engine.
class EngineRun {
public:
    explicit EngineRun(const cmdtest::CommandProgram& program) : m_module(testsupport::AssembleSob(program.Source())) {
        m_game.Write("SOB_INIT.DAT", testsupport::SobInitFile({{"MAIN", 32, 32}, {"GLOBAL", 32, 32}}));
        m_game.Write("USER_VAR.SOB", program.Variables().Bytes());
        m_game.WriteModule("MAIN", program.Source());
        m_engine = std::make_unique<ScriptEngine>();
        // Points the engine's save folder at this run's own game folder.
        m_engine->SetSaveFolder(m_game.Folder().File("").c_str());
        m_loaded = m_engine->LoadInitFiles("SCRIPT\\SOB_INIT.DAT", "SCRIPT\\USER_VAR.SOB", nullptr, false, false) == 0 &&
                   m_engine->LoadModule("MAIN", nullptr) == 0;
    }

    bool Loaded() const { return m_loaded; }
    int Run() { return m_engine->Step(); }
    std::int32_t Number(std::uint32_t entry) { return gametest::NumberOf(*m_engine, entry); }
    ScriptEngine& Engine() { return *m_engine; }
    SobMessageText& Text() { return m_engine->SobText(); }
    // Takes the last flag record as the global one, matching GLOBAL's place at the end of the
    // SOB_INIT.DAT written above. Adding an entry after it would break this.
    BitArray* GlobalFlags() { return &m_engine->FlagRecord(m_engine->FlagRecordCount() - 1).choiceFlags; }
    // The current record is that of the module on top, so this is meant for use while MAIN is
    // loaded. The index is signed and is cast without a check.
    BitArray* ModuleFlags() {
        return &m_engine->FlagRecord(static_cast<std::size_t>(m_engine->CurrentFlagRecord())).choiceFlags;
    }

private:
    testsupport::SobModule m_module;
    gametest::ScriptGame m_game;
    std::unique_ptr<ScriptEngine> m_engine;
    bool m_loaded = false;
};

// Joins three things that the commands reach by different ways: an engine with its message text, a
// panel registered in the command services, and a list part in that panel which a test may make
// the current choice list. Tests issue commands with Call and then look at the text, the list or
// the memory region.
class MessageTextCommands : public devicetest::DeviceCommandTest {
protected:
    void SetUp() override {
        DeviceCommandTest::SetUp();
        ASSERT_EQ(0, m_listFont.SetFont(16, false, 0, devicetest::kGothic));
        ASSERT_EQ(0, m_panelTarget.Create(64, 64, 32, 0));
        ASSERT_EQ(0, m_canvas.SetTarget(&m_panelTarget, false));
        m_panel.BindCanvas(&m_canvas);
        Services().parts = &m_panel;
        // Connected before the list part is created and disconnected only after the parts are
        // deleted, so the notice covers the list's whole life.
        ConnectUiPartNotice(&m_panel);
        UiPart* part = nullptr;
        ASSERT_EQ(0, m_panel.NewListPart(&part, 0, 32, 40, 12, 2, &m_listFont, 1));
        // NewListPart hands its result out as a UiPart; the cast down is valid because the part
        // just made is a list.
        m_list = static_cast<ListPart*>(part);
        // An empty program is enough for tests that call commands directly: they still need a
        // loaded module, for its flags and its message text.
        Start(cmdtest::CommandProgram());
    }
    void TearDown() override {
        // The order matters: the list stops being current, then the engine ends, and only then are
        // the parts deleted, so neither the engine nor the choice marks can reach a list that is
        // gone.
        SetCurrentChoiceList(nullptr);
        m_run.reset();
        m_panel.DeleteParts();
        ConnectUiPartNotice(nullptr);
        Services().parts = nullptr;
        // Checked for each test, so a command that wrote just outside the region fails the test
        // even where no expectation looked there.
        EXPECT_TRUE(m_region.GuardsIntact());
        DeviceCommandTest::TearDown();
    }

    void Start(const cmdtest::CommandProgram& program) {
        // The old engine is ended before the new one is built. Assignment alone would construct
        // the second while the first was still alive.
        m_run.reset();
        m_run = std::make_unique<EngineRun>(program);
        ASSERT_TRUE(m_run->Loaded());
    }
    using DeviceCommandTest::Text;
    // This overload would hide the fixture's Text(string), which places a text in script memory;
    // the using declaration above keeps both callable.
    SobMessageText& Text() { return m_run->Text(); }
    std::int32_t SetText(const std::string& markup) {
        // The bytes are stored in the fixture before they are handed over, so the block stays in
        // place however long the message text refers to it.
        m_blocks.push_back(testsupport::SobTextBlock(0, 0, markup));
        return Text().SetTextBlock(m_blocks.back().data(), static_cast<std::uint32_t>(m_blocks.back().size()));
    }
    std::int32_t SetChoices(std::uint8_t kind, std::uint16_t base, const std::vector<std::string>& choices) {
        m_blocks.push_back(testsupport::SobChoiceBlock(kind, base, choices));
        return Text().SetChoiceBlock(m_blocks.back().data(), static_cast<std::uint32_t>(m_blocks.back().size()));
    }
    // The bytes placed so that they end where the region ends; their word.
    std::uint32_t AtRegionEnd(const std::vector<std::uint8_t>& bytes) {
        // Puts the last byte directly before the region's end, so a read or write one byte too
        // long leaves script memory. Successive calls share this place and overwrite each other,
        // and the bytes must not be longer than the region.
        std::uint8_t* const at = m_region.Bytes() + commandtest::GuardedRegion::kSize - bytes.size();
        std::memcpy(at, bytes.data(), bytes.size());
        return WordOf(at);
    }
    // A variable holding a word, for the release commands.
    std::uint32_t Holding(std::uint32_t word) {
        // The release commands take the address of a variable that holds the handle, not the
        // handle itself, so the word is stored in fresh script memory first.
        const std::uint32_t at = Out(4);
        std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &word, 4);
        return at;
    }
    // The list's marks are set to a source no command gives, so that a call that hands none
    // leaves it seen.
    void MarkSentinel() { m_list->SetFlagTarget(&m_sentinel, 77, CallerWord()); }
    bool SentinelKept() const { return m_list->FlagArray() == &m_sentinel && m_list->FlagBase() == 77; }
    bool NoMarks() const { return m_list->FlagArray() == nullptr && m_list->FlagBase() == 0; }
    // Kind 0 uses the global array, kind 1 the module's, and any other kind has none, for which
    // the list is expected to hold null.
    BitArray* FlagsOfKind(std::uint8_t kind) {
        return kind == 0 ? m_run->GlobalFlags() : kind == 1 ? m_run->ModuleFlags() : nullptr;
    }
    // 470 with the usual layout words: at (5, 6), useDrawText, no centring, spacing 1.
    std::int32_t SetTargets(std::uint32_t surface, std::uint32_t font, std::uint32_t dirty = 0) {
        return Call(470, {surface, dirty, 5, 6, font, 1, 0, 1});
    }

    // The panel draws through the canvas, which targets the image, and the list uses the font.
    // Declared in this order, they are destroyed with the panel first and the font last.
    AntialiasFont m_listFont;
    Image m_panelTarget;
    Canvas m_canvas;
    UiPanel m_panel;
    ListPart* m_list = nullptr;
    BitArray m_sentinel;
    std::unique_ptr<EngineRun> m_run;
    // Growing the outer vector moves the inner ones but leaves their heap buffers where they are,
    // so pointers into earlier blocks stay valid as more are added.
    std::vector<std::vector<std::uint8_t>> m_blocks;
};

TEST_F(MessageTextCommands, HistoryMovesThatShowAnEntryHandItsChoiceFlagsToTheList) {
    const std::uint8_t kinds[] = {0, 1, 2};
    for (const std::uint8_t kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        Start(cmdtest::CommandProgram());
        SetCurrentChoiceList(m_list);
        // 466 sets the history's capacity and 467 turns recording on. Without both, the texts
        // below would leave no entries to move between.
        ASSERT_EQ(0, Call(466, {4}));
        ASSERT_EQ(0, Call(467, {1}));
        // Three entries, each with choices of this kind based at 10 + its index.
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(0, SetText("m" + std::to_string(i)));
            ASSERT_EQ(0, SetChoices(kind, static_cast<std::uint16_t>(10 + i), {"a", "b"}));
        }
        ASSERT_EQ(0, Text().RecordChoicesInHistory());
        // Each move starts where the one before it ended, so the rows cannot be reordered freely.
        // Words out of range are clamped: 5 shows the last entry, 2, and 0xFFFFFFF0, which is -16,
        // shows entry 0.
        const struct {
            int opcode;
            std::vector<std::uint32_t> words;
            std::int32_t entry;
        } moves[] = {{487, {}, 0}, {486, {}, 1}, {488, {}, 2}, {485, {}, 1},
                     {489, {0}, 0}, {490, {5}, 2}, {489, {0xFFFFFFF0u}, 0}, {490, {1}, 1}};
        for (const auto& move : moves) {
            SCOPED_TRACE(move.opcode);
            // Set again before each move, so marks left by the previous row cannot pass for ones
            // this call handed over.
            MarkSentinel();
            EXPECT_EQ(0, Call(move.opcode, move.words));
            EXPECT_EQ(move.entry, Call(484, {}));
            EXPECT_EQ(FlagsOfKind(kind), m_list->FlagArray());
            // The base is handed over for kind 2 as well, where the array is null: entry 1 then
            // gives a null array and base 11.
            EXPECT_EQ(10 + move.entry, m_list->FlagBase());
        }
        // Refused moves leave the marks as they were.
        ASSERT_EQ(0, Call(488, {}));
        MarkSentinel();
        // The last entry is shown, so there is no next one to move to; after 487 the first is
        // shown and there is no previous one.
        EXPECT_EQ(-1, Call(486, {}));
        EXPECT_TRUE(SentinelKept());
        ASSERT_EQ(0, Call(487, {}));
        MarkSentinel();
        EXPECT_EQ(-1, Call(485, {}));
        EXPECT_TRUE(SentinelKept());
        // Setting the capacity again empties the history, so even moves with a clamped index have
        // nothing to show and answer -1.
        ASSERT_EQ(0, Call(466, {4}));
        for (const int opcode : {487, 488, 489, 490}) {
            SCOPED_TRACE(opcode);
            EXPECT_EQ(-1, Call(opcode, {0}));
            EXPECT_TRUE(SentinelKept());
        }
    }
}

TEST_F(MessageTextCommands, ChoiceChangesTakeTheMarksAwayFirstAlsoWhenRefused) {
    const std::uint32_t choice = Text("yes");
    const std::uint32_t tooLong = Text(std::string(253, 'x'));
    // The rows mix accepted and refused calls on purpose. The result tells which it was, but the
    // expectation on the marks is the same for both: they are gone whenever a current list exists.
    const struct {
        const char* name;
        int opcode;
        std::vector<std::uint32_t> words;
        std::int32_t result;
        bool choicesAccepted;
    } cases[] = {
        {"493 releases the buffers", 493, {}, 0, true},
        {"499 sets the capacity", 499, {4}, 0, true},
        {"499 refuses 300", 499, {300}, 1, true},
        {"500 resets the block", 500, {}, 0, true},
        {"501 adds a choice", 501, {choice}, 0, true},
        {"501 refused while choices are not accepted", 501, {choice}, -1, false},
        {"501 refuses 253 characters", 501, {tooLong}, 3, true},
        {"501 without a text", 501, {0}, 1, true},
        {"502 clears the choices", 502, {}, 0, true},
    };
    for (const bool current : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (current ? "" : " (no current list)"));
            SetCurrentChoiceList(current ? m_list : nullptr);
            ASSERT_EQ(0, SetText("a message"));
            // The low byte decides: 0x101 accepts choices and 0x100 does not, although the whole
            // word is not zero.
            ASSERT_EQ(0, Call(498, {c.choicesAccepted ? 0x100u | 1 : 0x100u}));
            MarkSentinel();
            EXPECT_EQ(c.result, Call(c.opcode, c.words));
            EXPECT_EQ(current, NoMarks());
            // Without a current list the commands have nothing to clear, so the sentinel stays on
            // the list although the choices changed.
            EXPECT_EQ(!current, SentinelKept());
        }
    }
    ASSERT_EQ(0, Call(498, {1}));
}

TEST_F(MessageTextCommands, AChoiceBlockThatReadsHandsItsFlagsAndOneThatDoesNotChangesNothing) {
    SetCurrentChoiceList(m_list);
    const std::vector<std::uint8_t> block = testsupport::SobChoiceBlock(1, 9, {"a", "b", "c"});
    const std::uint32_t inRegion = Out(block.size());
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(inRegion)), block.data(), block.size());
    MarkSentinel();
    EXPECT_EQ(0, Call(497, {inRegion}));
    EXPECT_EQ(m_run->ModuleFlags(), m_list->FlagArray());
    EXPECT_EQ(9, m_list->FlagBase());
    EXPECT_EQ(3, Call(503, {}));

    // The last entry runs past the region's end: the parser stops there.
    std::vector<std::uint8_t> cut(block.begin(), block.end() - 1);
    MarkSentinel();
    // Only the last byte of a valid block is missing here. The refusal must leave both the marks
    // and the three choices set earlier, which the count from 503 confirms at the end.
    EXPECT_EQ(MessageText::kBlockMalformed, Call(497, {AtRegionEnd(cut)}));
    EXPECT_TRUE(SentinelKept());
    EXPECT_EQ(MessageText::kBlockMalformed, Call(497, {0}));
    EXPECT_EQ(3, Call(503, {}));
}

TEST_F(MessageTextCommands, TheDefaultReadStateGoesToTheNextTextBlockOfTheProgram) {
    cmdtest::CommandProgram program;
    const std::uint32_t before = program.Number(-7);
    const std::uint32_t set = program.Number(-7);
    const std::uint32_t after = program.Number(-7);
    program.Call(494, {}, before);
    // Only the low byte of 0x305 is taken, so the next text block gets read state 5. The first 494
    // runs before any text is set and answers 0.
    program.Call(469, {Num(0x305)});
    program.Call(468, {"message"}, set);
    program.Call(494, {}, after);
    program.Code(".tail\nmessage: .msgtext 0, 3, \"#Aki$hello\"\n.endtail\n");
    Start(program);
    ASSERT_EQ(kStepEnded, m_run->Run());
    EXPECT_EQ(0, m_run->Number(before));
    EXPECT_EQ(0, m_run->Number(set));
    EXPECT_EQ(5, m_run->Number(after));
    // The name between # and $ is taken out of the markup, so the page text starts after the $.
    EXPECT_STREQ("hello", Text().Text());
    EXPECT_EQ(5, Text().ReadState());

    // A block whose text runs to its region's end without its zero: the parser stops there.
    EXPECT_EQ(MessageText::kBlockMalformed, Call(468, {AtRegionEnd({0, 0, 0, 'x', 'y'})}));
    // A word of 0 is reported like a malformed block, and the check below shows that both refusals
    // keep the earlier text.
    EXPECT_EQ(MessageText::kBlockMalformed, Call(468, {0}));
    EXPECT_STREQ("hello", Text().Text());
}

TEST_F(MessageTextCommands, TargetsMustBeAnImageOrADirectDrawOrGdiScreenAndAnAntialiasFont) {
    Image* const image = NewImage(64, 32);
    // A handle is the address of the Surface part of the object. Casting before taking the word
    // matters, since a base class may lie at another address than the object; sprites are likewise
    // named by their Drawable part.
    const std::uint32_t imageWord = WordOf(static_cast<Surface*>(image));
    const std::uint32_t memoryScreen = WordOf(static_cast<Surface*>(NewScreen(64, 32)));
    GdiScreen* gdiScreen = nullptr;
    ASSERT_EQ(0, m_device.CreateGdiScreen(&gdiScreen, 64, 32, 32, 1));
    const std::uint32_t gdiWord = WordOf(static_cast<Surface*>(gdiScreen));
    const std::uint32_t aa = NewFont(true);
    const std::uint32_t gdi = NewFont(false);
    Sprite* sprite = nullptr;
    ASSERT_EQ(0, m_device.CreateSprite(&sprite, image, nullptr, 0, 0));
    const std::uint32_t spriteWord = WordOf(static_cast<Drawable*>(sprite));
    // The result tells which argument was refused: 1 for the surface or the dirty target, 2 for
    // the font. A font word given as the surface counts as a bad surface, even though it names a
    // live object.
    const struct {
        const char* name;
        std::uint32_t surface;
        std::uint32_t font;
        std::uint32_t dirty;
        std::int32_t result;
    } cases[] = {
        {"an image", imageWord, aa, 0, 0},
        {"a GDI screen", gdiWord, aa, 0, 0},
        {"a sprite told of each character", imageWord, aa, spriteWord, 0},
        {"the memory screen (second GDI form)", memoryScreen, aa, 0, 1},
        {"no surface", 0, aa, 0, 1},
        {"a forged surface", 0x1234, aa, 0, 1},
        {"a font word given as the surface", aa, aa, 0, 1},
        {"a GDI font", imageWord, gdi, 0, 2},
        {"no font", imageWord, 0, 0, 2},
        {"a forged font", imageWord, imageWord, 0, 2},
        {"a dirty target that is no sprite", imageWord, aa, imageWord, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous row set, so that a null target after a refusal is due to this
        // call.
        ReleaseMessageTargets();
        EXPECT_EQ(c.result, SetTargets(c.surface, c.font, c.dirty));
        if (c.result == 0) {
            // For a GDI screen the text keeps the image behind the screen, not the screen itself,
            // so the expected pointer is looked up from the word.
            EXPECT_EQ(c.surface == gdiWord ? ImageOfSurface(gdiWord) : image, Text().Target());
            EXPECT_EQ(m_device.FindFont(aa), Text().TargetFont());
            EXPECT_EQ(c.dirty ? static_cast<Drawable*>(sprite) : nullptr, Text().DirtyTarget());
            EXPECT_EQ(5, Text().StartX());
            EXPECT_EQ(6, Text().StartY());
        } else {
            EXPECT_EQ(nullptr, Text().Target());
        }
    }
    // A refused call keeps the targets set before.
    ASSERT_EQ(0, SetTargets(imageWord, aa));
    EXPECT_EQ(2, SetTargets(gdiWord, gdi));
    EXPECT_EQ(image, Text().Target());
}

TEST_F(MessageTextCommands, KeptTargetAndFontArePinnedUntilOthersAreSetOrTheEngineEnds) {
    Image* const first = NewImage(32, 32);
    Image* const second = NewImage(32, 32);
    const std::uint32_t firstWord = WordOf(static_cast<Surface*>(first));
    const std::uint32_t secondWord = WordOf(static_cast<Surface*>(second));
    const std::uint32_t firstFont = NewFont(true);
    const std::uint32_t secondFont = NewFont(true, 24);
    ASSERT_EQ(0, SetTargets(firstWord, firstFont));
    // If setting the same pair again added a second pin, replacing it once would leave one behind
    // and the releases below would still be refused.
    ASSERT_EQ(0, SetTargets(firstWord, firstFont)) << "set again: one pin each all the same";
    // 243 releases a surface and 169 a font. Both answer 3 while the message text holds the object
    // and 0 once it has let go.
    EXPECT_EQ(3, Call(243, {Holding(firstWord)}));
    EXPECT_EQ(3, Call(169, {Holding(firstFont)}));
    ASSERT_EQ(0, SetTargets(secondWord, secondFont));
    EXPECT_EQ(0, Call(243, {Holding(firstWord)}));
    EXPECT_EQ(0, Call(169, {Holding(firstFont)}));
    EXPECT_EQ(3, Call(243, {Holding(secondWord)}));
    EXPECT_EQ(second, Text().Target());
    // Ending the engine ends its message text, which gives up the pins on the second pair.
    m_run.reset();
    EXPECT_EQ(0, Call(243, {Holding(secondWord)}));
    EXPECT_EQ(0, Call(169, {Holding(secondFont)}));
}

TEST_F(MessageTextCommands, ADirtyTargetSpriteThatGoesIsForgottenAndTheTextStillDraws) {
    Image* const image = NewImage(64, 32);
    Sprite* sprite = nullptr;
    ASSERT_EQ(0, m_device.CreateSprite(&sprite, image, nullptr, 0, 0));
    const std::uint32_t spriteWord = WordOf(static_cast<Drawable*>(sprite));
    ASSERT_EQ(0, SetTargets(WordOf(static_cast<Surface*>(image)), NewFont(true), spriteWord));
    // Unlike the target and the font, the dirty target is not pinned: the sprite can be released
    // at once, and the text must drop its pointer instead of blocking the release.
    ASSERT_EQ(0, Call(408, {Holding(spriteWord)}));
    EXPECT_EQ(nullptr, Text().DirtyTarget());
    EXPECT_EQ(image, Text().Target());
    ASSERT_EQ(0, SetText("ab"));
    // Cleared first, so that the flag seen afterwards can only come from the drawing.
    image->SetModified(false);
    EXPECT_EQ(MessageText::kTokenEnd, Call(473, {1}));
    EXPECT_TRUE(image->Modified());
}

TEST_F(MessageTextCommands, DrawingCommandsResolveTheirSurfaceModeAndFont) {
    ASSERT_EQ(0, Call(466, {4}));
    ASSERT_EQ(0, Call(467, {1}));
    ASSERT_EQ(0, SetText("a\\b&c"));
    Image* const target = NewImage(64, 64);
    Image* const other = NewImage(64, 64);
    const std::uint32_t targetWord = WordOf(static_cast<Surface*>(target));
    const std::uint32_t otherWord = WordOf(static_cast<Surface*>(other));
    const std::uint32_t memoryScreen = WordOf(static_cast<Surface*>(NewScreen(64, 32)));
    const std::uint32_t aa = NewFont(true);
    const std::uint32_t big = NewFont(true, 28);
    const std::uint32_t gdi = NewFont(false);
    const std::uint32_t buffer = Text("x\\y$z");
    // The surface is resolved before the font, so when both are bad the answer is -1, not -2. The
    // mode counts by its low byte: 0x1FF acts as 255, which leaves the font word unread, so 0xBAD0
    // passes. Without targets, a font word of 0 or mode 255 leaves no font to draw with.
    const struct {
        const char* name;
        bool targets;  // the message text has targets (else none)
        std::uint32_t surface;
        std::uint32_t mode;
        std::uint32_t font;
        std::int32_t result;
        Image* drawn;  // the image that changed, or none
    } cases[] = {
        {"surface 0: the target", true, 0, 1, 0, 0, target},
        {"an image, font 0: the target's font", true, otherWord, 1, 0, 0, other},
        {"an image and a font", true, otherWord, 1, big, 0, other},
        {"mode 255 reads no font word", true, otherWord, 0x1FF, 0xBAD0, 0, other},
        {"a forged font", true, otherWord, 1, 0xBAD0, -2, nullptr},
        {"a GDI font", true, otherWord, 1, gdi, -2, nullptr},
        {"a forged surface", true, 0xBAD0, 1, 0, -1, nullptr},
        {"the memory screen", true, memoryScreen, 1, 0, -1, nullptr},
        {"a bad surface before a bad font", true, 0xBAD0, 1, gdi, -1, nullptr},
        {"font 0 passes none", false, otherWord, 1, 0, SobMessageText::kNoImageOrFont, nullptr},
        {"mode 255 passes none", false, otherWord, 255, big, SobMessageText::kNoImageOrFont, nullptr},
        {"the font given", false, otherWord, 1, big, 0, other},
        {"surface 0 without a target", false, 0, 1, big, SobMessageText::kNoImageOrFont, nullptr},
    };
    // Both commands share the table because only their first word differs: 472 takes the address
    // of a text, 504 the index of a history entry. The text recorded above is entry 0.
    for (const int opcode : {472, 504}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(opcode) + ": " + c.name);
            ReleaseMessageTargets();
            if (c.targets) {
                ASSERT_EQ(0, SetTargets(targetWord, aa));
            }
            target->SetModified(false);
            other->SetModified(false);
            const std::uint32_t first = opcode == 472 ? buffer : 0;
            EXPECT_EQ(c.result, Call(opcode, {first, 2, 3, c.surface, c.mode, c.font}));
            // Both images are checked in each row, so drawing into the wrong one fails as surely
            // as not drawing at all. Where no image is named, both must stay unmodified.
            EXPECT_EQ(c.drawn == target, target->Modified());
            EXPECT_EQ(c.drawn == other, other->Modified());
        }
    }
    ASSERT_EQ(0, SetTargets(targetWord, aa));
    EXPECT_EQ(SobMessageText::kNoSuchText, Call(472, {0, 2, 3, 0, 1, 0}));
    EXPECT_EQ(SobMessageText::kNoSuchText, Call(504, {1, 2, 3, 0, 1, 0}));
    // One entry is recorded, so index 1 is just past the end and 0xFFFFFFFF is -1; neither is
    // clamped as the history moves do it.
    EXPECT_EQ(SobMessageText::kNoSuchText, Call(504, {0xFFFFFFFFu, 2, 3, 0, 1, 0}));
}

TEST_F(MessageTextCommands, StepRestartAndRedrawAnswerAsTheirOperations) {
    EXPECT_EQ(0, Call(474, {})) << "no message";
    EXPECT_EQ(-1, Call(475, {0xFFFFFFFFu, 1}));
    EXPECT_EQ(0, Call(476, {}));
    ASSERT_EQ(0, SetText("w1&w2"));
    EXPECT_EQ(0, Call(474, {})) << "no targets to draw into";
    EXPECT_EQ(1, Call(473, {0})) << "no targets";
    Image* const image = NewImage(64, 32);
    ASSERT_EQ(0, SetTargets(WordOf(static_cast<Surface*>(image)), NewFont(true)));
    EXPECT_EQ(1, Call(474, {}));
    // The step stops after the &, leaving the cursor at the part that has not been drawn yet.
    EXPECT_EQ(std::string("w2"), Text().Cursor());
    EXPECT_EQ(1, Call(476, {}));
    // Restart at n with and without drawing: the low byte of the flag counts.
    image->SetModified(false);
    EXPECT_EQ(1, Call(475, {0xFFFFFFFFu, 0x100}));
    EXPECT_FALSE(image->Modified());
    // The low byte of 0x100 is 0, so one character is drawn and the call returns; a word of 1
    // draws on to the end of the text.
    EXPECT_EQ(MessageText::kTokenChar, Call(473, {0x100}));
    EXPECT_TRUE(image->Modified());
    EXPECT_EQ(MessageText::kTokenEnd, Call(473, {1}));
    ASSERT_EQ(0, SetText("only"));
    EXPECT_EQ(1, Call(474, {})) << "the end of the text is a result of 2";
    EXPECT_EQ(1, Call(491, {}));
    EXPECT_EQ(1, Call(492, {}));
    ASSERT_EQ(0, SetText("other"));
    // Setting another text takes back what 491 did, so 492 answers 0 again.
    EXPECT_EQ(0, Call(492, {}));
}

TEST_F(MessageTextCommands, HistoryQueriesOnAnEmptyAndAFilledRing) {
    for (const int opcode : {480, 481, 483, 484}) EXPECT_EQ(0, Call(opcode, {})) << opcode;
    // The low byte of 0x103 gives a ring of three. Four texts then push out "a", leaving "b", "c"
    // and "d" with the newest shown as entry 2.
    ASSERT_EQ(0, Call(466, {0x103}));
    for (const int opcode : {480, 481, 483, 484}) EXPECT_EQ(0, Call(opcode, {})) << opcode;
    ASSERT_EQ(0, Call(467, {1}));
    for (const char* text : {"a", "b", "c", "d"}) ASSERT_EQ(0, SetText(text));
    EXPECT_EQ(3, Call(483, {})) << "a ring of three";
    EXPECT_EQ(2, Call(484, {}));
    // 480 tells whether an earlier entry exists and 481 whether a later one does, so the answers
    // swap between the last entry and the first.
    EXPECT_EQ(1, Call(480, {}));
    EXPECT_EQ(0, Call(481, {}));
    ASSERT_EQ(0, Call(487, {}));
    EXPECT_EQ(0, Call(480, {}));
    EXPECT_EQ(1, Call(481, {}));
    EXPECT_STREQ("b", Text().Text());
    ASSERT_EQ(0, Call(467, {0}));
    ASSERT_EQ(0, SetText("e"));
    EXPECT_EQ(3, Call(483, {})) << "recording is off";
}

TEST_F(MessageTextCommands, TheTlogFileIsReadUnderTheStoredName) {
    cmdtest::CommandProgram program;
    const std::uint32_t unnamed = program.Number(-7);
    const std::uint32_t read = program.Number(-7);
    const std::uint32_t missing = program.Number(-7);
    program.Call(496, {}, unnamed);
    program.Call(495, {program.Text("FLAGS.DAT")});
    program.Call(496, {}, read);
    program.Call(495, {program.Text("NONE.DAT")});
    program.Call(496, {}, missing);
    Start(program);
    m_run->Engine().SetChoiceFlag(3, true);
    ASSERT_EQ(0, m_run->Engine().WriteVariableGroups("FLAGS.DAT"));
    // Set after the file was written, so it is in memory but not in the file. Reading must replace
    // the flags rather than add to them: 3 stays set and 4 goes back to clear.
    m_run->Engine().SetChoiceFlag(4, true);
    ASSERT_EQ(kStepEnded, m_run->Run());
    EXPECT_EQ(1, m_run->Number(unnamed));
    EXPECT_EQ(0, m_run->Number(read));
    EXPECT_EQ(1, m_run->Number(missing));
    EXPECT_TRUE(m_run->Engine().TestChoiceFlag(3, true));
    EXPECT_FALSE(m_run->Engine().TestChoiceFlag(4, true)) << "the file's flags came back";
    // The read of NONE.DAT fails with 1, but the name stored by 495 stays, and the flags read from
    // the first file are kept.
    EXPECT_EQ("NONE.DAT", m_run->Engine().VariableGroupFileName());
}

TEST_F(MessageTextCommands, SavedValuesAndStatusAfterASnapshotOfTheHistory) {
    const std::uint32_t first = Out(4);
    const std::uint32_t second = Out(4);
    EXPECT_EQ(0, Call(477, {first, second}));
    EXPECT_EQ(0, At(first));
    EXPECT_EQ(0, At(second));
    EXPECT_EQ(0, Call(479, {}));

    ASSERT_EQ(0, Call(466, {8}));
    ASSERT_EQ(0, Call(467, {1}));
    for (const char* text : {"#A$one", "two"}) ASSERT_EQ(0, SetText(text));
    std::vector<std::uint8_t> snapshot(Text().HistorySaveSize());
    ByteCursor cursor(snapshot.data(), snapshot.size());
    ASSERT_EQ(0, Text().SaveHistory(&cursor));
    EXPECT_EQ(0, Call(477, {first, second}));
    // The first out is the number of saved entries, 2, and the second the snapshot's size in
    // bytes. Before a snapshot both are 0.
    EXPECT_EQ(2, At(first));
    EXPECT_EQ(static_cast<std::int32_t>(snapshot.size()), At(second));
    EXPECT_EQ(0, Call(479, {}));

    // Outs of 0 are skipped, outs outside script memory are not written.
    std::int32_t outside = -9;
    const std::uint32_t third = Out(4, 0x11);
    EXPECT_EQ(0, Call(477, {0, third}));
    EXPECT_EQ(static_cast<std::int32_t>(snapshot.size()), At(third));
    // The variable lies on the test's stack, outside script memory. The call still answers 0, so
    // only the unchanged -9 shows that the write was skipped.
    EXPECT_EQ(0, Call(477, {WordOf(&outside), 0}));
    EXPECT_EQ(-9, outside);

    // Three bytes cannot hold the history, so saving fails with 2, and 479 then reports the result
    // of that latest save.
    ByteCursor tooSmall(snapshot.data(), 3);
    EXPECT_EQ(2, Text().SaveHistory(&tooSmall));
    EXPECT_EQ(2, Call(479, {}));
}

TEST_F(MessageTextCommands, BuffersAreWrittenOnlyWithinTheirRoom) {
    ASSERT_EQ(0, SetText("#Speaker\\tag$abcdef"));
    // Four bytes left before the region's end.
    const std::uint32_t end = AtRegionEnd({0xEE, 0xEE, 0xEE, 0xEE});
    // Reads exactly four bytes instead of stopping at a zero, so the terminator's place can be
    // checked as well.
    const auto bytesAtEnd = [&] { return std::string(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(end)), 4); };

    // Four bytes hold three characters and the zero, and the answer counts the characters without
    // the zero. A length of 3 in the next call likewise gives "ab" and 2.
    EXPECT_EQ(3, Call(471, {end, 100})) << "min(length, room)";
    EXPECT_EQ(std::string("abc\0", 4), bytesAtEnd());
    const std::uint32_t buffer = Out(16, 0xEE);
    EXPECT_EQ(2, Call(471, {buffer, 3}));
    EXPECT_EQ("ab", TextAt(buffer));
    EXPECT_EQ(0, Call(471, {buffer, 0}));
    EXPECT_EQ(0, Call(471, {buffer, 0x80000000u})) << "a negative length";
    EXPECT_EQ("ab", TextAt(buffer));
    std::int32_t outside = -9;
    EXPECT_EQ(0, Call(471, {WordOf(&outside), 4}));
    EXPECT_EQ(-9, outside);

    // 478 takes no length, so the room left in the region is its only limit: the name is cut to
    // "Spe" and still ends in a zero.
    EXPECT_EQ(1, Call(478, {end}));
    EXPECT_EQ(std::string("Spe\0", 4), bytesAtEnd());
    EXPECT_EQ(1, Call(478, {buffer}));
    EXPECT_EQ("Speaker\\tag", TextAt(buffer));
    EXPECT_EQ(0, Call(478, {WordOf(&outside)}));

    // "abcdef" needs 7 bytes with its zero. The full size is answered even though just three
    // characters fit, so the answer is not the number of bytes written.
    EXPECT_EQ(7, Call(482, {end})) << "the whole stripped page's size";
    EXPECT_EQ(std::string("abc\0", 4), bytesAtEnd());

    ASSERT_EQ(0, SetText("no name"));
    EXPECT_EQ(0, Call(478, {buffer}));
    EXPECT_EQ("Speaker\\tag", TextAt(buffer));
    ASSERT_EQ(0, Call(493, {}));
    // After 493 has released the buffers there is no page to copy: 471 answers -1, 482 answers 0,
    // and the buffer keeps its old bytes.
    EXPECT_EQ(-1, Call(471, {buffer, 16}));
    EXPECT_EQ(0, Call(482, {buffer}));
    EXPECT_EQ("Speaker\\tag", TextAt(buffer));
}

TEST_F(MessageTextCommands, UnloadingAModuleTakesTheMarksOffTheListFirst) {
    SetCurrentChoiceList(m_list);
    const std::vector<std::uint8_t> block = testsupport::SobChoiceBlock(1, 4, {"a", "b"});
    const std::uint32_t word = Out(block.size());
    std::memcpy(reinterpret_cast<void*>(static_cast<std::uintptr_t>(word)), block.data(), block.size());
    ASSERT_EQ(0, Call(497, {word}));
    ASSERT_EQ(m_run->ModuleFlags(), m_list->FlagArray());
    // The list holds a pointer into the module's flag record, so the marks must go before the
    // record does, or the list would read flags that no longer exist.
    m_run->Engine().UnloadModule();
    EXPECT_TRUE(NoMarks());

    ASSERT_EQ(0, Call(497, {word}));
    EXPECT_EQ(nullptr, m_list->FlagArray()) << "no module on top: no module flags";
    m_blocks.push_back(testsupport::SobChoiceBlock(0, 4, {"a"}));
    ASSERT_EQ(0, Text().SetChoiceBlock(m_blocks.back().data(), static_cast<std::uint32_t>(m_blocks.back().size())));
    // The block was set directly on the message text, not through 497, so the marks have to be
    // brought up to date by an explicit call.
    UpdateChoiceMarks();
    ASSERT_EQ(m_run->GlobalFlags(), m_list->FlagArray());
    m_run.reset();
    EXPECT_TRUE(NoMarks()) << "the engine's end";
}

TEST_F(MessageTextCommands, AListThatGoesIsNoLongerReached) {
    SetCurrentChoiceList(m_list);
    ASSERT_EQ(0, m_panel.RemovePart(m_list));
    // Removing the part ends its life, so the fixture's pointer is cleared to keep later helpers
    // from using it.
    m_list = nullptr;
    EXPECT_EQ(nullptr, CurrentChoiceListPart());
    EXPECT_EQ(0, Call(502, {}));
    ASSERT_EQ(0, Call(466, {4}));
    ASSERT_EQ(0, Call(467, {1}));
    ASSERT_EQ(0, SetText("a"));
    EXPECT_EQ(0, Call(487, {})) << "an entry shown; no list reached";
    // A word that is no live list part is never used as one.
    Image* const image = NewImage(4, 4);
    // The pointer names a live object of the wrong kind. It must be looked up among the live parts
    // and never followed, because reading it as a part would misread the image.
    SetCurrentChoiceList(reinterpret_cast<UiPart*>(image));
    EXPECT_EQ(nullptr, CurrentChoiceListPart());
    EXPECT_EQ(0, Call(502, {}));
}

}  // namespace

namespace {

// Fixed-seed blocks of hostile words for every command of the family, over a message with a
// name, choices, history and targets: each call answers, never crashes, and writes nothing
// outside writable script memory.
TEST_F(MessageTextCommands, HostileWordsAnswerAndWriteOnlyIntoScriptMemory) {
    Image* const image = NewImage(32, 32);
    const std::uint32_t imageWord = WordOf(static_cast<Surface*>(image));
    const std::uint32_t font = NewFont(true);
    std::vector<std::uint8_t> readOnly(32, 'r');
    // Registered as readable but not writable, so a command that checks only whether an address is
    // script memory, and not whether it may write there, changes the 'r' bytes and fails the check
    // below.
    ScriptMemoryRegistration readOnlyRegion(readOnly.data(), readOnly.size(), false);
    std::uint8_t* const regionStart = reinterpret_cast<std::uint8_t*>(Block()) + kBlockBytes;
    const std::uint32_t regionEnd = WordOf(m_region.Bytes() + commandtest::GuardedRegion::kSize);
    // The pool gathers the values where checks tend to slip: zero, extreme counts, words whose low
    // byte differs from the whole, addresses at and just before a region's end, and live handles
    // of the wrong kind.
    const std::vector<std::uint32_t> pool = {0, 0xFFFFFFFFu, 0xFFFF, 0x80000000u, 1, 255, 0x1FF,
                                             WordOf(regionStart), regionEnd, regionEnd - 1, regionEnd - 4,
                                             WordOf(readOnly.data()), WordOf(readOnly.data()) + 31, imageWord,
                                             font, WordOf(m_list), 0xBAD0};
    std::mt19937 random(20261212);
    for (int opcode = 466; opcode <= 504; ++opcode) {
        SCOPED_TRACE(opcode);
        for (int round = 0; round < 40; ++round) {
            // Some commands clear the text, history or targets, so the full state is rebuilt every
            // ten rounds. In between, the rounds run on whatever state the earlier ones left.
            if (round % 10 == 0) {
                SetCurrentChoiceList(m_list);
                ASSERT_EQ(0, Call(466, {4}));
                ASSERT_EQ(0, Call(467, {1}));
                ASSERT_EQ(0, Call(498, {1}));
                ASSERT_EQ(0, SetText("#Name\\tag$a<1>b\\c$d&e"));
                ASSERT_EQ(0, SetChoices(1, 2, {"x", "y"}));
                ASSERT_EQ(0, SetText("second"));
                ASSERT_EQ(0, SetTargets(imageWord, font));
            }
            std::vector<std::uint32_t> words(8);
            for (std::uint32_t& word : words) {
                // About one word in three is fully random and the rest come from the pool, so that
                // many calls get past the first checks and reach the deeper ones.
                word = random() % 3 == 0 ? static_cast<std::uint32_t>(random()) : pool[random() % pool.size()];
            }
            // Text words point into the region's start, which holds a short text.
            std::memcpy(regionStart, "t\\u", 4);
            Call(opcode, words);
            // Checked after each call rather than once at the end, so a failure names the opcode
            // and round that made the stray write.
            ASSERT_TRUE(m_region.GuardsIntact()) << "round " << round;
            ASSERT_TRUE(std::all_of(readOnly.begin(), readOnly.end(), [](std::uint8_t c) { return c == 'r'; }));
        }
    }
}

}  // namespace
