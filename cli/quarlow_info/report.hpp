// What quarlow-info tells of an image: its size and blocks, where a disc's data track lies, every
// field of its boot parameter block, what the loader shows and plays first, a table area, the
// warnings that are certain, and the quarlow command that rebuilds it from its two parts. Lines
// for a reader, or one JSON object; it reads no file.
#pragma once

#include "disc_reading/read_image.hpp"
#include "disc_reading/track_table_file.hpp"

#include <optional>
#include <string>

namespace quarlow::cli {

enum class ReportFormat { text, json };

struct ImageReport {
    std::string text; // whole lines, each ending in a line feed
    bool warned = false;
};

// The report on what was read: for a disc, its data track's own blocks, the zeros after them
// beside. The files the opening's fields point at are named by the table where one is given,
// else by the table area where the image holds one.
ImageReport report_image(const disc_reading::ImageReading& reading,
                         ReportFormat report_format = ReportFormat::text,
                         const std::optional<disc_reading::TrackTable>& table = std::nullopt);

} // namespace quarlow::cli
