// The layout of this system's discs: track 1 audio, track 2 the data track, then the audio
// tracks, then a second copy of the data track where asked. Where each track's pregap, content,
// padding and post-gap lie, in frames, and the CUE sheet and cdrdao TOC that describe them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarlow::disc {

// Frames: sectors of 2352 bytes, 75 a second.
inline constexpr std::uint32_t shortest_track = 4 * 75;
// Where a data track follows audio, its pregap is 3 seconds of its own mode (ECMA-130's
// transition from audio to data); audio tracks and a data track after data have 2 seconds.
inline constexpr std::uint32_t data_after_audio_pregap = 3 * 75;
inline constexpr std::uint32_t usual_pregap = 2 * 75;
// A data track that an audio track follows ends with 2 seconds of its own mode.
inline constexpr std::uint32_t data_before_audio_postgap = 2 * 75;
// The last address a disc has, 99:59:74, and the last of an 80-minute disc, 79:59:74, counted
// from the start of the disc plus 150.
inline constexpr std::uint32_t last_address = 99 * 4500 + 59 * 75 + 74;
inline constexpr std::uint32_t eighty_minutes_last_address = 79 * 4500 + 59 * 75 + 74;

enum class TrackKind { audio, data };

struct PlannedTrack {
    TrackKind kind = TrackKind::audio;
    std::size_t audio = 0;     // for audio: which of the audio inputs, 0 for track 1
    std::uint32_t start = 0;   // the address of its first frame, pregap included
    std::uint32_t pregap = 0;  // frames before INDEX 01
    std::uint32_t content = 0; // frames of the input's own (rounded up to whole frames)
    std::uint32_t padding = 0; // frames after them, to 4 seconds
    std::uint32_t postgap = 0; // frames after the padding
    std::uint32_t frames() const { return pregap + content + padding + postgap; }
    std::uint32_t index1() const { return start + pregap; }
};

struct DiscPlan {
    std::vector<PlannedTrack> tracks;
    std::uint32_t frames = 0; // the whole disc's, lead-in and the 2 seconds before it left out
};

struct DiscInputs {
    std::vector<std::uint64_t> audio_bytes; // track 1's first (0 for 4 seconds of silence)
    std::uint64_t data_blocks = 0;
    bool second_data_track = false;
};

struct Planning {
    std::optional<DiscPlan> plan;
    std::string error;
    std::vector<std::string> warnings;
};

Planning plan_disc(const DiscInputs& inputs);

enum class Layout { split, single, cooked };

// The CUE sheet; files names the file of each track in split and cooked layouts, and the one
// file of the single layout.
std::string cue_sheet_text(const DiscPlan& plan, Layout layout,
                           const std::vector<std::string>& files);

// cdrdao's TOC for the same disc: data tracks from the same files; audio from big-endian files
// of their own samples (audio_files, one a track; empty for silence), as cdrdao reads raw audio.
std::string toc_text(const DiscPlan& plan, Layout layout, const std::vector<std::string>& files,
                     const std::vector<std::string>& audio_files);

// "mm:ss:ff" of a count of frames.
std::string msf_text(std::uint32_t frames);

// Whether a name can stand in a CUE sheet's double quotes.
bool quotable(const std::string& name);

} // namespace quarlow::disc
