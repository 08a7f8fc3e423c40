/*
 * Reads decimal fields and colon-separated times, answering nullopt for text that breaks a rule.
 * msf_frames splits its text at two colons, hands each field to decimal_value, then checks the
 * ranges and sums the fields into frames.
 */
#include "disc/time_text.hpp"

#include "disc/sector.hpp"

#include <algorithm>

namespace quarlow::disc {

namespace {

constexpr std::uint64_t most_minutes = 999;

} // namespace

std::optional<std::uint64_t> decimal_value(std::string_view text, std::size_t most_digits) {
    if (text.empty() || text.size() > most_digits ||
        !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        // Nothing checks for overflow here: most_digits bounds the value, and up to 19 digits fit
        // in 64 bits.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

std::optional<std::uint64_t> msf_frames(std::string_view text, std::size_t most_digits) {
    const auto first = text.find(':');
    const auto second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const auto minutes = decimal_value(text.substr(0, first), most_digits);
    const auto seconds = decimal_value(text.substr(first + 1, second - first - 1), most_digits);
    // A third colon lands in this field, where decimal_value refuses it.
    const auto frames = decimal_value(text.substr(second + 1), most_digits);
    if (!minutes || !seconds || !frames || *minutes > most_minutes ||
        *seconds >= seconds_per_minute || *frames >= frames_per_second) {
        return std::nullopt;
    }
    // 00:02:00 gives (0 * 60 + 2) * 75 + 0 = 150.
    return (*minutes * seconds_per_minute + *seconds) * frames_per_second + *frames;
}

} // namespace quarlow::disc
