// Where a cdrdao TOC's first data track begins, as the system card takes it: the track, the file
// that holds the block its INDEX 01 points at, and the bytes there; and whether a text is a TOC.
#pragma once

#include "disc/toc_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quarlow::disc {

// Whether the bytes look like the start of a TOC rather than of a binary image or a CUE sheet:
// text whose first word, after comments, is one that a TOC's header or first track begins with.
bool looks_like_toc(std::span<const std::uint8_t> start);

struct TocDataTrack {
    std::size_t track = 0;         // in Toc::tracks
    std::string file;              // as the TOC names it
    std::uint64_t offset = 0;      // of INDEX 01's block in the file
    std::uint32_t sector_size = 0; // 2048 or 2352
    // The track's bytes in the file from there on; none where they run to the file's end.
    std::optional<std::uint64_t> bytes;
    std::uint64_t pregap = 0;      // blocks: START's time, or the parts before it
    std::uint64_t zeros_after = 0; // blocks of zeros that the track's last parts make up
};

struct TocDataTrackFinding {
    std::optional<TocDataTrack> track;
    std::string error;
};

// The first track that is not audio; only Mode 1 tracks of 2048 or 2352 bytes a block boot, and
// only one whose INDEX 01 points into a file (not at zeros the TOC makes up).
TocDataTrackFinding first_data_track(const Toc& toc);

} // namespace quarlow::disc
