// What the file calls of every system have in common: the file's lifetime, opening, and whole
// reads and writes.
#include "system/file_system.hpp"

#include "system/descriptor_calls.hpp"

#include <cerrno>
#include <fcntl.h>

namespace quarlow::file_system {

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

// Reads until into is full or the file ends, each piece by read_piece(into, n, done).
template <typename ReadPiece>
Error read_until_full(std::span<std::uint8_t> into, std::size_t& got, ReadPiece read_piece) {
    got = 0;
    while (got < into.size()) {
        const long long n = read_piece(into.data() + got, into.size() - got, got);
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
    }
    return {};
}

} // namespace

Error read_up_to(const File& file, std::span<std::uint8_t> into, std::size_t& got) {
    return read_until_full(into, got, [&](std::uint8_t* at, std::size_t n, std::size_t) {
        return calls::read_some(file.descriptor(), at, n);
    });
}

Error read_at(const File& file, std::uint64_t offset, std::span<std::uint8_t> into,
              std::size_t& got) {
    return read_until_full(into, got, [&](std::uint8_t* at, std::size_t n, std::size_t done) {
        return calls::read_some_at(file.descriptor(), at, n, offset + done);
    });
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

} // namespace quarlow::file_system
