// CUE sheets as cdrdao, chdman, Mednafen and libcdio read them: the files, the tracks and their
// index points, read from the sheet's text; and where a disc's first data track starts in its
// file, from the sizes of the files. Pure code over bytes: no file is opened here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::disc {

// Frames (sectors) of a disc: 75 a second.
inline constexpr std::uint32_t frames_per_second = 75;
inline constexpr std::size_t most_tracks = 99;

struct CueFile {
    std::string name; // as the sheet gives it, relative to the sheet's folder unless absolute
    std::string type; // BINARY, MOTOROLA, WAVE, ...
};

struct CueTrack {
    unsigned number = 0;
    std::string mode;                    // AUDIO, MODE1/2048, MODE1/2352, ...
    std::size_t file = 0;                // in CueSheet::files
    std::optional<std::uint32_t> index0; // frames from the start of the file
    std::optional<std::uint32_t> index1;
    std::uint32_t pregap = 0; // frames not in the file
    std::uint32_t postgap = 0;
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
};

// The sheet, or why it cannot be read: "line N: ..." or a word on the whole sheet.
struct CueReading {
    std::optional<CueSheet> sheet;
    std::string error;
};

CueReading read_cue_sheet(std::string_view text);

// Whether the bytes look like the start of a CUE sheet rather than of a binary image: text whose
// first command is one that sheets begin with.
bool looks_like_cue_sheet(std::span<const std::uint8_t> start);

// The bytes of one sector in a track of this mode; 0 for a mode this reader does not know.
std::uint32_t sector_size(std::string_view mode);

// Where the first data track's user data lies in its file: from offset on, sectors of
// sector_size bytes whose 2048 bytes of user data begin user_offset bytes into each.
struct DataTrack {
    std::size_t track = 0; // in CueSheet::tracks
    std::size_t file = 0;
    std::uint64_t offset = 0;
    std::uint32_t sector_size = 0;
    std::uint32_t user_offset = 0;
    std::uint64_t sectors = 0; // to the next track in the file, or to the file's end
};

struct DataTrackFinding {
    std::optional<DataTrack> track;
    std::string error;
};

// The first track that is not audio, as the system card takes it; nullptr where there is none.
const CueTrack* first_data_track_entry(const CueSheet& sheet);

// Where that track's data lies in its file of file_size bytes. Only Mode 1 tracks of 2048 or 2352
// bytes a sector boot.
DataTrackFinding first_data_track(const CueSheet& sheet, std::uint64_t file_size);

} // namespace quarlow::disc
