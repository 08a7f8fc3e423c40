// Console events on Windows (Ctrl-C, Ctrl-Break, a closed console window): a handler that removes
// the named file before the process ends.
#include "system/signals.hpp"

#include <atomic>
#include <windows.h>

namespace quarlow::signals {

namespace {

std::atomic<const char*> file_to_remove{nullptr};

BOOL WINAPI on_console_event(DWORD) {
    if (const char* path = file_to_remove.load()) {
        // The file was opened shared for deletion: it goes as soon as the process closes it.
        (void)::DeleteFileA(path);
    }
    // Not handled here, so the next handler, the system's, ends the process.
    return FALSE;
}

} // namespace

void prepare_process() {
    // Windows sets no file-size limit, and so sends no signal for one.
}

void remove_file_on_signal(const file_system::Folder& folder, const std::string& name) {
    static const bool installed = ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    // Without the handler a console event ends the process and leaves the file; the image is
    // still written as well as it can be.
    static_cast<void>(installed);
    // The handler runs on a thread of its own and may still be reading the path after
    // forget_file, so it reads a copy that lives as long as the process. A run names one file.
    static std::string kept;
    file_to_remove.store(nullptr);
    kept = folder.path + name;
    file_to_remove.store(kept.c_str());
}

void forget_file() {
    file_to_remove.store(nullptr);
}

Held::Held() : saved_{} {}

Held::~Held() = default;

} // namespace quarlow::signals
