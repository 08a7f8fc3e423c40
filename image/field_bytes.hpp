// The two orders the boot parameter block holds numbers in: block numbers in three bytes, most
// significant first, as the system's CD read takes them, and addresses in two, least significant
// first, as the processor takes them.
#pragma once

#include <cstdint>
#include <span>

namespace quarlow::image {

inline void put_block_number(std::span<std::uint8_t, 3> at, std::uint32_t block) {
    at[0] = static_cast<std::uint8_t>(block >> 16);
    at[1] = static_cast<std::uint8_t>(block >> 8);
    at[2] = static_cast<std::uint8_t>(block);
}

inline std::uint32_t block_number(std::span<const std::uint8_t, 3> at) {
    return (std::uint32_t{at[0]} << 16) | (std::uint32_t{at[1]} << 8) | at[2];
}

inline void put_little_endian(std::span<std::uint8_t, 2> at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t little_endian(std::span<const std::uint8_t, 2> at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

} // namespace quarlow::image
