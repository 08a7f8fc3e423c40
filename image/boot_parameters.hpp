// The values the console's boot loader reads from the disc, and the one operation that puts them
// into a boot area.
#pragma once

#include "image/layout.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace quarlow {

struct BootParameters {
    std::uint8_t BlockToLoad = 0;
    std::uint16_t LoadAddress = 0;
    std::uint16_t StartAddress = 0;
    std::uint8_t MPR2 = 0;
    std::uint8_t MPR3 = 0;
    std::uint8_t MPR4 = 0;
    std::uint8_t MPR5 = 0;
    std::uint8_t MPR6 = 0;
    std::string_view ProgramName; // bytes, any length; only the first 16 are kept
};

// Rewrites the boot parameter block and the program name field of the boot area in place; every
// other byte stays as it was.
void write_boot_parameters(std::span<std::uint8_t, boot_area_size> boot_area,
                           const BootParameters& parameters);

} // namespace quarlow
