// The facts of a CD that a data track and the whole disc both go by: 75 frames (sectors) a
// second; a data track's block of 2048 bytes, the user data of a raw sector of 2352; and the
// sizes of an 80-minute disc and of the most a disc's addresses reach, 100 minutes, a block to a
// frame. Every other folder takes them from here.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarlow::disc {

inline constexpr std::uint32_t frames_per_second = 75;
inline constexpr std::uint32_t seconds_per_minute = 60;

// A data track's block, as an image holds it: the user data of one raw Mode 1 sector.
inline constexpr std::size_t block_size = 2048;
inline constexpr std::size_t user_data_size = block_size;
inline constexpr std::size_t raw_sector_size = 2352;

// The frames of a disc of so many minutes; a data track has a block in each.
constexpr std::uint64_t minutes_of_frames(std::uint64_t minutes) {
    return minutes * seconds_per_minute * frames_per_second;
}

// The most data an 80-minute disc holds.
inline constexpr std::uint64_t eighty_minute_disc_blocks = minutes_of_frames(80);
// The most a disc's addresses reach, minutes 0 to 99: no image a disc can hold is longer.
inline constexpr std::uint64_t largest_disc_blocks = minutes_of_frames(100);
inline constexpr std::uint64_t largest_disc_size = largest_disc_blocks * block_size;

} // namespace quarlow::disc
