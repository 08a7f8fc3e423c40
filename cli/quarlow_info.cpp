/*
 * Reads the boot area and the size of an image and prints a report on them. read_image decides by
 * the first bytes: a CHD is refused, a CUE sheet goes to read_sheet, and other content is taken as
 * a data image. read_sheet finds the track's file and has read_track_start take the boot area from
 * it. Both routes fill the same Reading, which report_image turns into text or JSON, while a
 * failure on the way is reported in its place.
 */
#include "cli/quarlow_info.hpp"

#include "cli/diagnostics.hpp"
#include "cli/image_report.hpp"
#include "cli/version.hpp"
#include "disc/cue_sheet.hpp"
#include "image/boot_parameters.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow {

namespace {

constexpr std::string_view program = "quarlow-info";
constexpr std::string_view version_line =
    "quarlow-info (Quarlow " QUARLOW_VERSION ") - reads PC Engine CD-ROM images\n";
constexpr std::string_view usage_text =
    "usage: quarlow-info [--strict] [--json] IMAGE\n"
    "IMAGE is a data image, or a CUE sheet whose first data track is read.\n"
    "  --strict     end with status 1 on a warning too\n"
    "  --json       one JSON object instead of lines\n"
    "  --           the end of the options, for an image whose name begins with -\n"
    "  --help, -h   this text\n"
    "  --version    the version line\n";

// A CUE sheet is text, and no sheet of 99 tracks comes near this.
constexpr std::size_t largest_sheet = std::size_t{1} << 20;
// What begins a CHD, whose tracks are compressed.
constexpr std::string_view chd_signature = "MComprHD";
// The sync pattern that begins every raw data sector, and where the mode byte stands after it.
constexpr std::array<std::uint8_t, 12> sync_pattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// A raw sector begins with 12 bytes of sync and 3 of address, which puts the mode at 15.
constexpr std::size_t mode_byte_offset = 15;

// How the reading ended, and what failed and why where it did.
struct Result {
    // The rest counts only where ok is false, and why goes before reason if it is not empty.
    bool ok = true;
    Failure failure = Failure::not_found;
    std::string subject;
    Error reason;
    std::string why; // the reason in words, where it is the tool's own
};

Result failed(Failure failure, std::string subject, const Error& reason) {
    return {false, failure, std::move(subject), reason, {}};
}

Result failed(Failure failure, std::string subject, std::string why) {
    return {false, failure, std::move(subject), {}, std::move(why)};
}

// What was read: the boot area, the size, and for a disc where its data track lies.
struct Reading {
    // Starts as zeros; after a short read only the first bytes come from the image.
    std::array<std::uint8_t, boot_area_size> area{};
    std::uint64_t size = 0;
    // Its track is filled in only when the image came through a CUE sheet.
    ImageSource source;
};

// The boot area of a raw or a cooked data track: the user data of its first two sectors.
Result read_track_start(const std::string& path, const disc::DataTrack& track, Reading& reading) {
    file_system::File file;
    if (const Error error = file_system::open_for_reading(path.c_str(), file); error.failed()) {
        return failed(Failure::not_found, path, error);
    }
    std::vector<std::uint8_t> sectors(2 * std::size_t{track.sector_size});
    std::size_t got = 0;
    if (const Error error = file_system::read_at(file, track.offset, sectors, got);
        error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    // Both sectors are needed in full, as the boot area is made of the two together.
    if (got < sectors.size()) {
        return failed(Failure::cannot_read, path, "it ends before the data track's second block");
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const auto sector = std::span(sectors).subspan(i * track.sector_size, track.sector_size);
        // A user_offset of 0 means a cooked track, whose sectors have no header to check. In a raw
        // track the sync pattern and mode 1 confirm that the sheet's offset really falls on a data
        // sector.
        if (track.user_offset != 0 &&
            (!std::ranges::equal(sector.first(sync_pattern.size()), sync_pattern) ||
             sector[mode_byte_offset] != 1)) {
            return failed(Failure::cannot_read, path,
                          "its data track holds no Mode 1 sector at byte " +
                              std::to_string(track.offset + i * track.sector_size));
        }
        // Takes the user data alone and closes the gaps between. With 2,352-byte sectors and a
        // user_offset of 16, the second sector's bytes 2,368 to 4,415 of the buffer land at 2,048
        // to 4,095 of the area.
        std::copy_n(sector.begin() + track.user_offset, block_size,
                    reading.area.begin() + static_cast<std::ptrdiff_t>(i * block_size));
    }
    if (const Error error = file_system::close(file); error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    return {};
}

// A CUE sheet's first data track, as the system card finds it.
Result read_sheet(const char* path, file_system::File& file, std::string text, Reading& reading) {
    // text comes in with the bytes that read_image already took, and reading goes on from there.
    // got starts at the full size so that the loop runs at least once; a piece that is not full
    // marks the end.
    std::array<std::uint8_t, 1 << 16> more;
    for (std::size_t got = more.size(); got == more.size();) {
        if (const Error error = file_system::read_up_to(file, more, got); error.failed()) {
            return failed(Failure::cannot_read, path, error);
        }
        text.append(reinterpret_cast<const char*>(more.data()), got);
        // Checked after each piece, so a huge file is given up early instead of being held in
        // memory whole.
        if (text.size() > largest_sheet) {
            return failed(Failure::cannot_read, path, "it is too large for a CUE sheet");
        }
    }
    const auto sheet = disc::read_cue_sheet(text);
    if (!sheet.sheet) {
        return failed(Failure::cannot_read, path, sheet.error);
    }
    // Done in two steps: the entry tells which file holds the track, and only with that file's
    // size can first_data_track work out where the track lies.
    const disc::CueTrack* entry = disc::first_data_track_entry(*sheet.sheet);
    if (entry == nullptr) {
        return failed(Failure::cannot_read, path, "it has no data track");
    }
    // The files a sheet names lie beside it unless it names a folder.
    const std::string& name = sheet.sheet->files[entry->file].name;
    const std::string sheet_path = path;
    const bool absolute =
        name.starts_with('/') || name.starts_with('\\') || (name.size() > 1 && name[1] == ':');
    // For the sheet "cds/game.cue" a file named "game.bin" becomes "cds/game.bin", whatever the
    // current folder is.
    const std::string track_path =
        absolute ? name : sheet_path.substr(0, file_system::folder_length(sheet_path)) + name;
    file_system::File track_file;
    if (const Error error = file_system::open_for_reading(track_path.c_str(), track_file);
        error.failed()) {
        return failed(Failure::not_found, track_path, error);
    }
    file_system::Entry track_entry;
    if (const Error error = file_system::describe(track_file, track_entry); error.failed()) {
        return failed(Failure::cannot_read, track_path, error);
    }
    const auto found = disc::first_data_track(*sheet.sheet, track_entry.size);
    if (!found.track) {
        return failed(Failure::cannot_read, path, found.error);
    }
    if (const Result read = read_track_start(track_path, *found.track, reading); !read.ok) {
        return read;
    }
    // Counts user data only, so that raw and cooked tracks compare: 1,000 sectors make 2,048,000
    // bytes even if each takes 2,352 in the file.
    reading.size = found.track->sectors * block_size;
    reading.source.track =
        ImageSource::Track{name, entry->number, entry->mode, found.track->offset};
    return {};
}

// Reads the boot area and finds the size: a regular file's from the system, unless more was
// read than it says; anything else's by reading it to its end, or to past any disc's size. A
// CUE sheet is read for its first data track.
Result read_image(const char* path, Reading& reading) {
    file_system::File file;
    if (const Error error = file_system::open_for_reading(path, file); error.failed()) {
        return failed(Failure::not_found, path, error);
    }
    file_system::Entry entry;
    std::size_t got = 0;
    Error error = file_system::describe(file, entry);
    if (!error.failed()) {
        error = file_system::read_up_to(file, reading.area, got);
    }
    if (error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    // Only the bytes really read are looked at, not the zeros behind them in the area.
    const auto start = std::span(reading.area).first(got);
    if (std::string_view(reinterpret_cast<const char*>(start.data()), got)
            .starts_with(chd_signature)) {
        return failed(Failure::compressed, path, "a CHD holds its tracks compressed");
    }
    if (disc::looks_like_cue_sheet(start)) {
        // The start is handed on as text because the file has already been read past it, and input
        // such as a pipe cannot be read again.
        return read_sheet(path, file, std::string(reinterpret_cast<const char*>(start.data()), got),
                          reading);
    }
    reading.size = entry.size;
    // Takes the system's size only from a regular file that did not give more than it claims.
    // Otherwise the rest is read and counted on top of the got bytes already taken.
    if (entry.kind != file_system::Kind::regular || got > entry.size) {
        reading.size = got;
        std::array<std::uint8_t, 1 << 16> rest;
        std::size_t more = rest.size();
        while (more == rest.size()) {
            if (const Error failure = file_system::read_up_to(file, rest, more); failure.failed()) {
                return failed(Failure::cannot_read, path, failure);
            }
            reading.size += more;
            // Without this bound, input that never ends would keep the loop running.
            if (reading.size > largest_disc_size) {
                return failed(Failure::endless, path,
                              "it goes on past the " + std::to_string(largest_disc_blocks) +
                                  " blocks of the largest disc");
            }
        }
    }
    if (const Error failure = file_system::close(file); failure.failed()) {
        return failed(Failure::cannot_read, path, failure);
    }
    // An image shorter than the boot area is refused even though its size is known, since the
    // report needs the area in full.
    if (got < boot_area_size) {
        return failed(Failure::too_short, path, got == 0 ? "it is empty" : "it ends early");
    }
    return {};
}

struct Call {
    const char* image = nullptr;
    bool strict = false;
    bool json = false;
    bool usage = false;            // print the usage
    bool version = false;          // print the version line
    bool valid = true;             // a call the usage describes
    const char* refused = nullptr; // an option that is none
};

// Goes through all the arguments before judging the call, so the order of options and image does
// not matter. A lone "-" is taken as the image's name.
Call read_call(int argc, char** argv) {
    Call call;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && word == "--strict") {
            call.strict = true;
        } else if (options && word == "--json") {
            call.json = true;
        } else if (options && (word == "--help" || word == "-h")) {
            call.usage = true;
        } else if (options && word == "--version") {
            call.version = true;
        } else if (options && word.size() > 1 && word.front() == '-') {
            call.valid = false;
            // Keeps the first unknown option, which is the one named in the message.
            call.refused = call.refused != nullptr ? call.refused : argv[i];
        } else if (call.image != nullptr) {
            // A second image makes the call invalid without a refused option, so only the usage
            // text answers it.
            call.valid = false;
        } else {
            call.image = argv[i];
        }
    }
    call.usage = call.usage || argc == 1;
    // An image may be missing only if the usage text or the version was asked for. A call without
    // arguments counts as asking for the usage text and so ends in success.
    call.valid = call.valid && (call.image != nullptr || call.usage || call.version);
    return call;
}

} // namespace

int run_quarlow_info(int argc, char** argv) {
    const Call call = read_call(argc, argv);
    // Comes before the version, so an invalid call gets the usage text even with --version in it.
    if (!call.valid || call.usage) {
        say(Stream::output, usage_text);
        if (call.refused != nullptr) {
            say_reason(program, call.refused, own_reason("no such option"));
        }
        return call.valid ? EXIT_SUCCESS : EXIT_FAILURE;
    }
    if (call.version) {
        say(Stream::output, version_line);
        return EXIT_SUCCESS;
    }
    Reading reading;
    reading.source.path = call.image;
    if (const auto result = read_image(call.image, reading); !result.ok) {
        // The text of why is lent from result, which lives until the report is made.
        const Error reason = result.why.empty() ? result.reason : own_reason(result.why.c_str());
        return report_failure(program, Stream::output, result.failure, result.subject, reason);
    }
    const auto image = report_image(reading.source, reading.size, reading.area,
                                    call.json ? ReportFormat::json : ReportFormat::text);
    say(Stream::output, image.text);
    // A warning changes the status only under --strict; the report is printed either way.
    return call.strict && image.warned ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace quarlow
