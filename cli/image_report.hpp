// What quarlow-info tells of an image: its size and blocks, every field of its boot parameter
// block, the warnings that are certain, and the quarlow command that rebuilds it from its two
// parts. Plain text; it reads no file.
#pragma once

#include "image/boot_parameters.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarlow {

struct ImageReport {
    std::string text; // whole lines, each ending in a line feed
    bool warned = false;
};

// The report on the image at path, of size bytes, that begins with boot_area.
ImageReport report_image(std::string_view path, std::uint64_t size,
                         std::span<const std::uint8_t, boot_area_size> boot_area);

} // namespace quarlow
