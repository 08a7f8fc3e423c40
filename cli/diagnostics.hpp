// The programs' failure lines, the reason after each, and quarlow's warnings: the words of each
// failure stand in one table.
#pragma once

#include "system/console.hpp"
#include "system/error.hpp"

#include <string_view>

namespace quarlow {

enum class Failure {
    not_found,     // "<subject> not found"
    cannot_create, // "can't create <subject>"
    cannot_read,   // "can't read <subject>"
    cannot_write,  // "can't write <subject>"
    no_memory,     // "not enough memory for <subject>"
    too_short,     // "<subject> is shorter than a boot area (4096 bytes)"
    endless,       // "<subject> is longer than any disc (<bytes> bytes)"
    compressed,    // "<subject> is a CHD: ..., chdman extractcd ..."
    not_audio,     // "<subject> is no CD audio"
    not_data,      // "<subject> is no data image"
    cannot_make,   // "can't make <subject>"
};

// Prints the failure's line about subject on stream, then the program's reason line on standard
// error; returns the exit status of a failed run.
int report_failure(std::string_view program, Stream stream, Failure failure,
                   std::string_view subject, const Error& reason);

// A warning on standard error: "<program>: warning: <text>".
void warn(std::string_view program, std::string_view text);

} // namespace quarlow
