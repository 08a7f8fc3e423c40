/*
 * Turns the sizes of a disc's inputs into a plan: where each track lies in frames, what the CUE
 * sheet says of it, and what goes into each file. The steps run in a fixed order, as each reads
 * what earlier ones stored in the same DiscPlan: the tracks are laid out, their files named, the
 * sheet modelled, and last the spans listed, with the finished text of the sheet and the TOC among
 * them. Where the tracks cannot fit a disc, the result holds an error instead of a plan.
 */
#include "disc/disc_plan.hpp"

#include "text/format.hpp"
#include "text/letter_case.hpp"

#include <algorithm>

namespace quarlow::disc {

namespace {

// A partial frame counts as a whole one: 2353 bytes take 2 frames. The cap leaves room to add gaps
// and padding in 32 bits, yet is far beyond a disc's length, so plan_frames still turns such an
// input down.
std::uint32_t frames_of_audio(std::uint64_t bytes) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((bytes + raw_sector_size - 1) / raw_sector_size, UINT32_MAX / 2));
}

PlannedTrack track(TrackKind kind, std::size_t audio, std::uint32_t pregap, std::uint32_t content,
                   bool short_warning, std::vector<std::string>& warnings, unsigned number) {
    PlannedTrack planned;
    planned.kind = kind;
    planned.audio = audio;
    planned.pregap = pregap;
    planned.content = content;
    // 100 frames get 200 of padding to reach 300, and an empty track gets all 300, whether or not
    // a warning is given.
    planned.padding = content < shortest_track ? shortest_track - content : 0;
    if (planned.padding != 0 && short_warning) {
        warnings.push_back("track " + std::to_string(number) + " lasts " + seconds_text(content) +
                           ", less than the 4 seconds a track needs: it is padded with " +
                           "silence to " + seconds_text(shortest_track));
    }
    return planned;
}

// The tracks of the disc, in frames, or why there can be none.
Planning plan_frames(const DiscInputs& inputs) {
    Planning planning;
    auto& tracks = planning.plan.emplace().tracks;
    // Needs at least track 1's entry, even if it is 0, or the subtraction would wrap.
    const std::size_t audio_tracks = inputs.audio_bytes.size() - 1;
    const std::size_t count = 2 + audio_tracks + (inputs.second_data_track ? 1 : 0);
    if (count > most_tracks) {
        planning.plan.reset();
        planning.error =
            "a disc holds 99 tracks at most, and this one would have " + std::to_string(count);
        return planning;
    }
    // Clamped before narrowing, so that a huge block count cannot wrap to a small one and pass the
    // length check below.
    const auto data_blocks =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(inputs.data_blocks, UINT32_MAX / 2));
    // Without a pregap, track 1 has its INDEX 01 at frame 0. With no samples it is all padding,
    // and no warning is given.
    tracks.push_back(track(TrackKind::audio, 0, 0, frames_of_audio(inputs.audio_bytes[0]),
                           inputs.audio_bytes[0] != 0, planning.warnings, 1));
    tracks.push_back(track(TrackKind::data, 0, data_after_audio_pregap, data_blocks, false,
                           planning.warnings, 2));
    for (std::size_t i = 1; i <= audio_tracks; ++i) {
        tracks.push_back(track(TrackKind::audio, i, usual_pregap,
                               frames_of_audio(inputs.audio_bytes[i]), true, planning.warnings,
                               static_cast<unsigned>(tracks.size() + 1)));
    }
    if (inputs.second_data_track) {
        // With no audio tracks after it, data track 2 is still the last here, and the second copy
        // gets a pregap of 150 frames instead of 225.
        const bool after_audio = tracks.back().kind == TrackKind::audio;
        tracks.push_back(track(TrackKind::data, 0,
                               after_audio ? data_after_audio_pregap : usual_pregap, data_blocks,
                               false, planning.warnings, static_cast<unsigned>(tracks.size() + 1)));
    }
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        // The post-gap must be set before frames() is added to the running total, which counts it.
        // After a silent track 1 of 300 frames, 1000 data blocks followed by audio take 225 + 1000
        // + 150 = 1375 frames, so track 3 starts at 1675.
        if (tracks[i].kind == TrackKind::data && i + 1 < tracks.size() &&
            tracks[i + 1].kind == TrackKind::audio) {
            tracks[i].postgap = data_before_audio_postgap;
        }
        tracks[i].start = static_cast<std::uint32_t>(std::min<std::uint64_t>(at, UINT32_MAX));
        at += tracks[i].frames();
    }
    // The last frame's address is at + 150 - 1, so 449850 frames just fit, ending on 449999, which
    // is 99:59:74. Passing this check also lets the total narrow to 32 bits without loss.
    if (at == 0 || at + address_offset - 1 > last_address) {
        planning.plan.reset();
        planning.error = "the disc would end at " +
                         msf_text(static_cast<std::uint32_t>(
                             std::min<std::uint64_t>(at + address_offset, UINT32_MAX / 2))) +
                         " (minutes:seconds:frames), past 99:59:74, the last address a disc has";
        return planning;
    }
    planning.plan->frames = static_cast<std::uint32_t>(at);
    if (at + address_offset - 1 > eighty_minutes_last_address) {
        planning.warnings.push_back("the disc ends at " +
                                    msf_text(static_cast<std::uint32_t>(at + address_offset)) +
                                    " (minutes:seconds:frames), past 79:59:74: it fits no "
                                    "80-minute disc");
    }
    return planning;
}

std::string track_file_name(const std::string& disc_name, std::size_t index,
                            std::string_view ending) {
    return disc_name + std::string(track_word) + text::format("%02zu", index + 1) + ")" +
           std::string(ending);
}

// Which file holds each track, as the sheet and the TOC name it, and which audio has a copy of
// its own for the TOC.
void name_track_files(const DiscInputs& inputs, const std::string& disc_name, DiscPlan& plan) {
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        PlannedTrack& t = plan.tracks[i];
        const bool data = t.kind == TrackKind::data;
        t.file = plan.layout == Layout::single ? disc_name + std::string(raw_ending)
                 : plan.layout == Layout::cooked && data
                     ? inputs.data_name
                     : track_file_name(disc_name, i, raw_ending);
        if (inputs.toc && !data && (t.audio != 0 || inputs.first_track_given)) {
            t.toc_audio = track_file_name(disc_name, i, toc_audio_ending);
        }
    }
}

// The sheet's model of the tracks: a FILE for each track, or one for the disc; the gaps stored
// in the files as INDEX 00, or, for the cooked data track, as PREGAP and POSTGAP.
CueSheet sheet_of(const DiscPlan& plan) {
    CueSheet sheet;
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const PlannedTrack& t = plan.tracks[i];
        const bool data = t.kind == TrackKind::data;
        // The single layout adds its one FILE at the first track, so the file index below stays 0
        // throughout. Otherwise each track adds an entry, even when two cooked data tracks name
        // the same image.
        if (plan.layout != Layout::single || i == 0) {
            sheet.files.push_back({t.file, "BINARY"});
        }
        CueTrack track;
        track.number = static_cast<unsigned>(i + 1);
        track.mode = !data                           ? TrackMode::audio
                     : plan.layout == Layout::cooked ? TrackMode::mode1_2048
                                                     : TrackMode::mode1_2352;
        track.file = sheet.files.size() - 1;
        if (plan.layout == Layout::cooked && data) {
            track.pregap = t.pregap;
            track.index1 = 0;
            // The image holds no padding, so the sheet has to state it: 100 blocks before an audio
            // track give 200 + 150 = 350 frames.
            track.postgap = t.padding + t.postgap;
        } else {
            // Within its file, where the track begins: 0 for a file of its own.
            const std::uint32_t base = plan.layout == Layout::single ? t.start : 0;
            if (t.pregap != 0) {
                track.index0 = base;
            }
            // A track that starts at 300 with a pregap of 225 has INDEX 01 at 525 in the single
            // layout, and at 225 in a file of its own.
            track.index1 = base + t.pregap;
        }
        sheet.tracks.push_back(track);
    }
    return sheet;
}

void add(std::vector<Span>& spans, Span span) {
    if (span_bytes(span) != 0) {
        spans.push_back(std::move(span));
    }
}

// An audio track's samples in the order given, the silence after them to its end.
void add_samples(std::vector<Span>& spans, const DiscInputs& inputs, const PlannedTrack& t,
                 SampleOrder order) {
    const std::uint64_t bytes = std::uint64_t{t.content + t.padding} * raw_sector_size;
    const bool given = t.audio != 0 || inputs.first_track_given;
    // Silence fills the rest of the last frame and the padding: 2353 bytes make a track of 300
    // frames, or 705600 bytes, of which 703247 are zeros.
    const std::uint64_t held = given ? std::min(inputs.audio_bytes[t.audio], bytes) : 0;
    add(spans, AudioSamples{t.audio, held, order});
    add(spans, Zeros{bytes - held});
}

// A track's frames as its file holds them: pregap, content, padding and post-gap.
void add_track(std::vector<Span>& spans, const DiscInputs& inputs, const PlannedTrack& t) {
    if (t.kind == TrackKind::audio) {
        add(spans, Zeros{std::uint64_t{t.pregap} * raw_sector_size});
        add_samples(spans, inputs, t, SampleOrder::little_endian);
        return;
    }
    add(spans, Sectors{t.start, t.pregap, 0, 0});
    add(spans, Sectors{t.index1(), t.content + t.padding + t.postgap, 0, t.content});
}

std::vector<PlannedFile> files_of(const DiscInputs& inputs, const std::string& disc_name,
                                  const DiscPlan& plan) {
    std::vector<PlannedFile> files;
    for (const PlannedTrack& t : plan.tracks) {
        if (plan.layout == Layout::cooked && t.kind == TrackKind::data) {
            continue; // the data image itself
        }
        // In the single layout only the first track opens a file; the others append their spans to
        // it in disc order, which the sheet's indexes rely on.
        if (plan.layout != Layout::single || files.empty()) {
            files.push_back({t.file, FileRole::track, {}});
        }
        add_track(files.back().spans, inputs, t);
    }
    // A separate pass, because a copy added in the loop above would become files.back() and, in
    // the single layout, receive the next track's spans.
    for (const PlannedTrack& t : plan.tracks) {
        if (!t.toc_audio.empty()) {
            files.push_back({t.toc_audio, FileRole::toc_audio, {}});
            // The copy begins at the samples, without the pregap that the track's own file holds.
            add_samples(files.back().spans, inputs, t, SampleOrder::big_endian);
        }
    }
    if (inputs.toc) {
        files.push_back(
            {disc_name + std::string(toc_ending), FileRole::toc, {Text{toc_text(plan)}}});
    }
    files.push_back({inputs.sheet_name, FileRole::sheet, {Text{cue_sheet_text(plan.sheet)}}});
    return files;
}

} // namespace

std::uint64_t PlannedFile::bytes() const {
    std::uint64_t total = 0;
    for (const Span& span : spans) {
        total += span_bytes(span);
    }
    return total;
}

bool named_as_sheet(std::string_view name) {
    // The strict comparison refuses a bare ".cue", which would leave the disc without a name.
    return name.size() > sheet_ending.size() && text::ends_in_any_case(name, sheet_ending);
}

DiscName disc_name_of(std::string_view sheet_name) {
    if (!named_as_sheet(sheet_name)) {
        return {{}, "a CUE sheet's name ends in .cue"};
    }
    std::string name(sheet_name.substr(0, sheet_name.size() - sheet_ending.size()));
    if (!quotable(name)) {
        return {{}, "its name holds a character that a CUE sheet cannot quote"};
    }
    return {std::move(name), {}};
}

Planning plan_disc(const DiscInputs& inputs) {
    Planning planning = plan_frames(inputs);
    if (!planning.plan) {
        return planning;
    }
    DiscPlan& plan = *planning.plan;
    // The error is not looked at here: a sheet name that disc_name_of refuses would give an empty
    // disc name, hence the caller's duty to check it first.
    const std::string disc_name = disc_name_of(inputs.sheet_name).name;
    plan.layout = inputs.layout;
    name_track_files(inputs, disc_name, plan);
    plan.sheet = sheet_of(plan);
    plan.files = files_of(inputs, disc_name, plan);
    return planning;
}

} // namespace quarlow::disc
