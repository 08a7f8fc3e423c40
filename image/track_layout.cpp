/*
 * Gives each file its place from one running block number, and notes the first file to break each
 * limit rather than stopping, so that every file is placed.
 */
#include "image/track_layout.hpp"

#include <cstdint>

namespace quarlow::image {

TrackLayout lay_out_track(std::span<const TrackFile> files) {
    TrackLayout layout;
    std::uint64_t next = first_block;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const TrackFile& file = files[i];
        PlacedFile placed{next, blocks_of(file.bytes), file.bytes, blocks_of(file.bytes)};
        if (file.reserved) {
            if (placed.sectors > *file.reserved && !layout.over_reservation) {
                layout.over_reservation = i;
            }
            placed.room = *file.reserved;
        }
        // Held at the highest count, since a sum that wrapped to a small number would pass the
        // check below.
        next = placed.room <= UINT64_MAX - next ? next + placed.room : UINT64_MAX;
        if (next > largest_disc_blocks && !layout.past_largest_disc) {
            layout.past_largest_disc = i;
        }
        layout.files.push_back(placed);
    }
    layout.sectors = next;
    return layout;
}

} // namespace quarlow::image
