/*
 * Encodes greedily: each sample tries all 16 nibbles from the current state, and the choice sets
 * the state for the next.
 */
#include "sound/plain_encoder.hpp"

#include <cstdlib>

namespace quarlow::sound {

void PlainEncoder::encode(std::span<const Target> targets, std::span<std::uint8_t> nibbles) {
    for (std::size_t t = 0; t < targets.size(); ++t) {
        unsigned best = 0;
        int best_error = 0;
        bool found = false;
        for (unsigned nibble = 0; nibble < 16; ++nibble) {
            const int value = next_value(state_, nibble);
            if (value < lowest_value || value > highest_value) {
                continue;
            }
            // Both sides are in quarters. With the value at its target and a step of 16, nibbles 0
            // and 8 move it by +2 and -2, each an error of 8, and the strict comparison keeps 0.
            const int error = std::abs(target_scale * value - int{targets[t]});
            if (!found || error < best_error) {
                best = nibble;
                best_error = error;
                found = true;
            }
        }
        state_ = {next_value(state_, best), next_index(state_.index, best)};
        nibbles[t] = static_cast<std::uint8_t>(best);
    }
}

} // namespace quarlow::sound
