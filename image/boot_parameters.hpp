// The values the console's boot loader reads from the disc, the operation that puts them into a
// boot area, and its inverse, which reads them back from any image.
#pragma once

#include "image/layout.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace quarlow::image {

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

    bool operator==(const BootParameters&) const = default;
};

// Everything the two rewritten ranges of a boot area hold, as read back from an image made by
// this tool or any other. The opening picture and sound fill bytes 14 to 31 of the parameter
// block on discs made otherwise; this tool leaves them zero.
struct BootRecord {
    std::uint32_t FirstBlock = 0;
    BootParameters Parameters; // ProgramName views the boot area that was read
    std::uint8_t ModeByte = 0;
    std::uint32_t OpeningPictureBlock = 0;
    std::uint8_t OpeningPictureLength = 0;   // in blocks
    std::uint16_t OpeningPictureAddress = 0; // in video memory
    std::uint32_t OpeningSoundBlock = 0;
    std::uint8_t OpeningSoundLength = 0; // in blocks
    std::uint8_t OpeningSoundRate = 0;
    std::array<std::uint8_t, 7> Reserved{};
    std::array<std::uint8_t, program_name_field_size> NameField{};
};

// Rewrites the boot parameter block and the program name field of the boot area in place; every
// other byte stays as it was.
void write_boot_parameters(std::span<std::uint8_t, boot_area_size> boot_area,
                           const BootParameters& parameters);

// Reads both ranges back. Of what write_boot_parameters wrote, it gives the same parameters
// again, the name cut to 16 bytes; ProgramName ends at the name field's first zero.
BootRecord read_boot_parameters(std::span<const std::uint8_t, boot_area_size> boot_area);

} // namespace quarlow::image
