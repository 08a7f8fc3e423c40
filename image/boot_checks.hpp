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

namespace quarlow::image {

using disc::eighty_minute_disc_blocks;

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

// The warning for a boot area that lacks Mednafen's notice: one line, the rest in the manual
// pages (the disc may still boot on the console; Mednafen takes it with -force_module pce).
inline constexpr std::string_view mednafen_notice_warning =
    "the 32 bytes at 0 are not the notice Mednafen looks for: it opens its CD player (man quarlow)";

// Whether the bytes begin with the notice that Mednafen looks for (layout.hpp).
bool holds_mednafen_notice(std::span<const std::uint8_t> start);

// Whether the bytes begin as a data track does: its boot area carries the ID text, or the
// parameter block that quarlow writes (the ROM data at block 2 and its mode byte, zeros after).
bool looks_like_data_track(std::span<const std::uint8_t> start);

// How much of the track's blocks first to last the boot loader loads, BlockToLoad of them from
// FirstBlock: all, some, or none.
enum class Loaded { whole, in_part, not_at_all };
Loaded loaded_by_boot(std::span<const std::uint8_t, boot_area_size> boot_area, std::uint64_t first,
                      std::uint64_t last);

// A QRLTABLE area that a file of the track carries: the file's name, the byte of the file it
// begins at, and the first and last of the track's blocks it lies in.
struct CarriedTableArea {
    std::string_view file;
    std::uint64_t byte = 0;
    std::uint64_t first_block = 0;
    std::uint64_t last_block = 0;
};

// The warning for an area that lies, whole or in part, outside the blocks the boot loader loads
// (past the ROM's first blocks, or in a file added after the ROM), where the program finds it in
// memory only by reading its block itself; none where all of it is loaded.
std::optional<std::string>
table_area_warning(std::span<const std::uint8_t, boot_area_size> boot_area,
                   const CarriedTableArea& area);

} // namespace quarlow::image
