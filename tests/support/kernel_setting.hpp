// A kernel setting (under /proc/sys) changed for one test and put back however the test ends:
// by its end, a failure, a crash, a kill or a timeout. Linux only; only root may set one.
#pragma once

#include <string>

namespace quarlow_test {

// While it is set, the setting is locked (flock on its file), so that tests which set it, in this
// run or in another, take turns and each puts back the host's value; a test that sets several
// takes them in one order (fs/protected_symlinks before fs/protected_regular), and a process sets
// each once at a time. A guardian process holds the lock with the test and writes the value
// found back once the test's end of a socket pair closes: at the end of the test, or when the
// test process dies, however it dies. The guardian leaves the test's session before the value
// changes, so that a Ctrl-C or a signal to the test's process group does not end it too.
class KernelSetting {
public:
    // Sets the setting (fs/protected_regular, ...) to value.
    KernelSetting(const std::string& name, const std::string& value);
    // Puts the value back, and waits until it is back and the setting free.
    ~KernelSetting();
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;

    // Why it could not be set; empty once set.
    const std::string& unavailable() const { return unavailable_; }

private:
    std::string name_;
    std::string unavailable_;
    int file_ = -1;     // the setting's file, opened and locked
    int guarded_ = -1;  // the test's end of a socket pair, the guardian has the other
    int guardian_ = -1; // its process
};

} // namespace quarlow_test
