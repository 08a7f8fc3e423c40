// ADPCM that holds the chip's value where a sound leaves it: what fills the rest of a sound's last
// sector where the sectors are played whole (the boot loader's opening sound), in place of zeros,
// which the chip plays as +2 each at its lowest step, so that the value climbs to 4095 and leaves
// the range.
//
// Pure code over bytes: no files, no threads.
#pragma once

#include "sound/adpcm.hpp"

#include <cstdint>
#include <span>

namespace quarlow::sound {

// The state the chip is in once it has played sound from the start state, the value wrapped where
// it leaves the range, as the console wraps it.
ChipState state_after(std::span<const std::uint8_t> sound);

// Fills fill with the bytes that, played from state from, keep the value at from's: the plain
// encoder's nibbles with that value as their target. Each value stays in 0 to 4095 and no further
// from from's than the smallest change at from's step index (steps[index] >> 3, 194 at most);
// the index falls by one a nibble to 0, and from the nibble played at index 0 on, each value is
// within 3 of from's (2 but at the range's ends).
void holding_fill(const ChipState& from, std::span<std::uint8_t> fill);

} // namespace quarlow::sound
