#include "system/program.hpp"

#include "system/signals.hpp"

#include <cerrno>
#include <cstdint>
#include <windows.h>

namespace quarlow::system::program {

namespace {

constexpr std::size_t kept_errors = 16 * 1024;

} // namespace

std::string command_word(const std::string& word) {
    // In double quotes, a double quote and the backslashes before it escaped.
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
        return word;
    }
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

Error find(const std::string& name, std::string& path) {
    char found[MAX_PATH];
    const DWORD length = ::SearchPathA(nullptr, name.c_str(), ".exe", MAX_PATH, found, nullptr);
    if (length == 0 || length >= MAX_PATH) {
        return Error{ENOENT};
    }
    path.assign(found, length);
    return {};
}

Error run(const std::string& path, std::span<const std::string> words, const std::string& folder,
          Ran& ran, std::uint64_t, const Watch*) {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE reading = nullptr;
    HANDLE writing = nullptr;
    if (!::CreatePipe(&reading, &writing, &inherited, 0)) {
        return Error{EIO};
    }
    ::SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    HANDLE none =
        ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      &inherited, OPEN_EXISTING, 0, nullptr);
    std::string line;
    for (const std::string& word : words) {
        if (!line.empty()) {
            line += ' ';
        }
        line += command_word(word);
    }
    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = none;
    start.hStdOutput = none;
    start.hStdError = writing;
    PROCESS_INFORMATION process{};
    const BOOL made =
        ::CreateProcessA(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         folder.empty() ? nullptr : folder.c_str(), &start, &process);
    ::CloseHandle(writing);
    if (none != INVALID_HANDLE_VALUE) {
        ::CloseHandle(none);
    }
    if (!made) {
        ::CloseHandle(reading);
        return Error{ENOENT};
    }
    // Ended first by a console event, so that its files can go.
    signals::Listed* listed =
        signals::end_program_on_signal(reinterpret_cast<std::intptr_t>(process.hProcess));
    ran.errors.clear();
    char piece[4096];
    DWORD got = 0;
    while (::ReadFile(reading, piece, sizeof piece, &got, nullptr) && got > 0) {
        ran.errors.append(piece, got);
        if (ran.errors.size() > 2 * kept_errors) {
            ran.errors.erase(0, ran.errors.size() - kept_errors);
        }
    }
    ::CloseHandle(reading);
    ::WaitForSingleObject(process.hProcess, INFINITE);
    signals::forget_file(listed);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(process.hThread);
    ran.status = static_cast<int>(code);
    ran.signal = 0;
    return {};
}

} // namespace quarlow::system::program
