// One contiguous byte buffer from the system, for data of a size known only once it is read.
// Its bytes are not cleared: every byte is written before it is read.
#pragma once

#include "system/error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarlow::system {

class Buffer {
public:
    Buffer() = default;
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();

    // Room for capacity bytes; ENOMEM when the memory cannot be had.
    Error allocate(std::size_t capacity);
    // Room for at least capacity bytes, keeping the first kept bytes; a failure leaves it as it
    // was.
    Error grow(std::size_t capacity, std::size_t kept);

    std::size_t capacity() const { return capacity_; }
    std::span<std::uint8_t> bytes() { return {data_, capacity_}; }

private:
    void release();
    void swap(Buffer& other) noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    void* mapping_ = nullptr; // what the system handed out; data_ lies inside it
    std::size_t mapping_size_ = 0;
};

// The memory calls of each system: a mapping of at least capacity bytes and where in it the
// buffer starts, nullptr when there is none to be had; and its release.
namespace memory {
void* map(std::size_t capacity, std::size_t& mapping_size, std::uint8_t*& data);
void unmap(void* mapping, std::size_t mapping_size);
} // namespace memory

} // namespace quarlow::system
