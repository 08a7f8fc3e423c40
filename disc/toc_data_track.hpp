// Where a cdrdao TOC's first data track begins, as the system card takes it: the track, the file
// that holds the block its INDEX 01 points at, and the bytes there; and whether a text is a TOC.
#pragma once

#include "disc/data_track.hpp"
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

// The first track that is not audio, named: the file that holds its INDEX 01 block, where that
// block lies in it, its bytes there where the TOC says, its pregap (START's time, or the parts
// before it), and the zeros its last parts make up; placed in its file by place_in_file. Only Mode
// 1 tracks of 2048 or 2352 bytes a block boot, and only one whose INDEX 01 points into a file (not
// at zeros the TOC makes up).
DataTrackFinding first_data_track(const Toc& toc);

} // namespace quarlow::disc
