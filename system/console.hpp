// The programs' text: written whole and at once, so that it stands before the work it tells
// of. A reader that went away loses the text, never the run.
#pragma once

#include "system/error.hpp"

#include <string_view>

namespace quarlow::system {

enum class Stream { output, errors };

void say(Stream stream, std::string_view text);

// Writes the text that is the run's result, whole: a failure to write it (a full disk, an I/O
// error) is the run's failure, with its reason; a reader that went away is none, as it asked for
// no more of it.
Error say_result(Stream stream, std::string_view text);

// Whether the stream is a terminal that someone watches, rather than a file or a pipe.
bool is_terminal(Stream stream);

// The line on standard error that tells why a step failed: the program, what it failed on, and
// the reason in words.
void say_reason(std::string_view program, std::string_view subject, const Error& reason);

} // namespace quarlow::system
