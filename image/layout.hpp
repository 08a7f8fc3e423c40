// Where things sit in a CD-ROM data image: 2048-byte blocks, the 4096-byte boot area in blocks 0
// and 1, the ROM data from block 2 on.
#pragma once

#include "disc/cd.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarlow::image {

using disc::block_size;

// Blocks 0 and 1, taken from "ipl.bin"; the ROM data begins right after it.
inline constexpr std::size_t boot_area_size = 2 * block_size;
inline constexpr std::size_t rom_data_offset = boot_area_size;

// The boot parameter block the console's loader reads, at the start of block 1.
inline constexpr std::size_t parameter_block_offset = block_size;
inline constexpr std::size_t parameter_block_size = 32;

// The text that every disc of this system carries between the boot parameter block and the
// program name. It identifies the disc to the system card, whose boot loader compares these 74
// bytes with its own copy and boots nothing where one differs: it is kept here, once, only so
// that the tools can tell whether a boot area will be taken, as discs and cards must agree.
inline constexpr std::string_view id_text{
    "PC Engine CD-ROM SYSTEM\0Copyright HUDSON SOFT / NEC Home Electronics,Ltd.\0", 74};
inline constexpr std::size_t id_text_offset = parameter_block_offset + parameter_block_size;

// The program name field: the name's first bytes, then zeros.
inline constexpr std::size_t program_name_offset = 2154;
inline constexpr std::size_t program_name_field_size = 22;
inline constexpr std::size_t program_name_max = 16;
static_assert(id_text_offset + id_text.size() == program_name_offset);

// Where the ID text stands in a template cut from a raw dump of 2352-byte sectors instead of
// from their user data: sector 1 starts at 2352 there, and its user data 16 bytes later, behind
// the sync and the header, so the text is at 2352 + 16 + 32.
inline constexpr std::size_t raw_dump_id_text_offset = 0x960;

// Where the opening's fields stand in the parameter block: the mode byte (OPENMODE), the picture's
// first block (GRPBLK, three bytes), its blocks (GRPBLN) and its address in video memory (GRPADR,
// two bytes), the sound's first block (ADPBLK, three bytes), its blocks (ADPBLN) and its rate code
// (ADPRATE). Bytes 25 to 31 are reserved.
inline constexpr std::size_t mode_byte_offset = 13;
inline constexpr std::size_t picture_block_offset = 14;
inline constexpr std::size_t picture_blocks_offset = 17;
inline constexpr std::size_t picture_address_offset = 18;
inline constexpr std::size_t sound_block_offset = 20;
inline constexpr std::size_t sound_blocks_offset = 23;
inline constexpr std::size_t sound_rate_offset = 24;

// The bits of the mode byte.
inline constexpr std::uint8_t mode_loads_opening_picture = 0x01;
inline constexpr std::uint8_t mode_loads_opening_sound = 0x02;
inline constexpr std::uint8_t mode_background_display_off = 0x20;
inline constexpr std::uint8_t mode_sound_not_played = 0x40;
inline constexpr std::uint8_t mode_sound_repeated = 0x80;

// Fixed contents of the parameter block: the ROM data's first block, and a mode byte that loads
// no opening picture or sound and plays none.
inline constexpr std::uint32_t first_block = rom_data_offset / block_size;
inline constexpr std::uint8_t mode_byte = mode_sound_not_played;

// The values the boot loader takes for MPR2 to MPR6: 0 to 7, the CD-ROM RAM banks $80 to $87.
inline constexpr std::uint8_t highest_mpr_value = 7;
inline constexpr unsigned first_cd_ram_bank = 0x80;

// An image ends with zeros to the end of its last block, since what reads images counts whole
// blocks only. The largest ROM whose image size a std::size_t holds:
inline constexpr std::size_t max_rom_size = SIZE_MAX - rom_data_offset - (block_size - 1);

using disc::largest_disc_blocks;
using disc::largest_disc_size;

constexpr std::size_t image_size(std::size_t rom_size) {
    return (rom_data_offset + rom_size + block_size - 1) / block_size * block_size;
}

} // namespace quarlow::image
