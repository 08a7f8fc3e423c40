/*
 * Writes a plan out as a CUE sheet and as a TOC, reads both back and compares where they put the
 * tracks with the plan's own numbers. The sheet must have as many tracks as the plan before its
 * places are computed, since that walk uses one index for both lists. The first mismatch ends the
 * check with its message, so the TOC is reached only once the sheet and the files agree.
 */
#include "tests/support/plan_check.hpp"

#include "disc/toc_reader.hpp"

#include <map>

namespace quarlow_test {

namespace {

using namespace quarlow::disc;

std::string track_word(std::size_t i) {
    return "track " + std::to_string(i + 1) + ": ";
}

// Where each track's INDEX 01 lies on the disc as a reader of the sheet finds it: the files one
// after the other, each as long as its bytes in its tracks' sectors, the pregaps and post-gaps
// that no file holds between them.
std::string sheet_places(const DiscPlan& plan, const CueSheet& sheet) {
    std::map<std::string, std::uint64_t> sizes;
    for (const PlannedFile& file : plan.files) {
        sizes[file.name] = file.bytes();
    }
    std::uint64_t file_start = 0; // on the disc, of the file at hand
    std::uint64_t outside = 0;    // frames no file holds, so far in this file
    std::size_t file = 0;
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& track = sheet.tracks[i];
        // A new file starts where the last one ends, plus the gaps counted in it. After a first
        // file of 1000 sectors without gaps, a track at the start of the next with a pregap of 150
        // is expected at 1000 + 150 = 1150. Track 1 must lie in file 0, as i - 1 is read here.
        if (track.file != file) {
            const std::string& name = sheet.files[file].name;
            // A data track in the cooked layout is measured by its content, at user_data_size
            // bytes a frame, not by its file's planned size.
            const std::uint64_t bytes =
                plan.layout == Layout::cooked && plan.tracks[i - 1].kind == TrackKind::data
                    ? std::uint64_t{plan.tracks[i - 1].content} * user_data_size
                    : sizes.at(name);
            file_start += bytes / sector_size(sheet.tracks[i - 1].mode) + outside;
            outside = 0;
            file = track.file;
        }
        outside += track.pregap;
        const std::uint64_t at = file_start + outside + *track.index1;
        if (at != plan.tracks[i].index1()) {
            return track_word(i) + "the sheet has INDEX 01 at " + std::to_string(at) +
                   ", the plan at " + std::to_string(plan.tracks[i].index1());
        }
        // Added only after the comparison: a post-gap moves the tracks that follow, not its own.
        outside += track.postgap;
    }
    return {};
}

std::string toc_places(const DiscPlan& plan) {
    const TocReading reading = read_toc(toc_text(plan));
    if (!reading.toc) {
        return "the TOC is not read back: " + reading.error;
    }
    const Toc& toc = *reading.toc;
    if (toc.tracks.size() != plan.tracks.size()) {
        return "the TOC has " + std::to_string(toc.tracks.size()) + " tracks";
    }
    for (std::size_t i = 0; i < toc.tracks.size(); ++i) {
        const TocTrack& track = toc.tracks[i];
        std::uint64_t bytes = 0;
        std::uint64_t before_index1 = 0;
        for (std::size_t p = 0; p < track.parts.size(); ++p) {
            if (!track.parts[p].bytes) {
                return track_word(i) + "a TOC part runs to its file's end";
            }
            bytes += *track.parts[p].bytes;
            // Parts of 150 and 1000 blocks with pregap_parts 1 give 150 before INDEX 01 and 1150
            // in all. With pregap_parts 0 this never holds and the count stays 0.
            if (p + 1 == track.pregap_parts) {
                before_index1 = bytes / track.block_size();
            }
        }
        before_index1 += track.pregap_frames;
        const PlannedTrack& planned = plan.tracks[i];
        // Compared in bytes, because dividing into frames would hide a part block at the end.
        if (bytes != std::uint64_t{planned.frames()} * track.block_size() ||
            before_index1 != planned.pregap) {
            return track_word(i) + "the TOC has " + std::to_string(bytes / track.block_size()) +
                   " frames, INDEX 01 after " + std::to_string(before_index1) + "; the plan " +
                   std::to_string(planned.frames()) + " and " + std::to_string(planned.pregap);
        }
    }
    return {};
}

} // namespace

std::string plan_disagreement(const DiscPlan& plan) {
    const CueReading reading = read_cue_sheet(cue_sheet_text(plan.sheet));
    if (!reading.sheet) {
        return "the sheet is not read back: " + reading.error;
    }
    if (!(*reading.sheet == plan.sheet)) {
        return "the sheet read back is not the sheet written";
    }
    if (reading.sheet->tracks.size() != plan.tracks.size()) {
        return "the sheet has " + std::to_string(reading.sheet->tracks.size()) + " tracks";
    }
    for (const PlannedFile& file : plan.files) {
        if (file.role == FileRole::track && file.bytes() % raw_sector_size != 0) {
            return file.name + " is no whole number of frames";
        }
    }
    if (std::string places = sheet_places(plan, *reading.sheet); !places.empty()) {
        return places;
    }
    return toc_places(plan);
}

} // namespace quarlow_test
