// The three descriptor calls that the shared file code is built on, one form for each system.
#pragma once

#include <cstddef>

namespace quarlow::file_system::calls {

// One read or write of up to n bytes, perhaps fewer: the count moved, or -1 with errno set.
long long read_some(int descriptor, void* into, std::size_t n);
long long write_some(int descriptor, const void* from, std::size_t n);

// 0 when the descriptor closed cleanly.
int close_descriptor(int descriptor);

} // namespace quarlow::file_system::calls
