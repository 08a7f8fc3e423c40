/*
 * Owns one block of memory from memory::map. Moves and growth go through swap, which exchanges all
 * four fields together, so each block keeps a single owner.
 */
#include "system/buffer.hpp"

#include <cerrno>
#include <cstring>
#include <utility>

namespace quarlow::system {

Buffer::Buffer(Buffer&& other) noexcept {
    swap(other);
}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    // old ends up with this buffer's former memory and frees it on return; other is left empty.
    Buffer old(std::move(other));
    swap(old);
    return *this;
}

void Buffer::swap(Buffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(mapping_, other.mapping_);
    std::swap(mapping_size_, other.mapping_size_);
}

Buffer::~Buffer() {
    release();
}

void Buffer::release() {
    if (mapping_ != nullptr) {
        memory::unmap(mapping_, mapping_size_);
    }
    data_ = nullptr;
    capacity_ = 0;
    mapping_ = nullptr;
    mapping_size_ = 0;
}

Error Buffer::allocate(std::size_t capacity) {
    // The old bytes go first, so a failure leaves the buffer empty.
    release();
    std::size_t mapping_size = 0;
    std::uint8_t* data = nullptr;
    void* mapping = memory::map(capacity, mapping_size, data);
    if (mapping == nullptr) {
        return Error{ENOMEM};
    }
    data_ = data;
    capacity_ = capacity;
    mapping_ = mapping;
    mapping_size_ = mapping_size;
    return {};
}

Error Buffer::grow(std::size_t capacity, std::size_t kept) {
    if (capacity <= capacity_) {
        return {};
    }
    Buffer larger;
    if (const Error error = larger.allocate(capacity); error.failed()) {
        return error;
    }
    // An empty buffer has a null data_, which memcpy must not be given; kept may not exceed the
    // old capacity.
    if (kept > 0) {
        std::memcpy(larger.data_, data_, kept);
    }
    swap(larger);
    return {};
}

} // namespace quarlow::system
