#include "support/kernel_setting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quarlow_test {

namespace {

// Closes every descriptor but keep and keep_too, so that the guardian holds no pipe, file or
// folder of the test's open.
void close_all_but(int keep, int keep_too) {
    const auto low = static_cast<unsigned>(std::min(keep, keep_too));
    const auto high = static_cast<unsigned>(std::max(keep, keep_too));
    // Where a range cannot be closed (a kernel before 5.9), the guardian holds it: no harm to the
    // setting.
    if (low > 0) {
        close_range(0, low - 1, 0);
    }
    if (high > low + 1) {
        close_range(low + 1, high - 1, 0);
    }
    close_range(high + 1, ~0u, 0);
}

// The guardian, in the child: leaves the test's session, says so, waits until the test's end of
// the socket pair is closed, writes the value found back, and so ends, which frees the setting.
// It holds no folder of the test's, so that every file system the test mounts unmounts. Only
// async-signal-safe calls.
[[noreturn]] void guard(int guardian_end, int file, const std::string& found) {
    const bool alone = setsid() >= 0 && chdir("/") == 0;
    static_cast<void>(alone); // where either fails, it guards all the same: all it can do
    close_all_but(guardian_end, file);
    const ssize_t said = send(guardian_end, "+", 1, MSG_NOSIGNAL);
    static_cast<void>(said); // where it fails, the test process has ended
    char byte;
    while (read(guardian_end, &byte, 1) < 0 && errno == EINTR) {
    }
    const auto size = static_cast<ssize_t>(found.size());
    _exit(pwrite(file, found.data(), found.size(), 0) == size ? 0 : 1);
}

} // namespace

KernelSetting::KernelSetting(const std::string& name, const std::string& value) : name_(name) {
    const std::string path = "/proc/sys/" + name;
    file_ = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file_ < 0) {
        unavailable_ =
            errno == ENOENT ? "this kernel has no " + name : name + " cannot be set here";
        return;
    }
    while (flock(file_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            unavailable_ = name + " cannot be locked";
            return;
        }
    }
    char text[256];
    const ssize_t length = pread(file_, text, sizeof text, 0);
    if (length <= 0) {
        unavailable_ = name + " cannot be read";
        return;
    }
    const std::string found(text, static_cast<std::size_t>(length));
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        unavailable_ = "no socket pair for the guardian of " + name;
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        guard(ends[1], file_, found);
    }
    close(ends[1]);
    guarded_ = ends[0];
    if (child < 0) {
        unavailable_ = "no guardian for " + name;
        return;
    }
    guardian_ = child;
    // The value changes once the guardian is out of the test's session, where no signal to the
    // test's process group reaches it.
    char started = 0;
    ssize_t n;
    while ((n = read(guarded_, &started, 1)) < 0 && errno == EINTR) {
    }
    if (n != 1) {
        unavailable_ = "the guardian of " + name + " did not start";
        return;
    }
    const std::string line = value + "\n";
    if (pwrite(file_, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
        unavailable_ = name + " cannot be set here";
    }
}

KernelSetting::~KernelSetting() {
    if (guarded_ >= 0) {
        close(guarded_);
    }
    if (guardian_ > 0) {
        int status = 0;
        pid_t ended;
        while ((ended = waitpid(guardian_, &status, 0)) < 0 && errno == EINTR) {
        }
        EXPECT_TRUE(ended == guardian_ && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the guardian of " << name_ << " did not put its value back";
    }
    if (file_ >= 0) {
        close(file_);
    }
}

} // namespace quarlow_test
