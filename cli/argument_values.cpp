#include "cli/argument_values.hpp"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quarlow {

// Just the low 8 bits survive, so 300 gives 44 and -1 gives 255; text that starts with no number
// gives 0.
std::uint8_t parse_decimal_byte(const char* text) {
    // atoi is strtol narrowed to int; strtoll keeps the 64-bit saturation on every platform,
    // and narrowing through 32 bits makes the wrap-around well defined.
    const auto value = static_cast<std::uint32_t>(std::strtoll(text, nullptr, 10));
    return static_cast<std::uint8_t>(value);
}

namespace {

std::uint32_t hex_digit_value(char c) {
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    if (const auto at = lower.find(c); at != std::string_view::npos) {
        return static_cast<std::uint32_t>(at);
    }
    if (const auto at = upper.find(c); at != std::string_view::npos) {
        return static_cast<std::uint32_t>(at);
    }
    // Counting as 0 lets parse_hex_value take a text with its 0x or $ still on, since x and $ add
    // nothing to the result.
    return 0;
}

constexpr std::size_t digits_per_value = 8;

} // namespace

std::uint32_t parse_hex_value(const char* text) {
    const std::size_t length = std::strlen(text);
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t place = length - 1 - i; // 0 for the last character
        // A place of 8 or more would shift by at least 32 bits, which is undefined for a 32-bit
        // value. In 0x4000 the 4 has place 3 and is shifted by 12.
        if (place < digits_per_value) {
            result |= hex_digit_value(text[i]) << (4 * place);
        }
    }
    return result;
}

} // namespace quarlow
