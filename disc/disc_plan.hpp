// The whole of one of this system's discs: track 1 audio, track 2 the data track, then the audio
// tracks, then a second copy of the data track where asked. Where each track's pregap, content,
// padding and post-gap lie, in frames; the CUE sheet's model of the tracks; and every file that
// is written, each an ordered list of spans, the sheet and the TOC among them.
#pragma once

#include "disc/cue_sheet.hpp"
#include "disc/sector.hpp"
#include "disc/span.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::disc {

// Frames: sectors of 2352 bytes, frames_per_second of them a second.
inline constexpr std::uint32_t shortest_track = 4 * frames_per_second;
// Where a data track follows audio, its pregap is 3 seconds of its own mode (ECMA-130's
// transition from audio to data); audio tracks and a data track after data have 2 seconds.
inline constexpr std::uint32_t data_after_audio_pregap = 3 * frames_per_second;
inline constexpr std::uint32_t usual_pregap = 2 * frames_per_second;
// A data track that an audio track follows ends with 2 seconds of its own mode.
inline constexpr std::uint32_t data_before_audio_postgap = 2 * frames_per_second;
// The last address a disc has, 99:59:74, and the last of an 80-minute disc, 79:59:74, counted
// from the start of the disc plus 150.
inline constexpr auto last_address = static_cast<std::uint32_t>(largest_disc_blocks - 1);
inline constexpr auto eighty_minutes_last_address =
    static_cast<std::uint32_t>(eighty_minute_disc_blocks - 1);

enum class TrackKind { audio, data };

// split: a file a track, the data in raw sectors; single: one file for the disc, raw; cooked:
// the data track is the data image itself, 2048 bytes a sector, its gaps in the sheet alone.
enum class Layout { split, single, cooked };

struct PlannedTrack {
    TrackKind kind = TrackKind::audio;
    std::size_t audio = 0;     // for audio: which of the audio inputs, 0 for track 1
    std::uint32_t start = 0;   // the address of its first frame, pregap included
    std::uint32_t pregap = 0;  // frames before INDEX 01
    std::uint32_t content = 0; // frames of the input's own (rounded up to whole frames)
    std::uint32_t padding = 0; // frames after them, to 4 seconds
    std::uint32_t postgap = 0; // frames after the padding
    std::string file;          // the file that holds it, as the sheet and the TOC name it
    std::string toc_audio;     // for audio from a file: its big-endian copy for the TOC
    std::uint32_t frames() const { return pregap + content + padding + postgap; }
    std::uint32_t index1() const { return start + pregap; }
};

// What each file of a disc is for.
enum class FileRole { track, toc_audio, toc, sheet };

struct PlannedFile {
    std::string name; // in the sheet's folder
    FileRole role = FileRole::track;
    std::vector<Span> spans;
    std::uint64_t bytes() const;
};

struct DiscPlan {
    Layout layout = Layout::split;
    std::vector<PlannedTrack> tracks;
    std::uint32_t frames = 0; // the whole disc's, lead-in and the 2 seconds before it left out
    CueSheet sheet;           // the tracks as the sheet states them
    // What is written, in the order the files are written and take their names: the tracks'
    // files, the TOC's copies of the audio, the TOC, the sheet last.
    std::vector<PlannedFile> files;
};

struct DiscInputs {
    std::vector<std::uint64_t> audio_bytes; // of samples, track 1's first (0 for its silence)
    std::uint64_t data_blocks = 0;
    bool second_data_track = false;
    Layout layout = Layout::split;
    bool toc = false;               // a TOC for cdrdao too
    bool first_track_given = false; // track 1 has samples of its own, else 4 seconds of silence
    std::string sheet_name = "disc.cue"; // the sheet's own name in its folder
    std::string data_name = "data.iso";  // the data image as the sheet names it (cooked)
};

struct Planning {
    std::optional<DiscPlan> plan;
    std::string error;
    std::vector<std::string> warnings;
};

// The names of a disc's files: the sheet's ending, and what follows the disc's name in the others'
// names: "DISC (Track NN).bin", and ".cdr" for a track's audio copy for the TOC; "DISC.bin" of the
// disc in one file, and "DISC.toc".
inline constexpr std::string_view sheet_ending = ".cue";
inline constexpr std::string_view track_word = " (Track ";
inline constexpr std::string_view raw_ending = ".bin";
inline constexpr std::string_view toc_audio_ending = ".cdr";
inline constexpr std::string_view toc_ending = ".toc";

// Whether the name ends in .cue, in either case, after a name.
bool named_as_sheet(std::string_view name);

// The name that a disc's files are named after: its sheet's name without the .cue; or why the
// sheet cannot have that name.
struct DiscName {
    std::string name;
    std::string error;
};
DiscName disc_name_of(std::string_view sheet_name);

// The disc, or why none can be made of these inputs; sheet_name is one that disc_name_of takes.
Planning plan_disc(const DiscInputs& inputs);

// cdrdao's TOC for the disc, which Mednafen and chdman read too: data tracks from the same files
// as the sheet's; audio from big-endian files of their own samples (toc_audio), as cdrdao reads
// raw audio, or the silence of the sheet's file. A name's backslash is cdrdao's escape \134.
std::string toc_text(const DiscPlan& plan);

} // namespace quarlow::disc
