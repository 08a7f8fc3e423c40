/*
 * Turns the outcome of a run into lines for the user and an exit status. A failure is looked up in
 * one table of words, joined with its subject and said on the stream the caller picks, and its
 * reason follows through system::say_reason. Warnings and the line for a strict stop go to the
 * error stream instead, each opened by the program's name.
 */
#include "cli/diagnostics.hpp"

#include "image/layout.hpp"

#include <cstdlib>
#include <string>

namespace quarlow::cli {

namespace {

struct Words {
    work::Failure failure;
    const char* before; // the words before the subject
    const char* after;  // and after it
};

// This string and the next must stand above failure_words, which keeps bare pointers into them;
// being const, they never move their text.
const std::string too_short_words =
    " is shorter than a boot area (" + std::to_string(image::boot_area_size) + " bytes)";
const std::string endless_words =
    " is longer than any disc (" + std::to_string(image::largest_disc_size) + " bytes)";

// Rows are found by their failure, not by position, so their order is free. Each failure needs one
// row at most: report_failure goes on after a match and would say a second line too.
const Words failure_words[] = {
    {work::Failure::not_found, "", " not found"},
    {work::Failure::cannot_create, "can't create ", ""},
    {work::Failure::cannot_read, "can't read ", ""},
    {work::Failure::cannot_write, "can't write ", ""},
    {work::Failure::cannot_remove, "can't remove ", ""},
    {work::Failure::no_memory, "not enough memory for ", ""},
    {work::Failure::too_short, "", too_short_words.c_str()},
    {work::Failure::endless, "", endless_words.c_str()},
    {work::Failure::compressed, "",
     " is a CHD: write its tracks and CUE sheet with chdman extractcd first, then read the sheet"},
    {work::Failure::not_audio, "", " is no CD audio"},
    {work::Failure::not_data, "", " is no data image"},
    {work::Failure::cannot_make, "can't make ", ""},
    {work::Failure::cannot_place, "can't place ", ""},
    {work::Failure::cannot_fill, "can't fill the table in ", ""},
    {work::Failure::no_sound, "", " holds no sound"},
    {work::Failure::cannot_play, "can't play ", " as the opening sound"},
    {work::Failure::cannot_show, "can't show ", " as the opening picture"},
};

} // namespace

int report_failure(std::string_view program, system::Stream stream, const work::Result& result) {
    for (const Words& words : failure_words) {
        if (words.failure == result.failure) {
            std::string line = words.before;
            line.append(result.subject).append(words.after).append("\n");
            system::say(stream, line);
        }
    }
    // Outside the loop, so a failure without a row still gets its reason.
    system::say_reason(program, result.subject, result.reason);
    return EXIT_FAILURE;
}

void warn(std::string_view program, std::string_view text) {
    std::string line(program);
    line.append(": warning: ").append(text).append("\n");
    system::say(system::Stream::errors, line);
}

work::Warnings warnings_of(std::string_view program) {
    // The lambda holds a view of the name, not a copy, so the name's characters must outlive the
    // returned Warnings.
    return {[program](std::string_view text) { warn(program, text); }};
}

int report_stopped(std::string_view program, const work::Warnings& warnings) {
    std::string line(program);
    line += ": the strict mode stopped the run at " + std::to_string(warnings.count) + " warning" +
            (warnings.count == 1 ? "" : "s") + "; nothing was written\n";
    system::say(system::Stream::errors, line);
    return EXIT_FAILURE;
}

} // namespace quarlow::cli
