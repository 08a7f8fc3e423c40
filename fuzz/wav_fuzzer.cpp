// Feeds arbitrary bytes to the WAV reader as a file: whatever they are, the answer is the samples
// or a reason, never a crash, a hang or a read outside the file; and samples lie within it.
#include "disc/wav.hpp"

#include "fuzz/require.hpp"

#include <cstring>
#include <vector>

using quarlow_fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    std::size_t reads = 0;
    const auto read_at = [&](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
        require(++reads < 100000, "a bounded walk");
        if (offset >= file.size()) {
            return 0;
        }
        const std::size_t n = std::min<std::size_t>(into.size(), file.size() - offset);
        std::memcpy(into.data(), file.data() + offset, n);
        return n;
    };
    const auto reading = quarlow::disc::read_wav(read_at, file.size());
    require(reading.samples.has_value() != !reading.error.empty(), "samples or a reason");
    if (reading.samples) {
        require(reading.is_wav, "samples only of a WAV file");
        require(reading.samples->offset + reading.samples->size <= file.size(), "within the file");
    }
    return 0;
}
