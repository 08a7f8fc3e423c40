// Buffers on Windows: the C runtime's heap.
#include "system/buffer.hpp"

#include <cstdlib>

namespace quarlow::system::memory {

void* map(std::size_t capacity, std::size_t& mapping_size, std::uint8_t*& data) {
    mapping_size = capacity;
    void* mapping = std::malloc(capacity == 0 ? 1 : capacity);
    data = static_cast<std::uint8_t*>(mapping);
    return mapping;
}

void unmap(void* mapping, std::size_t) {
    std::free(mapping);
}

} // namespace quarlow::system::memory
