// What quarlow-info tells of an image: its size and blocks, every field of its boot parameter
// block, the warnings that are certain, and the quarlow command that rebuilds it from its two
// parts. Plain text; it reads no file.
#pragma once

#include "image/boot_parameters.hpp"
#include "image/table_area.hpp"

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
        std::string file;    // as the sheet names it
        unsigned number = 0; // 0 for a track file of raw sectors read alone
        std::string mode;
        std::uint64_t offset = 0; // of the track's first block in the file
        std::uint64_t pregap = 0; // blocks before it, in the file or not
        // Blocks of zeros after the image's own, to the track's end, in the file or not.
        std::uint64_t zeros_after = 0;
    };
    std::optional<Track> track;
};

// A QRLTABLE area found in the image's blocks after the boot area: where its mark stands, and
// what it lists; no listing where its bytes hold no whole area. The report says whether the boot
// loader loads it.
struct FoundTableArea {
    std::uint64_t block = 0;  // of the track
    std::uint64_t offset = 0; // in that block
    std::optional<TableAreaListing> listing;
};

enum class ReportFormat { text, json };

struct ImageReport {
    std::string text; // whole lines, each ending in a line feed
    bool warned = false;
};

// The report on the image of size bytes (for a disc, its data track's own, the zeros after them
// beside) that begins with boot_area: lines for a reader, or one JSON object.
ImageReport report_image(const ImageSource& source, std::uint64_t size,
                         std::span<const std::uint8_t, boot_area_size> boot_area,
                         const std::optional<FoundTableArea>& table = std::nullopt,
                         ReportFormat report_format = ReportFormat::text);

} // namespace quarlow
