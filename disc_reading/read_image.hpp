// What quarlow-info reads of an image, or of a disc's first data track through its sheet or TOC,
// or of a track file of raw sectors: the boot area, the image's own size (a disc's track less the
// zeros at its end), where the track lies, and a QRLTABLE area in its blocks after the boot area.
#pragma once

#include "disc/data_track.hpp"
#include "image/layout.hpp"
#include "image/table_area.hpp"
#include "work/result.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace quarlow::disc_reading {

// A QRLTABLE area found in the image's blocks after the boot area: where its mark stands, and
// what it lists; no listing where its bytes hold no whole area. The report says whether the boot
// loader loads it.
struct FoundTableArea {
    std::uint64_t block = 0;  // of the track
    std::uint64_t offset = 0; // in that block
    std::optional<image::TableAreaListing> listing;
};

struct ImageReading {
    std::string path; // as the call names it: the image, the sheet, the TOC or the track file
    std::array<std::uint8_t, image::boot_area_size> boot_area{};
    std::uint64_t size = 0; // the image's own bytes
    // Where the image was a disc's data track: the track, its zeros_after every block of zeros
    // after the image's own to the track's end, in its file or made up by its container.
    std::optional<disc::DataTrackPlace> track;
    std::optional<FoundTableArea> table;
    // The image that the command which rebuilds it writes: rebuilt.iso, or rebuilt-2.iso,
    // rebuilt-3.iso and so on where that is the image's own name or something is at it in the
    // working folder, where the command is printed and pasted.
    std::string rebuilt = "rebuilt.iso";
};

// Reads the boot area and finds the size: a regular file's from the system, unless more was
// read than it says; anything else's by reading it to its end, or to past any disc's size. A
// CUE sheet, a TOC or a track of raw sectors is read for its first data track, whose size is
// its blocks up to the zeros at its end. The failure that says what could not be read, and why.
work::Result read_image(const std::string& path, ImageReading& reading);

} // namespace quarlow::disc_reading
