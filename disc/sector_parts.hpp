// The pieces the sector encoders share: where things lie in a Mode 1 sector, the tables, and the
// ways of the processor at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarlow::disc::parts {

inline constexpr std::size_t header_offset = 12;
inline constexpr std::size_t data_offset = 16;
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
inline constexpr std::size_t q_words = 1118;

const std::uint8_t* backward_table();
const std::uint16_t* q_gather_table();
void write_header(std::uint32_t address, std::uint8_t* sector);
std::uint32_t edc_sliced(const std::uint8_t* bytes, std::size_t size);
void write_edc(std::uint8_t* sector);
void write_parity_plainly(std::uint8_t* sector);

// Parity many bytes at a time, where the processor has a way to: whether it has one, its name,
// and the encoder that uses it.
bool wide_parity_available();
const char* wide_parity_name();
void encode_mode1_sectors_wide(std::uint32_t first_address, std::span<const std::uint8_t> data,
                               std::span<std::uint8_t> out);
void write_parity_wide(std::uint8_t* sector);

} // namespace quarlow::disc::parts
