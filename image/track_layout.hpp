// Where each file of a data track lies: the ROM from block 2, then every added file from the next
// block boundary, in the order given, each taking the blocks its bytes fill or the number it has
// reserved, zeros after its bytes to the end of them.
#pragma once

#include "image/layout.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarlow::image {

// A file to place: its bytes, and the blocks reserved for it where it has a reservation.
struct TrackFile {
    std::uint64_t bytes = 0;
    std::optional<std::uint64_t> reserved;
};

struct PlacedFile {
    std::uint64_t sector = 0;  // its first block, counted from the track's start, as FirstBlock is
    std::uint64_t sectors = 0; // the blocks its bytes fill
    std::uint64_t bytes = 0;
    std::uint64_t room = 0; // the blocks it takes on the track: its reservation, or its sectors
};

struct TrackLayout {
    std::vector<PlacedFile> files; // in track order, the ROM first
    std::uint64_t sectors = 0;     // the whole track, the boot area's two blocks included
    // The first file whose bytes fill more blocks than its reservation; the layout is then no
    // track to write.
    std::optional<std::size_t> over_reservation;
    // The first file whose blocks go on past the largest disc's: the layout is then no track that
    // any disc holds.
    std::optional<std::size_t> past_largest_disc;
};

// The blocks that bytes fill, the last one perhaps in part.
constexpr std::uint64_t blocks_of(std::uint64_t bytes) {
    return bytes / block_size + (bytes % block_size != 0 ? 1 : 0);
}

// The layout of files, the ROM first. A track too long for any count of 64 bits holds at most
// the highest count.
TrackLayout lay_out_track(std::span<const TrackFile> files);

} // namespace quarlow::image
