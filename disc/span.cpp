/*
 * Gives the length in bytes of what a span stands for, by visiting whichever alternative its
 * variant holds.
 */
#include "disc/span.hpp"

#include "disc/sector.hpp"

namespace quarlow::disc {

std::uint64_t span_bytes(const Span& span) {
    struct Bytes {
        std::uint64_t operator()(const Zeros& zeros) const { return zeros.bytes; }
        std::uint64_t operator()(const AudioSamples& samples) const { return samples.bytes; }
        std::uint64_t operator()(const Sectors& sectors) const {
            // Widened before multiplying: 2,000,000 sectors of 2352 bytes are 4,704,000,000, past
            // 32 bits.
            return std::uint64_t{sectors.count} * raw_sector_size;
        }
        std::uint64_t operator()(const Text& text) const { return text.text.size(); }
    };
    return std::visit(Bytes{}, span);
}

} // namespace quarlow::disc
