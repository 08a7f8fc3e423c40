/*
 * Checks the raw Mode 1 sectors of the tracks that a sheet, a TOC or a lone track file describes,
 * and gathers a verdict for each track. For a sheet or a TOC, the named files are opened and
 * measured, the disc code places the tracks as runs, and the raw runs go to check_run(). A lone
 * track file gets a single run, built from its size and headers. An error ends the walk at once
 * and leaves the verdicts gathered so far in the vector.
 */
#include "disc_reading/verify_tracks.hpp"

#include "disc/raw_track.hpp"
#include "disc/track_places.hpp"
#include "disc/wav.hpp"
#include "disc_reading/track_check.hpp"
#include "system/file_system.hpp"
#include "text/letter_case.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

namespace quarlow::disc_reading {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

constexpr auto raw = disc::TrackMode::mode1_2352;

// The files a container names, each opened once, as it names them.
class NamedFiles {
public:
    NamedFiles(const DataTrackReader& reader, const std::vector<std::string>& names)
        : reader_(reader), names_(names) {}

    Result open(std::size_t file, const work::Source*& source) {
        auto& opened = opened_[file];
        if (!opened.file.is_open()) {
            if (const Result result = reader_.open_named_file(names_[file], opened); !result.ok()) {
                // operator[] has already made the entry; without the erase, a file that failed to
                // open would stay in the map.
                opened_.erase(file);
                return result;
            }
        }
        source = &opened;
        return {};
    }

private:
    const DataTrackReader& reader_;
    const std::vector<std::string>& names_;
    // A map, since open() hands out pointers into it: its entries stay where they are when others
    // are added or erased. The pointers last as long as this object.
    std::map<std::size_t, work::Source> opened_;
};

// The bytes a sheet's file gives its tracks: a BINARY or MOTOROLA file's size, a WAVE file's
// samples; none for a kind whose samples are not read here (MP3, OGG, FLAC, ...).
Result file_bytes(const disc::CueFile& named, const work::Source& source,
                  std::optional<std::uint64_t>& bytes) {
    if (named.type == "BINARY" || named.type == "MOTOROLA") {
        bytes = source.entry.size;
        return {};
    }
    // A kind not read here is no failure: its length stays empty, and the placing is given it so.
    if (named.type != "WAVE") {
        bytes.reset();
        return {};
    }
    system::Error failure;
    const auto wav = disc::read_wav(
        [&](std::uint64_t offset, std::span<std::uint8_t> into) {
            std::size_t got = 0;
            if (const system::Error e = file_system::read_at(source.file, offset, into, got);
                e.failed()) {
                // The callback returns just a count, so the error is set aside here. It is looked
                // at before wav.samples, or a failed read could be reported as a fault of the WAV
                // file's contents.
                failure = e;
            }
            return got;
        },
        source.entry.size);
    if (failure.failed()) {
        return failed(Failure::cannot_read, source.path, failure);
    }
    if (!wav.samples) {
        return failed(Failure::cannot_read, source.path,
                      system::own_reason(wav.error.empty() ? "it is no WAV file" : wav.error));
    }
    bytes = wav.samples->size;
    return {};
}

// Checks the run's sectors into the verdict of its track, the last of verdicts or a new one.
Result check_run(const disc::StoredRun& run, const work::Source& source, const std::string& name,
                 std::vector<TrackVerdict>& verdicts, const PieceVisitor& visit) {
    // A track may be stored in several runs. They share a verdict while they follow one another,
    // so the runs must come grouped by track.
    if (verdicts.empty() || verdicts.back().number != run.track) {
        verdicts.push_back({run.track, name, 0, 0, {}});
    }
    TrackVerdict& verdict = verdicts.back();
    // Blocks below 0 are the pregap: a run from block -150 has 150 sectors in which all zeros
    // pass.
    const std::uint64_t silent = run.block < 0 ? static_cast<std::uint64_t>(-run.block) : 0;
    TrackCheck checked =
        check_track(source.file, run.offset, run.sectors, run.address, silent, visit);
    if (checked.error.failed()) {
        return failed(Failure::cannot_read, source.path, checked.error);
    }
    verdict.sectors += run.sectors;
    verdict.bad += checked.bad;
    // The list ends at 10 entries for a track while bad counts on. A block is found by its
    // distance from the run's first address: with run.block -150 and run.address 1000, a bad
    // sector at 1200 is block 50.
    for (const disc::BadSector& sector : checked.first_bad) {
        if (verdict.first_bad.size() < first_bad_kept) {
            verdict.first_bad.push_back(
                {sector.address, run.block + (sector.address - run.address), sector.wrong});
        }
    }
    return {};
}

// The visitor for the runs of the file that holds the first data track, none for the others.
const PieceVisitor& visitor_for(const DataTrackReader& reader, const std::string& file,
                                const PieceVisitor& visit) {
    // Static, because a reference to it is returned. Offsets count within one file, so the visitor
    // must not be given another file's pieces.
    static const PieceVisitor none;
    return file == reader.place().file ? visit : none;
}

Result verify_sheet(const DataTrackReader& reader, const disc::CueSheet& sheet,
                    std::vector<TrackVerdict>& verdicts, const PieceVisitor& visit) {
    std::vector<std::string> names;
    for (const disc::CueFile& file : sheet.files) {
        names.push_back(file.name);
    }
    NamedFiles files(reader, names);
    // The lengths of the files up to the last that holds a raw track.
    std::size_t needed = 0;
    // With a raw track in file 0 and audio in files 1 and 2, needed is 1 and the audio files stay
    // unopened. Files before the raw one are opened whatever they hold, as the placing takes their
    // lengths. The last raw track sets the value, so this counts on tracks in file order.
    for (const disc::CueTrack& track : sheet.tracks) {
        if (track.mode == raw) {
            needed = track.file + 1;
        }
    }
    std::vector<std::optional<std::uint64_t>> lengths(sheet.files.size());
    for (std::size_t i = 0; i < needed; ++i) {
        const work::Source* source = nullptr;
        if (const Result opened = files.open(i, source); !opened.ok()) {
            return opened;
        }
        if (const Result told = file_bytes(sheet.files[i], *source, lengths[i]); !told.ok()) {
            return told;
        }
    }
    const disc::TrackPlacing placing = disc::place_sheet_tracks(sheet, lengths, raw);
    if (!placing.error.empty()) {
        return failed(Failure::cannot_read, reader.source().path,
                      system::own_reason(placing.error));
    }
    for (const disc::StoredRun& run : placing.runs) {
        if (run.mode != raw) {
            continue;
        }
        const work::Source* source = nullptr;
        if (const Result opened = files.open(run.file, source); !opened.ok()) {
            return opened;
        }
        // A CHD's tracks are in no file of the user's.
        const std::string& name =
            reader.container() == Container::chd ? reader.source().path : names[run.file];
        // The visitor is chosen by the container's own name for the file, as name is the path of
        // the CHD itself where there is one.
        if (const Result checked = check_run(run, *source, name, verdicts,
                                             visitor_for(reader, names[run.file], visit));
            !checked.ok()) {
            return checked;
        }
    }
    return {};
}

Result verify_toc(const DataTrackReader& reader, const disc::Toc& toc,
                  std::vector<TrackVerdict>& verdicts, const PieceVisitor& visit) {
    NamedFiles files(reader, toc.files);
    std::vector<std::optional<std::uint64_t>> sizes;
    for (std::size_t i = 0; i < toc.files.size(); ++i) {
        const work::Source* source = nullptr;
        if (const Result opened = files.open(i, source); !opened.ok()) {
            return opened;
        }
        // cdrdao takes a file named .wav for its samples, as a sheet's WAVE.
        const std::string& name = toc.files[i];
        const bool wav = text::ends_in_any_case(name, ".wav");
        std::optional<std::uint64_t> size;
        if (const Result told = file_bytes({name, wav ? "WAVE" : "BINARY"}, *source, size);
            !told.ok()) {
            return told;
        }
        sizes.push_back(size);
    }
    const disc::TrackPlacing placing = disc::place_toc_tracks(toc, sizes);
    if (!placing.error.empty()) {
        return failed(Failure::cannot_read, reader.source().path,
                      system::own_reason(placing.error));
    }
    for (const disc::StoredRun& run : placing.runs) {
        if (run.mode != raw) {
            continue;
        }
        // check_track() steps 2352 bytes from sector to sector, so larger blocks would put it out
        // of step after the first. The mode test comes before this, so an audio run with
        // sub-channel data does not end the check.
        if (run.subchannel) {
            return failed(Failure::cannot_read, reader.source().path,
                          system::own_reason("track " + std::to_string(run.track) +
                                             " holds sub-channel data in its blocks, which the "
                                             "check of its sectors does not read"));
        }
        const work::Source* source = nullptr;
        if (const Result opened = files.open(run.file, source); !opened.ok()) {
            return opened;
        }
        if (const Result checked = check_run(run, *source, toc.files[run.file], verdicts,
                                             visitor_for(reader, toc.files[run.file], visit));
            !checked.ok()) {
            return checked;
        }
    }
    return {};
}

// A track file read alone: every whole sector of it, from the first, its address told by its
// headers where its data begins.
Result verify_raw_track(const DataTrackReader& reader, std::vector<TrackVerdict>& verdicts,
                        const PieceVisitor& visit) {
    const work::Source& source = reader.track_source();
    const disc::DataTrackPlace& place = reader.place();
    std::array<std::uint8_t, 3 * disc::raw_sector_size> first{};
    std::size_t got = 0;
    if (const system::Error error = file_system::read_at(source.file, place.offset, first, got);
        error.failed()) {
        return failed(Failure::cannot_read, source.path, error);
    }
    const auto index1 = disc::header_address(std::span(first).first(got));
    const auto pregap = static_cast<std::uint32_t>(place.pregap);
    disc::StoredRun run;
    run.track = 0;
    run.mode = raw;
    // The division drops part of a sector at the file's end: 10 sectors and 100 bytes count as 10.
    run.sectors = source.entry.size / disc::raw_sector_size;
    // The file begins pregap sectors before its data: a header address of 1000 with a pregap of
    // 150 gives 850. With no address found, or one below the pregap, 0 is taken, which keeps the
    // unsigned subtraction from wrapping.
    run.address = index1 && *index1 >= pregap ? *index1 - pregap : 0;
    run.block = -static_cast<std::int64_t>(place.pregap);
    return check_run(run, source, source.path, verdicts, visit);
}

} // namespace

Result verify_tracks(const DataTrackReader& reader, std::vector<TrackVerdict>& verdicts,
                     const PieceVisitor& visit) {
    // Old verdicts must go first, as check_run() looks at the last entry to continue a track.
    verdicts.clear();
    if (reader.sheet()) {
        return verify_sheet(reader, *reader.sheet(), verdicts, visit);
    }
    if (reader.toc()) {
        return verify_toc(reader, *reader.toc(), verdicts, visit);
    }
    if (reader.container() == Container::raw_track) {
        return verify_raw_track(reader, verdicts, visit);
    }
    // For a container of another kind no sector is checked: the result is success with no
    // verdicts.
    return {};
}

std::uint64_t bad_sectors(const std::vector<TrackVerdict>& verdicts) {
    std::uint64_t bad = 0;
    for (const TrackVerdict& verdict : verdicts) {
        // Sums the full counts, as first_bad holds at most 10 sectors of a track.
        bad += verdict.bad;
    }
    return bad;
}

} // namespace quarlow::disc_reading
