// What the console's boot loader will do with an image, where the outcome is certain or plainly a
// mistake: the warnings that quarlow gives before it writes an image and quarlow-info gives when
// it reads one.
#pragma once

#include "image/layout.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarlow {

// The most data an 80-minute disc holds, 75 blocks a second.
inline constexpr std::uint64_t eighty_minute_disc_blocks = 80 * 60 * 75;

// The window that MPR2 to MPR6 map, where the first load goes: $4000 to $DFFF.
inline constexpr std::uint32_t load_window_start = 0x4000;
inline constexpr std::uint32_t load_window_end = 0xE000;

// Every warning for the boot area of an image of size bytes, in words, each one sentence without
// a final full stop; none for an image that boots as its parameters say.
std::vector<std::string> boot_warnings(std::span<const std::uint8_t, boot_area_size> boot_area,
                                       std::uint64_t size);

} // namespace quarlow
