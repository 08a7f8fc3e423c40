// The beam of the searching encoder (search_encoder.hpp) as every way of searching keeps it, so
// that each way takes it where another left it.
#pragma once

#include "sound/adpcm.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quarlow::sound::search {

inline constexpr unsigned widest = 32;
inline constexpr unsigned longest_look_ahead = 32;

// A path's key, as the wide ways order paths: its cost above, then where it comes from, the
// state's place in the beam and the path's place among that state's, so that keys order paths
// as the search does and tell every two apart.
constexpr unsigned place_bits(unsigned width) {
    return static_cast<unsigned>(std::bit_width(16 * width - 1));
}
// The highest cost a key holds; one more and the place all ones would be no path's key.
constexpr std::uint32_t cost_cap(unsigned width) {
    return (std::uint32_t{1} << (32 - place_bits(width))) - 2;
}
inline constexpr std::uint32_t no_path = 0xFFFFFFFF;

// The paths kept, the cheapest first: each one's state, cost above the cheapest and its
// nibbles not yet decided, the newest in the low bits of recent, the 16 before them in earlier.
struct Beam {
    alignas(64) std::array<std::int32_t, widest> value{};
    alignas(64) std::array<std::int32_t, widest> index{};
    alignas(64) std::array<std::uint32_t, widest> cost{};
    alignas(64) std::array<std::uint64_t, widest> recent{};
    alignas(64) std::array<std::uint64_t, widest> earlier{};
    unsigned count = 1; // paths kept
    unsigned depth = 0; // nibbles of each not yet decided
    unsigned width = 16;
    unsigned look_ahead = 32;
};

// The nibble at position back of a path's history, 0 the newest.
inline unsigned nibble_at(const Beam& beam, std::size_t path, unsigned back) {
    const std::uint64_t word = back < 16 ? beam.recent[path] : beam.earlier[path];
    return static_cast<unsigned>(word >> (4 * (back % 16)) & 15);
}

// Takes the beam on by targets, writing the nibbles decided into out; returns how many.
using Way = std::size_t (*)(Beam& beam, std::span<const Target> targets, std::uint8_t* out);

} // namespace quarlow::sound::search
