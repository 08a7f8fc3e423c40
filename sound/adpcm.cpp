/*
 * Decodes ADPCM bytes through a state that lasts between calls, packs nibbles into bytes and
 * rounds values to encoder targets.
 */
#include "sound/adpcm.hpp"

#include <cmath>

namespace quarlow::sound {

void Decoder::decode(std::span<const std::uint8_t> bytes, std::span<std::uint16_t> values) {
    std::size_t at = 0;
    for (const std::uint8_t byte : bytes) {
        for (const unsigned nibble : {unsigned{byte} >> 4, unsigned{byte} & 15U}) {
            int value = next_value(state_, nibble);
            if (value < lowest_value || value > highest_value) {
                ++left_range_;
                // One mask is enough, as a nibble changes the value by 2910 at most: 4100 wraps to
                // 4, and -1 to 4095.
                value = past_ == PastRange::wrap ? value & highest_value
                        : value < lowest_value   ? lowest_value
                                                 : highest_value;
            }
            state_ = {value, next_index(state_.index, nibble)};
            values[at++] = static_cast<std::uint16_t>(value);
        }
    }
}

void pack_nibbles(std::span<const std::uint8_t> nibbles, std::span<std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(nibbles[2 * i] << 4 | nibbles[2 * i + 1]);
    }
}

// Rounds to quarters: 100.3 scales to 401.2 and gives 401. Both ends are tested before lround, so
// the cast gets only numbers that fit a Target.
Target target_of(double value) {
    const double scaled = value * target_scale;
    // NaN and values past the range end at its ends.
    if (!(scaled > 0)) {
        return 0;
    }
    if (scaled >= highest_target) {
        return highest_target;
    }
    return static_cast<Target>(std::lround(scaled));
}

} // namespace quarlow::sound
