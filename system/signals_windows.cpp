// Console events on Windows (Ctrl-C, Ctrl-Break, a closed console window): a handler that removes
// the named file before the process ends.
#include "system/signals.hpp"

#include <atomic>
#include <string>
#include <windows.h>

namespace quarlow::system::signals {

// A file, a folder or a program of the list, by its path or its handle: made once and never
// freed, as the handler runs on a thread of its own and may be reading it at any time; a
// forgotten one stays on the list, inactive.
struct Listed {
    enum class Kind { file, folder, program };
    Kind kind;
    std::string path;
    HANDLE program = nullptr;
    std::atomic<bool> active{true};
    Listed* next = nullptr;
};

namespace {

std::atomic<Listed*> listed{nullptr};

BOOL WINAPI on_console_event(DWORD) {
    for (const Listed* file = listed.load(); file != nullptr; file = file->next) {
        if (!file->active.load()) {
            continue;
        }
        switch (file->kind) {
        case Listed::Kind::file:
            // The file was opened shared for deletion: it goes as soon as the process closes it.
            (void)::DeleteFileA(file->path.c_str());
            break;
        case Listed::Kind::folder:
            (void)::RemoveDirectoryA(file->path.c_str());
            break;
        case Listed::Kind::program:
            // Ended and waited for, so that the files it had open can go.
            (void)::TerminateProcess(file->program, 1);
            (void)::WaitForSingleObject(file->program, 5000);
            break;
        }
    }
    // Not handled here, so the next handler, the system's, ends the process.
    return FALSE;
}

} // namespace

void prepare_process() {
    // Windows sets no file-size limit, and so sends no signal for one.
}

namespace {

Listed* add_to_list(Listed* item) {
    static const bool installed = ::SetConsoleCtrlHandler(on_console_event, TRUE) != 0;
    // Without the handler a console event ends the process and leaves the file; the image is
    // still written as well as it can be.
    static_cast<void>(installed);
    item->next = listed.load();
    while (!listed.compare_exchange_weak(item->next, item)) {
    }
    return item;
}

} // namespace

Listed* remove_file_on_signal(const file_system::Folder& folder, const std::string& name) {
    return add_to_list(new Listed{Listed::Kind::file, folder.path + name});
}

Listed* remove_folder_on_signal(const file_system::Folder& folder, const std::string& name) {
    return add_to_list(new Listed{Listed::Kind::folder, folder.path + name});
}

Listed* end_program_on_signal(std::intptr_t process) {
    return add_to_list(
        new Listed{Listed::Kind::program, {}, reinterpret_cast<HANDLE>(process)}); // NOLINT
}

void forget_file(Listed* file) {
    if (file != nullptr) {
        file->active.store(false);
    }
}

Held::Held(Scope) : saved_{} {}

Held::~Held() = default;

} // namespace quarlow::system::signals
