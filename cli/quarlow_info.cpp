#include "cli/quarlow_info.hpp"

#include "cli/diagnostics.hpp"
#include "cli/image_report.hpp"
#include "cli/version.hpp"
#include "image/boot_parameters.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"

#include <array>
#include <cstdlib>
#include <string>
#include <string_view>

namespace quarlow {

namespace {

constexpr std::string_view program = "quarlow-info";
constexpr std::string_view version_line =
    "quarlow-info (Quarlow " QUARLOW_VERSION ") - reads PC Engine CD-ROM images\n";
constexpr std::string_view usage_text = "usage: quarlow-info [--strict] IMAGE\n"
                                        "--strict: end with status 1 on a warning too\n";

// How the reading ended, and what failed and why where it did.
struct Result {
    bool ok = true;
    Failure failure = Failure::not_found;
    Error reason;
};

Result failed(Failure failure, const Error& reason) {
    return {false, failure, reason};
}

// Reads the boot area and finds the size: a regular file's from the system, unless more was
// read than it says; anything else's by reading it to its end, or to past any disc's size.
Result read_image(const char* path, std::array<std::uint8_t, boot_area_size>& area,
                  std::uint64_t& size) {
    file_system::File file;
    if (const Error error = file_system::open_for_reading(path, file); error.failed()) {
        return failed(Failure::not_found, error);
    }
    file_system::Entry entry;
    std::size_t got = 0;
    Error error = file_system::describe(file, entry);
    if (!error.failed()) {
        error = file_system::read_up_to(file, area, got);
    }
    if (error.failed()) {
        return failed(Failure::cannot_read, error);
    }
    size = entry.size;
    if (entry.kind != file_system::Kind::regular || got > entry.size) {
        size = got;
        std::array<std::uint8_t, 1 << 16> rest;
        std::size_t more = rest.size();
        while (more == rest.size()) {
            if (const Error failure = file_system::read_up_to(file, rest, more); failure.failed()) {
                return failed(Failure::cannot_read, failure);
            }
            size += more;
            if (size > largest_disc_size) {
                static const std::string past_any_disc = "it goes on past the " +
                                                         std::to_string(largest_disc_blocks) +
                                                         " blocks of the largest disc";
                return failed(Failure::endless, own_reason(past_any_disc.c_str()));
            }
        }
    }
    if (const Error failure = file_system::close(file); failure.failed()) {
        return failed(Failure::cannot_read, failure);
    }
    if (got < boot_area_size) {
        return failed(Failure::too_short, own_reason(got == 0 ? "it is empty" : "it ends early"));
    }
    return {};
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
            call.version = true;
        } else if ((options && word.size() > 1 && word.front() == '-') || call.image != nullptr) {
            call.valid = false;
        } else {
            call.image = argv[i];
        }
    }
    call.usage = call.usage || argc == 1;
    call.valid = call.valid && (call.image != nullptr || call.usage || call.version);
    return call;
}

} // namespace

int run_quarlow_info(int argc, char** argv) {
    const Call call = read_call(argc, argv);
    if (!call.valid || call.usage) {
        say(Stream::output, usage_text);
        return call.valid ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (call.version) {
        say(Stream::output, version_line);
        return EXIT_SUCCESS;
    }
    std::array<std::uint8_t, boot_area_size> area{};
    std::uint64_t size = 0;
    if (const auto result = read_image(call.image, area, size); !result.ok) {
        return report_failure(program, Stream::output, result.failure, call.image, result.reason);
    }
    const auto image = report_image(call.image, size, area);
    say(Stream::output, image.text);
    return call.strict && image.warned ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace quarlow
