/*
 * Measures how many whole blocks a data track or a lone image has, from its file's size and the
 * place given for it.
 */
#include "disc/data_track.hpp"

#include "disc/sector.hpp"

#include <algorithm>

namespace quarlow::disc {

std::uint32_t DataTrackPlace::user_data_offset() const {
    return mode == TrackMode::mode1_2352 ? static_cast<std::uint32_t>(disc::user_data_offset) : 0;
}

DataTrackFinding place_in_file(DataTrackPlace track, std::uint64_t file_size) {
    // An offset past the file's end gives 0, where the unsigned subtraction would wrap.
    const std::uint64_t in_file = file_size > track.offset ? file_size - track.offset : 0;
    // The smaller of the container's count and the file's own decides; a partial last sector drops
    // out.
    track.sectors = std::min(track.bytes.value_or(in_file), in_file) / track.sector_size();
    if (track.sectors < 2) {
        return {{},
                "track " + std::to_string(track.number) +
                    " holds fewer than the 2 blocks of a boot area in its file"};
    }
    return {std::move(track), {}};
}

DataTrackPlace image_place(std::string path, std::uint64_t size) {
    DataTrackPlace image;
    image.file = std::move(path);
    image.mode = TrackMode::mode1_2048;
    image.sectors = size / block_size;
    return image;
}

} // namespace quarlow::disc
