// The script commands that ask the player, played as the soak plays them: through the started
// program, whose dialogs and boxes are the ones a player meets (the game's own, and the system's
// message boxes, file dialogs and folder browser under Wine), each answered by the player's hand
// (tests/support/dialog_hand.h). Each command returns with the answer of the button the hand
// presses; a word that is no text where a text is due, or a buffer the answer cannot reach, is
// refused without asking the player anything.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "tests/game/app/command_soak.h"
#include "tests/game/app/soak_step.h"

namespace gameapptest {
namespace {

std::string CurrentFolder() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

TEST(ProgramDialogs, EachAskingCommandReturnsWithTheAnswerOfTheButtonPressed) {
    const struct {
        const char* step;  // with the answer it must give
        int button;        // the button the hand presses
        const char* caption;
    } rows[] = {
        // The game's text input has OK alone: the initial text comes back as the answer, and no
        // text is answered with 1.
        {"73(\"SOAK\") == 0", IDOK, nullptr},
        {"73(out) == 1", IDOK, nullptr},
        {"158(\"Open\", out, out, 0, \"Data\\x09*.DAT\") == 0", IDCANCEL, "Open"},
        {"159(\"Save\", \"SOAK.DAT\", out, 0, \"Data\\x09*.DAT\", \"DAT\") == 0", IDCANCEL, "Save"},
        {"160(\"Pick\", 0, out) == 0", IDCANCEL, nullptr},
        // The system's boxes: an OK box, a yes/no box (no Cancel: its default, yes) and an
        // OK/Cancel box, each captioned with the game's title.
        {"796(0, \"Note\", 2) == 0", IDOK, "DialogsAnswered"},
        {"797(0, \"Go on?\", 3) == 1", IDYES, "DialogsAnswered"},
        {"798(0, \"Go on?\", 1) == 0", IDCANCEL, "DialogsAnswered"},
        // The game's message dialog: a question's "いいえ" is its Cancel; the OK dialog has OK
        // alone.
        {"799(1, \"Ask\", \"Go on?\") == 0", IDCANCEL, "Ask"},
        {"799(0, \"Tell\", \"Done.\") == 1", IDOK, "Tell"},
    };
    soak::Sequence sequence;
    for (const auto& row : rows) sequence.push_back(row.step);
    sequence.push_back("frames(1)");
    const std::string folder = CurrentFolder();
    ASSERT_EQ("", soak::Play("DialogsAnswered", sequence)) << soak::Describe(sequence);
    const std::vector<testsupport::DialogHand::Answered> dialogs = soak::DialogsOfLastPlay();
    ASSERT_EQ(std::size(rows), dialogs.size());
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        SCOPED_TRACE(rows[i].step);
        EXPECT_EQ(rows[i].button, dialogs[i].button);
        if (rows[i].caption) {
            EXPECT_EQ(rows[i].caption, dialogs[i].caption);
        }
    }
    EXPECT_EQ(folder, CurrentFolder()) << "the file dialogs' folder is put back";
}

// Each word that is no text (a number, a freed block, a block with no terminator) in each text
// word's place, and each word that is no writable memory (a number, a freed block) in each
// buffer's place, answers the command's failure answer, and no dialog opens.
TEST(ProgramDialogs, AWordThatIsNoTextOrNoBufferAsksNothing) {
    const struct {
        const char* step;
        std::vector<std::size_t> texts;
        std::vector<std::size_t> buffers;
        int answer;
    } rows[] = {
        {"73(\"SOAK\")", {0}, {}, 2},
        {"158(\"Open\", out, out, \"SOAK\", \"Data\\x09*.DAT\")", {0, 3, 4}, {1, 2}, 0},
        {"159(\"Save\", \"SOAK.DAT\", out, \"SOAK\", \"Data\\x09*.DAT\", \"DAT\")", {0, 1, 3, 4, 5}, {2}, 0},
        {"160(\"Pick\", \"SOAK\", out)", {0, 1}, {2}, 0},
        {"796(0, \"Note\", 2)", {1}, {}, 0},
        {"797(0, \"Go on?\", 3)", {1}, {}, 0},
        {"798(0, \"Go on?\", 1)", {1}, {}, 0},
        {"799(1, \"Ask\", \"Go on?\")", {1, 2}, {}, 0},
    };
    // m0 a block freed after a text was written into it, m1 a block whose every byte is a letter.
    soak::Sequence sequence = {"m0 = 76(32)", "79(m0, 65, 8)", "77(m0)", "m1 = 75(16)", "79(m1, 66, 16)"};
    const auto with = [](const soak::ParsedStep& step, std::size_t place, const std::string& word) {
        std::string line = step.command + "(";
        for (std::size_t k = 0; k < step.arguments.size(); ++k)
            line += (k ? ", " : "") + (k == place ? word : step.arguments[k]);
        return line + ")";
    };
    for (const auto& row : rows) {
        const soak::ParsedStep step = soak::Parse(row.step);
        const std::string answer = " == " + std::to_string(row.answer);
        for (const std::size_t place : row.texts)
            for (const char* bad : {"12345", "m0", "m1"}) sequence.push_back(with(step, place, bad) + answer);
        for (const std::size_t place : row.buffers)
            for (const char* bad : {"12345", "m0"}) sequence.push_back(with(step, place, bad) + answer);
    }
    sequence.push_back("frames(1)");
    ASSERT_EQ("", soak::Play("DialogsRefused", sequence)) << soak::Describe(sequence);
    for (const testsupport::DialogHand::Answered& dialog : soak::DialogsOfLastPlay())
        ADD_FAILURE() << "a dialog opened: \"" << dialog.caption << "\"";
}

}  // namespace
}  // namespace gameapptest
