/*
 * Lays a disc out as tracks in frames and writes the layout as a CUE sheet or a cdrdao TOC.
 * plan_disc sizes the tracks first, then walks them in order to set post-gaps and start addresses,
 * and returns either a plan or an error. The two text writers check neither the plan nor the file
 * lists they get, so the lists must match its tracks.
 */
#include "disc/disc_plan.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/sector.hpp"

#include <algorithm>
#include <cstdio>

namespace quarlow::disc {

namespace {

// Rounds up: 2353 bytes give 2 frames. The cap leaves room for PlannedTrack::frames() to add the
// gaps in 32 bits without wrapping, and plan_disc refuses a track that long anyway.
std::uint32_t frames_of_audio(std::uint64_t bytes) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>((bytes + raw_sector_size - 1) / raw_sector_size, UINT32_MAX / 2));
}

// Pads the content to shortest_track: 100 frames get 200 of padding. Start and post-gap stay 0
// here, as they depend on the neighbouring tracks.
PlannedTrack track(TrackKind kind, std::size_t audio, std::uint32_t pregap, std::uint32_t content,
                   bool short_warning, std::vector<std::string>& warnings, unsigned number) {
    PlannedTrack planned;
    planned.kind = kind;
    planned.audio = audio;
    planned.pregap = pregap;
    planned.content = content;
    planned.padding = content < shortest_track ? shortest_track - content : 0;
    if (planned.padding != 0 && short_warning) {
        warnings.push_back("track " + std::to_string(number) + " lasts " + msf_text(content) +
                           ", less than the 4 seconds a track needs: it is padded with " +
                           "silence to 00:04:00");
    }
    return planned;
}

} // namespace

std::string msf_text(std::uint32_t frames) {
    const Msf msf = msf_of(frames);
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", msf.minutes, msf.seconds, msf.frames);
    return text;
}

bool quotable(const std::string& name) {
    return !name.empty() && std::ranges::none_of(name, [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control characters.
        return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

Planning plan_disc(const DiscInputs& inputs) {
    Planning planning;
    auto& tracks = planning.plan.emplace().tracks;
    // audio_bytes must hold at least track 1's entry, or this wraps. Three entries and a second
    // data track make 2 + 2 + 1 = 5 tracks.
    const std::size_t audio_tracks = inputs.audio_bytes.size() - 1;
    const std::size_t count = 2 + audio_tracks + (inputs.second_data_track ? 1 : 0);
    if (count > most_tracks) {
        planning.plan.reset();
        planning.error =
            "a disc holds 99 tracks at most, and this one would have " + std::to_string(count);
        return planning;
    }
    const auto data_blocks =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(inputs.data_blocks, UINT32_MAX / 2));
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
        // With no audio after track 2 the second copy follows data directly, and its pregap is 150
        // frames, not 225.
        const bool after_audio = tracks.back().kind == TrackKind::audio;
        tracks.push_back(track(TrackKind::data, 0,
                               after_audio ? data_after_audio_pregap : usual_pregap, data_blocks,
                               false, planning.warnings, static_cast<unsigned>(tracks.size() + 1)));
    }
    // The total is 64 bits wide because several capped tracks can pass 32. The post-gap must be
    // set before frames() is added, or the next track would start too early. After a silent track
    // 1 of 300 frames, track 2 starts at 300 with INDEX 01 at 525.
    std::uint64_t at = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        if (tracks[i].kind == TrackKind::data && i + 1 < tracks.size() &&
            tracks[i + 1].kind == TrackKind::audio) {
            tracks[i].postgap = data_before_audio_postgap;
        }
        tracks[i].start = static_cast<std::uint32_t>(std::min<std::uint64_t>(at, UINT32_MAX));
        at += tracks[i].frames();
    }
    // The last frame's address is at + 149, so 449850 frames just fit: 449999 is 99:59:74.
    if (at == 0 || at + address_offset - 1 > last_address) {
        planning.plan.reset();
        planning.error = "the disc would end at " +
                         msf_text(static_cast<std::uint32_t>(
                             std::min<std::uint64_t>(at + address_offset, UINT32_MAX / 2))) +
                         ", past 99:59:74, the last address a disc has";
        return planning;
    }
    planning.plan->frames = static_cast<std::uint32_t>(at);
    if (at + address_offset - 1 > eighty_minutes_last_address) {
        planning.warnings.push_back("the disc ends at " +
                                    msf_text(static_cast<std::uint32_t>(at + address_offset)) +
                                    ", past 79:59:74: it fits no 80-minute disc");
    }
    return planning;
}

// Takes files[i] for track i, or files[0] in the single layout, and puts the names between quotes
// unescaped, so quotable must hold for them.
std::string cue_sheet_text(const DiscPlan& plan, Layout layout,
                           const std::vector<std::string>& files) {
    std::string text;
    const auto line = [&](const std::string& words) { text += words + "\n"; };
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const PlannedTrack& t = plan.tracks[i];
        const bool data = t.kind == TrackKind::data;
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", i + 1);
        if (layout != Layout::single || i == 0) {
            line("FILE \"" + files[layout == Layout::single ? 0 : i] + "\" BINARY");
        }
        line(std::string("  TRACK ") + number + " " +
             (!data                      ? "AUDIO"
              : layout == Layout::cooked ? "MODE1/2048"
                                         : "MODE1/2352"));
        // Within its file, where the track begins: 0 for a file of its own.
        const std::uint32_t base = layout == Layout::single ? t.start : 0;
        // The sheet supplies the gaps here because the cooked file has none: its first byte is
        // INDEX 01, and padding and post-gap become one POSTGAP.
        if (layout == Layout::cooked && data) {
            line("    PREGAP " + msf_text(t.pregap));
            line("    INDEX 01 00:00:00");
            if (t.padding + t.postgap != 0) {
                line("    POSTGAP " + msf_text(t.padding + t.postgap));
            }
            continue;
        }
        // Here the pregap lies in the file. A track at 300 with a pregap of 225 gets 00:04:00 and
        // 00:07:00 in the single layout, 00:00:00 and 00:03:00 in a file of its own.
        if (t.pregap != 0) {
            line("    INDEX 00 " + msf_text(base));
        }
        line("    INDEX 01 " + msf_text(base + t.pregap));
    }
    return text;
}

// Both lists go by the track's place in the plan, not by PlannedTrack::audio.
std::string toc_text(const DiscPlan& plan, Layout layout, const std::vector<std::string>& files,
                     const std::vector<std::string>& audio_files) {
    std::string text = "CD_ROM\n";
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const PlannedTrack& t = plan.tracks[i];
        text += "\n// Track " + std::to_string(i + 1) + "\n";
        if (t.kind == TrackKind::audio) {
            text += "TRACK AUDIO\n";
            if (t.pregap != 0) {
                text += "SILENCE " + msf_text(t.pregap) + "\nSTART\n";
            }
            // Without a file, content and padding become one stretch of silence.
            if (audio_files[i].empty()) {
                text += "SILENCE " + msf_text(t.content + t.padding) + "\n";
            } else {
                text += "FILE \"" + audio_files[i] + "\" 0\n";
            }
            continue;
        }
        if (layout == Layout::cooked) {
            text += "TRACK MODE1\nZERO " + msf_text(t.pregap) + "\nSTART\nDATAFILE \"" + files[i] +
                    "\"\n";
            if (t.padding + t.postgap != 0) {
                text += "ZERO " + msf_text(t.padding + t.postgap) + "\n";
            }
            continue;
        }
        text += "TRACK MODE1_RAW\n";
        if (layout == Layout::single) {
            // The offset is in bytes, 300 * 2352 = 705600 for a track at 300, and the length
            // counts the pregap too, which START then marks off.
            text += "DATAFILE \"" + files[0] + "\" #" +
                    std::to_string(std::uint64_t{t.start} * raw_sector_size) + " " +
                    msf_text(t.frames()) + "\n";
        } else {
            text += "DATAFILE \"" + files[i] + "\"\n";
        }
        text += "START " + msf_text(t.pregap) + "\n";
    }
    return text;
}

} // namespace quarlow::disc
