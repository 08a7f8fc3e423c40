#include "image/boot_parameters.hpp"

#include <algorithm>

namespace quarlow::image {

namespace {

// Three-byte block numbers, most significant byte first.
void put_block_number(std::span<std::uint8_t> at, std::uint32_t block) {
    at[0] = static_cast<std::uint8_t>(block >> 16);
    at[1] = static_cast<std::uint8_t>(block >> 8);
    at[2] = static_cast<std::uint8_t>(block);
}

std::uint32_t block_number(std::span<const std::uint8_t> at) {
    return (std::uint32_t{at[0]} << 16) | (std::uint32_t{at[1]} << 8) | at[2];
}

// Sixteen-bit values, least significant byte first.
void put_little_endian(std::span<std::uint8_t> at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t little_endian(std::span<const std::uint8_t> at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

} // namespace

void write_boot_parameters(std::span<std::uint8_t, boot_area_size> boot_area,
                           const BootParameters& parameters) {
    const auto block = boot_area.subspan<parameter_block_offset, parameter_block_size>();
    const auto name = boot_area.subspan<program_name_offset, program_name_field_size>();
    std::ranges::fill(block, std::uint8_t{0});
    std::ranges::fill(name, std::uint8_t{0});

    const auto kept = parameters.ProgramName.substr(0, program_name_max);
    std::ranges::copy(kept, name.begin());

    put_block_number(block.subspan<0, 3>(), first_block);
    block[3] = parameters.BlockToLoad;
    put_little_endian(block.subspan<4, 2>(), parameters.LoadAddress);
    put_little_endian(block.subspan<6, 2>(), parameters.StartAddress);
    block[8] = parameters.MPR2;
    block[9] = parameters.MPR3;
    block[10] = parameters.MPR4;
    block[11] = parameters.MPR5;
    block[12] = parameters.MPR6;
    block[13] = mode_byte;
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
    record.ModeByte = block[13];
    record.OpeningPictureBlock = block_number(block.subspan<14, 3>());
    record.OpeningPictureLength = block[17];
    record.OpeningPictureAddress = little_endian(block.subspan<18, 2>());
    record.OpeningSoundBlock = block_number(block.subspan<20, 3>());
    record.OpeningSoundLength = block[23];
    record.OpeningSoundRate = block[24];
    std::ranges::copy(block.subspan<25, 7>(), record.Reserved.begin());
    std::ranges::copy(name, record.NameField.begin());

    const auto kept = name.first<program_name_max>();
    const auto end = std::ranges::find(kept, std::uint8_t{0});
    record.Parameters.ProgramName = std::string_view(reinterpret_cast<const char*>(kept.data()),
                                                     static_cast<std::size_t>(end - kept.begin()));
    return record;
}

} // namespace quarlow::image
