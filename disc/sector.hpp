// CD sectors as ECMA-130 gives them: addresses in minutes, seconds and frames, and raw Mode 1
// sectors of 2352 bytes (sync, header, 2048 bytes of data, EDC, zeros, P and Q parity).
#pragma once

#include "disc/cd.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace quarlow::disc {

// The pattern that begins every raw data sector; the header after it, its mode byte last; then
// the user data.
inline constexpr std::array<std::uint8_t, 12> sync_pattern = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                              0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
inline constexpr std::size_t mode_offset = 15;
inline constexpr std::size_t user_data_offset = 16;
// The header's address counts from the start of the disc plus the 2 seconds before it.
inline constexpr std::uint32_t address_offset = 2 * frames_per_second;

struct Msf {
    unsigned minutes = 0;
    unsigned seconds = 0;
    unsigned frames = 0;
};

// A count of frames, 75 a second, as minutes, seconds and frames.
Msf msf_of(std::uint32_t frames);

// The EDC of a Mode 1 sector: the CRC over its first 2064 bytes, stored least significant byte
// first after them.
std::uint32_t edc(std::span<const std::uint8_t> bytes);

// Writes the sectors at the addresses first_address on (counted from the start of the disc),
// one for each 2048 bytes of data: out holds data.size() / 2048 * 2352 bytes. The fastest way
// the processor has is chosen once, at the first call.
void encode_mode1_sectors(std::uint32_t first_address, std::span<const std::uint8_t> data,
                          std::span<std::uint8_t> out);

// The same over raw sectors that hold their user data already, at user_data_offset of each:
// the rest of each sector is written around it, so that no byte of data is copied.
void encode_mode1_sectors_in_place(std::uint32_t first_address, std::span<std::uint8_t> sectors);

// The same, a byte at a time: the plain form, which the fast ones must equal.
void encode_mode1_sectors_plainly(std::uint32_t first_address, std::span<const std::uint8_t> data,
                                  std::span<std::uint8_t> out);

// Computes the P and Q parity of ECMA-130's RSPC over bytes 12 to 2075 of a raw sector into bytes
// 2076 to 2351, as for Mode 1; a Mode 2 Form 1 sector takes it with its header zeroed first.
void write_rspc_parity(std::span<std::uint8_t, raw_sector_size> sector);

// The user data of a sector as a track stores it: a cooked sector of 2048 bytes is all user data;
// a raw one of 2352 holds it after the sync pattern and a header of mode 1. Nothing where the
// sector is neither.
std::optional<std::span<const std::uint8_t, user_data_size>>
mode1_user_data(std::span<const std::uint8_t> sector);

// The name of the way encode_mode1_sectors takes here: "avx2", "sse2" or "plain".
const char* sector_encoding();

} // namespace quarlow::disc
