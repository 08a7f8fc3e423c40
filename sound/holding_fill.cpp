/*
 * Finds the state a sound ends in by decoding it, then encodes a constant target from such a state
 * to fill the bytes after it.
 */
#include "sound/holding_fill.hpp"

#include "sound/plain_encoder.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace quarlow::sound {

ChipState state_after(std::span<const std::uint8_t> sound) {
    // Pieces keep the buffer small whatever the sound's length, and the decoder carries its state
    // across them. The values themselves are dropped.
    constexpr std::size_t piece = 1024;
    std::array<std::uint16_t, 2 * piece> values{};
    Decoder decoder(PastRange::wrap);
    for (std::size_t at = 0; at < sound.size(); at += piece) {
        const auto bytes = sound.subspan(at, std::min(piece, sound.size() - at));
        decoder.decode(bytes, std::span(values).first(2 * bytes.size()));
    }
    return decoder.state();
}

void holding_fill(const ChipState& from, std::span<std::uint8_t> fill) {
    // Targets are in quarters, so a value of 1000 becomes 4000.
    const std::vector<Target> targets(2 * fill.size(),
                                      static_cast<Target>(target_scale * from.value));
    std::vector<std::uint8_t> nibbles(targets.size());
    PlainEncoder encoder(from);
    encoder.encode(targets, nibbles);
    pack_nibbles(nibbles, fill);
}

} // namespace quarlow::sound
