// Turns argument text into numbers. Every text yields a number, whatever it is; the checks say,
// in words, where the text is not what the conversion reads as the number it looks like.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarlow::cli {

// Decimal, read as atoi reads it (white space, a sign, digits), kept to its low 8 bits.
std::uint8_t parse_decimal_byte(const char* text);

// Hexadecimal in either case; a character that is not a digit counts as 0 in its place, and
// digits beyond the eighth from the right fall off the top.
std::uint32_t parse_hex_value(const char* text);

// Why the text of the decimal argument labelled label is not a plain decimal number from 0 to
// 255, and what is read and stored instead; empty where it is one.
std::string check_decimal_text(std::string_view label, const char* text);

// Why the text of the hexadecimal argument labelled label is not four hexadecimal digits at
// most, after one leading 0x or $, and what is read and stored instead; empty where it is so.
// Three digits alone are what a shell leaves of a $ word, and are told so.
std::string check_hex_text(std::string_view label, const char* text);

// A number of blocks: decimal digits alone, nothing before or after them, at most most; none
// where the text is not such a number.
std::optional<std::uint64_t> parse_block_count(const char* text, std::uint64_t most);

// A 16-bit address: 1 to 4 hexadecimal digits in either case, after one leading 0x or $ at most,
// nothing else; none where the text is not such an address.
std::optional<std::uint16_t> parse_address(const char* text);

} // namespace quarlow::cli
