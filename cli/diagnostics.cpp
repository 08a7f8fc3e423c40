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

const std::string too_short_words =
    " is shorter than a boot area (" + std::to_string(boot_area_size) + " bytes)";
const std::string endless_words =
    " is longer than any disc (" + std::to_string(largest_disc_size) + " bytes)";

const Words failure_words[] = {
    {Failure::not_found, "", " not found"},
    {Failure::cannot_create, "can't create ", ""},
    {Failure::cannot_read, "can't read ", ""},
    {Failure::cannot_write, "can't write ", ""},
    {Failure::cannot_remove, "can't remove ", ""},
    {Failure::no_memory, "not enough memory for ", ""},
    {Failure::too_short, "", too_short_words.c_str()},
    {Failure::endless, "", endless_words.c_str()},
    {Failure::compressed, "",
     " is a CHD: write its tracks and CUE sheet with chdman extractcd first, then read the sheet"},
    {Failure::not_audio, "", " is no CD audio"},
    {Failure::not_data, "", " is no data image"},
    {Failure::cannot_make, "can't make ", ""},
    {Failure::cannot_place, "can't place ", ""},
    {Failure::cannot_fill, "can't fill the table in ", ""},
    {Failure::no_sound, "", " holds no sound"},
};

} // namespace

Result failed(Failure failure, std::string subject, Error reason) {
    return {failure, std::move(subject), std::move(reason)};
}

int report_failure(std::string_view program, Stream stream, const Result& result) {
    for (const Words& words : failure_words) {
        if (words.failure == result.failure) {
            std::string line = words.before;
            line.append(result.subject).append(words.after).append("\n");
            say(stream, line);
        }
    }
    say_reason(program, result.subject, result.reason);
    return EXIT_FAILURE;
}

void warn(std::string_view program, std::string_view text) {
    std::string line(program);
    line.append(": warning: ").append(text).append("\n");
    say(Stream::errors, line);
}

void Warnings::add(const std::string& text) {
    if (!text.empty()) {
        warn(program, text);
        ++count;
    }
}

int report_stopped(const Warnings& warnings) {
    std::string line(warnings.program);
    line += ": the strict mode stopped the run at " + std::to_string(warnings.count) + " warning" +
            (warnings.count == 1 ? "" : "s") + "; nothing was written\n";
    say(Stream::errors, line);
    return EXIT_FAILURE;
}

} // namespace quarlow
