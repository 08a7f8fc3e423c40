#include "cli/quarlow_info.hpp"

#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "cli/image_report.hpp"
#include "cli/version.hpp"
#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/raw_track.hpp"
#include "disc/sector.hpp"
#include "disc/toc_data_track.hpp"
#include "image/boot_parameters.hpp"
#include "image/table_area.hpp"
#include "system/console.hpp"
#include "system/file_system.hpp"
#include "system/path.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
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
    "IMAGE is a data image, a track file of raw sectors, or a CUE sheet or cdrdao TOC whose\n"
    "first data track is read.\n"
    "  --strict     end with status 1 on a warning too\n"
    "  --json       one JSON object instead of lines\n"
    "  --           the end of the options, for an image whose name begins with -\n"
    "  --help, -h   this text\n"
    "  --version    the version line\n";

// What begins a CHD, whose tracks are compressed.
constexpr std::string_view chd_signature = "MComprHD";

// What was read: the boot area, the size, for a disc where its data track lies, and a table
// area in the blocks after the boot area.
struct Reading {
    std::array<std::uint8_t, boot_area_size> area{};
    std::uint64_t size = 0;
    ImageSource source;
    std::optional<FoundTableArea> table;
    std::uint64_t zeros = 0; // for a disc, the blocks of zeros at the end of its data track's file
};

// The user data of up to count of the track's blocks from first on, after data; how many blocks
// it holds, fewer where the track's file ends or a sector is no Mode 1 sector.
Result read_user_data(const std::string& path, const file_system::File& file,
                      const disc::DataTrack& track, std::uint64_t first, std::uint64_t count,
                      std::vector<std::uint8_t>& sectors, std::vector<std::uint8_t>& data,
                      std::uint64_t& blocks) {
    count = first < track.sectors ? std::min(count, track.sectors - first) : 0;
    sectors.resize(static_cast<std::size_t>(count * track.sector_size));
    std::size_t got = 0;
    if (const Error error =
            file_system::read_at(file, track.offset + first * track.sector_size, sectors, got);
        error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    for (blocks = 0; blocks < count && (blocks + 1) * track.sector_size <= got; ++blocks) {
        const auto user = disc::mode1_user_data(std::span<const std::uint8_t>(sectors).subspan(
            blocks * track.sector_size, track.sector_size));
        if (!user) {
            break;
        }
        data.insert(data.end(), user->begin(), user->end());
    }
    return {};
}

// The first QRLTABLE area in the ROM's blocks and those after them, from block 2 on, in the open
// file whose track lies as track says (a plain image's blocks are a track of 2048-byte sectors
// from byte 0), up to the track's end or a sector that is no Mode 1 sector.
Result find_table_area(const std::string& path, const file_system::File& file,
                       const disc::DataTrack& track, Reading& reading) {
    constexpr std::uint64_t piece = 64; // blocks read at once
    std::vector<std::uint8_t> sectors;
    std::vector<std::uint8_t> data;
    TableMarkFinder finder;
    for (std::uint64_t block = first_block; finder.marks().empty() && block < track.sectors;) {
        std::uint64_t blocks = 0;
        data.clear();
        if (const Result read =
                read_user_data(path, file, track, block, piece, sectors, data, blocks);
            !read.ok()) {
            return read;
        }
        finder.add(data);
        if (blocks < piece) {
            break;
        }
        block += blocks;
    }
    if (finder.marks().empty()) {
        return {};
    }
    // The area's bytes from its mark on, as many as the largest area takes: two blocks at most.
    const std::uint64_t at = finder.marks().front();
    const std::uint64_t block = first_block + at / block_size;
    const std::uint64_t offset = at % block_size;
    static_assert(table_area_size(table_area_most_entries) <= block_size + 1);
    std::uint64_t blocks = 0;
    data.clear();
    if (const Result read = read_user_data(path, file, track, block, 2, sectors, data, blocks);
        !read.ok()) {
        return read;
    }
    reading.table = FoundTableArea{
        block, offset, read_table_area(std::span(data).subspan(static_cast<std::size_t>(offset)))};
    return {};
}

// How many of the data track's last blocks in its file hold zeros alone, up to the last that does
// not: the padding and post-gap a disc's layout puts after an image's blocks. The two blocks of
// the boot area are the image's own, whatever they hold.
Result count_zero_blocks(const std::string& path, const file_system::File& file,
                         const disc::DataTrack& track, std::uint64_t& zeros) {
    constexpr std::uint64_t piece = 64;
    std::vector<std::uint8_t> sectors(piece * track.sector_size);
    zeros = 0;
    std::uint64_t end = track.sectors;
    while (end > 2) {
        const std::uint64_t first = std::max<std::uint64_t>(2, end > piece ? end - piece : 0);
        const auto bytes = std::span(sectors).first((end - first) * track.sector_size);
        std::size_t got = 0;
        if (const Error error =
                file_system::read_at(file, track.offset + first * track.sector_size, bytes, got);
            error.failed()) {
            return failed(Failure::cannot_read, path, error);
        }
        for (std::uint64_t n = end; n > first; --n) {
            const std::uint64_t at = (n - 1 - first) * track.sector_size;
            const auto data = at + track.sector_size <= got
                                  ? disc::mode1_user_data(bytes.subspan(at, track.sector_size))
                                  : std::nullopt;
            if (!data || std::ranges::any_of(*data, [](std::uint8_t b) { return b != 0; })) {
                return {};
            }
            ++zeros;
        }
        end = first;
    }
    return {};
}

// The boot area of a raw or a cooked data track, in the open file at path: the user data of its
// first two sectors.
Result read_track_start(const std::string& path, file_system::File& file,
                        const disc::DataTrack& track, Reading& reading) {
    std::vector<std::uint8_t> sectors(2 * std::size_t{track.sector_size});
    std::size_t got = 0;
    if (const Error error = file_system::read_at(file, track.offset, sectors, got);
        error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    if (got < sectors.size()) {
        return failed(Failure::cannot_read, path,
                      own_reason("it ends before the data track's second block"));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const auto data = disc::mode1_user_data(std::span<const std::uint8_t>(sectors).subspan(
            i * track.sector_size, track.sector_size));
        if (!data) {
            return failed(Failure::cannot_read, path,
                          own_reason("its data track holds no Mode 1 sector at byte " +
                                     std::to_string(track.offset + i * track.sector_size)));
        }
        std::ranges::copy(*data,
                          reading.area.begin() + static_cast<std::ptrdiff_t>(i * block_size));
    }
    if (const Result found = find_table_area(path, file, track, reading); !found.ok()) {
        return found;
    }
    if (const Result counted = count_zero_blocks(path, file, track, reading.zeros); !counted.ok()) {
        return counted;
    }
    if (const Error error = file_system::close(file); error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    return {};
}

// The rest of a sheet's or a TOC's text, after its start.
Result read_text(const char* path, file_system::File& file, std::string& text, const char* what) {
    std::array<std::uint8_t, 1 << 16> more;
    for (std::size_t got = more.size(); got == more.size();) {
        if (const Error error = file_system::read_up_to(file, more, got); error.failed()) {
            return failed(Failure::cannot_read, path, error);
        }
        text.append(reinterpret_cast<const char*>(more.data()), got);
        if (text.size() > disc::largest_sheet) {
            return failed(Failure::cannot_read, path,
                          own_reason(std::string("it is too large for ") + what));
        }
    }
    return {};
}

// A file that a sheet or a TOC names, beside it unless the name has a folder, opened without
// waiting: a sheet from elsewhere may name a FIFO or a device, which is refused.
Result open_named_file(const char* path, const std::string& name, std::string& named,
                       file_system::File& file, file_system::Entry& entry) {
    const std::string from = path;
    named = path::is_absolute(name) ? name : from.substr(0, path::folder_length(from)) + name;
    if (const Error error = file_system::open_to_look(named.c_str(), file); error.failed()) {
        return failed(Failure::not_found, named, error);
    }
    if (const Error error = file_system::describe(file, entry); error.failed()) {
        return failed(Failure::cannot_read, named, error);
    }
    if (entry.kind != file_system::Kind::regular) {
        return failed(Failure::cannot_read, named,
                      own_reason("it is " + std::string(entry.what) +
                                 ", and a disc's tracks are read from regular files"));
    }
    return {};
}

// A cdrdao TOC's first data track, as the system card finds it.
Result read_toc(const char* path, file_system::File& file, std::string text, Reading& reading) {
    if (const Result read = read_text(path, file, text, "a TOC"); !read.ok()) {
        return read;
    }
    const auto toc = disc::read_toc(text);
    if (!toc.toc) {
        return failed(Failure::cannot_read, path, own_reason(toc.error));
    }
    const auto found = disc::first_data_track(*toc.toc);
    if (!found.track) {
        return failed(Failure::cannot_read, path, own_reason(found.error));
    }
    const disc::TocDataTrack& data = *found.track;
    std::string track_path;
    file_system::File track_file;
    file_system::Entry track_entry;
    if (const Result opened = open_named_file(path, data.file, track_path, track_file, track_entry);
        !opened.ok()) {
        return opened;
    }
    const std::uint64_t in_file =
        track_entry.size > data.offset ? track_entry.size - data.offset : 0;
    disc::DataTrack track;
    track.offset = data.offset;
    track.sector_size = data.sector_size;
    track.user_offset = data.sector_size == disc::raw_sector_size
                            ? static_cast<std::uint32_t>(disc::user_data_offset)
                            : 0;
    track.sectors = std::min(data.bytes.value_or(in_file), in_file) / data.sector_size;
    if (track.sectors > largest_disc_blocks) {
        return longer_than_any_disc(track_path);
    }
    if (track.sectors < 2) {
        return failed(Failure::cannot_read, path,
                      own_reason("track " + std::to_string(data.track + 1) +
                                 " holds fewer than the 2 blocks of a boot area in its file"));
    }
    if (const Result read = read_track_start(track_path, track_file, track, reading); !read.ok()) {
        return read;
    }
    // The same disc gives the same report as from its sheet: the image's own blocks, and beside
    // them the pregap and the zeros after them, in the file or the TOC's ZERO lines.
    const disc::TocTrack& toc_track = toc.toc->tracks[data.track];
    reading.size = (track.sectors - reading.zeros) * block_size;
    reading.source.track = ImageSource::Track{data.file,
                                              static_cast<unsigned>(data.track + 1),
                                              std::string(disc::mode_text(toc_track.mode)),
                                              data.offset,
                                              data.pregap,
                                              reading.zeros + data.zeros_after};
    return {};
}

// A CUE sheet's first data track, as the system card finds it.
Result read_sheet(const char* path, file_system::File& file, std::string text, Reading& reading) {
    if (const Result read = read_text(path, file, text, "a CUE sheet"); !read.ok()) {
        return read;
    }
    const auto sheet = disc::read_cue_sheet(text);
    if (!sheet.sheet) {
        return failed(Failure::cannot_read, path, own_reason(sheet.error));
    }
    const disc::CueTrack* entry = disc::first_data_track_entry(*sheet.sheet);
    if (entry == nullptr) {
        return failed(Failure::cannot_read, path, own_reason("it has no data track"));
    }
    const std::string& name = sheet.sheet->files[entry->file].name;
    std::string track_path;
    file_system::File track_file;
    file_system::Entry track_entry;
    if (const Result opened = open_named_file(path, name, track_path, track_file, track_entry);
        !opened.ok()) {
        return opened;
    }
    const auto found = disc::first_data_track(*sheet.sheet, track_entry.size);
    if (!found.track) {
        return failed(Failure::cannot_read, path, own_reason(found.error));
    }
    if (found.track->sectors > largest_disc_blocks) {
        return longer_than_any_disc(track_path);
    }
    if (const Result read = read_track_start(track_path, track_file, *found.track, reading);
        !read.ok()) {
        return read;
    }
    // The same disc gives the same report in every layout: the image's own blocks, and beside
    // them the pregap and the zeros after them, stored in the file or named by the sheet.
    reading.size = (found.track->sectors - reading.zeros) * block_size;
    reading.source.track = ImageSource::Track{
        name,
        entry->number,
        std::string(disc::mode_text(entry->mode)),
        found.track->offset,
        entry->pregap + (*entry->index1 - entry->index0.value_or(*entry->index1)),
        reading.zeros + entry->postgap};
    return {};
}

// A track file of raw sectors read alone, as a split disc or a dump keeps its data track: its
// boot area from the first two sectors of data, after the pregap.
Result read_raw_track(const char* path, file_system::File& file, const disc::RawDataTrack& raw,
                      Reading& reading) {
    disc::DataTrack track;
    track.offset = raw.pregap * disc::raw_sector_size;
    track.sector_size = static_cast<std::uint32_t>(disc::raw_sector_size);
    track.user_offset = static_cast<std::uint32_t>(disc::user_data_offset);
    track.sectors = raw.sectors;
    if (const Result read = read_track_start(path, file, track, reading); !read.ok()) {
        return read;
    }
    reading.size = (raw.sectors - reading.zeros) * block_size;
    reading.source.track = ImageSource::Track{
        path,         0,          std::string(disc::mode_text(disc::TrackMode::mode1_2352)),
        track.offset, raw.pregap, reading.zeros};
    return {};
}

// A regular file read as a track of raw sectors where it is one: its report, or why it could
// not be read; nothing where it is no such track.
std::optional<Result> as_raw_track(const char* path, file_system::File& file,
                                   const file_system::Entry& entry, Reading& reading) {
    Error failure;
    const auto raw = disc::find_raw_data_track(
        [&](std::uint64_t offset, std::span<std::uint8_t> into) {
            std::size_t read = 0;
            if (const Error e = file_system::read_at(file, offset, into, read); e.failed()) {
                failure = e;
            }
            return read;
        },
        entry.size);
    if (failure.failed()) {
        return failed(Failure::cannot_read, path, failure);
    }
    if (raw) {
        return read_raw_track(path, file, *raw, reading);
    }
    return std::nullopt;
}

// The size of what is read as a stream, got bytes of it read already: read to its end, or to
// past any disc's size.
Result read_to_end(const char* path, const file_system::File& file, std::size_t got,
                   Reading& reading) {
    reading.size = got;
    std::array<std::uint8_t, 1 << 16> rest;
    std::size_t more = rest.size();
    while (more == rest.size()) {
        if (const Error failure = file_system::read_up_to(file, rest, more); failure.failed()) {
            return failed(Failure::cannot_read, path, failure);
        }
        reading.size += more;
        if (reading.size > largest_disc_size) {
            return longer_than_any_disc(path);
        }
    }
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
    const auto start = std::span(reading.area).first(got);
    if (std::string_view(reinterpret_cast<const char*>(start.data()), got)
            .starts_with(chd_signature)) {
        return failed(Failure::compressed, path, own_reason("a CHD holds its tracks compressed"));
    }
    // A sheet with a zero byte further on is a sheet all the same where no image could be.
    if (disc::looks_like_cue_sheet(start) ||
        (disc::begins_as_cue_sheet(start) &&
         (got < boot_area_size || disc::named_as_sheet(path)))) {
        return read_sheet(path, file, std::string(reinterpret_cast<const char*>(start.data()), got),
                          reading);
    }
    if (disc::looks_like_toc(start)) {
        return read_toc(path, file, std::string(reinterpret_cast<const char*>(start.data()), got),
                        reading);
    }
    // No file longer than the largest disc in raw sectors is looked through: it is no track.
    if (entry.kind == file_system::Kind::regular &&
        entry.size > largest_disc_blocks * disc::raw_sector_size) {
        return longer_than_any_disc(path);
    }
    if (entry.kind == file_system::Kind::regular) {
        if (std::optional<Result> raw = as_raw_track(path, file, entry, reading)) {
            return std::move(*raw);
        }
    }
    if (entry.kind == file_system::Kind::regular && entry.size > largest_disc_size) {
        return longer_than_any_disc(path);
    }
    reading.size = entry.size;
    if (entry.kind != file_system::Kind::regular || got > entry.size) {
        if (const Result read = read_to_end(path, file, got, reading); !read.ok()) {
            return read;
        }
    }
    if (entry.kind == file_system::Kind::regular && got == boot_area_size &&
        reading.size == entry.size) {
        disc::DataTrack blocks;
        blocks.sector_size = static_cast<std::uint32_t>(block_size);
        blocks.sectors = entry.size / block_size;
        if (const Result found = find_table_area(path, file, blocks, reading); !found.ok()) {
            return found;
        }
    }
    if (const Error failure = file_system::close(file); failure.failed()) {
        return failed(Failure::cannot_read, path, failure);
    }
    if (got < boot_area_size) {
        return failed(Failure::too_short, path,
                      own_reason(got == 0 ? "it is empty" : "it ends early"));
    }
    return {};
}

constexpr Option options_table[] = {
    {"--strict", ""},
    {"--json", ""},
};
constexpr std::string_view word_labels[] = {"IMAGE"};
constexpr Usage usage = {.program = program,
                         .text = usage_text,
                         .help = {},
                         .labels = word_labels,
                         .needed = 1,
                         .most = 1};

} // namespace

int run_quarlow_info(int argc, char** argv) {
    const Arguments call = read_arguments(options_table, argc, argv);
    if (call.asks == Asks::version) {
        return say_answer(program, version_line);
    }
    if (const auto status = answer_without_run(usage, call, argc)) {
        return *status;
    }
    const char* image = call.words.front();
    Reading reading;
    reading.source.path = image;
    if (const Result result = read_image(image, reading); !result.ok()) {
        return report_failure(program, Stream::output, result);
    }
    const auto report =
        report_image(reading.source, reading.size, reading.area, reading.table,
                     call.given("--json") ? ReportFormat::json : ReportFormat::text);
    if (say_answer(program, report.text) != EXIT_SUCCESS) {
        return EXIT_FAILURE;
    }
    return call.given("--strict") && report.warned ? EXIT_FAILURE : EXIT_SUCCESS;
}

} // namespace quarlow
