// A program that crashes under the project's Wine set-up ends at once with its exception code:
// no debugger is started that would hold it (and whatever waits for it) until a time-out.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/framework/plugin_test_files.h"

namespace {

TEST(ProcessCrash, EndsAtOnceWithItsExceptionCode) {
    std::string command = "\"" + plugintest::BinaryFile("framework_app_probe.exe") + "\" --crash";
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    // One generous deadline, for the emulated machines: a debugger waits far longer.
    const DWORD waited = WaitForSingleObject(process.hProcess, 600000);
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(WAIT_OBJECT_0, waited) << "the crashed program was held (by a debugger?)";
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), code);
}

}  // namespace
