// The shared test helpers behave as the other tests assume.
#include "tests/support/win_test_env.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(TestSupport, TempFolderHoldsFilesAndIsRemoved) {
    std::string path;
    {
        TempFolder folder;
        path = folder.File("a/b/c.bin");
        ASSERT_TRUE(WriteFile(path, std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), ReadFile(path));
    }
    EXPECT_FALSE(FileExists(path));
}

TEST(TestSupport, MessageWindowReceivesPostedMessages) {
    MessageWindow window;
    ASSERT_NE(nullptr, window.Handle());
    PostMessageA(window.Handle(), WM_USER + 5, 0, 0);
    PumpMessagesFor(1000);
    ASSERT_EQ(1u, window.Received().size());
    EXPECT_EQ(static_cast<UINT>(WM_USER + 5), window.Received()[0]);
}

// A failing check is printed and the program goes on to its next test and its summary.
// GoogleTest hands each failure it prints to OutputDebugStringA too, and under qemu's i386
// emulation Wine's exception for it ended the process at the first failure, hiding the rest.
// The test runs itself again as a child that fails on purpose.
constexpr const char kFailOnPurpose[] = "SORAHANE_FAIL_ON_PURPOSE";

TEST(TestSupport, AFailedCheckLeavesTheProgramToItsSummary) {
    if (GetEnvironmentVariableA(kFailOnPurpose, nullptr, 0)) {
        ADD_FAILURE() << "failed on purpose";
        return;
    }
    TempFolder folder;
    const std::string output = folder.File("child.txt");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    const HANDLE file = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" --gtest_color=no " +
                          "--gtest_filter=TestSupport.AFailedCheckLeavesTheProgramToItsSummary";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = file;
    startup.hStdError = file;
    PROCESS_INFORMATION process = {};
    SetEnvironmentVariableA(kFailOnPurpose, "1");
    const BOOL started =
        CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kFailOnPurpose, nullptr);
    CloseHandle(file);
    ASSERT_TRUE(started);
    // One generous deadline, for the emulated machines.
    const DWORD waited = WaitForSingleObject(process.hProcess, 600000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 2);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the child never ended";
    const std::vector<std::uint8_t> bytes = ReadFile(output);
    const std::string printed(bytes.begin(), bytes.end());
    EXPECT_EQ(1u, code) << printed;
    EXPECT_NE(std::string::npos, printed.find("failed on purpose")) << printed;
    EXPECT_NE(std::string::npos, printed.find(" 1 FAILED TEST")) << "the child ended before its summary:\n" << printed;
}
