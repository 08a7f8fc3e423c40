// Turns argument text into numbers. Every text yields a number; nothing is validated.
#pragma once

#include <cstdint>

namespace quarlow {

// Decimal, read as atoi reads it (white space, a sign, digits), kept to its low 8 bits.
std::uint8_t parse_decimal_byte(const char* text);

// Hexadecimal in either case; a character that is not a digit counts as 0 in its place, and
// digits beyond the eighth from the right fall off the top.
std::uint32_t parse_hex_value(const char* text);

} // namespace quarlow
