// The bytes of a disc's files, written from its plan through the caller's reads and writes: each
// span in turn (disc/span.hpp), and the raw sectors and the audio samples a piece at a time, each
// piece's blocks read into the sectors they go in and encoded there (disc/sector.hpp), or its
// samples read and swapped where the span asks, on a thread of its own and on the caller's, a few
// pieces ahead of the write. The memory is the same for any disc: a ring of
// 8 pieces of 256 sectors. The thread is made with the signals that others send held, so that
// they come to the caller's thread, which holds them where a step must not be cut in two; the
// first call that fails, on either thread, is the one told, and no call begins after it.
#pragma once

#include "disc/disc_plan.hpp"
#include "work/result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace quarlow::disc_making {

// The sectors of a piece, at the most, and the memory of the ring of pieces, which the other spans
// go through too.
inline constexpr std::size_t piece_sectors = 256;
inline constexpr std::size_t ring_pieces = 8;
inline constexpr std::size_t streaming_room = ring_pieces * piece_sectors * disc::raw_sector_size;

struct StreamCalls {
    // Reads the data image's blocks from block first on, every byte, into the user data of the
    // raw sectors in sectors, piece_sectors of them at the most: block i at i * raw_sector_size +
    // user_data_offset. Called on either thread, perhaps on both at once.
    std::function<work::Result(std::uint64_t first, std::span<std::uint8_t> sectors)> read_blocks;
    // Reads an audio input's samples from byte offset of them on into into, every byte, a piece
    // at the most. Called on either thread, perhaps on both at once.
    std::function<work::Result(std::size_t input, std::uint64_t offset,
                               std::span<std::uint8_t> into)>
        read_samples;
    // Where the plan's file is compared with an older one at its name, as it is written: how many
    // of bytes, the file's from byte offset on, the older file holds alike, from the first, as
    // read now; 0 where it is none or the read fails. Called on either thread, perhaps on both at
    // once, for bytes ahead of those written; none where no file is compared.
    std::function<std::uint64_t(std::size_t file, std::uint64_t offset,
                                std::span<const std::uint8_t> bytes)>
        compare;
    // Writes bytes into the plan's file after those written before, offset of them: equal of
    // them, from the first, were found the older file's own there by compare (0 where not asked).
    std::function<work::Result(std::size_t file, std::uint64_t offset,
                               std::span<const std::uint8_t> bytes, std::uint64_t equal)>
        write;
};

// Writes every file of files, each span in turn, through the calls: the first failure of a call,
// after which nothing more is read or written; "not enough memory for SUBJECT" where the ring's
// memory cannot be had.
work::Result stream_disc(std::span<const disc::PlannedFile> files, const StreamCalls& calls,
                         const std::string& subject);

} // namespace quarlow::disc_making
