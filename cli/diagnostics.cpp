/*
 * Builds the line for a failure from a table of words that go around the subject, hands it to say
 * as one string, then passes the reason to say_reason. report_failure returns EXIT_FAILURE
 * whatever the failure, so a caller can return its result directly; warn only prints.
 */
#include "cli/diagnostics.hpp"

#include "image/layout.hpp"

#include <cstdlib>
#include <string>

namespace quarlow {

namespace {

struct Words {
    Failure failure;
    const char* before; // the words before the subject
    const char* after;  // and after it
};

// These two strings must stay above failure_words and live as long as it does: the table keeps
// their c_str() pointers, and objects in one file are initialised in the order of their
// definitions.
const std::string too_short_words =
    " is shorter than a boot area (" + std::to_string(boot_area_size) + " bytes)";
const std::string endless_words =
    " is longer than any disc (" + std::to_string(largest_disc_size) + " bytes)";

// A Failure without a row here would get no line, just its reason.
const Words failure_words[] = {
    {Failure::not_found, "", " not found"},
    {Failure::cannot_create, "can't create ", ""},
    {Failure::cannot_read, "can't read ", ""},
    {Failure::cannot_write, "can't write ", ""},
    {Failure::no_memory, "not enough memory for ", ""},
    {Failure::too_short, "", too_short_words.c_str()},
    {Failure::endless, "", endless_words.c_str()},
    {Failure::compressed, "",
     " is a CHD: write its tracks and CUE sheet with chdman extractcd first, then read the sheet"},
    {Failure::not_audio, "", " is no CD audio"},
    {Failure::not_data, "", " is no data image"},
    {Failure::cannot_make, "can't make ", ""},
};

} // namespace

int report_failure(std::string_view program, Stream stream, Failure failure,
                   std::string_view subject, const Error& reason) {
    for (const Words& words : failure_words) {
        if (words.failure == failure) {
            std::string line = words.before;
            line.append(subject).append(words.after).append("\n");
            say(stream, line);
        }
    }
    say_reason(program, subject, reason);
    return EXIT_FAILURE;
}

void warn(std::string_view program, std::string_view text) {
    std::string line(program);
    line.append(": warning: ").append(text).append("\n");
    say(Stream::errors, line);
}

} // namespace quarlow
