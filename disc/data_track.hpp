// Where a data track's blocks lie in the file that holds them: the one description that every
// container gives of its first data track, as the system card takes it (a CUE sheet of any
// layout, cdrdao's TOC), and that a track file of raw sectors or a data image read alone gives of
// itself. Where the track ends in its file needs the file's size, which a finder of a container's
// track is given once the file it names is open (place_in_file). Pure code: no file is opened here.
#pragma once

#include "disc/track_mode.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quarlow::disc {

struct DataTrackPlace {
    std::string file;    // as the container names it; for a file read alone, the path itself
    unsigned number = 0; // the track's on its disc; 0 for a file read alone
    TrackMode mode = TrackMode::mode1_2048; // MODE1/2048 or MODE1/2352, the two that boot
    std::uint64_t offset = 0;               // of its INDEX 01 block, its block 0, in the file
    // The track's bytes in the file from offset on, where the container says; none where they run
    // to the file's end.
    std::optional<std::uint64_t> bytes;
    std::uint64_t sectors = 0; // the file holds from offset to the track's end, once placed
    std::uint64_t pregap = 0;  // blocks before INDEX 01, in the file or not
    // Blocks of zeros after the track's own that the container makes up (POSTGAP, ZERO), and
    // that are in no file.
    std::uint64_t zeros_after = 0;

    // The bytes of one of its blocks in the file, and where its 2048 bytes of user data begin in
    // them.
    std::uint32_t sector_size() const { return disc::sector_size(mode); }
    std::uint32_t user_data_offset() const;
};

struct DataTrackFinding {
    std::optional<DataTrackPlace> track;
    std::string error;
};

// The track once its file is known to be of file_size bytes: the sectors of it there; or why no
// system boots from it, "track N holds fewer than the 2 blocks of a boot area in its file".
DataTrackFinding place_in_file(DataTrackPlace track, std::uint64_t file_size);

// A data image of size bytes read alone: MODE1/2048 from byte 0 to its last whole block.
DataTrackPlace image_place(std::string path, std::uint64_t size);

} // namespace quarlow::disc
