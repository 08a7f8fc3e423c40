#include "disc_reading/describe_disc.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/sector.hpp"
#include "disc/toc_reader.hpp"
#include "disc/wav.hpp"
#include "disc_reading/data_track_reader.hpp"
#include "disc_reading/verify_tracks.hpp"
#include "image/boot_checks.hpp"
#include "system/file_system.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quarlow::disc_reading {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

// What opening the file that a container names finds of it, and of a WAVE file its header; a
// file that cannot be read is one that is not there to read, with why.
disc::FileFacts facts_of(const DataTrackReader& reader, const std::string& name, bool wave) {
    disc::FileFacts facts;
    work::Source file;
    if (const Result opened = reader.open_named_file(name, file); !opened.ok()) {
        facts.missing = opened.failure == Failure::not_found ? std::string(disc::not_there)
                                                             : system::reason_text(opened.reason);
        return facts;
    }
    facts.size = file.entry.size;
    system::Error failure;
    if (wave) {
        const disc::WavReading reading = disc::read_wav(
            [&](std::uint64_t offset, std::span<std::uint8_t> into) {
                std::size_t read = 0;
                if (const system::Error e = file_system::read_at(file.file, offset, into, read);
                    e.failed()) {
                    failure = e;
                }
                return read;
            },
            facts.size);
        disc::WaveFacts& header = facts.wave.emplace();
        if (!reading.is_wav) {
            header.not_cd_audio = "not a WAV file";
        } else if (!reading.samples) {
            header.not_cd_audio = reading.error;
        }
        if (reading.data) {
            header.samples_at = reading.data->offset;
            header.samples = reading.data->size;
        }
    }
    if (const system::Error closed = file_system::close(file.file); closed.failed()) {
        failure = closed;
    }
    facts.found = !failure.failed();
    if (failure.failed()) {
        facts.missing = system::reason_text(failure);
        facts.wave.reset();
    }
    return facts;
}

// The facts of each file a sheet names, in its order, a WAVE file's header read.
std::vector<disc::FileFacts> sheet_file_facts(const DataTrackReader& reader,
                                              const disc::CueSheet& sheet) {
    std::vector<disc::FileFacts> files;
    for (const disc::CueFile& file : sheet.files) {
        files.push_back(facts_of(reader, file.name, file.type == "WAVE"));
    }
    return files;
}

Result describe_sheet_at(DataTrackReader& reader, disc::DiscDescription& description,
                         std::string& text) {
    if (const Result read = reader.read_container_text(text); !read.ok()) {
        return read;
    }
    const disc::CueReading reading = disc::read_cue_sheet(text, disc::Numbering::as_written);
    if (!reading.sheet) {
        return failed(Failure::cannot_read, reader.source().path,
                      system::own_reason(reading.error));
    }
    const std::vector<disc::FileFacts> files = sheet_file_facts(reader, *reading.sheet);
    description = disc::describe_sheet(*reading.sheet, reading.lines, text.size(), files,
                                       sheets_beside(reader.source().path));
    return {};
}

Result describe_toc_at(DataTrackReader& reader, disc::DiscDescription& description,
                       std::string& text) {
    if (const Result read = reader.read_container_text(text); !read.ok()) {
        return read;
    }
    const disc::TocReading reading = disc::read_toc(text);
    if (!reading.toc) {
        return failed(Failure::cannot_read, reader.source().path,
                      system::own_reason(reading.error));
    }
    std::vector<disc::FileFacts> files;
    for (const std::string& name : reading.toc->files) {
        files.push_back(facts_of(reader, name, false));
    }
    description = disc::describe_toc(*reading.toc, reading.lines, files);
    return {};
}

// A CHD as the sheet chdman writes of it out, its file's facts read where chdman wrote it.
Result describe_chd_at(DataTrackReader& reader, disc::DiscDescription& description) {
    if (const Result opened = reader.open_chd(); !opened.ok()) {
        return opened;
    }
    const disc::CueSheet& sheet = *reader.sheet();
    const std::vector<disc::FileFacts> files = sheet_file_facts(reader, sheet);
    description = disc::describe_chd(sheet, files);
    return {};
}

// Whether a file that the disc names is not there to read: its sectors are then not all read.
bool lacks_a_file(const disc::DiscDescription& description) {
    return std::ranges::any_of(description.features, [](const disc::Feature& feature) {
        return feature.subject == disc::Subject::missing_file;
    });
}

// Where the first bad sector of a track is: ", the first block 5 at 00:09:05" (", the first block
// -25, in the pregap, at ..." before INDEX 01), as --verify
// names it (its address as its header would hold it).
std::string first_bad_text(const TrackVerdict& verdict) {
    if (verdict.first_bad.empty()) {
        return {};
    }
    const BadTrackSector& bad = verdict.first_bad.front();
    return ", the first block " + std::to_string(bad.block) +
           (bad.block < 0 ? ", in the pregap," : "") + " at " +
           disc::msf_text(bad.address + disc::address_offset);
}

// What the sectors of the disc whose first data track reader placed hold: whether its first
// sector begins with Mednafen's notice, and, where asked and every file is there, every raw
// sector checked, a feature for each track with bad ones.
Result describe_data(const DataTrackReader& reader, const DescribeOptions& options,
                     disc::DiscDescription& description) {
    const unsigned track = reader.place().number;
    Blocks first;
    if (reader.read_blocks(0, 1, first).ok()) {
        if (const auto data = first.user_data(0); data && !image::holds_mednafen_notice(*data)) {
            description.features.push_back(
                {.subject = disc::Subject::no_notice,
                 .track = track,
                 .what = track == 0 ? "the first sector, without the notice"
                                    : "the first sector of track " + std::to_string(track) +
                                          ", without the notice",
                 .detail = {}});
        }
    }
    if (!options.check_sectors || lacks_a_file(description)) {
        return {};
    }
    std::vector<TrackVerdict> verdicts;
    if (const Result verified = verify_tracks(reader, verdicts); !verified.ok()) {
        return verified;
    }
    for (const TrackVerdict& verdict : verdicts) {
        if (verdict.bad != 0) {
            description.features.push_back({.subject = disc::Subject::bad_sectors,
                                            .track = verdict.number,
                                            .what = std::to_string(verdict.bad) + " of the " +
                                                    std::to_string(verdict.sectors) +
                                                    " sectors of " + verdict.file +
                                                    first_bad_text(verdict),
                                            .detail = {},
                                            .count = verdict.bad});
        }
    }
    return {};
}

} // namespace

std::vector<std::string> sheets_beside(const std::string& path) {
    file_system::Folder folder;
    std::string name;
    std::vector<std::string> names;
    if (file_system::open_folder_of(path, folder, name).failed() ||
        file_system::folder_names(folder, names).failed()) {
        return {name.empty() ? path : name};
    }
    std::vector<std::string> sheets;
    for (const std::string& listed : names) {
        if (disc::named_as_sheet(listed) || listed == name) {
            sheets.push_back(listed);
        }
    }
    std::ranges::sort(sheets);
    if (std::ranges::find(sheets, name) == sheets.end()) {
        sheets.insert(sheets.begin(), name);
    }
    return sheets;
}

Result describe_disc(const std::string& path, disc::DiscDescription& description,
                     const DescribeOptions& options) {
    DataTrackReader reader;
    if (const Result opened = reader.open_container(path); !opened.ok()) {
        return opened;
    }
    Result described;
    std::string text;
    bool placed = true;
    switch (reader.container()) {
    case Container::cue_sheet:
        described = describe_sheet_at(reader, description, text);
        // A sheet whose data track cannot be placed is told of by its lines alone.
        placed = described.ok() && reader.place_track(std::move(text)).ok();
        break;
    case Container::toc:
        described = describe_toc_at(reader, description, text);
        placed = described.ok() && reader.place_track(std::move(text)).ok();
        break;
    case Container::chd:
        described = describe_chd_at(reader, description);
        break;
    case Container::raw_track:
        description = disc::describe_alone(disc::DiscForm::raw_track);
        break;
    case Container::image:
        description = disc::describe_alone(disc::DiscForm::data_image);
        break;
    }
    if (described.ok() && placed) {
        described = describe_data(reader, options, description);
    }
    if (const Result closed = reader.close(); !closed.ok() && described.ok()) {
        return closed;
    }
    return described;
}

} // namespace quarlow::disc_reading
