/*
 * Looks for the mark in a raw track's user data while the file is read for something else. Each
 * add() searches one piece by itself and, under a lock, stores a summary of it; first_mark() sorts
 * the summaries and walks them from block 2 on, joining neighbours at their edges. The user data
 * itself is not kept, so the walk rests on each summary's counts, mark, head and tail.
 */
#include "disc_reading/table_search.hpp"

#include "disc/sector.hpp"
#include "image/layout.hpp"

#include <algorithm>

namespace quarlow::disc_reading {

void TableSearch::add(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    const std::uint64_t size = place_.sector_size();
    if (offset + bytes.size() <= place_.offset + image::first_block * size) {
        return;
    }
    // The piece's first block of the track, and its sectors from there.
    std::uint64_t skip = 0;
    std::uint64_t block = 0;
    if (offset < place_.offset + image::first_block * size) {
        skip = (place_.offset + image::first_block * size - offset) / size;
        block = image::first_block;
    } else {
        // Pieces are taken to begin on a sector of the track: one that begins 128 sectors past
        // place_.offset has block 128.
        block = (offset - place_.offset) / size;
    }
    Piece piece;
    piece.first_block = block;
    image::TableMarkFinder finder;
    for (std::uint64_t at = skip * size; at + size <= bytes.size() && block < place_.sectors;
         at += size, ++block) {
        const auto data = disc::mode1_user_data(bytes.subspan(at, size));
        if (!data) {
            piece.stopped = true;
            break;
        }
        if (piece.blocks == 0) {
            std::copy_n(data->begin(), piece.head.size(), piece.head.begin());
        }
        std::copy_n(data->end() - piece.tail.size(), piece.tail.size(), piece.tail.begin());
        finder.add(*data);
        ++piece.blocks;
    }
    if (!finder.marks().empty()) {
        piece.mark = finder.marks().front();
    }
    // A piece wholly past the track's end leaves no summary, as its first_block would look like a
    // gap to first_mark().
    if (piece.blocks == 0 && !piece.stopped) {
        return;
    }
    const std::lock_guard hold(adding_);
    pieces_.push_back(piece);
}

std::optional<std::optional<std::uint64_t>> TableSearch::first_mark() {
    std::ranges::sort(pieces_, {}, &Piece::first_block);
    std::uint64_t next = image::first_block;
    const Piece* before = nullptr;
    for (const Piece& piece : pieces_) {
        if (piece.first_block != next) {
            return std::nullopt;
        }
        const std::uint64_t start = (piece.first_block - image::first_block) * image::block_size;
        // Head and tail are each one byte shorter than the mark, so a hit here lies across the
        // boundary, and it begins before piece.mark. With start 4096, a tail of 7 bytes and a hit
        // at 3, the mark stands at 4092.
        if (before != nullptr && before->blocks > 0 && piece.blocks > 0) {
            image::TableMarkFinder across;
            across.add(before->tail);
            across.add(piece.head);
            if (!across.marks().empty()) {
                return std::optional<std::uint64_t>(start - before->tail.size() +
                                                    across.marks().front());
            }
        }
        if (piece.mark) {
            return std::optional<std::uint64_t>(start + *piece.mark);
        }
        // The outer optional is filled and the inner one empty: the search is complete and found
        // no mark, unlike the nullopt for a gap.
        if (piece.stopped) {
            return std::optional<std::uint64_t>();
        }
        next = piece.first_block + piece.blocks;
        before = &piece;
    }
    if (next < place_.sectors) {
        return std::nullopt;
    }
    return std::optional<std::uint64_t>();
}

} // namespace quarlow::disc_reading
