#include "image/boot_parameters.hpp"

#include <algorithm>

namespace quarlow {

void write_boot_parameters(std::span<std::uint8_t, boot_area_size> boot_area,
                           const BootParameters& parameters) {
    const auto block = boot_area.subspan<parameter_block_offset, parameter_block_size>();
    const auto name = boot_area.subspan<program_name_offset, program_name_field_size>();
    std::ranges::fill(block, std::uint8_t{0});
    std::ranges::fill(name, std::uint8_t{0});

    const auto kept = parameters.ProgramName.substr(0, program_name_max);
    std::ranges::copy(kept, name.begin());

    // FirstBlock: three bytes, most significant first.
    block[0] = static_cast<std::uint8_t>(first_block >> 16);
    block[1] = static_cast<std::uint8_t>(first_block >> 8);
    block[2] = static_cast<std::uint8_t>(first_block);
    block[3] = parameters.BlockToLoad;
    block[4] = static_cast<std::uint8_t>(parameters.LoadAddress);
    block[5] = static_cast<std::uint8_t>(parameters.LoadAddress >> 8);
    block[6] = static_cast<std::uint8_t>(parameters.StartAddress);
    block[7] = static_cast<std::uint8_t>(parameters.StartAddress >> 8);
    block[8] = parameters.MPR2;
    block[9] = parameters.MPR3;
    block[10] = parameters.MPR4;
    block[11] = parameters.MPR5;
    block[12] = parameters.MPR6;
    block[13] = mode_byte;
}

} // namespace quarlow
