// CUE sheets as cdrdao, chdman, Mednafen and libcdio read them: the files, the tracks and their
// index points, one model that the sheet's text is written from and read back into; and where a
// disc's first data track starts in its file, from the sizes of the files. Pure code over bytes:
// no file is opened here.
#pragma once

#include "disc/data_track.hpp"
#include "disc/sector.hpp"
#include "disc/track_mode.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::disc {

inline constexpr std::size_t most_tracks = 99;
// A CUE sheet or a TOC is text, and none of 99 tracks comes near this.
inline constexpr std::size_t largest_sheet = std::size_t{1} << 20;

struct CueFile {
    std::string name; // as the sheet gives it, relative to the sheet's folder unless absolute
    std::string type; // BINARY, MOTOROLA, WAVE, ...
    bool operator==(const CueFile&) const = default;
};

struct CueTrack {
    unsigned number = 0;
    TrackMode mode = TrackMode::audio;
    std::size_t file = 0;                // in CueSheet::files, one FILE line each
    std::optional<std::uint32_t> index0; // frames from the start of the file
    std::optional<std::uint32_t> index1;
    std::uint32_t pregap = 0; // frames not in the file
    std::uint32_t postgap = 0;
    bool operator==(const CueTrack&) const = default;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks; // in the order of their files
    bool operator==(const CueSheet&) const = default;
};

// The sheet's text: each file's FILE line, then its tracks, each a TRACK line and its PREGAP,
// INDEX 00, INDEX 01 and POSTGAP lines where it has them. Every name is quotable and every type
// a word; read_cue_sheet reads the text back into the same sheet.
std::string cue_sheet_text(const CueSheet& sheet);

// "mm:ss:ff" of a count of frames.
std::string msf_text(std::uint32_t frames);

// A length for a reader, who could take mm:ss:ff's frames for seconds: "1 second (75 frames)",
// "0.03 seconds (2 frames)".
std::string seconds_text(std::uint32_t frames);

// Whether a name can stand in a CUE sheet's double quotes.
bool quotable(std::string_view name);

// Where each command of a sheet stands, by its line, counted from 1: for a reader that tells of
// the sheet as it was written.
struct CueIndexLine {
    unsigned number = 0;      // 0 for INDEX 00, 1 for INDEX 01, and so on
    std::uint32_t frames = 0; // from the start of the file
    std::size_t line = 0;
    bool operator==(const CueIndexLine&) const = default;
};

struct CueTrackLines {
    std::size_t track = 0;             // its TRACK line
    std::size_t pregap = 0;            // its PREGAP line, 0 where it has none
    std::size_t postgap = 0;           // and its POSTGAP line
    std::vector<CueIndexLine> indexes; // every INDEX line of it, 00 and 01 among them, in order
    bool operator==(const CueTrackLines&) const = default;
};

struct CueLines {
    std::vector<std::size_t> files;    // each FILE line, as CueSheet::files
    std::vector<CueTrackLines> tracks; // as CueSheet::tracks
    bool operator==(const CueLines&) const = default;
};

// The sheet, or why it cannot be read: "line N: ..." or a word on the whole sheet; and the line
// of each of its commands.
struct CueReading {
    std::optional<CueSheet> sheet;
    std::string error;
    CueLines lines;
};

// How the TRACK lines' numbers are taken: as a disc has them, each above the one before and 99
// tracks at most; or as another tool may have written them, in any order and up to 999 (of
// three digits), for a reader that tells of such a sheet rather than refuse it.
enum class Numbering { disc, as_written };

CueReading read_cue_sheet(std::string_view text, Numbering numbering = Numbering::disc);

// Whether the bytes look like the start of a CUE sheet rather than of a binary image: text whose
// first command is one that sheets begin with.
bool looks_like_cue_sheet(std::span<const std::uint8_t> start);

// Whether they begin as one, whatever follows the first command: a sheet that holds a zero byte
// further on, which no sheet has, or a binary image that happens to begin so.
bool begins_as_cue_sheet(std::span<const std::uint8_t> start);

// The first track that is not audio, as the system card takes it, whose FILE names the file to
// open; nullptr where there is none.
const CueTrack* first_data_track_entry(const CueSheet& sheet);

// Where that track lies in its file of file_size bytes: to the next track in the file, or to the
// file's end; its pregap, the sheet's PREGAP and the frames from its INDEX 00 to its INDEX 01; the
// zeros after it, its POSTGAP. Only Mode 1 tracks of 2048 or 2352 bytes a sector boot.
DataTrackFinding first_data_track(const CueSheet& sheet, std::uint64_t file_size);

} // namespace quarlow::disc
