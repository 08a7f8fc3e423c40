/*
 * Translates between BootParameters and the raw bytes of a boot area, in both directions. The two
 * functions work on the same two ranges, the parameter block and the program name field, and must
 * agree on every offset, or values would not survive a round trip. Reading takes in more than
 * writing puts there, so that images with an opening can be described too.
 */
#include "image/boot_parameters.hpp"

#include "image/field_bytes.hpp"

#include <algorithm>

namespace quarlow::image {

void write_boot_parameters(std::span<std::uint8_t, boot_area_size> boot_area,
                           const BootParameters& parameters) {
    const auto block = boot_area.subspan<parameter_block_offset, parameter_block_size>();
    const auto name = boot_area.subspan<program_name_offset, program_name_field_size>();
    // Clearing both ranges first keeps old contents out of bytes 14 to 31 and out of the space
    // behind a short name.
    std::ranges::fill(block, std::uint8_t{0});
    std::ranges::fill(name, std::uint8_t{0});

    // A name of 20 bytes loses its last four; a shorter or empty one is taken whole. At least six
    // zeros follow in the 22-byte field.
    const auto kept = parameters.ProgramName.substr(0, program_name_max);
    std::ranges::copy(kept, name.begin());

    put_block_number(block.subspan<0, 3>(), first_block);
    block[3] = parameters.BlockToLoad;
    // Least significant byte first: $4000 is stored as $00, $40.
    put_little_endian(block.subspan<4, 2>(), parameters.LoadAddress);
    put_little_endian(block.subspan<6, 2>(), parameters.StartAddress);
    block[8] = parameters.MPR2;
    block[9] = parameters.MPR3;
    block[10] = parameters.MPR4;
    block[11] = parameters.MPR5;
    block[12] = parameters.MPR6;
    block[mode_byte_offset] = mode_byte;
}

BootRecord read_boot_parameters(std::span<const std::uint8_t, boot_area_size> boot_area) {
    const auto block = boot_area.subspan<parameter_block_offset, parameter_block_size>();
    const auto name = boot_area.subspan<program_name_offset, program_name_field_size>();
    BootRecord record;
    record.FirstBlock = block_number(block.subspan<0, 3>());
    record.Parameters.BlockToLoad = block[3];
    record.Parameters.LoadAddress = little_endian(block.subspan<4, 2>());
    record.Parameters.StartAddress = little_endian(block.subspan<6, 2>());
    record.Parameters.MPR2 = block[8];
    record.Parameters.MPR3 = block[9];
    record.Parameters.MPR4 = block[10];
    record.Parameters.MPR5 = block[11];
    record.Parameters.MPR6 = block[12];
    record.ModeByte = block[mode_byte_offset];
    record.OpeningPictureBlock = block_number(block.subspan<picture_block_offset, 3>());
    record.OpeningPictureLength = block[picture_blocks_offset];
    record.OpeningPictureAddress = little_endian(block.subspan<picture_address_offset, 2>());
    record.OpeningSoundBlock = block_number(block.subspan<sound_block_offset, 3>());
    record.OpeningSoundLength = block[sound_blocks_offset];
    record.OpeningSoundRate = block[sound_rate_offset];
    std::ranges::copy(block.subspan<25, 7>(), record.Reserved.begin());
    std::ranges::copy(name, record.NameField.begin());

    // The search stops after 16 bytes, so a name that fills them without a zero still ends there.
    // The view points into boot_area, whose bytes must outlive the record's use.
    const auto kept = name.first<program_name_max>();
    const auto end = std::ranges::find(kept, std::uint8_t{0});
    record.Parameters.ProgramName = std::string_view(reinterpret_cast<const char*>(kept.data()),
                                                     static_cast<std::size_t>(end - kept.begin()));
    return record;
}

} // namespace quarlow::image
