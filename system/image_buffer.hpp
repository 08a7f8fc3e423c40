// The one contiguous buffer that holds a whole image: the boot area, then the ROM data. Its
// bytes are not cleared: every byte of an image is read or written before it is used.
#pragma once

#include "image/layout.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarlow {

class ImageBuffer {
public:
    ImageBuffer() = default;
    ImageBuffer(ImageBuffer&& other) noexcept;
    ImageBuffer& operator=(ImageBuffer&& other) noexcept;
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    ~ImageBuffer();

    // Room for capacity bytes; false when the memory cannot be had.
    bool allocate(std::size_t capacity);
    // Room for at least capacity bytes, keeping the first kept bytes; false leaves it as it was.
    bool grow(std::size_t capacity, std::size_t kept);

    std::size_t capacity() const { return capacity_; }
    std::span<std::uint8_t> bytes() { return {data_, capacity_}; }
    std::span<std::uint8_t, boot_area_size> boot_area() {
        return std::span<std::uint8_t, boot_area_size>(data_, boot_area_size);
    }

private:
    void release();
    void swap(ImageBuffer& other) noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t capacity_ = 0;
    void* mapping_ = nullptr; // what the system handed out; data_ lies inside it
    std::size_t mapping_size_ = 0;
};

} // namespace quarlow
