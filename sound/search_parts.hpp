// The ways of searching (search_encoder.hpp): the plain one, which every other must equal byte
// for byte, and those of the processor at hand, many paths at a time.
#pragma once

#include "sound/search_beam.hpp"

#include <vector>

namespace quarlow::sound::search {

// One path at a time, for any width.
std::size_t search_plainly(Beam& beam, std::span<const Target> targets, std::uint8_t* out);

// Where the chip's state and the beam's bookkeeping start, and end.
void start(Beam& beam, unsigned width, unsigned look_ahead);
std::size_t finish(Beam& beam, std::uint8_t* out);

struct NamedWay {
    const char* name;
    Way way;
};

// The AVX-512 and AVX2 ways for this width, where this processor and this build have them.
Way avx512_way(unsigned width);
Way avx2_way(unsigned width);

// Every way this processor has for the width, the fastest first, the plain one last.
std::vector<NamedWay> ways_here(unsigned width);

// The fastest of them.
NamedWay fastest_way(unsigned width);

} // namespace quarlow::sound::search
