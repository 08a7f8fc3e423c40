// The descriptor calls that the shared file code is built on, one form for each system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarlow::system::file_system::calls {

// Opens with the O_ flags given and those this system always adds; a file it creates gets the
// mode an ordinary create gives. The descriptor, or -1 with errno set.
int open_file(const char* path, int flags);

// One read or write of up to n bytes, perhaps fewer: the count moved, or -1 with errno set.
long long read_some(int descriptor, void* into, std::size_t n);
// The same at offset, wherever the file stands, which it leaves where it stood.
long long read_some_at(int descriptor, void* into, std::size_t n, std::uint64_t offset);
// The same into pieces one after the other, as one read would fill them, perhaps not all.
struct Piece {
    void* at;
    std::size_t size;
};
long long read_pieces_at(int descriptor, const Piece* pieces, std::size_t count,
                         std::uint64_t offset);
long long write_some(int descriptor, const void* from, std::size_t n);

// 0 when the descriptor closed cleanly.
int close_descriptor(int descriptor);

} // namespace quarlow::system::file_system::calls
