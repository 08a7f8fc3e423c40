// The plain ADPCM encoder: each nibble the one whose value, as the chip decodes it, is nearest
// the target, among those that keep the value in 0 to 4095 (there is always one: the smallest
// change of a step is at most 194); of two as near, the lower nibble. It looks at no sample but
// the one it encodes.
#pragma once

#include "sound/adpcm.hpp"

#include <cstdint>
#include <span>

namespace quarlow::sound {

class PlainEncoder {
public:
    // From the chip's start state, as every play begins, or from where a play stands.
    PlainEncoder() = default;
    explicit PlainEncoder(const ChipState& from) : state_(from) {}

    // A nibble for each target, into nibbles (as many), going on from the last call's state.
    void encode(std::span<const Target> targets, std::span<std::uint8_t> nibbles);

private:
    ChipState state_;
};

} // namespace quarlow::sound
