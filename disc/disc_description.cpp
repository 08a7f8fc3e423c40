/*
 * Turns a CUE sheet, a TOC, a CHD's sheet or a disc plan into a list of features, each with its
 * line and track. The functions for the containers fill a Describer through helpers that add what
 * they find, and done() hands over the sorted result. For sheets and CHDs, file_bytes reduces the
 * files' facts to byte counts, track_frames turns those into frames, and add_length judges them; a
 * TOC's track is summed from its parts. describe_plan writes its text and reads it back, so a
 * planned disc goes through the same checks. Lines and facts must run parallel to the tracks and
 * files they belong to.
 */
#include "disc/disc_description.hpp"

#include "disc/sector.hpp"
#include "text/format.hpp"

#include <algorithm>

namespace quarlow::disc {

namespace {

using text::format;
using enum Subject;

// The header of a WAVE file that parses nothing: RIFF, fmt and data, 44 bytes.
constexpr std::uint64_t plain_wave_header = 44;
// The pregap longest that every recorder takes.
constexpr std::uint32_t longest_pregap = 3 * frames_per_second;

// Modes that pass here go unreported; any other, MODE1/2048 among them, becomes a track_mode
// feature with the mode as its detail.
bool baseline_mode(TrackMode mode) {
    return mode == TrackMode::audio || mode == TrackMode::mode1_2352;
}

std::string quoted(const std::string& name) {
    return "\"" + name + "\"";
}

std::string track_word(unsigned number) {
    return format("TRACK %02u", number);
}

// Collects features in whatever order the helpers find them and sorts them once at the end. done()
// moves the description out, so nothing may be added or read after it.
class Describer {
public:
    explicit Describer(DiscForm form) { description_.form = form; }

    void add(Subject subject, std::size_t line, unsigned track, std::string what,
             std::string detail = {}, std::uint64_t count = 0) {
        description_.features.push_back(
            {subject, line, track, std::move(what), std::move(detail), count});
    }

    // The features in the order of their lines, the disc's own first.
    DiscDescription done() {
        std::ranges::stable_sort(description_.features, {}, &Feature::line);
        return std::move(description_);
    }

    // Gives access for what add() does not take: the sheet's FILE lines, and a Feature built
    // elsewhere.
    DiscDescription& description() { return description_; }

private:
    DiscDescription description_;
};

// The frames from each track's INDEX 01 to its end in its file, where the file's bytes are known:
// to the next track of the file, or the file's end (a frame that is not whole counted as one).
std::vector<std::optional<std::uint64_t>>
track_frames(const CueSheet& sheet, std::span<const std::optional<std::uint64_t>> file_bytes) {
    const auto& tracks = sheet.tracks;
    // An entry stays empty where the length can't be known, and add_length then skips the track
    // instead of taking it as 0 frames long.
    std::vector<std::optional<std::uint64_t>> frames(tracks.size());
    for (std::size_t file = 0; file < sheet.files.size(); ++file) {
        std::uint64_t begins = 0; // the byte of the track's first index in the file
        const CueTrack* previous = nullptr;
        std::vector<std::size_t> in_file;
        std::vector<std::uint64_t> firsts;
        bool placed = true;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const CueTrack& track = tracks[i];
            if (track.file != file) {
                continue;
            }
            // value_or evaluates its argument even when there is an INDEX 00, so every track
            // passed in must have an INDEX 01.
            const std::uint32_t first = track.index0.value_or(*track.index1);
            if (previous == nullptr) {
                begins = std::uint64_t{first} * sector_size(track.mode);
            } else {
                const std::uint32_t before = previous->index0.value_or(*previous->index1);
                // Times that run backwards would wrap the unsigned difference below. The whole
                // file is given up, because each position builds on the one before; other files
                // are still measured.
                if (first < before) {
                    placed = false;
                    break;
                }
                // The frames between two tracks belong to the previous one and count at its sector
                // size, which may differ within a file. After MODE1/2048 from frame 0, an audio
                // track whose INDEX 00 is at frame 1000 begins at byte 1000 * 2048 = 2048000.
                begins += std::uint64_t{first - before} * sector_size(previous->mode);
            }
            in_file.push_back(i);
            firsts.push_back(begins);
            previous = &track;
        }
        if (!placed) {
            continue;
        }
        for (std::size_t k = 0; k < in_file.size(); ++k) {
            const CueTrack& track = tracks[in_file[k]];
            const std::uint32_t size = sector_size(track.mode);
            // The stretch from INDEX 00 to INDEX 01 counts at this track's own sector size: if
            // that audio track has INDEX 01 at frame 1150, it is 150 * 2352 = 352800 bytes further
            // on, at byte 2400800.
            const std::uint64_t index1 =
                firsts[k] +
                std::uint64_t{*track.index1 - track.index0.value_or(*track.index1)} * size;
            // Only the last track in a file needs the file's size. The others end where the next
            // one's first index begins, so they are measured even when the size is unknown.
            std::optional<std::uint64_t> end;
            if (k + 1 < in_file.size()) {
                end = firsts[k + 1];
            } else if (file < file_bytes.size() && file_bytes[file]) {
                end = *file_bytes[file];
            }
            // An end at or before INDEX 01 gives 0 frames, which is a known length, so add_length
            // can still report the track as short.
            if (end) {
                frames[in_file[k]] = *end > index1 ? (*end - index1 + size - 1) / size : 0;
            }
        }
    }
    return frames;
}

// The bytes of each file that its tracks take: a WAVE file's samples, any other file's size;
// none where that is not known, or where the samples are no CD audio, whose length in sectors a
// player that converts them would not count so.
std::vector<std::optional<std::uint64_t>> file_bytes(std::span<const FileFacts> files) {
    std::vector<std::optional<std::uint64_t>> bytes;
    // Each file gets an entry, empty or not, because track_frames looks the sizes up by the file's
    // index.
    for (const FileFacts& file : files) {
        if (!file.found || (file.wave && !file.wave->not_cd_audio.empty())) {
            bytes.emplace_back();
        } else if (file.wave) {
            bytes.emplace_back(file.wave->samples);
        } else {
            bytes.emplace_back(file.size);
        }
    }
    return bytes;
}

// A track's length, from INDEX 01 to the end of its sectors and its post-gap, as recorders count
// it, where it is shorter than a track may be.
void add_length(Describer& d, std::size_t line, unsigned number,
                std::optional<std::uint64_t> frames, std::uint32_t postgap) {
    if (!frames) {
        return;
    }
    // The post-gap can save a track from being short: 250 frames with a post-gap of 100 are judged
    // as 350.
    const std::uint64_t length = *frames + postgap;
    if (length < shortest_track) {
        d.add(short_track, line, number,
              "track " + std::to_string(number) + ", which lasts " +
                  seconds_text(static_cast<std::uint32_t>(length)));
    }
}

void add_pregap_length(Describer& d, std::size_t line, unsigned number, std::uint64_t frames) {
    // At 75 frames a second the limit is 225 frames, itself still accepted; 226 is the first to be
    // reported, as "3.01 seconds (226 frames)".
    if (frames > longest_pregap) {
        d.add(long_pregap, line, number,
              "track " + std::to_string(number) + "'s pregap of " +
                  seconds_text(static_cast<std::uint32_t>(frames)));
    }
}

void describe_sheet_files(Describer& d, const CueSheet& sheet, const CueLines& lines,
                          std::span<const FileFacts> files) {
    for (std::size_t i = 0; i < sheet.files.size(); ++i) {
        const CueFile& file = sheet.files[i];
        const std::size_t line = lines.files[i];
        unsigned first_track = 0;
        bool audio = false;
        // The file's first track in sheet order stands for it in the features below; a file that
        // no track uses keeps 0, the value for none.
        for (const CueTrack& track : sheet.tracks) {
            if (track.file == i) {
                first_track = first_track == 0 ? track.number : first_track;
                audio = audio || track.mode == TrackMode::audio;
            }
        }
        const std::string what = "FILE " + quoted(file.name) + " " + file.type;
        // files may be shorter than the sheet's list. Without facts the checks on the name and the
        // type still run, and those on the file itself are left out.
        const FileFacts* facts = i < files.size() ? &files[i] : nullptr;
        if (facts != nullptr && !facts->found) {
            d.add(missing_file, line, first_track, what, facts->missing);
        }
        // These checks are independent, so one FILE line can give several features: a BINARY file
        // of audio with both kinds of slash in its name gives three, besides a missing_file if it
        // was not found.
        if (file.type != "BINARY") {
            d.add(file_type, line, first_track, what, file.type);
        }
        if (file.name.find('/') != std::string::npos) {
            d.add(folder_in_name, line, first_track, what);
        }
        if (file.name.find('\\') != std::string::npos) {
            d.add(backslash_in_name, line, first_track, what);
        }
        if (file.type == "BINARY" && audio) {
            d.add(binary_audio, line, first_track, what);
        }
        if (facts == nullptr || !facts->wave) {
            continue;
        }
        const WaveFacts& wave = *facts->wave;
        // Further chunks ahead of the samples move them past byte 44, where software that skips a
        // fixed header would still begin to read.
        if (wave.samples_at != plain_wave_header) {
            d.add(wave_header, line, first_track,
                  what + format(", its samples from byte %llu",
                                static_cast<unsigned long long>(wave.samples_at)));
        }
        // CD audio comes in sectors of 2352 bytes: 23620 bytes of samples are 10 sectors and 100
        // bytes over, so they are reported.
        if (wave.samples % raw_sector_size != 0) {
            d.add(wave_sectors, line, first_track,
                  what + format(", of %llu bytes of samples",
                                static_cast<unsigned long long>(wave.samples)));
        }
        if (!wave.not_cd_audio.empty()) {
            d.add(wave_format, line, first_track, what + ", " + wave.not_cd_audio);
        }
    }
}

void describe_numbers(Describer& d, const CueSheet& sheet, const CueLines& lines) {
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const unsigned number = sheet.tracks[i].number;
        const std::size_t line = lines.tracks[i].track;
        if (i == 0 && number != 1) {
            d.add(track_number_gap, line, number, track_word(number) + ", the first");
        } else if (i > 0) {
            const unsigned before = sheet.tracks[i - 1].number;
            // An equal number counts as out of order, not as a gap. Each track is compared with
            // its neighbour alone, so in 1, 5, 3, 4 the 5 is a gap, the 3 is out of order and the
            // 4 passes.
            if (number <= before) {
                d.add(track_order, line, number,
                      track_word(number) + " after " + track_word(before));
            } else if (number > before + 1) {
                d.add(track_number_gap, line, number,
                      track_word(number) + " after " + track_word(before));
            }
        }
        // i counts from 0, so this is the first track over the limit: the feature comes once, at
        // that track's line, with the count of all tracks.
        if (i == most_tracks) {
            d.add(too_many_tracks, line, number, format("%zu tracks", sheet.tracks.size()), {},
                  sheet.tracks.size());
        }
    }
}

void describe_sheet_tracks(Describer& d, const CueSheet& sheet, const CueLines& lines,
                           std::span<const FileFacts> files) {
    const auto bytes = file_bytes(files);
    // One entry for each track in the sheet's order, so that frames[i] below belongs to tracks[i].
    const auto frames = track_frames(sheet, bytes);
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& track = sheet.tracks[i];
        const CueTrackLines& at = lines.tracks[i];
        const std::string mode(mode_text(track.mode));
        if (!baseline_mode(track.mode)) {
            d.add(track_mode, at.track, track.number, track_word(track.number) + " " + mode, mode);
        }
        if (track.pregap != 0) {
            d.add(pregap_line, at.pregap, track.number, "PREGAP " + msf_text(track.pregap));
        }
        if (track.postgap != 0) {
            d.add(postgap_line, at.postgap, track.number, "POSTGAP " + msf_text(track.postgap));
        }
        if (track.pregap != 0 && track.index0) {
            d.add(pregap_and_index0, at.pregap, track.number,
                  "PREGAP " + msf_text(track.pregap) + " and INDEX 00 in " +
                      track_word(track.number));
        }
        // The TRACK line stands in when no INDEX 01 is among the lines.
        std::size_t index1_line = at.track;
        for (const CueIndexLine& index : at.indexes) {
            if (index.number == 1) {
                index1_line = index.line;
            } else if (index.number >= 2) {
                d.add(later_index, index.line, track.number,
                      format("INDEX %02u ", index.number) + msf_text(index.frames));
            }
        }
        // The whole pregap is what PREGAP makes up plus what lies between INDEX 00 and INDEX 01.
        // PREGAP 00:02:00 with indexes at 00:10:00 and 00:12:00 comes to 150 + 150 = 300 frames,
        // over the limit though neither half is.
        add_pregap_length(d, track.pregap != 0 ? at.pregap : index1_line, track.number,
                          std::uint64_t{track.pregap} + *track.index1 -
                              track.index0.value_or(*track.index1));
        add_length(d, at.track, track.number, frames[i], track.postgap);
    }
}

// Whatever is not zeros counts as a file's part, a wider test than the comparison with
// Source::file made before a size is looked up.
bool is_file(const TocPart& part) {
    return part.source != TocPart::Source::zeros;
}

void describe_toc_track(Describer& d, const TocTrack& track, const TocTrackLines& at,
                        unsigned number, std::span<const std::string> names,
                        std::span<const FileFacts> files) {
    const std::string mode(mode_text(track.mode));
    if (!baseline_mode(track.mode)) {
        d.add(track_mode, at.track, number, "TRACK " + std::string(toc_mode_word(track.mode)),
              mode);
    }
    // A track with no parts at all is reported too, since none_of holds for an empty list.
    if (std::ranges::none_of(track.parts, is_file)) {
        d.add(toc_track_without_file, at.track, number, "track " + std::to_string(number));
    }
    // Where INDEX 01 is: after the parts of the pregap, or pregap_frames blocks in.
    const std::uint64_t block = track.block_size();
    std::size_t pregap_parts = track.pregap_parts;
    std::uint64_t pregap_frames = track.pregap_frames;
    if (at.start != 0 && at.start_timed && pregap_parts == 0) {
        // The parts that begin before START's time hold the pregap.
        std::uint64_t covered = 0;
        // With START at 150 blocks and parts of 100 blocks each, the first covers 100 and the
        // second 200, so both count as the pregap's.
        while (pregap_parts < track.parts.size() && covered < pregap_frames * block) {
            // A part with no stated length ends the walk, as its substitute exceeds any real
            // pregap; half the maximum leaves room for the sum not to wrap.
            covered += track.parts[pregap_parts].bytes.value_or(UINT64_MAX / 2);
            ++pregap_parts;
        }
    } else {
        // Otherwise the count of parts decides, and the frames are summed from their bytes; no
        // parts give 0.
        pregap_frames = 0;
        for (std::size_t i = 0; i < pregap_parts; ++i) {
            pregap_frames += track.parts[i].bytes.value_or(0) / block;
        }
    }
    const auto pregap_from_file =
        std::any_of(track.parts.begin(),
                    track.parts.begin() + static_cast<std::ptrdiff_t>(pregap_parts), is_file);
    // One START gives at most one of these three, the first that fits, so a pregap with a file's
    // part in it is not also reported as one that no file holds.
    if (at.start != 0 && !at.start_timed) {
        d.add(toc_start_without_time, at.start, number, "START, without a time");
    } else if (at.start != 0 && pregap_from_file) {
        d.add(toc_pregap_in_file, at.start, number,
              "START " + msf_text(static_cast<std::uint32_t>(pregap_frames)) +
                  ", after a file's part");
    } else if (at.start != 0 && pregap_frames != 0) {
        d.add(toc_zero_pregap, at.start, number,
              "a pregap of " + seconds_text(static_cast<std::uint32_t>(pregap_frames)) +
                  " that no file holds");
    }
    const bool has_file = std::ranges::any_of(track.parts, is_file);
    // Every part's blocks, where each one's length is known, less those of the pregap.
    bool known = true;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < track.parts.size(); ++i) {
        const TocPart& part = track.parts[i];
        const std::size_t line = at.parts[i];
        if (is_file(part) && !part.bytes) {
            d.add(toc_file_without_length, line, number,
                  "FILE " + quoted(part.file) + ", to its end");
        }
        // Zeros in the pregap's parts are left to the START checks above, and a track of nothing
        // but zeros has already been reported as toc_track_without_file.
        if (i >= pregap_parts && !is_file(part) && has_file) {
            d.add(toc_zeros_after_start, line, number,
                  "SILENCE or ZERO " +
                      msf_text(static_cast<std::uint32_t>(part.bytes.value_or(0) / block)) +
                      (at.start != 0 ? " after START" : ", in a track with no START"));
        }
        std::optional<std::uint64_t> bytes = part.bytes;
        // A part that runs to its file's end is measured by the file's size less its offset. A
        // name that is not found gives the index names.size(), which the check against
        // files.size() turns away when the two run parallel; an offset past the end leaves the
        // length unknown instead of wrapping.
        if (!bytes && part.source == TocPart::Source::file) {
            const auto named =
                static_cast<std::size_t>(std::ranges::find(names, part.file) - names.begin());
            if (named < files.size() && files[named].found && files[named].size >= part.offset) {
                bytes = files[named].size - part.offset;
            }
        }
        // One part of unknown length spoils the total, so known stays false from then on and the
        // track's length is not judged.
        known = known && bytes.has_value();
        // Each part is rounded up alone: two parts of 2353 bytes at 2352 to a block count as 2
        // blocks each, 4 in all.
        total += bytes.value_or(0) / block + (bytes.value_or(0) % block != 0 ? 1 : 0);
    }
    add_pregap_length(d, at.start, number, pregap_frames);
    if (known) {
        // min keeps the subtraction from wrapping when START lies beyond the parts. The post-gap
        // is 0 because zeros at the track's end are parts of it, already in total.
        add_length(d, at.track, number, total - std::min(total, pregap_frames), 0);
    }
}

} // namespace

Feature folder_sheets_feature(std::span<const std::string> folder_sheets) {
    std::string names;
    // The first name follows a colon and later ones a comma, so an empty list leaves just "0 CUE
    // sheets in its folder".
    for (const std::string& name : folder_sheets) {
        names += (names.empty() ? ": " : ", ") + name;
    }
    return {.subject = sheets_in_folder,
            .what = format("%zu CUE sheet%s in its folder", folder_sheets.size(),
                           folder_sheets.size() == 1 ? "" : "s") +
                    names,
            .detail = {},
            .count = folder_sheets.size()};
}

DiscDescription describe_sheet(const CueSheet& sheet, const CueLines& lines,
                               std::uint64_t text_bytes, std::span<const FileFacts> files,
                               std::span<const std::string> folder_sheets) {
    Describer d(DiscForm::cue_sheet);
    d.description().file_lines = lines.files;
    d.add(cue_sheet, 0, 0, "a CUE sheet");
    if (sheet.files.size() > 1) {
        // Stands at the second FILE line, the one that makes the files several.
        d.add(several_files, lines.files[1], 0, format("%zu FILE lines", sheet.files.size()), {},
              sheet.files.size());
    }
    d.add(sheet_bytes, 0, 0,
          format("a sheet of %llu bytes", static_cast<unsigned long long>(text_bytes)), {},
          text_bytes);
    d.description().features.push_back(folder_sheets_feature(folder_sheets));
    describe_sheet_files(d, sheet, lines, files);
    describe_numbers(d, sheet, lines);
    describe_sheet_tracks(d, sheet, lines, files);
    return d.done();
}

DiscDescription describe_toc(const Toc& toc, std::span<const TocTrackLines> lines,
                             std::span<const FileFacts> files) {
    Describer d(DiscForm::toc);
    // Subject:: is needed here, because the parameter toc hides the enumerator that using enum
    // brings in.
    d.add(Subject::toc, 0, 0, "a TOC");
    for (std::size_t i = 0; i < toc.files.size() && i < files.size(); ++i) {
        if (files[i].found) {
            continue;
        }
        // The line of the first part that names it.
        for (std::size_t t = 0; t < toc.tracks.size(); ++t) {
            const auto& parts = toc.tracks[t].parts;
            // Matches parts by file name; the position found also picks the line, as
            // lines[t].parts runs parallel to parts.
            const auto named = std::ranges::find(parts, toc.files[i], &TocPart::file);
            if (named != parts.end()) {
                d.add(missing_file, lines[t].parts[named - parts.begin()],
                      static_cast<unsigned>(t + 1), "FILE " + quoted(toc.files[i]),
                      files[i].missing);
                // One feature is enough for a missing file, however many parts use it.
                break;
            }
        }
    }
    // A track's number is its place in the TOC, counted from 1.
    for (std::size_t t = 0; t < toc.tracks.size(); ++t) {
        describe_toc_track(d, toc.tracks[t], lines[t], static_cast<unsigned>(t + 1), toc.files,
                           files);
    }
    return d.done();
}

DiscDescription describe_chd(const CueSheet& sheet, std::span<const FileFacts> files) {
    Describer d(DiscForm::chd);
    d.add(chd, 0, 0, "a CHD");
    const auto frames = track_frames(sheet, file_bytes(files));
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& track = sheet.tracks[i];
        const std::string mode(mode_text(track.mode));
        if (!baseline_mode(track.mode)) {
            d.add(track_mode, 0, track.number,
                  "track " + std::to_string(track.number) + ", " + mode, mode);
        }
        if (track.pregap != 0) {
            d.add(chd_unstored_pregap, 0, track.number,
                  "track " + std::to_string(track.number) + "'s pregap of " +
                      seconds_text(track.pregap) + ", which it holds no sector of");
        }
        add_pregap_length(d, 0, track.number,
                          std::uint64_t{track.pregap} + *track.index1 -
                              track.index0.value_or(*track.index1));
        add_length(d, 0, track.number, frames[i], track.postgap);
    }
    return d.done();
}

// Any form other than raw_track is described as a data image, so only those two make sense here.
DiscDescription describe_alone(DiscForm form) {
    Describer d(form);
    d.add(form == DiscForm::raw_track ? raw_track : data_image, 0, 0,
          form == DiscForm::raw_track ? "a track file of raw sectors" : "a data image");
    return d.done();
}

// Features carry the line numbers of the text as it will be written, because the plan is rendered
// and parsed again. The results are used unchecked, so a plan's own text has to read back.
DiscDescription describe_plan(const DiscPlan& plan, GivenFile given) {
    // What each file the sheet or the TOC names will hold: a file of the disc, or for the cooked
    // layout the data image itself, its blocks.
    const auto facts_of_name = [&](const std::string& name) {
        FileFacts facts;
        // A file of the disc is taken before a data track that names the same file.
        for (const PlannedFile& file : plan.files) {
            if (file.name == name) {
                facts.found = true;
                facts.size = file.bytes();
                return facts;
            }
        }
        // The image's size follows from its blocks: a content of 1000 blocks of 2048 bytes makes
        // 2048000.
        for (const PlannedTrack& track : plan.tracks) {
            if (track.kind == TrackKind::data && track.file == name) {
                facts.found = true;
                facts.size = std::uint64_t{track.content} * block_size;
                return facts;
            }
        }
        facts.missing = std::string(not_there);
        return facts;
    };
    if (given == GivenFile::toc) {
        const TocReading reading = read_toc(toc_text(plan));
        std::vector<FileFacts> facts;
        for (const std::string& name : reading.toc->files) {
            facts.push_back(facts_of_name(name));
        }
        return describe_toc(*reading.toc, reading.lines, facts);
    }
    // Rendered ahead of the CHD branch because a CHD is described from this sheet too.
    const std::string text = cue_sheet_text(plan.sheet);
    const CueReading reading = read_cue_sheet(text, Numbering::as_written);
    std::vector<FileFacts> facts;
    for (const CueFile& file : reading.sheet->files) {
        facts.push_back(facts_of_name(file.name));
    }
    if (given == GivenFile::chd) {
        return describe_chd(*reading.sheet, facts);
    }
    // The disc's sheet, alone in the folder as far as the plan knows.
    const std::string sheet_name = plan.files.back().name;
    // plan.files must end with the sheet, whose name is taken from there. The span views the local
    // sheet_name, which lives until the call returns.
    return describe_sheet(*reading.sheet, reading.lines, text.size(), facts,
                          std::span(&sheet_name, 1));
}

} // namespace quarlow::disc
