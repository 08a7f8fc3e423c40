// How a step of the work ended: where it failed, the failure, what it failed on and why. Each
// program has its line for each failure (cli/diagnostics.hpp); the work says only which.
#pragma once

#include "system/error.hpp"

#include <string>

namespace quarlow::work {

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
    cannot_play,   // "can't play <subject> as the opening sound"
    cannot_show,   // "can't show <subject> as the opening picture"
    stopped,       // no line: the strict mode stopped the run before anything was written
};

struct [[nodiscard]] Result {
    Failure failure = Failure::none;
    std::string subject;
    system::Error reason;

    bool ok() const { return failure == Failure::none; }
};

Result failed(Failure failure, std::string subject, system::Error reason);

} // namespace quarlow::work
