// What quarlow-info tells of an image: its size and blocks, every field of its boot parameter
// block, the warnings that are certain, and the quarlow command that rebuilds it from its two
// parts. Plain text; it reads no file.
#pragma once

#include "image/boot_parameters.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarlow {

// Where the boot area was read: an image, or the first data track of a disc's CUE sheet.
struct ImageSource {
    std::string_view path; // the image, or the sheet
    struct Track {
        std::string file; // as the sheet names it
        unsigned number = 0;
        std::string mode;
        std::uint64_t offset = 0; // of the track's first block in the file
    };
    std::optional<Track> track;
};

enum class ReportFormat { text, json };

struct ImageReport {
    std::string text; // whole lines, each ending in a line feed
    bool warned = false;
};

// The report on the image of size bytes (for a disc, its data track's) that begins with
// boot_area: lines for a reader, or one JSON object.
ImageReport report_image(const ImageSource& source, std::uint64_t size,
                         std::span<const std::uint8_t, boot_area_size> boot_area,
                         ReportFormat report_format = ReportFormat::text);

} // namespace quarlow
