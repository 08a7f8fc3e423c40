/*
 * Runs the built tools on Windows through CreateProcessA and collects their output, errors and
 * exit code. The run functions find the tool beside the test program and hand it to
 * run_program_in, which joins the arguments into one command line, gives the child two pipes and
 * reads both to their end before it asks for the exit code. What rests on POSIX is answered with a
 * fixed value or refused with an exception.
 */
#include "support/tool_process.hpp"

#include "system/program.hpp"

#include <windows.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace quarlow_test {

namespace {

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + " failed, error " +
                             std::to_string(GetLastError()));
}

// The tools are built into the folder of the test program.
std::string tool_path(const char* name) {
    char module[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
    // A result equal to the buffer's size means that the path was cut off.
    if (n == 0 || n == MAX_PATH) {
        fail("GetModuleFileNameA");
    }
    std::string path(module, n);
    // Keeps the last separator: C:\t\tests.exe and a.exe give C:\t\a.exe. With no separator, npos
    // + 1 wraps to 0 and the name stands alone.
    return path.substr(0, path.find_last_of("\\/") + 1) + name;
}

std::string read_to_end(HANDLE pipe) {
    std::string text;
    char chunk[4096];
    DWORD n = 0;
    // Once the last write handle is closed and the pipe is empty, ReadFile fails, which is the
    // normal end here.
    while (ReadFile(pipe, chunk, sizeof chunk, &n, nullptr) && n > 0) {
        text.append(chunk, n);
    }
    CloseHandle(pipe);
    return text;
}

// The console's line ends are CR LF; the tests compare LF.
std::string without_carriage_returns(std::string text) {
    std::string::size_type at;
    // Each search starts from the front again, so CR CR LF also shrinks to LF, while a CR with no
    // LF after it stays.
    while ((at = text.find("\r\n")) != std::string::npos) {
        text.erase(at, 1);
    }
    return text;
}

} // namespace

bool tests_run_as_root() {
    return false;
}

void give_to_tool_user(const std::filesystem::path&) {
    // Files the tests make are their user's own already.
}

int run_program(const std::vector<std::string>&) {
    return -1;
}

std::string unprivileged_unavailable(const std::filesystem::path&) {
    // The tests run as an ordinary Windows user: unprivileged runs are runs as that user.
    return "";
}

ToolRun run_tool_interrupted(const std::filesystem::path&, const std::vector<std::string>&, int,
                             std::chrono::microseconds, bool) {
    fail("POSIX signals are not available on Windows");
}

int run_shell(const std::filesystem::path&, const std::string&) {
    return -1;
}

namespace {

ToolRun run_program_in(const std::string& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments) {
    // No separate program name is passed to CreateProcessA below, so the program must be the first
    // word of this line.
    std::string command_line = quarlow::system::program::command_word(program);
    for (const auto& argument : arguments) {
        command_line += ' ';
        command_line += quarlow::system::program::command_word(argument);
    }

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    if (!CreatePipe(&out_read, &out_write, &inheritable, 0) ||
        !CreatePipe(&err_read, &err_write, &inheritable, 0)) {
        fail("CreatePipe");
    }
    // The pipes were made inheritable at both ends, and the child receives every inheritable
    // handle. The read ends are taken out, since they belong to this process alone.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    const auto u8folder = folder.u8string();
    const std::string working_folder(u8folder.begin(), u8folder.end());
    // Wine, loaded by the other tests that run at the same time, now and then fails to start a
    // process that starts on the next try.
    bool started = false;
    // Five tries with 200 ms before each but the first, so at most 800 ms of pauses.
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) {
            Sleep(200);
        }
        started = CreateProcessA(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 working_folder.c_str(), &startup, &process) != 0;
    }
    if (!started) {
        fail("CreateProcessA");
    }
    // While this process held its own write handles, the reads below would not see the end of the
    // pipes.
    CloseHandle(out_write);
    CloseHandle(err_write);

    ToolRun run;
    // The two pipes are read side by side, as a tool that fills one while the other is being read
    // to its end would block. The thread writes run.errors alone, and the join comes before that
    // text is used again.
    std::thread errors([&] { run.errors = read_to_end(err_read); });
    run.output = without_carriage_returns(read_to_end(out_read));
    errors.join();
    run.errors = without_carriage_returns(run.errors);
    // Closed pipes do not prove that the process has ended, and before its end the exit code would
    // read as STILL_ACTIVE.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.status = static_cast<int>(status);
    return run;
}

} // namespace

ToolRun run_tool(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const ToolLimits& limits) {
    // Asking for one of these limits throws, so a test does not run without the condition it set.
    if (limits.file_size != 0 || limits.address_space != 0 || limits.umask >= 0 ||
        limits.ignored_signal != 0) {
        fail("process limits are not available on Windows");
    }
    return run_program_in(tool_path(QUARLOW_BINARY_NAME), folder, arguments);
}

ToolRun run_disc_tool(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments, const ToolLimits& limits) {
    if (limits.file_size != 0 || limits.address_space != 0 || limits.umask >= 0 ||
        limits.ignored_signal != 0) {
        fail("process limits are not available on Windows");
    }
    return run_program_in(tool_path(QUARLOW_DISC_BINARY_NAME), folder, arguments);
}

ToolRun run_info_tool(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments, const ToolLimits&) {
    return run_program_in(tool_path(QUARLOW_INFO_BINARY_NAME), folder, arguments);
}

} // namespace quarlow_test
