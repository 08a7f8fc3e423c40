// What the signals that end a process (Ctrl-C, a closed terminal, kill, a timer, a fault) may
// leave behind of a run: no file of its own making.
#pragma once

#include "system/file_system.hpp"

#include <cstdint>
#include <string>

namespace quarlow::system::signals {

// Readies the process for a run that writes files: a write past the file-size limit then fails
// as any other write does, instead of ending the process. Called once, at start-up.
void prepare_process();

// A file of the run's own on the list of those that a signal ending the process removes. The
// temporary files (system/temporary_file.hpp) alone put their files on the list and take them off.
struct Listed;

// Until forget_file, a signal that ends the process removes the file name in folder first, and so
// does a fault of the process itself (which no mask holds); the process then ends as that signal
// ends any program. Every file on the list goes, however many the run has made; folder and name
// must stay as they are until forgotten. Called with the signals held, so that none comes between
// the file's making and its listing.
Listed* remove_file_on_signal(const file_system::Folder& folder, const std::string& name);
// The same for a folder of the run's own, removed once empty: the list is gone through newest
// first, so that the files listed after it go before it.
Listed* remove_folder_on_signal(const file_system::Folder& folder, const std::string& name);
// The same for a program the run started and waits for (system/program.hpp): ended at once and
// waited for before the files listed before it go, so that it makes none after them. process is
// its process ID on POSIX, its process handle on Windows.
Listed* end_program_on_signal(std::intptr_t process);
// Takes the file, the folder or the program off the list; nullptr is none.
void forget_file(Listed* file);

// While one lives, the signals that end a process wait, so that a step cannot be cut in two;
// one that came meanwhile acts when the last one goes. Every signal whose default action ends the
// process is among them but SIGKILL and SIGSTOP, which nothing holds, and the two real-time
// signals that the C library keeps for itself on Linux (32 and 33), which it never sends here. It
// holds them for the thread that makes it: a thread of the run's own is started inside one, so
// that it never takes a signal that the run's thread holds. On Windows, where console events come
// on a thread of their own, it holds nothing.
//
// Held(Scope::sent) holds only those that others send, and lets a fault of the thread itself end
// the process as ever: a thread made while one lives keeps that mask, and so leaves the signals
// sent to the process to the threads that hold them where they must.
class Held {
public:
    enum class Scope { all, sent };
    explicit Held(Scope scope = Scope::all);
    ~Held();
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    using Saved = unsigned char[128];

private:
    alignas(8) Saved saved_; // the signal mask before, where the system has one
};

} // namespace quarlow::system::signals
