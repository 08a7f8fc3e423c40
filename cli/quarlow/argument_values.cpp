/*
 * Turns the words of a command line into numbers in two manners. The lenient parsers give a number
 * for any text, and the check functions run the same conversion again, so that the value in a
 * warning is the value that was stored. The strict parsers give no value for a text outside their
 * form and leave the refusal to the caller. No state is kept between calls, and a text must not be
 * null.
 */
#include "cli/quarlow/argument_values.hpp"

#include "text/format.hpp"
#include "text/shell_word.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace quarlow::cli {

std::uint8_t parse_decimal_byte(const char* text) {
    // atoi is strtol narrowed to int; strtoll keeps the 64-bit saturation on every platform,
    // and narrowing through 32 bits makes the wrap-around well defined.
    const auto value = static_cast<std::uint32_t>(std::strtoll(text, nullptr, 10));
    // The low 8 bits stay: 300 becomes 44, -1 becomes 255, and a text that does not begin with a
    // number becomes 0.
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
    return 0;
}

// Eight digits of 4 bits fill the 32-bit result; a ninth would be shifted by 32, which is
// undefined for this type.
constexpr std::size_t digits_per_value = 8;

} // namespace

// Each character is placed by its distance from the end, so a prefix needs no stripping: in 0x4000
// the x stands at place 4 and adds 0, and the 4 at place 3 gives 0x4000.
std::uint32_t parse_hex_value(const char* text) {
    const std::size_t length = std::strlen(text);
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t place = length - 1 - i; // 0 for the last character
        if (place < digits_per_value) {
            result |= hex_digit_value(text[i]) << (4 * place);
        }
    }
    return result;
}

namespace {

bool is_decimal_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_hex_digit(char c) {
    return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string check_decimal_text(std::string_view label, const char* text) {
    const std::string_view all = text;
    std::string_view digits = all;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        digits.remove_prefix(1);
    }
    // all_of is true for an empty range, so an empty text or a lone sign has to be turned away by
    // itself.
    const bool plain = !digits.empty() && std::ranges::all_of(digits, is_decimal_digit);
    // What the conversion reads before it keeps the low 8 bits, saturated as it saturates.
    const long long read = std::strtoll(text, nullptr, 10);
    const bool in_range = read >= 0 && read <= 255;
    const std::string stored = std::to_string(parse_decimal_byte(text));
    const std::string name = std::string(label) + " " + text::shell_word(all);
    if (!plain) {
        return name + " is not a decimal number: it is read as " + std::to_string(read) +
               (in_range ? "" : " and stored as " + stored) +
               " (BlockToLoad and MPR2 to MPR6 are decimal)";
    }
    if (!in_range) {
        return name + " is outside 0 to 255: it is stored as " + stored;
    }
    return {};
}

std::string check_hex_text(std::string_view label, const char* text) {
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
    } else if (digits.starts_with("$")) {
        digits.remove_prefix(1);
    }
    const std::uint32_t read = parse_hex_value(text);
    const std::string stored = text::format("0x%04X", read & 0xFFFF);
    const std::string name = std::string(label) + " " + text::shell_word(text);
    if (digits.empty() || !std::ranges::all_of(digits, is_hex_digit)) {
        return name + " is not a hexadecimal number: it is read as " + text::format("0x%X", read) +
               " and stored as " + stored;
    }
    // Leading zeros do not count: 0x004000 has four digits from its first nonzero one and passes.
    // All zeros give npos, which has to be tested first, as the subtraction would wrap round to
    // the length plus one.
    const auto significant = digits.find_first_not_of('0');
    if (significant != std::string_view::npos && digits.size() - significant > 4) {
        return name + " has more than four hexadecimal digits: it is stored as " + stored;
    }
    // A shell, and make, read the $ and the first digit of $4000 as a parameter, which is empty,
    // and pass on the three digits after it.
    constexpr std::size_t eaten = 3;
    // Equal lengths mean that no prefix was taken off, so $800 and 0x800 pass while a bare 000 is
    // told of as the rest of $4000.
    if (digits.size() == eaten && digits.size() == std::string_view(text).size()) {
        const std::string word = "$4" + std::string(digits);
        return name + " has three digits, as a shell or make leaves of a word such as " + word +
               ", whose $4 it takes for a parameter: it is stored as " + stored + "; quote it, '" +
               word + "' ($$" + word.substr(1) + " in a Makefile), or leave out the $";
    }
    return {};
}

std::optional<std::uint64_t> parse_block_count(const char* text, std::uint64_t most) {
    const std::string_view digits = text;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so value is within the limit before the next multiplication;
        // that keeps it from wrapping as long as ten times the limit plus 9 fits in 64 bits.
        if (value > most) {
            return std::nullopt;
        }
    }
    return digits.empty() ? std::nullopt : std::optional(value);
}

std::optional<std::uint16_t> parse_address(const char* text) {
    std::string_view digits = text;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
        digits.remove_prefix(2);
    } else if (digits.starts_with('$')) {
        digits.remove_prefix(1);
    }
    // Leading zeros count here, unlike in check_hex_text: 04000 is refused. Four digits reach
    // 0xFFFF at most, so the final cast loses nothing.
    if (digits.empty() || digits.size() > 4) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : digits) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return static_cast<std::uint16_t>(value);
}

} // namespace quarlow::cli
