// What the signals that end a process (Ctrl-C, a closed terminal, kill, a timer, a fault) may
// leave behind of a run: no file of its own making.
#pragma once

#include "system/file_system.hpp"

#include <string>

namespace quarlow::signals {

// Readies the process for a run that writes files: a write past the file-size limit then fails
// as any other write does, instead of ending the process. Called once, at start-up.
void prepare_process();

// Until forget_file, a signal that ends the process removes the file name in folder first, and so
// does a fault of the process itself (which no mask holds); the process then ends as that signal
// ends any program. Both must stay as they are until then.
void remove_file_on_signal(const file_system::Folder& folder, const std::string& name);
void forget_file();

// While one lives, the signals that end a process wait, so that a step cannot be cut in two;
// one that came meanwhile acts when the last one goes. Every signal whose default action ends the
// process is among them but SIGKILL and SIGSTOP, which nothing holds, and the two real-time
// signals that the C library keeps for itself on Linux (32 and 33), which it never sends here. On
// Windows, where console events come on a thread of their own, it holds nothing.
class Held {
public:
    Held();
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    using Saved = unsigned char[128];

private:
    alignas(8) Saved saved_; // the signal mask before, where the system has one
};

} // namespace quarlow::signals
