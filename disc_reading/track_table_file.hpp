// The JSON table that quarlow --table writes of a track's files, read back, so that quarlow-info
// can name the file each field of the boot area points at.
#pragma once

#include "work/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarlow::disc_reading {

// A file of the table: its symbol, its path as the call gave it (none for the ROM of a table
// written alone), its first sector and its sectors.
struct TableFile {
    std::string name;
    std::optional<std::string> path;
    std::uint64_t sector = 0;
    std::uint64_t sectors = 0;
};

struct TrackTable {
    std::string path;             // of the table
    std::vector<TableFile> files; // in track order, the ROM first
    std::uint64_t track_sectors = 0;
};

// The most a table is read of: a table of the most files a call adds is far less.
inline constexpr std::size_t largest_table_text = std::size_t{16} << 20;

// Reads the table at path, a file or a stream: "PATH not found", or "can't read PATH" with why,
// where it is no such table ("it is no JSON table of quarlow's: ...").
work::Result read_track_table(const std::string& path, TrackTable& table);

} // namespace quarlow::disc_reading
