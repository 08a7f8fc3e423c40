#include "system/image_buffer.hpp"

#include <cstring>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#else
#include <cstdlib>
#endif

namespace quarlow {

namespace {

#if defined(__linux__)
constexpr std::size_t huge_page_size = std::size_t{2} << 20;
// From this size on, a few huge pages cost less to fill than many small ones.
constexpr std::size_t huge_page_threshold = std::size_t{256} << 10;

// Anonymous memory straight from the kernel. A large buffer is offered huge pages: it starts on
// a huge page boundary and ends on one, so filling it takes a fault every 2 MiB, not every 4 KiB.
void* map(std::size_t capacity, std::size_t& mapping_size, std::uint8_t*& data) {
    const bool huge = capacity >= huge_page_threshold;
    const std::size_t length =
        huge ? (capacity + huge_page_size - 1) / huge_page_size * huge_page_size : capacity;
    if (length < capacity || length > SIZE_MAX - huge_page_size) {
        return nullptr;
    }
    // Room to move the start up to the next boundary; the part skipped is never touched.
    mapping_size = huge ? length + huge_page_size : length;
    void* mapping =
        ::mmap(nullptr, mapping_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    auto address = reinterpret_cast<std::uintptr_t>(mapping);
    if (huge) {
        address = (address + huge_page_size - 1) & ~(huge_page_size - 1);
        // Without huge pages the buffer works the same, only with more faults.
        (void)::madvise(reinterpret_cast<void*>(address), length, MADV_HUGEPAGE);
    }
    data = reinterpret_cast<std::uint8_t*>(address);
    return mapping;
}

void unmap(void* mapping, std::size_t mapping_size) {
    // Unmapping a range this buffer mapped cannot fail.
    (void)::munmap(mapping, mapping_size);
}
#else
void* map(std::size_t capacity, std::size_t& mapping_size, std::uint8_t*& data) {
    mapping_size = capacity;
    void* mapping = std::malloc(capacity == 0 ? 1 : capacity);
    data = static_cast<std::uint8_t*>(mapping);
    return mapping;
}

void unmap(void* mapping, std::size_t) {
    std::free(mapping);
}
#endif

} // namespace

ImageBuffer::ImageBuffer(ImageBuffer&& other) noexcept {
    swap(other);
}

ImageBuffer& ImageBuffer::operator=(ImageBuffer&& other) noexcept {
    ImageBuffer old(std::move(other));
    swap(old);
    return *this;
}

void ImageBuffer::swap(ImageBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(capacity_, other.capacity_);
    std::swap(mapping_, other.mapping_);
    std::swap(mapping_size_, other.mapping_size_);
}

ImageBuffer::~ImageBuffer() {
    release();
}

void ImageBuffer::release() {
    if (mapping_ != nullptr) {
        unmap(mapping_, mapping_size_);
    }
    data_ = nullptr;
    capacity_ = 0;
    mapping_ = nullptr;
    mapping_size_ = 0;
}

bool ImageBuffer::allocate(std::size_t capacity) {
    release();
    std::size_t mapping_size = 0;
    std::uint8_t* data = nullptr;
    void* mapping = map(capacity, mapping_size, data);
    if (mapping == nullptr) {
        return false;
    }
    data_ = data;
    capacity_ = capacity;
    mapping_ = mapping;
    mapping_size_ = mapping_size;
    return true;
}

bool ImageBuffer::grow(std::size_t capacity, std::size_t kept) {
    if (capacity <= capacity_) {
        return true;
    }
    ImageBuffer larger;
    if (!larger.allocate(capacity)) {
        return false;
    }
    if (kept > 0) {
        std::memcpy(larger.data_, data_, kept);
    }
    swap(larger);
    return true;
}

} // namespace quarlow
