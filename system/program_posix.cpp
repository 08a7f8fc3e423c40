#include "system/program.hpp"

#include "system/file_system.hpp"
#include "system/signals.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quarlow::system::program {

namespace {

// What of a program's standard error is kept: its last lines say why it failed.
constexpr std::size_t kept_errors = 16 * 1024;

bool runnable(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

Error find(const std::string& name, std::string& path) {
    std::string found;
    if (name.find('/') != std::string::npos) {
        if (!runnable(name)) {
            return Error{ENOENT};
        }
        found = name;
    } else {
        const char* search = std::getenv("PATH");
        const std::string folders = search != nullptr ? search : "/usr/bin:/bin";
        for (std::size_t at = 0; at <= folders.size() && found.empty();) {
            auto end = folders.find(':', at);
            if (end == std::string::npos) {
                end = folders.size();
            }
            // An empty folder in the PATH is the working folder, as for a shell.
            const std::string folder = end == at ? "." : folders.substr(at, end - at);
            if (const std::string candidate = folder + "/" + name; runnable(candidate)) {
                found = candidate;
            }
            at = end + 1;
        }
        if (found.empty()) {
            return Error{ENOENT};
        }
    }
    if (found.front() != '/') {
        std::string working;
        if (const Error error = file_system::current_folder(working); error.failed()) {
            return error;
        }
        found = working + "/" + found;
    }
    path = std::move(found);
    return {};
}

namespace {

// Starts the program at path with words in folder (the working folder where empty), its standard
// input and output the null device, its standard error errors, no signal held (this process holds
// them while it starts it) and, where its files are limited, SIGXFSZ at its default action,
// whatever this process does with it, so that the limit stops it. The program's start gives every
// signal this process handles its default action, so that no handler of this process runs in it.
// The error number of what failed, 0 where it started.
int start(const std::string& path, std::span<const std::string> words, const std::string& folder,
          int errors, bool limited, pid_t& child) {
    std::vector<char*> argv;
    for (const std::string& word : words) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    int spawned = ::posix_spawnattr_init(&attributes);
    if (spawned != 0) {
        return spawned;
    }
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    if (limited) {
        sigaddset(&defaults, SIGXFSZ);
    }
    spawned =
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (spawned == 0) {
        spawned = ::posix_spawnattr_setsigmask(&attributes, &none);
    }
    if (spawned == 0) {
        spawned = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    }
    posix_spawn_file_actions_t actions;
    if (spawned == 0) {
        spawned = ::posix_spawn_file_actions_init(&actions);
    }
    if (spawned != 0) {
        (void)::posix_spawnattr_destroy(&attributes); // it fails on no valid object
        return spawned;
    }
    spawned = ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (spawned == 0) {
        spawned = ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    if (spawned == 0) {
        spawned = ::posix_spawn_file_actions_adddup2(&actions, errors, 2);
    }
    if (spawned == 0 && !folder.empty()) {
        spawned = ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    if (spawned == 0) {
        spawned = ::posix_spawn(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    }
    (void)::posix_spawn_file_actions_destroy(&actions); // it fails on no valid object
    (void)::posix_spawnattr_destroy(&attributes);
    return spawned;
}

// What the program writes on its standard error, read from the pipe's end to its close: the last
// kept_errors bytes and more. Where a watch is given, its progress is looked at about once a
// second meanwhile, and the child ended where it stalls.
void keep_errors(int pipe_end, std::string& errors, pid_t child, const Watch* watch,
                 bool& stalled) {
    errors.clear();
    char piece[4096];
    using clock = std::chrono::steady_clock;
    std::uint64_t last = watch != nullptr ? watch->progress() : 0;
    clock::time_point moved = clock::now();
    for (;;) {
        if (watch != nullptr) {
            pollfd wait_for{pipe_end, POLLIN, 0};
            const int ready = ::poll(&wait_for, 1, 1000);
            if (ready < 0 && errno != EINTR) {
                break;
            }
            if (const std::uint64_t now = watch->progress(); now != last) {
                last = now;
                moved = clock::now();
            } else if (!stalled && clock::now() - moved >= std::chrono::seconds(watch->seconds)) {
                (void)::kill(child, SIGKILL); // it is still ours: not yet waited for
                stalled = true;
            }
            if (ready <= 0) {
                continue;
            }
        }
        const ssize_t got = ::read(pipe_end, piece, sizeof piece);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        errors.append(piece, static_cast<std::size_t>(got));
        if (errors.size() > 2 * kept_errors) {
            errors.erase(0, errors.size() - kept_errors);
        }
    }
}

} // namespace

Error run(const std::string& path, std::span<const std::string> words, const std::string& folder,
          Ran& ran, std::uint64_t largest_file, const Watch* watch) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        return Error{errno};
    }
    pid_t child = 0;
    int spawned = 0;
    signals::Listed* listed = nullptr;
    {
        // The program's start and its listing are one step; its file-size limit is this
        // process's for the moment of its start, which writes nothing then.
        const signals::Held held;
        rlimit before{};
        const bool limited = largest_file != 0 && ::getrlimit(RLIMIT_FSIZE, &before) == 0 &&
                             (before.rlim_cur == RLIM_INFINITY || before.rlim_cur > largest_file);
        if (limited) {
            rlimit lower = before;
            lower.rlim_cur = static_cast<rlim_t>(largest_file);
            (void)::setrlimit(RLIMIT_FSIZE, &lower); // a soft limit below the hard one is taken
        }
        spawned = start(path, words, folder, pipe_ends[1], largest_file != 0, child);
        if (limited) {
            (void)::setrlimit(RLIMIT_FSIZE, &before); // back to what it was, as it was taken
        }
        if (spawned == 0) {
            listed = signals::end_program_on_signal(child);
        }
    }
    (void)::close(pipe_ends[1]); // the child's end; nothing was written through this one
    if (spawned != 0) {
        (void)::close(pipe_ends[0]); // only read from
        return Error{spawned};
    }
    keep_errors(pipe_ends[0], ran.errors, child, watch, ran.stalled);
    (void)::close(pipe_ends[0]); // only read from
    // Waited for without taking its status, so that its ID is no other process's while it is on
    // the list; then off the list and its status taken.
    siginfo_t ended{};
    while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) {
            return Error{errno};
        }
    }
    {
        const signals::Held held;
        signals::forget_file(listed);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return Error{errno};
        }
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return {};
}

} // namespace quarlow::system::program
