// What the file calls of every system have in common: the file's lifetime, opening, and whole
// reads and writes.
#include "system/file_system.hpp"

#include "system/descriptor_calls.hpp"

#include <cerrno>
#include <fcntl.h>

#include <algorithm>
#include <vector>

namespace quarlow::system::file_system {

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        File old(release());
        descriptor_ = other.release();
    }
    return *this;
}

File::~File() {
    if (descriptor_ >= 0) {
        // Only reached on a failed run; the failure already reported matters more.
        (void)calls::close_descriptor(descriptor_);
    }
}

int File::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

Error open_for_reading(const char* path, File& file) {
    file = File(calls::open_file(path, O_RDONLY));
    return file.is_open() ? Error{} : last_error();
}

namespace {

// Reads until every piece is full or the file ends, each read by read(first, count, done): the
// pieces left from first on, the bytes read so far.
template <typename Read>
Error read_into(std::span<const std::span<std::uint8_t>> pieces, std::size_t& got, Read read) {
    got = 0;
    std::vector<calls::Piece> left;
    left.reserve(pieces.size());
    for (const std::span<std::uint8_t> piece : pieces) {
        if (!piece.empty()) {
            left.push_back({piece.data(), piece.size()});
        }
    }
    for (std::size_t first = 0; first < left.size();) {
        const long long n = read(&left[first], left.size() - first, got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return last_error();
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
        // The pieces filled are done; the one filled in part goes on where it stopped.
        for (auto moved = static_cast<std::size_t>(n); moved > 0;) {
            calls::Piece& piece = left[first];
            const std::size_t taken = std::min(moved, piece.size);
            piece.at = static_cast<std::uint8_t*>(piece.at) + taken;
            piece.size -= taken;
            moved -= taken;
            if (piece.size == 0) {
                ++first;
            }
        }
    }
    return {};
}

} // namespace

Error read_up_to(const File& file, std::span<std::uint8_t> into, std::size_t& got) {
    return read_into(std::span(&into, 1), got,
                     [&](const calls::Piece* first, std::size_t, std::size_t) {
                         return calls::read_some(file.descriptor(), first->at, first->size);
                     });
}

Error read_pieces_at(const File& file, std::uint64_t offset,
                     std::span<const std::span<std::uint8_t>> pieces, std::size_t& got) {
    return read_into(
        pieces, got, [&](const calls::Piece* first, std::size_t count, std::size_t done) {
            return calls::read_pieces_at(file.descriptor(), first, count, offset + done);
        });
}

Error read_at(const File& file, std::uint64_t offset, std::span<std::uint8_t> into,
              std::size_t& got) {
    return read_pieces_at(file, offset, std::span(&into, 1), got);
}

Error write_all(const File& file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const long long n = calls::write_some(file.descriptor(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return last_error();
        }
        if (n == 0) {
            return Error{ENOSPC};
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

Error close(File& file) {
    // The descriptor is released even when close reports an error, so it is never retried.
    return calls::close_descriptor(file.release()) == 0 ? Error{} : last_error();
}

} // namespace quarlow::system::file_system
