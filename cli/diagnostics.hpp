// The programs' failure lines, the reason after each, and quarlow's warnings: the words of each
// failure stand in one table.
#pragma once

#include "system/console.hpp"
#include "system/error.hpp"

#include <string>
#include <string_view>

namespace quarlow {

enum class Failure {
    none,          // the step worked
    not_found,     // "<subject> not found"
    cannot_create, // "can't create <subject>"
    cannot_read,   // "can't read <subject>"
    cannot_write,  // "can't write <subject>"
    cannot_remove, // "can't remove <subject>": a file of an older set that the new one has not
    no_memory,     // "not enough memory for <subject>"
    too_short,     // "<subject> is shorter than a boot area (4096 bytes)"
    endless,       // "<subject> is longer than any disc (<bytes> bytes)"
    compressed,    // "<subject> is a CHD: ..., chdman extractcd ..."
    not_audio,     // "<subject> is no CD audio"
    not_data,      // "<subject> is no data image"
    cannot_make,   // "can't make <subject>"
    cannot_place,  // "can't place <subject>": a file on the track, and why in the reason
    cannot_fill,   // "can't fill the table in <subject>"
    no_sound,      // "<subject> holds no sound"
    stopped,       // no line: the strict mode stopped the run before anything was written
};

// How a step of a run ended: where it failed, the failure, what it failed on and why.
struct [[nodiscard]] Result {
    Failure failure = Failure::none;
    std::string subject;
    Error reason;

    bool ok() const { return failure == Failure::none; }
};

Result failed(Failure failure, std::string subject, Error reason);

// Prints the failure's line about its subject on stream, then the program's reason line on
// standard error; returns the exit status of a failed run.
int report_failure(std::string_view program, Stream stream, const Result& result);

// A warning on standard error: "<program>: warning: <text>".
void warn(std::string_view program, std::string_view text);

// The warnings of a run, each said as it is found; the strict mode counts them.
struct Warnings {
    std::string_view program;
    std::size_t count = 0;

    // Says the warning; an empty text is none.
    void add(const std::string& text);
};

// The last line of a run that the strict mode stopped at its warnings; returns the exit status.
int report_stopped(const Warnings& warnings);

} // namespace quarlow
