/*
 * Starts the built tools as child processes with fork and execve, and gathers their output, errors
 * and exit status. start prepares words, environment and pipes, and the child applies the limits,
 * changes user and folder, then becomes the tool. finish drains the pipes, waits for the child and
 * turns its status into a ToolRun. A third pipe carries the reason when the child fails before or
 * at execve, so that such a failure becomes an exception and not a tool's result. The run
 * functions do both halves at once, while the start functions leave the second to wait_for_tool.
 */
#include "support/tool_process.hpp"

#include "support/scratch.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quarlow_test {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(what);
}

// A built program, or for an unprivileged run as root a copy of it where tool_user reaches it:
// the build folder may lie inside one that only root may enter.
std::string program_path(const std::string& built, bool unprivileged) {
    if (!unprivileged || !tests_run_as_root()) {
        return built;
    }
    // One shelf serves the whole test process. A program is copied there on its first use and
    // found by its file name afterwards, so two programs with the same file name would share one
    // copy.
    static const Scratch shelf;
    const auto path = shelf.path() / fs::path(built).filename();
    if (!fs::exists(path)) {
        fs::copy_file(built, path);
        // The folder needs opening up as well as the file, since tool_user must pass through it to
        // reach the copy.
        fs::permissions(shelf.path(), fs::perms(0755));
        fs::permissions(path, fs::perms(0755));
    }
    return path.string();
}

std::string tool_path(bool unprivileged) {
    return program_path(QUARLOW_BINARY, unprivileged);
}

// In the child: a reason it could not start the tool goes to the parent through the pipe.
[[noreturn]] void give_up(int reasons, const char* why) {
    const ssize_t ignored = write(reasons, why, std::strlen(why));
    static_cast<void>(ignored);
    // _exit skips the exit handlers and stdio buffers that the child inherited from the test
    // process, which would otherwise run or be flushed a second time.
    _exit(127);
}

void set_limit(int reasons, int resource, std::uint64_t value) {
    if (value == 0) {
        return;
    }
    // Soft and hard limit are set alike, so an unprivileged tool cannot raise the limit again.
    const rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    if (setrlimit(resource, &limit) != 0) {
        give_up(reasons, "setrlimit failed");
    }
}

// In the child: as root, becomes tool_user, in extra_group too where one is given; otherwise the
// child is unprivileged already.
bool become_tool_user(unsigned extra_group = 0) {
    const gid_t groups[] = {static_cast<gid_t>(extra_group)};
    // The order matters: after setuid the process no longer has the right to change its groups. A
    // count of 0 drops the supplementary groups that root had; with an extra_group that one group
    // replaces them.
    return !tests_run_as_root() || (setgroups(extra_group != 0 ? 1 : 0, groups) == 0 &&
                                    setgid(tool_user) == 0 && setuid(tool_user) == 0);
}

// Reads the pipes to their end without letting any fill up.
void drain(std::vector<int> fds_in, std::vector<std::string*> sinks) {
    std::vector<pollfd> fds;
    for (const int fd : fds_in) {
        fds.push_back({fd, POLLIN, 0});
    }
    std::size_t open = fds.size();
    while (open > 0) {
        // Waits on all the pipes together. Reading one to its end first could hang: a tool blocked
        // on a full error pipe would not close its output.
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("poll");
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char chunk[4096];
            // Any event leads to a read, a hang-up included: data still in the pipe comes out
            // first, then read returns 0 and the pipe is closed below.
            const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                // poll passes over negative descriptors, so the entry can stay and the indexes of
                // fds and sinks keep matching.
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

// The pointers execv takes, into words, which must outlive them.
std::vector<char*> argument_vector(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& word : words) {
        // The pointers lead into the strings themselves, so words must be neither resized nor
        // changed while the result is in use.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// The child's status once it has ended.
int wait_for(pid_t child) {
    int status = 0;
    // A signal to the test process may interrupt the wait, which is then simply taken up again.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            fail("waitpid");
        }
    }
    return status;
}

using Child = StartedTool;

Child start(const std::string& program, const fs::path& folder,
            const std::vector<std::string>& arguments, const ToolLimits& limits) {
    // Words, environment and both pointer arrays are built before the fork, so the child need not
    // allocate memory; in a process with several threads, another thread might have held the
    // allocator's lock at the fork.
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    const auto argv = argument_vector(words);

    // The test's own settings come before the inherited ones, so a lookup that takes the first
    // match finds them.
    std::vector<std::string> environment = limits.environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    const auto envp = argument_vector(environment);

    int out[2];
    int err[2];
    int reasons[2];
    // O_CLOEXEC closes the child's end of reasons when execve succeeds. The parent then reads an
    // empty text, whereas a failed start leaves its message there.
    if (pipe(out) != 0 || pipe(err) != 0 || pipe2(reasons, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    if (limits.closed_output) {
        // Nobody reads standard output: the reader is gone before the tool starts.
        close(out[0]);
        // Puts a readable descriptor in the place of the closed one, so finish can drain it like
        // any other; it reports its end at once.
        out[0] = open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        close(reasons[0]);
        const int why = reasons[1];
        set_limit(why, RLIMIT_FSIZE, limits.file_size);
        set_limit(why, RLIMIT_AS, limits.address_space);
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core); // SIGQUIT would leave a core file in the folder
        if (limits.file_size != 0 && limits.ignore_file_size_signal) {
            signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails instead of killing
        }
        if (limits.umask >= 0) {
            umask(static_cast<mode_t>(limits.umask));
        }
        if (limits.ignored_signal != 0) {
            // An ignored signal stays ignored across execve, unlike a handler, which would be
            // reset to the default.
            signal(limits.ignored_signal, SIG_IGN);
        }
        if (limits.unprivileged && !become_tool_user(limits.extra_group)) {
            give_up(why, "cannot become uid and gid 65534");
        }
        // Comes after the change of user, so the folder is entered with the tool's rights and not
        // with root's.
        if (chdir(folder.c_str()) != 0) {
            give_up(why, "cannot enter the test folder");
        }
        execve(argv[0], argv.data(), envp.data());
        give_up(why, "cannot run the tool");
    }
    // The parent must give up its copies of the write ends, or drain would wait for an end of the
    // pipes that could not come.
    close(out[1]);
    close(err[1]);
    close(reasons[1]);
    return {child, out[0], err[0], reasons[0]};
}

// Ends a started child's life: call it once for each, as it closes the descriptors and reaps the
// process while the numbers remain in child.
ToolRun finish(Child& child) {
    ToolRun run;
    std::string reasons;
    // Draining comes before waiting, because a child blocked on a full pipe would not end.
    drain({child.out, child.err, child.reasons}, {&run.output, &run.errors, &reasons});
    const int status = wait_for(child.pid);
    if (!reasons.empty()) {
        throw std::runtime_error("the tool did not start: " + reasons);
    }
    // An exit with 3 gives status 3 and signal 0; a death by SIGKILL gives status -1 and signal 9.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

} // namespace

bool tests_run_as_root() {
    return geteuid() == 0;
}

void give_to_tool_user(const fs::path& path) {
    if (tests_run_as_root() && chown(path.c_str(), tool_user, tool_user) != 0) {
        fail("chown");
    }
}

int run_program(const std::vector<std::string>& words) {
    std::vector<std::string> copy = words;
    const auto argv = argument_vector(copy);
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    const int status = wait_for(child);
    // The child uses 127 when execvp fails, so that status counts as not started, even if the
    // program itself returned it.
    return WIFEXITED(status) && WEXITSTATUS(status) != 127 ? WEXITSTATUS(status) : -1;
}

std::string unprivileged_unavailable(const fs::path& folder) {
    // Fetched before the fork, so that any copy is made by the parent, with its rights, and is in
    // place when the child checks it.
    const std::string tool = tool_path(true);
    const pid_t child = fork();
    if (child < 0) {
        fail("fork");
    }
    if (child == 0) {
        if (!become_tool_user()) {
            _exit(1);
        }
        // Tries the real steps as tool_user. Status 1 means the user could not be taken, 2 that
        // the tool or folder is out of reach, and the parent picks its message by these.
        _exit(access(tool.c_str(), X_OK) == 0 && chdir(folder.c_str()) == 0 ? 0 : 2);
    }
    const int status = wait_for(child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return "";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
        return "uid and gid 65534 cannot be taken here";
    }
    return "the tool or the test folder " + folder.string() + " is out of reach of uid 65534";
}

ToolRun run_tool(const fs::path& folder, const std::vector<std::string>& arguments,
                 const ToolLimits& limits) {
    Child child = start(tool_path(limits.unprivileged), folder, arguments, limits);
    return finish(child);
}

StartedTool start_tool(const fs::path& folder, const std::vector<std::string>& arguments,
                       const ToolLimits& limits) {
    return start(tool_path(limits.unprivileged), folder, arguments, limits);
}

StartedTool start_disc_tool(const fs::path& folder, const std::vector<std::string>& arguments,
                            const ToolLimits& limits) {
    return start(program_path(QUARLOW_DISC_BINARY, limits.unprivileged), folder, arguments, limits);
}

#if defined(QUARLOW_SET_WRITER)
StartedTool start_set_writer(const fs::path& folder, const std::vector<std::string>& arguments,
                             const ToolLimits& limits) {
    return start(program_path(QUARLOW_SET_WRITER, limits.unprivileged), folder, arguments, limits);
}

ToolRun run_set_writer(const fs::path& folder, const std::vector<std::string>& arguments,
                       const ToolLimits& limits) {
    Child child =
        start(program_path(QUARLOW_SET_WRITER, limits.unprivileged), folder, arguments, limits);
    return finish(child);
}
#endif

void signal_tool(const StartedTool& tool, int signal_number) {
    // The tool must have been started and not yet waited for: kill takes the default pid of -1 to
    // mean every process the caller may signal.
    kill(tool.pid, signal_number);
}

ToolRun wait_for_tool(StartedTool& tool) {
    return finish(tool);
}

std::vector<std::string> shim_environment(std::vector<std::string> settings) {
    // Beside the tool's copy for an unprivileged run, so that tool_user may load it too.
    static const std::string shim = [] {
        const auto copy = fs::path(tool_path(true)).parent_path() / "call_shim.so";
        // As root the copy goes to the shelf. Otherwise the folder is the build's, and if the shim
        // already lies there under this name, copying it onto itself is skipped.
        if (copy.string() != QUARLOW_SHIM) {
            fs::copy_file(QUARLOW_SHIM, copy, fs::copy_options::overwrite_existing);
            fs::permissions(copy, fs::perms(0755));
        }
        return copy.string();
    }();
    settings.push_back("LD_PRELOAD=" + shim);
    return settings;
}

bool wait_for_shim(const fs::path& folder) {
    const auto marker = folder / "waiting";
    for (int i = 0; i < 10000 && !fs::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asks once more, so a marker that appeared during the last nap still counts.
    return fs::exists(marker);
}

ToolRun run_disc_tool(const fs::path& folder, const std::vector<std::string>& arguments,
                      const ToolLimits& limits) {
    Child child =
        start(program_path(QUARLOW_DISC_BINARY, limits.unprivileged), folder, arguments, limits);
    return finish(child);
}

#if defined(QUARLOW_ADPCM_BINARY)
ToolRun run_adpcm_tool(const fs::path& folder, const std::vector<std::string>& arguments,
                       const ToolLimits& limits) {
    Child child =
        start(program_path(QUARLOW_ADPCM_BINARY, limits.unprivileged), folder, arguments, limits);
    return finish(child);
}
#endif

ToolRun run_info_tool(const fs::path& folder, const std::vector<std::string>& arguments,
                      const ToolLimits& limits) {
    Child child = start(QUARLOW_INFO_BINARY, folder, arguments, limits);
    return finish(child);
}

int run_shell(const fs::path& folder, const std::string& command) {
    const std::string tools = fs::path(QUARLOW_BINARY).parent_path().string();
    const char* path = getenv("PATH");
    const std::string search = tools + ":" + (path != nullptr ? path : "/usr/bin:/bin");
    // With -c, the shell takes the next argument as $0. Passing the search path that way keeps its
    // characters from being parsed as shell code: tools in /b and a PATH of /usr/bin give
    // /b:/usr/bin.
    Child child = start("/bin/sh", folder, {"-c", "PATH=\"$0\"; " + command, search}, {});
    const ToolRun run = finish(child);
    return run.status;
}

ToolRun run_tool_interrupted(const fs::path& folder, const std::vector<std::string>& arguments,
                             int signal_number, std::chrono::microseconds delay, bool ignored) {
    Child child =
        start(tool_path(false), folder, arguments, {.ignored_signal = ignored ? signal_number : 0});
    std::this_thread::sleep_for(delay);
    // The child has not been waited for yet, so its pid is still its own even if it ended during
    // the delay.
    kill(child.pid, signal_number);
    return finish(child);
}

} // namespace quarlow_test
