// A data track in a file of raw 2352-byte sectors, as the split layout and Redump's dumps keep
// it: the track's pregap first, sectors whose data is all zero (coded as the data track's mode,
// or, for its first second after an audio track, as audio), then the track's own blocks.
#pragma once

#include "disc/cd.hpp"
#include "disc/data_track.hpp"
#include "disc/wav.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quarlow::disc {

// The sectors of a pregap this reader looks through, at the most: more than the 3 seconds of a
// data track after audio, and its post-gap and padding.
inline constexpr std::uint64_t longest_pregap = 10 * frames_per_second;

// Where the data of the file at path, of file_size bytes of raw sectors, begins: the first Mode 1
// sector whose data is not all zero, after sectors that are all zero or Mode 1 with zero data (its
// pregap); and where it ends, at the file's end or at the first sector of another kind (the audio
// after it in a disc of one file). Nothing where the file is no such track: not a whole number of
// sectors, a sector of another kind before the data, or no data in the sectors looked through.
std::optional<DataTrackPlace> find_raw_data_track(const ReadAt& read_at, std::uint64_t file_size,
                                                  std::string path);

// Whether the file begins as a track of raw sectors of data does, after its pregap: its first
// sector that is not all zero, among those a pregap may hold, is a Mode 1 sector. No audio begins
// so; unlike find_raw_data_track, it reads no further than that sector.
bool begins_as_raw_data_track(const ReadAt& read_at, std::uint64_t file_size);

} // namespace quarlow::disc
