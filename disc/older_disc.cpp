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

std::vector<std::string> files_of(std::string_view disc_name, const CueSheet& sheet,
                                  std::optional<std::string_view> toc, bool ignore_case) {
    std::vector<std::string> names;
    for (std::size_t file = 0; file < sheet.files.size(); ++file) {
        const auto held = [&](const CueTrack& track) { return track.file == file; };
        const bool raw = std::ranges::all_of(sheet.tracks, [&](const CueTrack& track) {
            return !held(track) || sector_size(track.mode) == raw_sector_size;
        });
        const std::string& name = sheet.files[file].name;
        if (raw && std::ranges::any_of(sheet.tracks, held) &&
            in_disc_naming(disc_name, name, ignore_case)) {
            add(names, name);
        }
    }
    const TocReading reading = toc ? read_toc(*toc) : TocReading{};
    if (!reading.toc) {
        return names;
    }
    const auto in_sheet = [&](const std::string& name) {
        return std::ranges::find(sheet.files, name, &CueFile::name) != sheet.files.end();
    };
    for (const TocTrack& track : reading.toc->tracks) {
        for (const TocPart& part : track.parts) {
            if (part.source == TocPart::Source::file && track.mode != TrackMode::audio &&
                !in_sheet(part.file)) {
                return names; // a TOC of another disc
            }
        }
    }
    for (const std::string& name : reading.toc->files) {
        const bool raw = std::ranges::none_of(reading.toc->tracks, [&](const TocTrack& track) {
            return track.block_size() != raw_sector_size &&
                   std::ranges::find(track.parts, name, &TocPart::file) != track.parts.end();
        });
        if (raw && in_disc_naming(disc_name, name, ignore_case)) {
            add(names, name);
        }
    }
    add(names, std::string(disc_name) + std::string(toc_ending));
    return names;
}

} // namespace

OlderDiscNames older_disc_names(std::string_view disc_name, std::string_view sheet,
                                std::optional<std::string_view> toc, bool ignore_case) {
    const CueReading cue = read_cue_sheet(sheet);
    if (!cue.sheet) {
        return {};
    }
    return {files_of(disc_name, *cue.sheet, toc, ignore_case), images_of(*cue.sheet)};
}

} // namespace quarlow::disc
