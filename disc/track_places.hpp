// Where the stored sectors of every track of a disc lie, as cdrdao, Mednafen and libcdio lay out a
// CUE sheet of any layout or a TOC: in which of its files, from which byte, how many, at which
// address of the disc, and at which block of their track. A sheet's files follow one another on
// the disc, its tracks as their INDEX lines place them in each, the frames of a PREGAP or POSTGAP
// line in none; a TOC's tracks follow one another, each its parts in order. Pure code: the lengths
// of the files are given.
#pragma once

#include "disc/cue_sheet.hpp"
#include "disc/toc_reader.hpp"
#include "disc/track_mode.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarlow::disc {

// A piece of a track that a file holds, in whole sectors of the track's mode.
struct StoredRun {
    unsigned track = 0; // its number on the disc
    TrackMode mode = TrackMode::audio;
    bool subchannel = false; // a TOC's RW or RW_RAW: 96 bytes more a block
    std::size_t file = 0;    // in CueSheet::files, or in Toc::files
    std::uint64_t offset = 0;
    std::uint64_t sectors = 0;
    // Of the first sector: its address, counted from the start of the disc as
    // encode_mode1_sectors counts it (the first track's INDEX 01 at 0 but for a PREGAP before
    // it), and its block counted from its track's INDEX 01 (negative in a pregap the file holds).
    std::uint32_t address = 0;
    std::int64_t block = 0;
    bool operator==(const StoredRun&) const = default;
};

struct TrackPlacing {
    std::vector<StoredRun> runs; // every track's, in the order of the disc
    std::string error;           // why they cannot be placed; then there are none
};

// A sheet's tracks, given for each of its files the bytes that its tracks take there (a BINARY
// or MOTOROLA file's size, a WAVE file's samples), or none where that is not known: a length is
// needed of every file up to the last track of the mode asked for (none: every file's), and a
// file's last track ends at its end, a frame that is not whole counted as one where it ends a
// file, as the players pad it. "track N begins past the end of its file", "FILE N's length is not
// known (OGG)", "track N ends past the 100 minutes of a disc's addresses".
TrackPlacing place_sheet_tracks(const CueSheet& sheet,
                                std::span<const std::optional<std::uint64_t>> file_bytes,
                                std::optional<TrackMode> up_to_last = std::nullopt);

// A TOC's tracks, given the size of each of its files (Toc::files), none where it is not known:
// a part that runs to its file's end needs it, and so does a FIFO's.
TrackPlacing place_toc_tracks(const Toc& toc,
                              std::span<const std::optional<std::uint64_t>> file_sizes);

} // namespace quarlow::disc
