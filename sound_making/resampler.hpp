// Mono sound from one rate to another through libsoxr at its high quality (what sox's rate
// effect does by default), streaming: the samples come out aligned with those that went in,
// round(count * to / from) of them for count in.
#pragma once

#include "system/error.hpp"

#include <cstddef>
#include <span>

struct soxr; // libsoxr's soxr_t

namespace quarlow::sound_making {

class Resampler {
public:
    Resampler() = default;
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;
    ~Resampler();

    system::Error start(double from_rate, double to_rate);

    // Takes samples from input, giving into output what it can: used counts those taken, made
    // those given. Where input is empty, the sound has ended, and what is left comes out; made is
    // 0 once all has.
    system::Error take(std::span<const float> input, std::span<float> output, std::size_t& used,
                       std::size_t& made);

private:
    soxr* resampler_ = nullptr;
};

} // namespace quarlow::sound_making
