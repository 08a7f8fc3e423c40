// The pieces the sector encoders share: where things lie in a Mode 1 sector, the tables, and the
// ways of the processor at hand.
#pragma once

#include "disc/sector.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quarlow::disc::parts {

inline constexpr std::size_t header_offset = sync_pattern.size();
inline constexpr std::size_t edc_offset = 2064;
inline constexpr std::size_t edc_span = 2064; // the sync, the header and the data
inline constexpr std::size_t p_offset = 2076;
inline constexpr std::size_t q_offset = 2248;
// P: 86 codewords (43 columns of words, both bytes) of 24 bytes, rows of 86 bytes from the
// header on; Q: 52 codewords of 43 bytes along diagonals of the same and of P.
inline constexpr std::size_t p_codewords = 86;
inline constexpr std::size_t p_steps = 24;
inline constexpr std::size_t q_codewords = 52;
inline constexpr std::size_t q_diagonals = 26;
inline constexpr std::size_t q_steps = 43;

const std::uint8_t* backward_table();
std::uint32_t edc_sliced(const std::uint8_t* bytes, std::size_t size);
void write_parity_plainly(std::uint8_t* sector);

// x^n mod the EDC's polynomial, as a 64-bit operand of PCLMULQDQ: the coefficient of x^d in bit
// 63 - d. (x86-64 only.)
std::uint64_t fold_constant(unsigned n);

// The two computations of a sector, each a way of doing it.
using EdcWay = std::uint32_t (*)(const std::uint8_t* bytes, std::size_t size);
using ParityWay = void (*)(std::uint8_t* sector);

// Writes the sectors from first_address on, the EDC and the parity the ways given.
void encode_sectors(std::uint32_t first_address, std::span<const std::uint8_t> data,
                    std::span<std::uint8_t> out, EdcWay edc, ParityWay parity);

// Writes everything of a sector at address but the user data it holds already.
void finish_sector(std::uint32_t address, std::uint8_t* sector, EdcWay edc, ParityWay parity);

// The AVX-512 ways, where this processor and this build have them; else none.
EdcWay avx512_edc();
ParityWay avx512_parity();

// Every way this processor has, the fastest first, each with its name.
struct Way {
    const char* name;
    EdcWay edc;
    ParityWay parity;
};
std::vector<Way> ways_here();

// The fastest ways this processor has, chosen once, and the name of the parity's.
EdcWay fastest_edc();
ParityWay fastest_parity();
const char* fastest_parity_name();

} // namespace quarlow::disc::parts
