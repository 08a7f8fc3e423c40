// Numbers and mm:ss:ff times as CUE sheets and TOCs write them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quarlow::disc {

// The value of text of one to most_digits decimal digits and nothing else.
std::optional<std::uint64_t> decimal_value(std::string_view text, std::size_t most_digits);

// mm:ss:ff in frames: minutes up to 999, seconds below 60, frames below 75, each field of one to
// most_digits decimal digits.
std::optional<std::uint64_t> msf_frames(std::string_view text, std::size_t most_digits);

} // namespace quarlow::disc
