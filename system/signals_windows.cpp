// Console events on Windows (Ctrl-C, Ctrl-Break, a closed console window): a handler that removes
// the named file before the process ends.
#include "system/signals.hpp"

#include <atomic>
#include <string>
#include <windows.h>

namespace quarlow::system::signals {

// A file of the list, by its path: made once and never freed, as the handler runs on a thread of
// its own and may be reading it at any time; a forgotten one stays on the list, inactive.
struct Listed {
    std::string path;
    std::atomic<bool> active{true};
    Listed* next = nullptr;
};

namespace {

std::atomic<Listed*> listed{nullptr};

BOOL WINAPI on_console_event(DWORD) {
    for (const Listed* file = listed.load(); file != nullptr; file = file->next) {
        if (file->active.load()) {
            // The file was opened shared for deletion: it goes as soon as the process closes it.
            (void)::DeleteFileA(file->path.c_str());
        }
    }
    // Not handled here, so the next handler, the system's, ends the process.
    return FALSE;
}

} // namespace

void prepare_process() {
    // Windows sets no file-size limit, and so sends no signal for one.
}

Listed* remove_file_on_signal(const file_system::Folder& folder, const std::string& name) {
    static const bool installed = ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    // Without the handler a console event ends the process and leaves the file; the image is
    // still written as well as it can be.
    static_cast<void>(installed);
    auto* file = new Listed{folder.path + name};
    file->next = listed.load();
    while (!listed.compare_exchange_weak(file->next, file)) {
    }
    return file;
}

void forget_file(Listed* file) {
    if (file != nullptr) {
        file->active.store(false);
    }
}

Held::Held(Scope) : saved_{} {}

Held::~Held() = default;

} // namespace quarlow::system::signals
