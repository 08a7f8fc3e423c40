// The pieces of the sector check: where its fields lie, the check of one sector, and the ways of
// the processor at hand, each the EDC and the parity checked its own way.
#pragma once

#include "disc/sector_check.hpp"
#include "disc/sector_parts.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quarlow::disc::parts {

inline constexpr std::size_t zeros_offset = edc_offset + 4;
inline constexpr std::size_t zeros_size = 8;

// Which of a sector's parities are wrong (p_parity, q_parity), each over the bytes the sector
// holds: P's codewords over bytes 12 to 2075 and their parity, Q's over bytes 12 to 2247 (P
// included) and theirs.
using ParityCheckWay = SectorFields (*)(const std::uint8_t* sector);

// By the syndromes of every codeword, a byte at a time: the plain form, which every other must
// equal.
SectorFields check_parity_plainly(const std::uint8_t* sector);

// A way of checking a sector: its EDC computed and compared, and its parity either checked by a
// way of its own or, where there is none, written afresh by the encoder's way into a copy and
// compared; a parity that differs there is then told apart by the plain check.
struct CheckWay {
    const char* name;
    EdcWay edc;
    ParityCheckWay parity = nullptr;
    ParityWay encode = nullptr;
};

inline constexpr CheckWay plain_check{"plain", edc_sliced, check_parity_plainly, nullptr};

// The fields of the 2352 bytes at sector that are wrong for a sector at address.
SectorFields check_sector(const std::uint8_t* sector, std::uint32_t address, const CheckWay& way);

// check_mode1_sectors, the way given.
void check_sectors(std::uint32_t first_address, std::span<const std::uint8_t> sectors,
                   std::vector<BadSector>& bad, const CheckWay& way);

// The AVX-512 way of checking the parity, where this processor and this build have it; else none.
ParityCheckWay avx512_parity_check();

// Every way this processor has, the fastest first; and that one, chosen once.
std::vector<CheckWay> check_ways_here();
const CheckWay& fastest_check();

} // namespace quarlow::disc::parts
