// The ADPCM chip's model: decodes worked by hand from the tables, the encoders that never leave
// the range, the search that gives the same nibbles every way and however the sound is cut, the
// fill that holds the value where a sound ends.
#include "sound/adpcm.hpp"
#include "sound/holding_fill.hpp"
#include "sound/plain_encoder.hpp"
#include "sound/search_encoder.hpp"
#include "sound/search_parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

namespace {

using namespace quarlow::sound;

TEST(AdpcmChip, TakesItsStepsFromTheRuleAndEachNibbleAsTheTablesSay) {
    // floor(16 * 1.1^i) exactly: 16 * 11^i in decimal digits, the last i of them cut off.
    std::vector<int> digits = {6, 1}; // 16, the lowest digit first
    for (std::size_t i = 0; i < step_count; ++i) {
        int floor = 0;
        for (std::size_t d = digits.size(); d-- > i;) {
            floor = floor * 10 + digits[d];
        }
        EXPECT_EQ(steps[i], floor) << "step " << i;
        int carry = 0;
        for (int& digit : digits) {
            const int times = digit * 11 + carry;
            digit = times % 10;
            carry = times / 10;
        }
        for (; carry > 0; carry /= 10) {
            digits.push_back(carry % 10);
        }
    }
    EXPECT_EQ(sample_rate(15), 32000.0);
    EXPECT_EQ(sample_rate(14), 16000.0);
    EXPECT_EQ(sample_rate(12), 8000.0);
    EXPECT_EQ(sample_rate(0), 2000.0);
}

TEST(AdpcmChip, DecodesTheHighNibbleFirstFrom2048AtIndex0) {
    // 0x07 0xF3 0x80, from value 2048 at index 0 (step 16):
    //   0: +16>>3 = +2                       2050, index 0 - 1, kept at 0
    //   7: +(2 + 4 + 8 + 16) = +30           2080, index 0 + 8 = 8 (step 34)
    //   F: -(4 + 8 + 17 + 34) = -63          2017, index 16 (step 73)
    //   3: +(9 + 18 + 36) = +63              2080, index 15 (step 66)
    //   8: -(66>>3) = -8                     2072, index 14 (step 60)
    //   0: +(60>>3) = +7                     2079, index 13
    const std::vector<std::uint8_t> bytes = {0x07, 0xF3, 0x80};
    std::vector<std::uint16_t> values(6);
    Decoder decoder;
    decoder.decode(bytes, values);
    EXPECT_EQ(values, (std::vector<std::uint16_t>{2050, 2080, 2017, 2080, 2072, 2079}));
    EXPECT_EQ(decoder.state().index, 13);
    EXPECT_EQ(decoder.left_range(), 0u);
    EXPECT_EQ(pcm_of(2079), (2079 - 2048) * 16);
    EXPECT_EQ(pcm_of(0), -32768);
    EXPECT_EQ(pcm_of(4095), 32752);
}

TEST(AdpcmChip, WrapsOrClampsAValuePastTheRangeAsTheChipsDo) {
    // 0x77 0x77 0x77 0xF0: the index climbs by 8 to 48 and stays there.
    //   7 at step 16:   +(2 + 4 + 8 + 16) = +30          2078, index 8
    //   7 at step 34:   +(4 + 8 + 17 + 34) = +63         2141, index 16
    //   7 at step 73:   +(9 + 18 + 36 + 73) = +136       2277, index 24
    //   7 at step 157:  +(19 + 39 + 78 + 157) = +293     2570, index 32
    //   7 at step 337:  +(42 + 84 + 168 + 337) = +631    3201, index 40
    //   7 at step 724:  +(90 + 181 + 362 + 724) = +1357  4558: wrapped 462, clamped 4095; 48
    //   F at step 1552: -(194 + 388 + 776 + 1552) = -2910  wrapped -2448, so 1648; clamped
    //                                                      1185; index 48 + 8, kept at 48
    //   0 at step 1552: +194                             wrapped 1842, clamped 1379; 47
    const std::vector<std::uint8_t> bytes = {0x77, 0x77, 0x77, 0xF0};
    std::vector<std::uint16_t> wrapped(8);
    std::vector<std::uint16_t> clamped(8);
    Decoder wrapping(PastRange::wrap);
    Decoder clamping(PastRange::clamp);
    // In two pieces: the second goes on from the state the first left.
    wrapping.decode(std::span(bytes).first(2), std::span(wrapped).first(4));
    wrapping.decode(std::span(bytes).subspan(2), std::span(wrapped).subspan(4));
    clamping.decode(bytes, clamped);
    EXPECT_EQ(wrapped, (std::vector<std::uint16_t>{2078, 2141, 2277, 2570, 3201, 462, 1648, 1842}));
    EXPECT_EQ(clamped,
              (std::vector<std::uint16_t>{2078, 2141, 2277, 2570, 3201, 4095, 1185, 1379}));
    EXPECT_EQ(wrapping.left_range(), 2u);
    EXPECT_EQ(clamping.left_range(), 1u);
    EXPECT_EQ(wrapping.state().index, 47);
}

TEST(AdpcmHoldingFill, GoesOnFromTheStateTheSoundEndsIn) {
    // The decodes above: 0x07 0xF3 0x80 ends at 2079, index 13; 0x77 0x77 0x77 0xF0 wraps to end
    // at 1842, index 47; nothing leaves the start state.
    const std::vector<std::uint8_t> hand = {0x07, 0xF3, 0x80};
    const std::vector<std::uint8_t> wrapping = {0x77, 0x77, 0x77, 0xF0};
    EXPECT_EQ(state_after(hand).value, 2079);
    EXPECT_EQ(state_after(hand).index, 13);
    EXPECT_EQ(state_after(wrapping).value, 1842);
    EXPECT_EQ(state_after(wrapping).index, 47);
    EXPECT_EQ(state_after({}).value, start_value);
    EXPECT_EQ(state_after({}).index, start_index);
    // Longer than a piece of the decode: 3000 zeros climb by 2 a nibble, to 4095 and past it,
    // wrapped: 2048 + 2 * 6000 = 14048, which is 1760 in 12 bits.
    EXPECT_EQ(state_after(std::vector<std::uint8_t>(3000)).value, 14048 & highest_value);

    // At index 0, 2 up and 2 down; at the top of the range, 2 down first.
    std::vector<std::uint8_t> fill(2);
    holding_fill({2048, 0}, fill);
    EXPECT_EQ(fill, (std::vector<std::uint8_t>{0x08, 0x08}));
    holding_fill({highest_value, 0}, fill);
    EXPECT_EQ(fill, (std::vector<std::uint8_t>{0x80, 0x80}));
    holding_fill({lowest_value, 0}, fill);
    EXPECT_EQ(fill, (std::vector<std::uint8_t>{0x08, 0x08}));
}

TEST(AdpcmHoldingFill, HoldsEveryStateNearItsValueInsideTheRange) {
    // From every value at every step index, as the chip plays the fill: never out of 0 to 4095,
    // never further than the step's smallest change, the index down by one a nibble to 0, then
    // within 3 of the value (2 away from the range's ends).
    std::vector<std::uint8_t> fill(40);
    for (int value = lowest_value; value <= highest_value; ++value) {
        for (int index = 0; index <= highest_index; ++index) {
            holding_fill({value, index}, fill);
            ChipState state{value, index};
            int farthest = 0;
            int farthest_at_0 = 0;
            bool index_falls = true;
            for (std::size_t n = 0; n < 2 * fill.size(); ++n) {
                const unsigned nibble = n % 2 == 0 ? fill[n / 2] >> 4 : fill[n / 2] & 15U;
                const bool at_0 = state.index == 0;
                const int next = next_value(state, nibble);
                index_falls =
                    index_falls && next_index(state.index, nibble) == std::max(0, state.index - 1);
                state = {next, next_index(state.index, nibble)};
                farthest = std::max(farthest, std::abs(next - value));
                if (at_0) {
                    farthest_at_0 = std::max(farthest_at_0, std::abs(next - value));
                }
                ASSERT_GE(next, lowest_value) << value << " at " << index;
                ASSERT_LE(next, highest_value) << value << " at " << index;
            }
            ASSERT_TRUE(index_falls) << value << " at " << index;
            ASSERT_LE(farthest, steps[static_cast<std::size_t>(index)] >> 3)
                << value << " at " << index;
            ASSERT_LE(farthest_at_0, value >= 4 && value <= highest_value - 4 ? 2 : 3)
                << value << " at " << index;
        }
    }
}

TEST(AdpcmChip, PacksTheFirstNibbleHighAndTakesTargetsInQuarters) {
    const std::vector<std::uint8_t> nibbles = {0x0, 0x7, 0xF, 0x3};
    std::vector<std::uint8_t> bytes(2);
    pack_nibbles(nibbles, bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x07, 0xF3}));
    EXPECT_EQ(target_of(2048.0), 8192);
    EXPECT_EQ(target_of(2048.3), 8193);
    EXPECT_EQ(target_of(-5.0), 0);
    EXPECT_EQ(target_of(4096.0), highest_target);
    EXPECT_EQ(target_of(std::nan("")), 0);
}

// Sounds that reach each corner of the range: silence, a sine, noise, a full-scale square wave
// whose edges no step can follow at once, and the range's ends held.
std::vector<Target> test_sound(std::size_t samples, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Target> sound;
    for (std::size_t t = 0; t < samples; ++t) {
        const std::size_t part = t * 5 / samples;
        double value = 2048;
        if (part == 1) {
            value += 1024 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(t) / 16000);
        } else if (part == 2) {
            value += std::normal_distribution<double>(0, 400)(random);
        } else if (part == 3) {
            value = t / 37 % 2 == 0 ? 0 : 4095.75;
        } else if (part == 4) {
            value = t / 500 % 2 == 0 ? 4095.75 : 0;
        }
        sound.push_back(target_of(value));
    }
    return sound;
}

// The values the chip plays from nibbles, and how often they left the range.
std::vector<std::uint16_t> played(const std::vector<std::uint8_t>& nibbles,
                                  std::uint64_t& left_range) {
    std::vector<std::uint8_t> bytes(nibbles.size() / 2);
    pack_nibbles(nibbles, bytes);
    std::vector<std::uint16_t> values(2 * bytes.size());
    Decoder decoder;
    decoder.decode(bytes, values);
    left_range = decoder.left_range();
    return values;
}

// The error over the sine and the noise of test_sound, where a closer path can be followed.
double rms_error(const std::vector<std::uint16_t>& values, const std::vector<Target>& targets) {
    double sum = 0;
    const std::size_t from = values.size() / 5;
    const std::size_t to = values.size() * 3 / 5;
    for (std::size_t i = from; i < to; ++i) {
        const double error = values[i] - targets[i] / double{target_scale};
        sum += error * error;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}

std::vector<std::uint8_t> search_whole(const std::vector<Target>& targets, SearchSettings settings,
                                       search::Way way) {
    search::Beam beam;
    search::start(beam, settings.width, settings.look_ahead);
    std::vector<std::uint8_t> nibbles(targets.size() + search::longest_look_ahead);
    std::size_t written = way(beam, targets, nibbles.data());
    written += search::finish(beam, nibbles.data() + written);
    nibbles.resize(written);
    return nibbles;
}

TEST(AdpcmEncoders, NeverLeaveTheRangeAndTheSearchComesCloser) {
    const std::vector<Target> targets = test_sound(20000, 1);
    std::vector<std::uint8_t> plain(targets.size());
    PlainEncoder().encode(targets, plain);
    std::uint64_t left = 0;
    const double plain_error = rms_error(played(plain, left), targets);
    EXPECT_EQ(left, 0u);
    for (const SearchSettings settings :
         {default_search, SearchSettings{1, 1}, SearchSettings{5, 7}, SearchSettings{32, 32}}) {
        SCOPED_TRACE(testing::Message() << settings.width << " " << settings.look_ahead);
        const auto nibbles = search_whole(targets, settings, search::search_plainly);
        ASSERT_EQ(nibbles.size(), targets.size());
        const double error = rms_error(played(nibbles, left), targets);
        EXPECT_EQ(left, 0u);
        if (settings.width == 1 && settings.look_ahead == 1) {
            EXPECT_EQ(nibbles, plain) << "a search of one path and no look-ahead is the plain one";
        } else {
            EXPECT_LT(error, 0.9 * plain_error);
        }
    }
}

TEST(AdpcmEncoders, TheSearchGivesTheSameNibblesEveryWayAndHoweverTheSoundIsCut) {
    const std::vector<Target> targets = test_sound(12000, 2);
    for (const unsigned width : {16U, 8U, 32U, 3U}) {
        const SearchSettings settings{width, width == 3 ? 5U : 32U};
        const auto plainly = search_whole(targets, settings, search::search_plainly);
        // Every way this processor has, not the fastest alone: other processors take them.
        for (const search::NamedWay& way : search::ways_here(width)) {
            SCOPED_TRACE(testing::Message() << way.name << " at width " << width);
            EXPECT_EQ(search_whole(targets, settings, way.way), plainly);
        }
        // The encoder as the program uses it, in pieces of every size from 1 on.
        SearchEncoder encoder(settings);
        std::vector<std::uint8_t> cut(targets.size() + search::longest_look_ahead);
        std::size_t at = 0;
        std::size_t written = 0;
        for (std::size_t piece = 1; at < targets.size(); piece = piece * 3 % 997 + 1) {
            const std::size_t size = std::min(piece, targets.size() - at);
            written += encoder.encode(std::span(targets).subspan(at, size),
                                      std::span(cut).subspan(written, size));
            at += size;
        }
        written += encoder.finish(std::span(cut).subspan(written));
        cut.resize(written);
        EXPECT_EQ(cut, plainly) << "in pieces, width " << width << ", " << encoder.way();
    }
}

} // namespace
