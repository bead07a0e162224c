// The text-input commands (73, 74) as SOB programs against an Application whose text-input
// dialog is a recording stand-in; the window's messages reach the application directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/command_services.h"
#include "tests/game/app/game_app_fixture.h"
#include "tests/game/commands/command_program.h"

namespace {

using cmdtest::CommandProgram;
using cmdtest::Num;
using cmdtest::ProgramRun;
using cmdtest::Var;

// Delivers the commands' window messages to the application at once, as the window thread would.
class DirectWindow final : public AppWindowPort {
public:
    explicit DirectWindow(Application& app) : m_app(app) {}
    bool MenuEntryEnabled(std::uint32_t) override { return true; }
    bool ModeChangeAllowed() override { return true; }
    // Runs OnCommand before returning, so whatever the handler does is finished when the sender
    // continues. Messages other than WM_COMMAND are dropped, and both parameters are narrowed to
    // 32 bits.
    void SendToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
        WindowMessage m = {&m_app.MainWindow(), message, static_cast<std::uint32_t>(wParam),
                           static_cast<std::uint32_t>(lParam), 0};
        if (message == WM_COMMAND) m_app.OnCommand(m);
    }
    // Nothing pumps a queue here, so a posted message is handled at once, like a sent one.
    void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
        SendToMainWindow(message, wParam, lParam);
    }
    HWND MainWindow() override { return nullptr; }

private:
    Application& m_app;
};

class TextInputCommands : public ::testing::Test {
protected:
    TextInputCommands() : m_game("TextInputCommands"), m_app(m_game), m_window(*m_app.app) {
        // Services() outlives the fixture, so the previous window is kept and the destructor puts
        // it back while m_window still exists.
        m_saved = Services().window;
        Services().window = &m_window;
        // Stands in for the modal dialog: it notes the initial text and fills in the result
        // without waiting for a user. Copying into a std::string requires a non-null initial text,
        // even when the script passes a null buffer.
        m_app.app->Dialogs().textInput = [this](HWND, TextInputRequest& request, const char* initial) {
            shown.push_back(initial);
            request.result = answer;
        };
    }
    ~TextInputCommands() override { Services().window = m_saved; }

    // The order matters: the application is built on the game folder, and m_window refers to the
    // application.
    gameapptest::GameFolder m_game;
    gameapptest::GameApp m_app;
    DirectWindow m_window;
    AppWindowPort* m_saved = nullptr;
    std::vector<std::string> shown;
    std::string answer;
};

TEST_F(TextInputCommands, AskText) {
    struct Row {
        const char* name;
        std::string answer;
        bool nullBuffer;
        std::int32_t result;
        std::string buffer;
    } rows[] = {
        {"an answer replaces the text", "hello", false, 0, "hello"},
        {"an empty answer keeps the text", "", false, 1, "init"},
        {"a long answer is cut at the buffer's room", "abcdefghijkl", false, 0, "abcdefg"},
        {"a null buffer: 2, the dialog still ran", "hello", true, 2, "init"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one fixture, so the record is emptied to make the count below cover this
        // row alone.
        shown.clear();
        answer = row.answer;
        CommandProgram program;
        // Eight bytes hold seven characters and the terminator, which is why "abcdefghijkl" comes
        // back as "abcdefg".
        const std::uint32_t buffer = program.Buffer(8, "init");
        program.Call(73, {row.nullBuffer ? "0" : Var(buffer)});
        ProgramRun run(program);
        ASSERT_EQ(kStepEnded, run.Run());
        EXPECT_EQ(run.Number(0), row.result);
        // In the null row the command was never given this buffer, so it must still read "init".
        EXPECT_EQ(run.Text(buffer), row.buffer);
        // Stops the test here on a wrong count, because the next line indexes the first entry.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], row.nullBuffer ? "" : "init");
    }
}

TEST_F(TextInputCommands, SetUpFillsTheRequest) {
    CommandProgram program;
    const std::string title = program.Text("Name");
    const std::string prompt = program.Text("Your name?");
    // The third and fourth words carry bits above the low byte that must not reach the request:
    // 0x101 is expected as 1 and 0x220 as 0x20. The -1 must arrive as a signed position.
    program.Call(74, {title, prompt, "0x101", "0x220", "1", "300", "-1", "40"});
    ProgramRun run(program);
    ASSERT_EQ(kStepEnded, run.Run());
    const TextInputRequest& request = m_app.app->TextInput();
    EXPECT_EQ(request.title, "Name");
    EXPECT_EQ(request.prompt, "Your name?");
    EXPECT_EQ(request.doubleByteOnly, 1);
    EXPECT_EQ(request.maxLength, 0x20);
    EXPECT_EQ(request.openIme, 1);
    EXPECT_EQ(request.width, 300);
    EXPECT_EQ(request.x, -1);
    EXPECT_EQ(request.y, 40);
}

// A null title or prompt keeps the text the last set-up gave; an empty one empties it.
TEST_F(TextInputCommands, SetUpKeepsTheTextOfANullWord) {
    struct Row {
        const char* name;
        // Null and "" are different cases: null passes the word 0, while "" passes a real text of
        // length zero.
        const char* title;   // nullptr: the word 0
        const char* prompt;
        std::string expectedTitle;
        std::string expectedPrompt;
    } rows[] = {
        {"both given", "New", "New prompt", "New", "New prompt"},
        {"a null title", nullptr, "New prompt", "Old", "New prompt"},
        {"a null prompt", "New", nullptr, "New", "Old prompt"},
        {"both null", nullptr, nullptr, "Old", "Old prompt"},
        {"empty texts empty them", "", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The request belongs to the application and survives from row to row, so both texts are
        // reset before each run. The reference stays valid for the checks after it.
        TextInputRequest& request = m_app.app->TextInput();
        request.title = "Old";
        request.prompt = "Old prompt";
        CommandProgram program;
        const std::string title = row.title ? program.Text(row.title) : "0";
        const std::string prompt = row.prompt ? program.Text(row.prompt) : "0";
        program.Call(74, {title, prompt, "1", "8", "0", "200", "10", "20"});
        ProgramRun run(program);
        ASSERT_EQ(kStepEnded, run.Run());
        EXPECT_EQ(request.title, row.expectedTitle);
        EXPECT_EQ(request.prompt, row.expectedPrompt);
        // The numbers are checked in every row, since a null title or prompt must not stop the
        // rest of the request from being filled.
        EXPECT_EQ(request.maxLength, 8);
        EXPECT_EQ(request.width, 200);
        EXPECT_EQ(request.y, 20);
    }
}

}  // namespace
