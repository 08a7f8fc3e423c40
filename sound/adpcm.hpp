// The ADPCM chip of the PC Engine CD-ROM system, an OKI MSM5205 fed from 64 KB of ADPCM RAM, as
// the emulators that agree on it play it (Mednafen, MAME, Geargrafx, Mesen2):
//
// - Each byte holds two samples, 4-bit nibbles, the high nibble first.
// - The chip keeps a 12-bit value and a step index, 2048 and 0 at the start of every play. The
//   step at index i is floor(16 * 1.1^i), 49 of them. Nibble b at step s changes the value by
//   s>>3, plus s>>2 where bit 0 is set, s>>1 where bit 1 is, s where bit 2 is, all of it
//   negative where bit 3 is; then the index moves by -1, -1, -1, -1, +2, +4, +6, +8 for b & 7,
//   kept in 0 to 48.
// - Past 0 to 4095 the chips differ: Mednafen, Geargrafx and Mesen2 wrap the value, MAME clamps
//   it. A stream that never leaves the range plays alike on all of them, and the encoders here
//   write only such streams.
// - Rate code n (0 to 15) plays 32000 / (16 - n) samples a second.
//
// Pure code over sample arrays: no files, no threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quarlow::sound {

inline constexpr std::size_t step_count = 49;
// floor(16 * 1.1^i) for i from 0 to 48.
inline constexpr std::array<int, step_count> steps = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,  66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307, 337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
inline constexpr int highest_index = static_cast<int>(step_count) - 1;
// How the step index moves after nibble b, by b & 7.
inline constexpr std::array<int, 8> index_moves = {-1, -1, -1, -1, 2, 4, 6, 8};
inline constexpr unsigned sign_bit = 8;

inline constexpr int lowest_value = 0;
inline constexpr int highest_value = 4095;
inline constexpr int start_value = 2048;
inline constexpr int start_index = 0;

// The ADPCM RAM: what a play can hold without being streamed from the disc.
inline constexpr std::size_t adpcm_ram_bytes = 65536;

inline constexpr unsigned highest_rate_code = 15;
inline constexpr unsigned default_rate_code = 14; // 16,000 samples a second
inline constexpr double rate_base = 32000.0;

// Samples a second at rate code n, 0 to 15.
constexpr double sample_rate(unsigned rate_code) {
    return rate_base / (16 - rate_code);
}

// The chip's state between two nibbles.
struct ChipState {
    int value = start_value;
    int index = start_index;
};

// The change of value that nibble makes at the step of index.
constexpr int difference(int index, unsigned nibble) {
    const int step = steps[static_cast<std::size_t>(index)];
    int change = step >> 3;
    if ((nibble & 1) != 0) {
        change += step >> 2;
    }
    if ((nibble & 2) != 0) {
        change += step >> 1;
    }
    if ((nibble & 4) != 0) {
        change += step;
    }
    return (nibble & sign_bit) != 0 ? -change : change;
}

// The step index after nibble, kept in 0 to 48.
constexpr int next_index(int index, unsigned nibble) {
    const int moved = index + index_moves[nibble & 7];
    return moved < 0 ? 0 : moved > highest_index ? highest_index : moved;
}

// The value after nibble before any chip wraps or clamps it: outside 0 to 4095 where the nibble
// takes it past the range.
constexpr int next_value(const ChipState& state, unsigned nibble) {
    return state.value + difference(state.index, nibble);
}

// What the chips do with a value past 0 to 4095.
enum class PastRange { wrap, clamp };

// Plays bytes from a state on, as a chip plays ADPCM RAM, one play cut in pieces: each call
// goes on where the last one ended.
class Decoder {
public:
    explicit Decoder(PastRange past = PastRange::wrap) : past_(past) {}

    // Writes the values of bytes, two a byte, into values (2 * bytes.size() of them).
    void decode(std::span<const std::uint8_t> bytes, std::span<std::uint16_t> values);

    const ChipState& state() const { return state_; }
    // How many nibbles so far took the value past 0 to 4095.
    std::uint64_t left_range() const { return left_range_; }

private:
    PastRange past_;
    ChipState state_;
    std::uint64_t left_range_ = 0;
};

// A value as 16-bit PCM: (value - 2048) * 16.
constexpr std::int16_t pcm_of(int value) {
    return static_cast<std::int16_t>((value - start_value) * 16);
}

// Nibbles, one a byte (0 to 15), put two a byte, the first high: bytes holds half as many as
// nibbles, an even count.
void pack_nibbles(std::span<const std::uint8_t> nibbles, std::span<std::uint8_t> bytes);

// What the encoders take: the value the chip is to play at each sample, in quarters of the
// chip's unit, 0 to 4 * 4095.
using Target = std::uint16_t;
inline constexpr int target_scale = 4;
inline constexpr int highest_target = target_scale * highest_value;

// The target nearest value (in the chip's units, any real number), inside the range.
Target target_of(double value);

} // namespace quarlow::sound
