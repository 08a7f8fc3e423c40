// Buffers on Linux and other POSIX systems: anonymous memory straight from the kernel.
#include "system/buffer.hpp"

#include <cstdint>
#include <sys/mman.h>

namespace quarlow::system::memory {

namespace {

constexpr std::size_t huge_page_size = std::size_t{2} << 20;
// From this size on, a few huge pages cost less to fill than many small ones.
constexpr std::size_t huge_page_threshold = std::size_t{256} << 10;

} // namespace

// A large buffer is offered huge pages where the system has them: it starts on a huge page
// boundary and ends on one, so filling it takes a fault every 2 MiB, not every 4 KiB.
void* map(std::size_t capacity, std::size_t& mapping_size, std::uint8_t*& data) {
    const bool huge = capacity >= huge_page_threshold;
    const std::size_t length =
        huge ? (capacity + huge_page_size - 1) / huge_page_size * huge_page_size : capacity;
    if (length < capacity || length > SIZE_MAX - huge_page_size) {
        return nullptr;
    }
    // Room to move the start up to the next boundary; the part skipped is never touched.
    mapping_size = huge ? length + huge_page_size : length;
    void* mapping = ::mmap(nullptr, mapping_size == 0 ? 1 : mapping_size, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    auto address = reinterpret_cast<std::uintptr_t>(mapping);
    if (huge) {
        address = (address + huge_page_size - 1) & ~(huge_page_size - 1);
#if defined(MADV_HUGEPAGE)
        // Without huge pages the buffer works the same, only with more faults.
        (void)::madvise(reinterpret_cast<void*>(address), length, MADV_HUGEPAGE);
#endif
    }
    data = reinterpret_cast<std::uint8_t*>(address);
    return mapping;
}

void unmap(void* mapping, std::size_t mapping_size) {
    // Unmapping a range this buffer mapped cannot fail.
    (void)::munmap(mapping, mapping_size == 0 ? 1 : mapping_size);
}

} // namespace quarlow::system::memory
