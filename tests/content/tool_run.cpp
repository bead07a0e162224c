/*
 * Runs the content tool as a child process with both of its output streams sent to one file in the
 * caller's folder, waits for it under a deadline, and reads that file back once the process is
 * gone. The executable is looked for beside the running test program, while the child's working
 * directory is the given folder. A failed start leaves the result at its defaults: not ended, exit
 * code 0, no text.
 */
#include "tests/content/tool_run.h"

#include <cstdint>
#include <vector>

#include "tools/content/content_files.h"

namespace testsupport {
namespace {

std::string ToolPath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1) + "game_content.exe";
}

}  // namespace

ToolRun RunTool(const TempFolder& folder, const std::string& arguments) {
    ToolRun run;
    // The child can write through this handle because it is marked inheritable here and
    // CreateProcessA is told to pass inheritable handles on.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    const std::string outputPath = folder.File("tool-output.txt");
    HANDLE output = CreateFileA(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return run;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + ToolPath() + "\" " + arguments;
    const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.Path().c_str(), &startup, &process);
    CloseHandle(output);
    if (!started) return run;
    // One generous deadline: under the emulation a Wine process starts slowly.
    run.ended = WaitForSingleObject(process.hProcess, 240000) == WAIT_OBJECT_0;
    if (!run.ended) TerminateProcess(process.hProcess, 255);
    // TerminateProcess returns before the process is gone, so this second wait lets the exit code
    // and the file be final.
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    const std::vector<std::uint8_t> written = ReadFile(outputPath);
    run.errors.assign(written.begin(), written.end());
    return run;
}

}  // namespace testsupport
