// The searching ADPCM encoder: a beam search over the chip's states, value and step index
// together, that keeps the decoded sound close to the targets over the samples after each
// nibble as well as at it.
//
// At each sample every state kept is taken on by each of the 16 nibbles that keep the value in
// 0 to 4095, and the cost of a path is the sum of its squared errors, in quarters of the chip's
// unit, against the targets. Of those paths the `width` cheapest are kept, the cheaper first (of
// two as cheap, the one from the earlier state; from the same state, the one nearer the target,
// then the lower nibble), less every path that reaches the same state as a cheaper one kept: the
// same value and index have the same future.
// A nibble is decided look_ahead - 1 samples after its own: the cheapest path's, and every path
// that took another goes. So the sound may come in pieces of any size: the nibbles are the same
// however it is cut, and the memory stays the same however long it is.
//
// Costs are counted from the cheapest path's, and a path whose cost passes what a key holds
// (for 16 paths, more than a million squared units behind the cheapest) stays at that cost: it
// is as good as lost.
#pragma once

#include "sound/adpcm.hpp"
#include "sound/search_beam.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarlow::sound {

struct SearchSettings {
    unsigned width = 16;      // paths kept, 1 to 32
    unsigned look_ahead = 32; // the nibble is decided by the samples to this many after it,
                              // its own first: 1 to 32
};

// What the bench found to be close enough to the best and fast enough (bench/run.sh adpcm).
inline constexpr SearchSettings default_search = {16, 32};

class SearchEncoder {
public:
    // Settings outside the ranges above are brought inside them.
    explicit SearchEncoder(SearchSettings settings = default_search);

    // Takes the next targets and writes the nibbles decided by them into nibbles, which has room
    // for targets.size(); returns how many it wrote.
    std::size_t encode(std::span<const Target> targets, std::span<std::uint8_t> nibbles);

    // At the end of the sound: writes the nibbles not decided yet, the cheapest path's, into
    // nibbles, which has room for the look-ahead; returns how many.
    std::size_t finish(std::span<std::uint8_t> nibbles);

    // The name of the way it searches: "avx512", "avx2" or "plain".
    const char* way() const;

private:
    search::Beam beam_;
    search::Way way_;
};

} // namespace quarlow::sound
