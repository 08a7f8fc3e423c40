// Where things sit in a CD-ROM data image: 2048-byte blocks, the 4096-byte boot area in blocks 0
// and 1, the ROM data from block 2 on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarlow {

inline constexpr std::size_t block_size = 2048;

// Blocks 0 and 1, taken from "ipl.bin"; the ROM data begins right after it.
inline constexpr std::size_t boot_area_size = 2 * block_size;
inline constexpr std::size_t rom_data_offset = boot_area_size;

// The boot parameter block the console's loader reads, at the start of block 1.
inline constexpr std::size_t parameter_block_offset = 2048;
inline constexpr std::size_t parameter_block_size = 32;

// The program name field: the name's first bytes, then zeros.
inline constexpr std::size_t program_name_offset = 2154;
inline constexpr std::size_t program_name_field_size = 22;
inline constexpr std::size_t program_name_max = 16;

// Fixed contents of the parameter block: the ROM data's first block and the mode byte.
inline constexpr std::uint32_t first_block = rom_data_offset / block_size;
inline constexpr std::uint8_t mode_byte = 0x40;

} // namespace quarlow
