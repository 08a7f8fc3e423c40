// What the console's boot loader will do with an image, where the outcome is certain or plainly a
// mistake: the warnings that quarlow gives before it writes an image and quarlow-info gives when
// it reads one.
#pragma once

#include "image/layout.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow {

// The most data an 80-minute disc holds, 75 blocks a second.
inline constexpr std::uint64_t eighty_minute_disc_blocks = 80 * 60 * 75;

// The window that MPR2 to MPR6 map, where the first load goes: $4000 to $DFFF.
inline constexpr std::uint32_t load_window_start = 0x4000;
inline constexpr std::uint32_t load_window_end = 0xE000;

// The RAM of the Super System Card, which System Card 3.0 alone has: the MPR values 232 to 255,
// to which the boot loader adds $80 as to any, select its banks $68 to $7F.
inline constexpr unsigned first_super_ram_value = 232;

// The first file after the ROM on a track of several that takes blocks of it: its first block,
// where the ROM's blocks end, and its name.
struct FollowingFile {
    std::uint64_t block = 0;
    std::string_view name;
};

// The warning for a track of blocks blocks that no 80-minute disc holds; none for one it holds.
std::optional<std::string> disc_size_warning(std::uint64_t blocks);

// Every warning for the boot area of an image of size bytes, in words, each one sentence without
// a final full stop; none for an image that boots as its parameters say. Where another file
// follows the ROM, blocks to load that reach into it are named by it.
std::vector<std::string> boot_warnings(std::span<const std::uint8_t, boot_area_size> boot_area,
                                       std::uint64_t size,
                                       std::optional<FollowingFile> following = std::nullopt);

// Whether the bytes begin as a data track does: its boot area carries the ID text, or the
// parameter block that quarlow writes (the ROM data at block 2 and its mode byte, zeros after).
bool looks_like_data_track(std::span<const std::uint8_t> start);

} // namespace quarlow
