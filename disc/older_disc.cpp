#include "disc/older_disc.hpp"

#include "text/letter_case.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/sector.hpp"
#include "disc/toc_reader.hpp"

#include <algorithm>

namespace quarlow::disc {

namespace {

constexpr std::string_view track_endings[] = {raw_ending, toc_audio_ending};

void add(std::vector<std::string>& names, const std::string& name) {
    if (std::ranges::find(names, name) == names.end()) {
        names.push_back(name);
    }
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::ranges::find(names, name) != names.end();
}

// The name as it is in the sheet's folder: "./d.bin" is "d.bin".
std::string local_name(std::string_view name) {
    while (name.starts_with("./")) {
        name.remove_prefix(2);
    }
    return std::string(name);
}

} // namespace

bool in_disc_naming(std::string_view disc_name, std::string_view name, bool ignore_case) {
    const auto as_compared = [&](std::string_view text) {
        return ignore_case ? text::lower_case(text) : std::string(text);
    };
    const std::string disc = as_compared(disc_name);
    const std::string track = as_compared(track_word);
    std::string rest = as_compared(name);
    if (!rest.starts_with(disc)) {
        return false;
    }
    rest.erase(0, disc.size());
    if (rest == raw_ending || rest == toc_ending) {
        return true;
    }
    if (!rest.starts_with(track)) {
        return false;
    }
    rest.erase(0, track.size());
    const bool two_digits = rest.size() > 3 && rest[0] >= '0' && rest[0] <= '9' && rest[1] >= '0' &&
                            rest[1] <= '9' && rest.substr(0, 2) != "00" && rest[2] == ')';
    return two_digits &&
           std::ranges::find(track_endings, rest.substr(3)) != std::end(track_endings);
}

namespace {

std::vector<std::string> images_of(const CueSheet& sheet) {
    std::vector<std::string> names;
    for (const CueTrack& track : sheet.tracks) {
        if (sector_size(track.mode) != raw_sector_size) {
            add(names, sheet.files[track.file].name);
        }
    }
    return names;
}

std::string track_text(std::size_t index) {
    return "track " + std::to_string(index + 1);
}

// The disc of this program's that a sheet could be: its name as its files have it, and the
// inputs of a plan of its layout and tracks, the sizes yet to be found.
struct Shape {
    std::string name;
    DiscInputs inputs;
    std::string why; // where it can be none
};

Shape shape_of(std::string_view disc_name, const CueSheet& sheet, bool ignore_case) {
    Shape shape;
    const std::size_t count = sheet.tracks.size();
    const auto data = [&](std::size_t i) { return sheet.tracks[i].mode != TrackMode::audio; };
    if (count < 2) {
        shape.why = "it has " + std::to_string(count) + " track" + (count == 1 ? "" : "s") +
                    ", and such a disc two at least";
        return shape;
    }
    if (data(0)) {
        shape.why = "its track 1 is a data track";
        return shape;
    }
    if (!data(1)) {
        shape.why = "its track 2 is an audio track";
        return shape;
    }
    for (std::size_t i = 2; i + 1 < count; ++i) {
        if (data(i)) {
            shape.why = "its " + track_text(i) + " is a data track before an audio track";
            return shape;
        }
    }
    DiscInputs& inputs = shape.inputs;
    inputs.second_data_track = count > 2 && data(count - 1);
    inputs.layout =
        std::ranges::any_of(
            sheet.tracks, [](const CueTrack& track) { return track.mode == TrackMode::mode1_2048; })
            ? Layout::cooked
        : sheet.files.size() == 1 ? Layout::single
                                  : Layout::split;
    // The name its files are named after, where it is this disc's in the folder's eyes; else the
    // disc's own, so that the files show where they differ.
    const std::string first = sheet.files[sheet.tracks[0].file].name;
    const std::string ending = inputs.layout == Layout::single
                                   ? std::string(raw_ending)
                                   : std::string(track_word) + "01)" + std::string(raw_ending);
    shape.name = disc_name;
    if (first.size() > ending.size() && first.ends_with(ending)) {
        const std::string name = first.substr(0, first.size() - ending.size());
        if (ignore_case ? text::lower_case(name) == text::lower_case(disc_name)
                        : name == disc_name) {
            shape.name = name;
        }
    }
    inputs.sheet_name = shape.name + std::string(sheet_ending);
    inputs.data_name = sheet.files[sheet.tracks[1].file].name;
    inputs.audio_bytes.assign(count - 1 - (inputs.second_data_track ? 1 : 0), 0);
    return shape;
}

// What the sheet or the TOC tells of the tracks' lengths: each track's frames from the start of
// its pregap to the end of its post-gap, and the data image's blocks where they show apart from
// the padding after them.
struct Lengths {
    std::vector<std::optional<std::uint32_t>> frames;
    std::optional<std::uint32_t> data_blocks;
    bool first_track_given = true;
};

Lengths lengths_of(const CueSheet& sheet, const Layout layout) {
    Lengths lengths;
    lengths.frames.resize(sheet.tracks.size());
    const auto start = [&](const CueTrack& track) {
        return track.index0 ? track.index0 : track.index1;
    };
    if (layout == Layout::single) {
        for (std::size_t i = 0; i + 1 < sheet.tracks.size(); ++i) {
            const auto from = start(sheet.tracks[i]);
            const auto to = start(sheet.tracks[i + 1]);
            if (from && to && *to >= *from) {
                lengths.frames[i] = *to - *from;
            }
        }
    }
    return lengths;
}

std::optional<Lengths> lengths_of(const Toc& toc, const CueSheet& sheet, Layout layout) {
    if (toc.tracks.size() != sheet.tracks.size()) {
        return std::nullopt;
    }
    Lengths lengths;
    for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
        const TocTrack& track = toc.tracks[i];
        std::uint64_t bytes = 0;
        std::uint64_t from_files = 0;
        bool known = true;
        for (const TocPart& part : track.parts) {
            known = known && part.bytes.has_value();
            bytes += part.bytes.value_or(0);
            from_files += part.source == TocPart::Source::file ? part.bytes.value_or(0) : 0;
        }
        const std::uint64_t frames = bytes / track.block_size();
        lengths.frames.push_back(known && frames <= UINT32_MAX
                                     ? std::optional(static_cast<std::uint32_t>(frames))
                                     : std::nullopt);
        if (i == 1 && layout == Layout::cooked && known) {
            lengths.data_blocks = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(from_files / user_data_size, UINT32_MAX));
        }
    }
    // Track 1's samples of its own are copied for the TOC; its silence is read from the sheet's
    // file.
    const std::string& first = sheet.files[sheet.tracks[0].file].name;
    lengths.first_track_given = std::ranges::any_of(toc.tracks[0].parts, [&](const TocPart& part) {
        return part.source == TocPart::Source::file && part.file != first;
    });
    return lengths;
}

// What the sheet's track files hold of each track, where they are there: a file of one track
// all of it, a disc in one file its last track from where it begins; of whole raw sectors alone.
// Never a data image the sheet reads as anything but raw sectors, which is the user's, and may
// have changed since.
std::vector<std::optional<std::uint32_t>> file_frames(std::string_view disc_name,
                                                      const CueSheet& sheet, bool ignore_case,
                                                      const FileSize& file_size) {
    std::vector<std::optional<std::uint32_t>> frames(sheet.tracks.size());
    if (!file_size) {
        return frames;
    }
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& track = sheet.tracks[i];
        const std::string& name = sheet.files[track.file].name;
        const bool last_of_file =
            i + 1 == sheet.tracks.size() || sheet.tracks[i + 1].file != track.file;
        const bool first_of_file = i == 0 || sheet.tracks[i - 1].file != track.file;
        if (!last_of_file || sector_size(track.mode) != raw_sector_size ||
            !in_disc_naming(disc_name, local_name(name), ignore_case)) {
            continue;
        }
        const auto size = file_size(local_name(name));
        if (!size || *size % raw_sector_size != 0 || *size / raw_sector_size > UINT32_MAX) {
            continue;
        }
        const auto sectors = static_cast<std::uint32_t>(*size / raw_sector_size);
        const std::uint32_t start =
            first_of_file ? 0 : track.index0.value_or(track.index1.value_or(0));
        if (sectors >= start) {
            frames[i] = sectors - start;
        }
    }
    return frames;
}

// Why the TOC's tracks are not the lengths that the sheet's files hold: the first that differs.
std::string file_length_difference(const Lengths& lengths,
                                   const std::vector<std::optional<std::uint32_t>>& in_files,
                                   const CueSheet& sheet) {
    for (std::size_t i = 0; i < in_files.size() && i < lengths.frames.size(); ++i) {
        if (in_files[i] && lengths.frames[i] && *in_files[i] != *lengths.frames[i]) {
            return "its " + track_text(i) + " lasts " + seconds_text(*lengths.frames[i]) +
                   " with its gaps, where the sheet's " +
                   local_name(sheet.files[sheet.tracks[i].file].name) + " holds " +
                   seconds_text(*in_files[i]) + " of it";
        }
    }
    return {};
}

// The disc of the shape and lengths: the sizes of its inputs found from each track's frames and
// the gaps that the plan gives it, where they are known; a track of 4 seconds where not.
std::optional<DiscPlan> plan_of(const Shape& shape, const CueSheet& sheet, const Lengths& lengths,
                                bool toc) {
    DiscInputs inputs = shape.inputs;
    inputs.toc = toc;
    inputs.first_track_given = lengths.first_track_given;
    for (std::uint64_t& bytes : inputs.audio_bytes) {
        bytes = std::uint64_t{shortest_track} * raw_sector_size;
    }
    inputs.data_blocks = shortest_track;
    const Planning gaps = plan_disc(inputs);
    if (!gaps.plan) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < gaps.plan->tracks.size(); ++i) {
        const PlannedTrack& track = gaps.plan->tracks[i];
        const std::uint32_t around = track.pregap + track.postgap;
        if (!lengths.frames[i]) {
            continue;
        }
        const std::uint32_t held = *lengths.frames[i] > around ? *lengths.frames[i] - around : 0;
        if (track.kind == TrackKind::audio) {
            inputs.audio_bytes[track.audio] = std::uint64_t{held} * raw_sector_size;
        } else if (i == 1) {
            inputs.data_blocks = held;
        }
    }
    if (!lengths.first_track_given) {
        inputs.audio_bytes[0] = 0;
    }
    if (inputs.layout == Layout::cooked) {
        // The sheet gives the padding after a short image in its POSTGAP; a TOC gives the blocks.
        const std::uint32_t padding = sheet.tracks[1].postgap > gaps.plan->tracks[1].postgap
                                          ? sheet.tracks[1].postgap - gaps.plan->tracks[1].postgap
                                          : 0;
        inputs.data_blocks =
            lengths.data_blocks.value_or(padding < shortest_track ? shortest_track - padding : 0);
    }
    Planning planning = plan_disc(inputs);
    return std::move(planning.plan);
}

// Why the sheet differs from the one the plan writes: the first file or track that does.
std::string sheet_difference(const CueSheet& sheet, const CueSheet& planned) {
    for (std::size_t i = 0; i < std::min(sheet.files.size(), planned.files.size()); ++i) {
        if (sheet.files[i] != planned.files[i]) {
            return "it names " + sheet.files[i].name + " " + sheet.files[i].type +
                   " where the sheet of such a disc names " + planned.files[i].name + " " +
                   planned.files[i].type;
        }
    }
    if (sheet.files.size() != planned.files.size()) {
        return "it names " + std::to_string(sheet.files.size()) +
               " files, and the sheet of such a disc " + std::to_string(planned.files.size());
    }
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        if (sheet.tracks[i] != planned.tracks[i]) {
            return "its " + track_text(i) + " is not as the sheet of such a disc has it";
        }
    }
    return "it is not as the sheet of such a disc";
}

// Why the TOC is none that goes with the sheet, in the order a reader would look: what it is,
// its tracks, the files they read, and then the first track that differs from the plan's.
std::string toc_difference(const Toc& toc, const CueSheet& sheet,
                           const std::optional<DiscPlan>& plan) {
    const auto in_sheet = [&](const std::string& name) {
        return std::ranges::find(sheet.files, name, &CueFile::name) != sheet.files.end();
    };
    if (std::ranges::none_of(
            toc.tracks, [](const TocTrack& track) { return track.mode != TrackMode::audio; })) {
        return "it has no data track";
    }
    if (toc.tracks.size() != sheet.tracks.size()) {
        return "it has " + std::to_string(toc.tracks.size()) +
               (toc.tracks.size() == 1 ? " track" : " tracks") + ", and the sheet " +
               std::to_string(sheet.tracks.size());
    }
    for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
        for (const TocPart& part : toc.tracks[i].parts) {
            if (toc.tracks[i].mode != TrackMode::audio && part.source == TocPart::Source::file &&
                !in_sheet(local_name(part.file))) {
                return "its " + track_text(i) + " reads its data from " + part.file +
                       ", which the sheet does not name";
            }
        }
    }
    const TocReading planned = plan ? read_toc(toc_text(*plan)) : TocReading{};
    if (planned.toc) {
        for (const std::string& name : toc.files) {
            if (!contains(planned.toc->files, local_name(name)) && !in_sheet(local_name(name))) {
                return "it names " + name + ", which is no file of the sheet's disc";
            }
        }
        // A track that reads another of the disc's files than its own, or its own by another name.
        const auto files_of = [](const TocTrack& track) {
            std::vector<std::string> files;
            for (const TocPart& part : track.parts) {
                if (part.source == TocPart::Source::file) {
                    files.push_back(part.file);
                }
            }
            return files;
        };
        for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
            const auto read = files_of(toc.tracks[i]);
            const auto own = files_of(planned.toc->tracks[i]);
            for (std::size_t j = 0; j < std::min(read.size(), own.size()); ++j) {
                if (read[j] != own[j]) {
                    return "its " + track_text(i) + " reads " + read[j] +
                           " where the TOC of the sheet's disc reads " + own[j];
                }
            }
        }
        // Its lengths are a disc's whose tracks lie elsewhere than the sheet's.
        for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
            if (plan->sheet.tracks[i] != sheet.tracks[i]) {
                return "its " + track_text(i) + " does not lie where the sheet has it";
            }
        }
        for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
            if (toc.tracks[i] != planned.toc->tracks[i]) {
                return "its " + track_text(i) + " is not as the TOC of the sheet's disc has it";
            }
        }
    }
    return "it is not as the TOC of the sheet's disc";
}

} // namespace

OlderDiscNames older_disc_names(std::string_view disc_name,
                                std::optional<std::string_view> sheet_text,
                                std::optional<std::string_view> toc_text_read, bool ignore_case,
                                const FileSize& file_size) {
    const CueReading cue = sheet_text ? read_cue_sheet(*sheet_text) : CueReading{};
    OlderDiscNames names;
    if (!cue.sheet) {
        // Nothing of a disc is known: a TOC at its name stays, and the files it names.
        if (toc_text_read) {
            OlderDiscDoubt doubt{OlderDiscDoubt::Text::toc,
                                 sheet_text ? "the sheet is none it writes" : "no sheet is there",
                                 {}};
            if (const TocReading reading = read_toc(*toc_text_read); reading.toc) {
                for (const std::string& name : reading.toc->files) {
                    if (in_disc_naming(disc_name, local_name(name), ignore_case)) {
                        add(doubt.names, local_name(name));
                    } else {
                        add(doubt.elsewhere, name);
                    }
                }
            }
            names.doubts.push_back(std::move(doubt));
        }
        return names;
    }
    const CueSheet& sheet = *cue.sheet;
    names.images = images_of(sheet);
    const auto in_naming = [&](const std::string& name) {
        return in_disc_naming(disc_name, local_name(name), ignore_case) &&
               !contains(names.images, name);
    };
    // The sheet: one of this program's where a plan of its shape, at the lengths it gives, writes
    // it as it is.
    const Shape shape = shape_of(disc_name, sheet, ignore_case);
    std::optional<DiscPlan> sheet_plan;
    std::string why = shape.why;
    if (why.empty()) {
        sheet_plan = plan_of(shape, sheet, lengths_of(sheet, shape.inputs.layout), false);
        why = !sheet_plan                  ? "no disc of this program's has its lengths"
              : sheet_plan->sheet != sheet ? sheet_difference(sheet, sheet_plan->sheet)
                                           : std::string();
    }
    if (why.empty()) {
        for (const PlannedFile& file : sheet_plan->files) {
            if (file.role == FileRole::track) {
                add(names.files, file.name);
            }
        }
    } else {
        OlderDiscDoubt doubt{OlderDiscDoubt::Text::sheet, why, {}};
        for (const CueFile& file : sheet.files) {
            if (in_naming(file.name)) {
                add(doubt.names, local_name(file.name));
            } else if (!contains(names.images, file.name)) {
                add(doubt.elsewhere, file.name);
            }
        }
        names.doubts.push_back(std::move(doubt));
    }
    if (!toc_text_read) {
        return names;
    }
    // The TOC: the one this program writes for the sheet, at the lengths the TOC gives.
    const TocReading reading = read_toc(*toc_text_read);
    std::string toc_why;
    std::optional<DiscPlan> toc_plan;
    if (!reading.toc) {
        toc_why = "it cannot be read as one: " + reading.error;
    } else if (!why.empty()) {
        toc_why = "the sheet is none it writes";
    } else if (const auto lengths = lengths_of(*reading.toc, sheet, shape.inputs.layout)) {
        toc_plan = plan_of(shape, sheet, *lengths, true);
        const bool same = toc_plan && toc_plan->sheet == sheet &&
                          read_toc(toc_text(*toc_plan)).toc == reading.toc;
        toc_why = same ? file_length_difference(
                             *lengths, file_frames(disc_name, sheet, ignore_case, file_size), sheet)
                       : toc_difference(*reading.toc, sheet, toc_plan);
    } else {
        toc_why = toc_difference(*reading.toc, sheet, std::nullopt);
    }
    if (toc_why.empty()) {
        for (const PlannedFile& file : toc_plan->files) {
            if (file.role == FileRole::toc_audio || file.role == FileRole::toc) {
                add(names.files, file.name);
            }
        }
        return names;
    }
    OlderDiscDoubt doubt{OlderDiscDoubt::Text::toc, toc_why, {}};
    const auto told = [&](const std::string& name) {
        return contains(names.files, name) ||
               std::ranges::any_of(names.doubts, [&](const OlderDiscDoubt& sheet_doubt) {
                   return contains(sheet_doubt.names, name);
               });
    };
    if (reading.toc) {
        for (const std::string& name : reading.toc->files) {
            if (in_naming(name) && !told(local_name(name))) {
                add(doubt.names, local_name(name));
            } else if (!in_naming(name) && !contains(names.images, name)) {
                add(doubt.elsewhere, name);
            }
        }
    }
    if (why.empty()) {
        // Beside a sheet of this program's: a new TOC takes its place, and the copies of the
        // audio that the sheet's own TOC names stay with it where the new disc does not write them.
        doubt.replaced = true;
        if (const auto own = plan_of(shape, sheet, lengths_of(sheet, shape.inputs.layout), true)) {
            for (const PlannedFile& file : own->files) {
                if (file.role == FileRole::toc_audio && !told(file.name) &&
                    !contains(doubt.names, file.name)) {
                    add(doubt.beside, file.name);
                }
            }
        }
    }
    names.doubts.push_back(std::move(doubt));
    return names;
}

} // namespace quarlow::disc
