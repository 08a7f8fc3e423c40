// CD sectors as ECMA-130 gives them: addresses in minutes, seconds and frames, and raw Mode 1
// sectors of 2352 bytes (sync, header, 2048 bytes of data, EDC, zeros, P and Q parity).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarlow::disc {

inline constexpr std::size_t raw_sector_size = 2352;
inline constexpr std::size_t user_data_size = 2048;
// The header's address counts from the start of the disc plus the 2 seconds before it.
inline constexpr std::uint32_t address_offset = 150;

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

// The same, a byte at a time: the plain form, which the fast ones must equal.
void encode_mode1_sectors_plainly(std::uint32_t first_address, std::span<const std::uint8_t> data,
                                  std::span<std::uint8_t> out);

// Computes the P and Q parity of ECMA-130's RSPC over bytes 12 to 2075 of a raw sector into bytes
// 2076 to 2351, as for Mode 1; a Mode 2 Form 1 sector takes it with its header zeroed first.
void write_rspc_parity(std::span<std::uint8_t, raw_sector_size> sector);

// The name of the way encode_mode1_sectors takes here: "avx2", "sse2" or "plain".
const char* sector_encoding();

} // namespace quarlow::disc
