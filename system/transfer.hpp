// Whole transfers of a file's bytes to its end, whatever size it reports: into another file, the
// system's copy first and read and write after, or into a buffer that grows as it fills.
#pragma once

#include "system/buffer.hpp"
#include "system/file_system.hpp"

#include <cstddef>
#include <cstdint>

namespace quarlow::system::transfer {

// Which side of a transfer failed.
enum class Side { none, reading, writing, memory };

struct Transfer {
    Error error;
    Side side = Side::none;
    std::uint64_t bytes = 0; // moved before the end or the failure

    bool failed() const { return side != Side::none; }
};

// Copies from where from stands to its end into where to stands. The system copies first, as
// much as size_guess says and then on to the end it sees, sharing blocks where the file system
// can; what is left is read and written a piece at a time, in memory that does not grow with
// the file.
Transfer copy_to_end(const file_system::File& from, const file_system::File& to,
                     std::uint64_t size_guess);

// The same for the next size bytes of from only, fewer only where it ends first.
Transfer copy_part(const file_system::File& from, const file_system::File& to, std::uint64_t size);

// The same for the size bytes of from from offset on, wherever from stands (which it leaves where
// it stood, so that another thread may read it at offsets meanwhile).
Transfer copy_part_at(const file_system::File& from, std::uint64_t offset,
                      const file_system::File& to, std::uint64_t size);

// Compares bytes with the file's own from offset on, read a piece at a time into memory of a fixed
// size, wherever the file stands (which it leaves where it stood): equal counts the bytes, from
// the first, that the file holds alike, up to the first that differs or the file's end.
Error compare_at(const file_system::File& file, std::uint64_t offset,
                 std::span<const std::uint8_t> bytes, std::uint64_t& equal);

// Reads from where from stands to its end into buffer from offset on, with room for extra
// bytes after the last one read; size_guess, where the file has a size, is its first guess. It
// stops one byte past limit, so that a file that goes on past limit bytes shows as limit + 1 of
// them, and the buffer never holds more.
Transfer read_to_end(const file_system::File& from, Buffer& buffer, std::size_t offset,
                     std::uint64_t size_guess, std::size_t extra, std::uint64_t limit);

} // namespace quarlow::system::transfer
