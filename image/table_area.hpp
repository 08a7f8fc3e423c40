// The table a program carries of the files added after it: an area of its own bytes that begins
// with the 8 bytes "QRLTABLE", then a byte N, its room in entries, then 1 + 5 x N zero bytes.
// Filled, the byte after N holds the number of added files, and five arrays of N bytes follow,
// one per byte of each file's entry, in the order the files were added: its first sector's high,
// middle and low byte (the order the system's CD read takes), then its sectors' low and high.
#pragma once

#include "image/track_layout.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarlow::image {

inline constexpr std::array<std::uint8_t, 8> table_area_mark = {'Q', 'R', 'L', 'T',
                                                                'A', 'B', 'L', 'E'};
// The mark and the room byte, which the table leaves as they are.
inline constexpr std::size_t table_area_head = table_area_mark.size() + 1;
// The entries an area holds at most, as its room is one byte.
inline constexpr std::size_t table_area_most_entries = 255;
// What one entry can hold: a first sector of three bytes, sectors of two.
inline constexpr std::uint64_t table_area_most_sector = 0xFFFFFF;
inline constexpr std::uint64_t table_area_most_sectors = 0xFFFF;

// The area's length for a room of entries: the head, the count, five arrays.
constexpr std::size_t table_area_size(std::size_t room) {
    return table_area_head + 1 + 5 * room;
}

// Finds where the mark stands in a file's bytes, given piece after piece in order.
class TableMarkFinder {
public:
    void add(std::span<const std::uint8_t> piece);
    // The offsets of every mark found, in order.
    const std::vector<std::uint64_t>& marks() const { return marks_; }

private:
    std::uint64_t offset_ = 0; // of the next byte
    std::size_t matched_ = 0;  // how much of the mark the last bytes were
    std::vector<std::uint64_t> marks_;
};

enum class AreaFault {
    none,
    cut_short, // the file ends inside the area
    too_small, // its room is less than the files to list
    not_zero,  // a byte after the room byte is not zero
};

// Whether area, the bytes of a file from its mark on (as many as the file has, up to the area's
// length), can take a table of count files.
AreaFault check_table_area(std::span<const std::uint8_t> area, std::size_t count);

// The first added file whose entry the area cannot hold (a first sector past three bytes,
// sectors past two); none where every one fits.
std::optional<std::size_t> first_file_past_table(std::span<const PlacedFile> added);

// Fills an area that check_table_area found fit for added, which first_file_past_table passed.
void fill_table_area(std::span<std::uint8_t> area, std::span<const PlacedFile> added);

// What a filled area lists, as a program reads it: its room, and each file's entry.
struct TableAreaEntry {
    std::uint32_t sector = 0;
    std::uint16_t sectors = 0;

    bool operator==(const TableAreaEntry&) const = default;
};

struct TableAreaListing {
    std::size_t room = 0;
    std::vector<TableAreaEntry> entries; // as many as its count says
};

// Reads the area whose bytes, from its mark on, are area; none where they hold no whole area,
// or a count past its room.
std::optional<TableAreaListing> read_table_area(std::span<const std::uint8_t> area);

} // namespace quarlow::image
