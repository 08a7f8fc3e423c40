#include "system/transfer.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quarlow::system::transfer {

namespace {

// The piece read and written at a time where the system does not copy a file itself; the first
// is small, so that a file that ends soon after the system's copy costs no more memory.
constexpr std::size_t first_piece_size = 2048;
constexpr std::size_t piece_size = std::size_t{128} << 10;
// Room for a file whose size is not known before it is read; doubled as it fills.
constexpr std::size_t unknown_size_guess = std::size_t{1} << 20;
// The piece of a file read at a time to be compared: small enough to stay in the processor's
// cache while it is compared, large enough that the reads cost little.
constexpr std::size_t compared_piece_size = std::size_t{128} << 10;

} // namespace

namespace {

// Copies from where from stands, as much as size_guess says and on to its end, but never more
// than limit bytes.
Transfer copy(const file_system::File& from, const file_system::File& to, std::uint64_t size_guess,
              std::uint64_t limit) {
    Transfer done;
    while (done.bytes < limit) {
        const std::uint64_t wanted = std::min(
            done.bytes < size_guess ? size_guess - done.bytes : UINT64_MAX, limit - done.bytes);
        std::uint64_t copied = 0;
        // Whatever the system's copy refuses with (another file system, a pipe, no such call, or
        // a fault of one of the files, which it cannot say), the bytes are read and written
        // instead, and the reads and writes tell which side failed.
        if (file_system::copy_some(from, to, wanted, copied).failed() || copied == 0) {
            break;
        }
        done.bytes += copied;
        if (copied == wanted && done.bytes >= size_guess) {
            break;
        }
    }
    // Where the system's copy ended is not yet the file's end: a file may be longer than its
    // size says.
    std::array<std::uint8_t, first_piece_size> first_piece;
    std::span<std::uint8_t> piece = first_piece;
    Buffer pieces;
    while (done.bytes < limit) {
        const auto wanted = piece.first(
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), limit - done.bytes)));
        std::size_t got = 0;
        if (const Error error = file_system::read_up_to(from, wanted, got); error.failed()) {
            return {error, Side::reading, done.bytes};
        }
        if (const Error error = file_system::write_all(to, wanted.first(got)); error.failed()) {
            return {error, Side::writing, done.bytes};
        }
        done.bytes += got;
        if (got < wanted.size()) {
            break;
        }
        if (pieces.capacity() == 0 && done.bytes < limit) {
            if (const Error error = pieces.allocate(piece_size); error.failed()) {
                return {error, Side::memory, done.bytes};
            }
            piece = pieces.bytes();
        }
    }
    return done;
}

} // namespace

Transfer copy_part_at(const file_system::File& from, std::uint64_t offset,
                      const file_system::File& to, std::uint64_t size) {
    Transfer done;
    while (done.bytes < size) {
        std::uint64_t copied = 0;
        // As for copy: where the system's copy is not to be had, the bytes are read and written.
        if (file_system::copy_some_at(from, offset + done.bytes, to, size - done.bytes, copied)
                .failed() ||
            copied == 0) {
            break;
        }
        done.bytes += copied;
    }
    if (done.bytes == size) {
        return done;
    }
    Buffer pieces;
    if (const Error error = pieces.allocate(piece_size); error.failed()) {
        return {error, Side::memory, done.bytes};
    }
    while (done.bytes < size) {
        const auto wanted = pieces.bytes().first(
            static_cast<std::size_t>(std::min<std::uint64_t>(piece_size, size - done.bytes)));
        std::size_t got = 0;
        if (const Error error = file_system::read_at(from, offset + done.bytes, wanted, got);
            error.failed()) {
            return {error, Side::reading, done.bytes};
        }
        if (const Error error = file_system::write_all(to, wanted.first(got)); error.failed()) {
            return {error, Side::writing, done.bytes};
        }
        done.bytes += got;
        if (got < wanted.size()) {
            break;
        }
    }
    return done;
}

Transfer copy_to_end(const file_system::File& from, const file_system::File& to,
                     std::uint64_t size_guess) {
    return copy(from, to, size_guess, UINT64_MAX);
}

Transfer copy_part(const file_system::File& from, const file_system::File& to, std::uint64_t size) {
    return copy(from, to, size, size);
}

Error compare_at(const file_system::File& file, std::uint64_t offset,
                 std::span<const std::uint8_t> bytes, std::uint64_t& equal) {
    equal = 0;
    std::array<std::uint8_t, compared_piece_size> piece;
    while (equal < bytes.size()) {
        const auto wanted = bytes.subspan(static_cast<std::size_t>(equal))
                                .first(std::min<std::size_t>(
                                    bytes.size() - static_cast<std::size_t>(equal), piece.size()));
        std::size_t got = 0;
        if (const Error error = file_system::read_at(file, offset + equal,
                                                     std::span(piece).first(wanted.size()), got);
            error.failed()) {
            return error;
        }
        if (std::memcmp(piece.data(), wanted.data(), got) != 0) {
            equal += static_cast<std::uint64_t>(
                std::mismatch(wanted.begin(), wanted.begin() + static_cast<std::ptrdiff_t>(got),
                              piece.begin())
                    .first -
                wanted.begin());
            return {};
        }
        equal += got;
        if (got < wanted.size()) {
            return {};
        }
    }
    return {};
}

Transfer read_to_end(const file_system::File& from, Buffer& buffer, std::size_t offset,
                     std::uint64_t size_guess, std::size_t extra, std::uint64_t limit) {
    const std::uint64_t most = limit < UINT64_MAX ? limit + 1 : limit;
    // Room for one byte more than the guess, so that the end shows in a short read.
    const std::uint64_t guess =
        std::min(size_guess != 0 ? size_guess : unknown_size_guess, most - 1);
    if (guess >= SIZE_MAX - offset - extra - 1) {
        return {Error{ENOMEM}, Side::memory, 0};
    }
    if (const Error error = buffer.allocate(offset + static_cast<std::size_t>(guess) + 1 + extra);
        error.failed()) {
        return {error, Side::memory, 0};
    }
    // The most the buffer holds: the bytes before offset, and the limit's bytes and one.
    const std::uint64_t largest = most < SIZE_MAX - offset ? offset + most : SIZE_MAX;
    std::size_t size = 0;
    for (;;) {
        std::size_t got = 0;
        auto room = buffer.bytes().subspan(offset + size);
        room =
            room.first(static_cast<std::size_t>(std::min<std::uint64_t>(room.size(), most - size)));
        if (const Error error = file_system::read_up_to(from, room, got); error.failed()) {
            return {error, Side::reading, size};
        }
        size += got;
        if (got < room.size() || size == most) {
            break;
        }
        if (buffer.capacity() > SIZE_MAX / 2) {
            return {Error{ENOMEM}, Side::memory, size};
        }
        const auto capacity =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.capacity() * 2, largest));
        if (const Error error = buffer.grow(capacity, offset + size); error.failed()) {
            return {error, Side::memory, size};
        }
    }
    if (offset + size > SIZE_MAX - extra) {
        return {Error{ENOMEM}, Side::memory, size};
    }
    if (const Error error = buffer.grow(offset + size + extra, offset + size); error.failed()) {
        return {error, Side::memory, size};
    }
    return {{}, Side::none, size};
}

} // namespace quarlow::system::transfer
