// Signals on Linux and other POSIX systems: handlers that remove the named file, and a mask that
// holds the ending signals back.
#include "system/signals.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace quarlow::signals {

namespace {

// What ends a build when its user or its terminal goes away.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<const char*> file_to_remove{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read from a signal handler");

extern "C" void on_ending_signal(int number) {
    if (const char* path = file_to_remove.load()) {
        // Nothing is left to tell of a failure here: the process is ending.
        (void)::unlink(path);
    }
    // The handler ran once (SA_RESETHAND) and does not hold the signal back (SA_NODEFER), so
    // the signal now ends the process as it would have without the handler.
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
    for (const int number : ending_signals) {
        struct sigaction before {};
        // sigaction fails only for a signal that does not exist or cannot be caught.
        if (::sigaction(number, &handler, &before) == 0 && before.sa_handler == SIG_IGN) {
            // A signal the caller ignores (nohup, a background job) stays ignored.
            (void)::sigaction(number, &before, nullptr);
        }
    }
}

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int number : ending_signals) {
        sigaddset(&set, number);
    }
    return set;
}

} // namespace

void ignore_file_size_signal() {
    // SIGXFSZ can always be ignored.
    (void)std::signal(SIGXFSZ, SIG_IGN);
}

void remove_file_on_signal(const std::string& path) {
    install_handlers();
    file_to_remove.store(path.c_str());
}

void forget_file() {
    file_to_remove.store(nullptr);
}

static_assert(sizeof(sigset_t) <= sizeof(Held::Saved));

Held::Held() : saved_{} {
    const sigset_t set = ending_set();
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

} // namespace quarlow::signals
