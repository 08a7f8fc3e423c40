// Another program, run as one step of a run: found on the PATH as a shell finds it, started with
// no standard input and its standard output thrown away (the run's own lines stay the run's), and
// waited for; what it says on its standard error is kept, for the reason of a failure.
#pragma once

#include "system/error.hpp"

#include <span>
#include <string>

namespace quarlow::system::program {

// Where the PATH finds the program name, as a path from any folder; ENOENT where it finds none.
Error find(const std::string& name, std::string& path);

struct Ran {
    int status = -1;    // its exit status; -1 where a signal ended it
    int signal = 0;     // the signal that ended it
    std::string errors; // the end of what it wrote on its standard error
};

// Runs the program at path with words (its own name first) in folder (a folder_length prefix, the
// working folder where empty) and waits for its end. A file shared through
// file_system::path_for_programs is open in it.
Error run(const std::string& path, std::span<const std::string> words, const std::string& folder,
          Ran& ran);

#if defined(_WIN32)
// A word of a Windows command line, quoted so that the C runtime's start-up gives it back
// unchanged.
std::string command_word(const std::string& word);
#endif

} // namespace quarlow::system::program
