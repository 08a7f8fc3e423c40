// Another program, run as one step of a run: found on the PATH as a shell finds it, started with
// no standard input and its standard output thrown away (the run's own lines stay the run's), and
// waited for; what it says on its standard error is kept, for the reason of a failure.
#pragma once

#include "system/error.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace quarlow::system::program {

// Where the PATH finds the program name, as a path from any folder; ENOENT where it finds none.
Error find(const std::string& name, std::string& path);

struct Ran {
    int status = -1;      // its exit status; -1 where a signal ended it
    int signal = 0;       // the signal that ended it
    bool stalled = false; // ended by run, as its Watch saw no progress
    std::string errors;   // the end of what it wrote on its standard error
};

// What run looks at, about once a second, while the program runs: progress gives a number that
// grows as the program does its work (the size of what it writes); where it stays the same for
// `seconds` seconds, the program is ended (SIGKILL) and ran.stalled is set. On Windows, no program
// is watched.
struct Watch {
    std::function<std::uint64_t()> progress;
    unsigned seconds = 0;
};

// Runs the program at path with words (its own name first) in folder (a folder_length prefix, the
// working folder where empty) and waits for its end. A file shared through
// file_system::path_for_programs is open in it. It starts with no signal held, and a signal that
// ends this process ends it first (system/signals.hpp), so that it writes nothing after the
// run's files are gone. Where largest_file is not 0, no file it writes grows past so many bytes:
// on POSIX its file-size limit, SIGXFSZ at its default action, so that the signal stops it there
// (ran.signal); Windows has none.
Error run(const std::string& path, std::span<const std::string> words, const std::string& folder,
          Ran& ran, std::uint64_t largest_file = 0, const Watch* watch = nullptr);

#if defined(_WIN32)
// A word of a Windows command line, quoted so that the C runtime's start-up gives it back
// unchanged.
std::string command_word(const std::string& word);
#endif

} // namespace quarlow::system::program
