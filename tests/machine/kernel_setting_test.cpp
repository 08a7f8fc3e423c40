// The kernel settings tests change come back to the host's values however a test ends: at its
// end, and when its process is killed, as a crash, a timeout or a Ctrl-C kills it.
#include "support/kernel_setting.hpp"
#include "support/tool_process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace quarlow_test;
using namespace std::chrono_literals;

// 0, 1 or 2; one that no other test sets, so that this one and theirs do not wait on each other
constexpr const char* setting = "fs/protected_fifos";

std::string value_now() {
    std::string value;
    std::ifstream(std::string("/proc/sys/") + setting) >> value;
    return value;
}

// A value of the setting other than the host's.
std::string changed_from(const std::string& value) {
    return value == "0" ? "1" : "0";
}

TEST(KernelSettings, ComeBackAtTheEndOfTheTest) {
    const std::string host = value_now();
    {
        const KernelSetting set(setting, changed_from(host));
        if (!tests_run_as_root() || !set.unavailable().empty()) {
            GTEST_SKIP() << "needs root, to set " << setting << ": " << set.unavailable();
        }
        EXPECT_EQ(value_now(), changed_from(host));
    }
    EXPECT_EQ(value_now(), host);
}

TEST(KernelSettings, ComeBackWhenTheTestProcessAndItsGroupAreKilled) {
    if (!tests_run_as_root()) {
        GTEST_SKIP() << "needs root, to set " << setting;
    }
    const std::string host = value_now();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A test process of its own group, which sets the value and then waits to be killed.
    const pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        setpgid(0, 0);
        close(ready[0]);
        const KernelSetting set(setting, changed_from(host));
        const char said = set.unavailable().empty() ? '+' : '-';
        if (write(ready[1], &said, 1) == 1) {
            for (;;) {
                pause();
            }
        }
        _exit(1);
    }
    close(ready[1]);
    char said = 0;
    const bool told = read(ready[0], &said, 1) == 1;
    close(ready[0]);
    EXPECT_TRUE(told && said == '+') << setting << " could not be set";
    EXPECT_EQ(value_now(), changed_from(host));
    EXPECT_EQ(kill(-test, SIGKILL), 0);
    int status = 0;
    EXPECT_EQ(waitpid(test, &status, 0), test);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    // The guardian writes the value back as soon as it sees the test's end of their socket pair
    // close.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (value_now() != host && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(value_now(), host);
    // And then frees the setting for the next test.
    const KernelSetting next(setting, host);
    EXPECT_EQ(next.unavailable(), "");
}

} // namespace
