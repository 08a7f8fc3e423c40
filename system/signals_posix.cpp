// Signals on Linux and other POSIX systems: handlers that end the programs the run waits for and
// remove the named files and folders, and a mask that holds the ending signals back.
#include "system/signals.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace quarlow::system::signals {

namespace {

// Every signal whose default action ends the process: a user or a terminal that goes away,
// kill, timers, CPU limits, a reader that left, a power failure, and the faults (SIGSEGV and
// the like), which others may send too. SIGXFSZ is ignored instead; SIGKILL cannot be caught.
constexpr int named_ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
    SIGVTALRM, SIGPROF, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSEGV, SIGSYS,  SIGTRAP,
#if defined(SIGIO)
    SIGIO,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
#if defined(SIGLOST)
    SIGLOST,
#endif
};

template <typename Action> void for_each_ending_signal(Action action) {
    for (const int number : named_ending_signals) {
        action(number);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    // The real-time signals, all of which end a process unless handled.
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
        action(number);
    }
#endif
}

} // namespace

// A file, a folder or a program of the list: made once and never freed, as a handler on another
// thread may be reading it at any time; a forgotten one stays on the list, inactive.
struct Listed {
    enum class Kind { file, folder, program };
    Kind kind;
    int folder;
    std::string name;
    pid_t program = 0;
    std::atomic<bool> active{true};
    Listed* next = nullptr;
};

namespace {

// The list, newest first, as git keeps its temporary files.
std::atomic<Listed*> listed{nullptr};
static_assert(std::atomic<Listed*>::is_always_lock_free, "read from a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");

extern "C" void on_ending_signal(int number) {
    for (const Listed* file = listed.load(); file != nullptr; file = file->next) {
        if (!file->active.load()) {
            continue;
        }
        // Nothing is left to tell of a failure here: the process is ending.
        switch (file->kind) {
        case Listed::Kind::file:
            (void)::unlinkat(file->folder, file->name.c_str(), 0);
            break;
        case Listed::Kind::folder:
            (void)::unlinkat(file->folder, file->name.c_str(), AT_REMOVEDIR);
            break;
        case Listed::Kind::program:
            // It is not yet waited for, so that its ID is no other process's.
            (void)::kill(file->program, SIGKILL);
            while (::waitpid(file->program, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
    }
    // The handler ran once (SA_RESETHAND) and does not hold the signal back (SA_NODEFER), so
    // the signal now ends the process as it would have without the handler. A fault of the
    // process itself comes again when the handler returns, and then ends it.
    (void)::raise(number);
}

void install_handlers() {
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction handler {};
    handler.sa_handler = on_ending_signal;
    handler.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&handler.sa_mask);
    for_each_ending_signal([&handler](int number) {
        struct sigaction before {};
        // sigaction fails only for a signal that does not exist or cannot be caught.
        if (::sigaction(number, &handler, &before) == 0 && before.sa_handler == SIG_IGN) {
            // A signal the caller ignores (nohup, a background job) stays ignored.
            (void)::sigaction(number, &before, nullptr);
        }
    });
}

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for_each_ending_signal([&set](int number) { sigaddset(&set, number); });
    return set;
}

// The signals that a thread's own fault raises in it.
constexpr int fault_signals[] = {SIGBUS, SIGFPE, SIGILL, SIGSEGV, SIGSYS, SIGTRAP};

} // namespace

void prepare_process() {
    // SIGXFSZ can always be ignored.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

Listed* add_to_list(Listed* item) {
    install_handlers();
    item->next = listed.load();
    while (!listed.compare_exchange_weak(item->next, item)) {
    }
    return item;
}

} // namespace

Listed* remove_file_on_signal(const file_system::Folder& folder, const std::string& name) {
    return add_to_list(new Listed{Listed::Kind::file, folder.handle.descriptor(), name});
}

Listed* remove_folder_on_signal(const file_system::Folder& folder, const std::string& name) {
    return add_to_list(new Listed{Listed::Kind::folder, folder.handle.descriptor(), name});
}

Listed* end_program_on_signal(std::intptr_t process) {
    return add_to_list(new Listed{Listed::Kind::program, -1, {}, static_cast<pid_t>(process)});
}

void forget_file(Listed* file) {
    if (file != nullptr) {
        file->active.store(false);
    }
}

static_assert(sizeof(sigset_t) <= sizeof(Held::Saved));

Held::Held(Scope scope) : saved_{} {
    sigset_t set = ending_set();
    if (scope == Scope::sent) {
        for (const int number : fault_signals) {
            sigdelset(&set, number);
        }
    }
    sigset_t before;
    sigemptyset(&before);
    // sigprocmask fails only for an unknown way of changing the mask.
    (void)::sigprocmask(SIG_BLOCK, &set, &before);
    std::memcpy(saved_, &before, sizeof before);
}

Held::~Held() {
    sigset_t before;
    std::memcpy(&before, saved_, sizeof before);
    (void)::sigprocmask(SIG_SETMASK, &before, nullptr);
}

} // namespace quarlow::system::signals
