/*
 * Turns a command line into one run that reads an image's first boot_area_size bytes and its full
 * size, then prints the report on them or a line saying why there is none. The words become a
 * Call, which chooses between usage, version line and reading; the reading ends in an Outcome,
 * which decides whether a report follows. Messages and report alike go to standard output, so only
 * the exit status tells a caller how the run went.
 */
#include "cli/info.hpp"

#include "system/file_system.hpp"
#include "cli/image_report.hpp"
#include "image/boot_parameters.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#ifndef QUARLOW_VERSION
// Must be a string literal, because version_line joins it to its neighbours at compile time.
#define QUARLOW_VERSION "unknown"
#endif

namespace quarlow {

namespace {

constexpr const char* version_line =
    "quarlow-info (Quarlow " QUARLOW_VERSION ") - reads PC Engine CD-ROM images";
constexpr const char* usage_text = "usage: quarlow-info [--strict] IMAGE\n"
                                   "--strict: end with status 1 on a warning too";

enum class Outcome {
    ok, // so far, and at the end: the image was read
    not_found,
    cannot_read,
    too_short,
};

// Reads the boot area and finds the size: a regular file's from the system, anything else's by
// reading it to its end.
Outcome read_image(const char* path, std::array<std::uint8_t, boot_area_size>& area,
                   std::uint64_t& size) {
    file_system::File file;
    if (!file_system::open_for_reading(path, file)) {
        return Outcome::not_found;
    }
    file_system::Entry entry;
    std::size_t got = 0;
    if (!file_system::describe(file, entry) || !file_system::read_up_to(file, area, got)) {
        return Outcome::cannot_read;
    }
    size = entry.size;
    // The size the system gives for a pipe or device need not be its length, so the bytes are
    // counted instead, starting from those already in area.
    if (entry.kind != file_system::Kind::regular) {
        size = got;
        std::array<std::uint8_t, 1 << 16> rest;
        std::size_t more = rest.size();
        // A read that fills less than the whole buffer marks the end. With 100000 bytes left, the
        // reads give 65536 and 34464 and the loop stops; with exactly 65536 left, a second read of
        // 0 bytes ends it.
        while (more == rest.size()) {
            if (!file_system::read_up_to(file, rest, more)) {
                return Outcome::cannot_read;
            }
            size += more;
        }
    }
    if (!file_system::close(file)) {
        return Outcome::cannot_read;
    }
    // Checked last, so a read or close that fails is told as cannot_read even where the input is
    // also short.
    return got < boot_area_size ? Outcome::too_short : Outcome::ok;
}

int report(Outcome outcome, const char* path) {
    switch (outcome) {
    case Outcome::ok:
        return EXIT_SUCCESS;
    case Outcome::not_found:
        std::printf("%s not found\n", path);
        break;
    case Outcome::cannot_read:
        std::printf("can't read %s\n", path);
        break;
    case Outcome::too_short:
        std::printf("%s is shorter than a boot area (%zu bytes)\n", path, boot_area_size);
        break;
    }
    return EXIT_FAILURE;
}

struct Call {
    const char* image = nullptr;
    bool strict = false;
    bool usage = false;   // print the usage
    bool version = false; // print the version line
    bool valid = true;    // a call the usage describes
};

Call read_call(int argc, char** argv) {
    Call call;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && word == "--strict") {
            call.strict = true;
        } else if (options && (word == "--help" || word == "-h")) {
            call.usage = true;
        } else if (options && word == "--version") {
            // A lone - is an image name, since an option needs more than one character, and after
            // -- so is a word such as --strict. A second image makes the call invalid.
            call.version = true;
        } else if ((options && word.size() > 1 && word.front() == '-') || call.image != nullptr) {
            call.valid = false;
        } else {
            call.image = argv[i];
        }
    }
    // No words at all counts as asking for the usage, so it ends with success; --strict alone
    // names no image and is invalid.
    call.usage = call.usage || argc == 1;
    call.valid = call.valid && (call.image != nullptr || call.usage || call.version);
    return call;
}

} // namespace

int run_info(int argc, char** argv) {
    const Call call = read_call(argc, argv);
    // Comes before the version, so --help with --version prints the usage. An unknown option
    // beside --help still ends in failure.
    if (!call.valid || call.usage) {
        std::puts(usage_text);
        return call.valid ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (call.version) {
        std::puts(version_line);
        return EXIT_SUCCESS;
    }
    std::array<std::uint8_t, boot_area_size> area{};
    std::uint64_t size = 0;
    if (const auto outcome = read_image(call.image, area, size); outcome != Outcome::ok) {
        return report(outcome, call.image);
    }
    const auto image = report_image(call.image, size, read_boot_parameters(area));
    std::fputs(image.text.c_str(), stdout);
    // The report is printed in full first; strict changes only the status.
    return call.strict && image.warned ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace quarlow
