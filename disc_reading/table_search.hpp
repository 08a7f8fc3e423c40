// The first QRLTABLE area's mark in a data track's raw sectors, looked for as the check of every
// sector reads them (verify_tracks.hpp), a piece at a time on two threads in no order: each
// piece's user data searched alone, its first and last bytes kept for a mark that two pieces
// share, then the pieces put in order. It finds what read_image finds by reading the track's
// blocks from block 2 on, up to its end or a sector that is no Mode 1 sector, without a second
// read of the track.
#pragma once

#include "disc/data_track.hpp"
#include "image/table_area.hpp"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace quarlow::disc_reading {

class TableSearch {
public:
    explicit TableSearch(const disc::DataTrackPlace& place) : place_(place) {}

    // A piece of the track's file, from the byte offset on: its blocks from block 2 to the
    // track's end are searched. Called from any thread.
    void add(std::uint64_t offset, std::span<const std::uint8_t> bytes);

    // Where the first mark stands, counted from block 2's first byte, once every piece was
    // added; an empty one where there is none; nothing where the pieces did not cover every
    // block that the search by blocks would have read.
    std::optional<std::optional<std::uint64_t>> first_mark();

private:
    struct Piece {
        std::uint64_t first_block = 0;
        std::uint64_t blocks = 0; // Mode 1 blocks, before a sector that is none
        bool stopped = false;     // at a sector that is no Mode 1 sector
        std::optional<std::uint64_t> mark;
        std::array<std::uint8_t, image::table_area_mark.size() - 1> head{};
        std::array<std::uint8_t, image::table_area_mark.size() - 1> tail{};
    };

    const disc::DataTrackPlace& place_;
    std::mutex adding_;
    std::vector<Piece> pieces_;
};

} // namespace quarlow::disc_reading
