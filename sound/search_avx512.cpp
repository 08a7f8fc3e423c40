// The search 16 paths at a time with AVX-512 (F, BW, DQ, CD, VL) where the processor has it,
// chosen at run time, for the width of 16.
//
// A path's 16 nibbles give values from the lowest to the highest (nibbles 15 to 8, then 0 to
// 7), so their squared errors fall and then rise: sorting them is one bitonic merge, done for
// the 16 paths at once, a row of the 16 a nibble, and only as far as it is needed. Row r then
// holds each path's r-th nearest nibble; the 16 cheapest of all come from the first rows, which
// are sorted and merged one after the other until the next row has nothing cheaper than the 16
// found, most of the time after the second. VPCONFLICTD finds the paths that reach a state a
// cheaper one reaches. The paths that go leave their lanes empty rather than the others moving
// up: the lanes keep the paths' order, and the search's next step need not wait for a packing.
#include "sound/search_parts.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
// (MinGW's g++ does not align the stack for 64-byte vectors.)
#define QUARLOW_SEARCH_AVX512 1
#if !defined(__clang__)
// g++ 12's headers leave the unused operand of each unmasked AVX-512 form undefined on purpose,
// and its inlining then takes that for an uninitialized variable.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace quarlow::sound::search {

#if defined(QUARLOW_SEARCH_AVX512)

namespace {

constexpr unsigned lanes = 16;

struct Constants {
    alignas(64) std::array<std::int32_t, 64> steps{}; // past 48, the last
    alignas(64) std::array<std::int32_t, lanes> moves{};
    alignas(64) std::array<std::int32_t, lanes> lane{};
    alignas(64) std::array<std::int32_t, lanes> reversed{};

    Constants() {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            steps[i] = sound::steps[std::min<std::size_t>(i, step_count - 1)];
        }
        for (unsigned i = 0; i < lanes; ++i) {
            moves[i] = index_moves[i & 7];
            lane[i] = static_cast<std::int32_t>(i);
            reversed[i] = static_cast<std::int32_t>(lanes - 1 - i);
        }
    }
};

const Constants& constants() {
    static const Constants made;
    return made;
}

// The lanes that take the greater of each pair in a step of a bitonic sort of 16, in blocks of
// block, the pairs distance apart; the last block of 16 rises.
constexpr __mmask16 takes_greater(unsigned block, unsigned distance) {
    unsigned mask = 0;
    for (unsigned i = 0; i < lanes; ++i) {
        const bool upper = (i & distance) != 0;
        const bool falling = block < lanes && (i & block) != 0;
        if (upper != falling) {
            mask |= 1U << i;
        }
    }
    return static_cast<__mmask16>(mask);
}

#define QUARLOW_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512cd,avx512vl")))

QUARLOW_AVX512_TARGET inline __m512i load(const std::int32_t* from) {
    return _mm512_load_si512(from);
}

QUARLOW_AVX512_TARGET inline __m512i load(const std::uint32_t* from) {
    return _mm512_load_si512(from);
}

QUARLOW_AVX512_TARGET inline __m512i load(const std::uint64_t* from) {
    return _mm512_load_si512(from);
}

QUARLOW_AVX512_TARGET inline __m512i all(std::uint32_t value) {
    return _mm512_set1_epi32(static_cast<int>(value));
}

// The lanes distance apart swapped, for distance 1, 2, 4 and 8.
template <unsigned distance> QUARLOW_AVX512_TARGET inline __m512i partner(__m512i x) {
    if constexpr (distance == 1) {
        return _mm512_shuffle_epi32(x, static_cast<_MM_PERM_ENUM>(0xB1));
    } else if constexpr (distance == 2) {
        return _mm512_shuffle_epi32(x, static_cast<_MM_PERM_ENUM>(0x4E));
    } else if constexpr (distance == 4) {
        return _mm512_shuffle_i32x4(x, x, 0xB1);
    } else {
        return _mm512_shuffle_i32x4(x, x, 0x4E);
    }
}

template <unsigned block, unsigned distance>
QUARLOW_AVX512_TARGET inline __m512i exchange(__m512i x) {
    const __m512i other = partner<distance>(x);
    return _mm512_mask_max_epu32(_mm512_min_epu32(x, other), takes_greater(block, distance), x,
                                 other);
}

// The lanes sorted, the lowest first.
QUARLOW_AVX512_TARGET inline __m512i sorted(__m512i x) {
    x = exchange<2, 1>(x);
    x = exchange<4, 2>(x);
    x = exchange<4, 1>(x);
    x = exchange<8, 4>(x);
    x = exchange<8, 2>(x);
    x = exchange<8, 1>(x);
    x = exchange<16, 8>(x);
    x = exchange<16, 4>(x);
    x = exchange<16, 2>(x);
    return exchange<16, 1>(x);
}

// The 16 lowest of two sorted vectors, sorted.
QUARLOW_AVX512_TARGET inline __m512i lowest_of(__m512i a, __m512i b, __m512i reversed) {
    __m512i x = _mm512_min_epu32(a, _mm512_permutexvar_epi32(reversed, b));
    x = exchange<16, 8>(x);
    x = exchange<16, 4>(x);
    x = exchange<16, 2>(x);
    return exchange<16, 1>(x);
}

// The least lane, in every lane.
QUARLOW_AVX512_TARGET inline __m512i least_of(__m512i x) {
    x = _mm512_min_epu32(x, partner<8>(x));
    x = _mm512_min_epu32(x, partner<4>(x));
    x = _mm512_min_epu32(x, partner<2>(x));
    return _mm512_min_epu32(x, partner<1>(x));
}

// The step at each lane's index, 0 to 48.
QUARLOW_AVX512_TARGET inline __m512i steps_at(__m512i index, const Constants& c) {
    const std::int32_t* s = c.steps.data();
    const __m512i low = _mm512_permutex2var_epi32(load(s), index, load(s + 16));
    const __m512i high = _mm512_permutex2var_epi32(load(s + 32), index, load(s + 48));
    return _mm512_mask_blend_epi32(_mm512_cmpge_epi32_mask(index, all(32)), low, high);
}

// The halves of 16 lanes of 32 bits as 8 of 64.
QUARLOW_AVX512_TARGET inline __m512i low_wide(__m512i x) {
    return _mm512_cvtepu32_epi64(_mm512_castsi512_si256(x));
}

QUARLOW_AVX512_TARGET inline __m512i high_wide(__m512i x) {
    return _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(x, 1));
}

// A history of 16 paths, 64 bits each, in two vectors of 8.
struct Words {
    __m512i low;
    __m512i high;
};

QUARLOW_AVX512_TARGET inline Words pick(const Words& words, __m512i from) {
    return {_mm512_permutex2var_epi64(words.low, low_wide(from), words.high),
            _mm512_permutex2var_epi64(words.low, high_wide(from), words.high)};
}

// Each path's nibbles from the nearest on, the rows of a bitonic merge down the raw rows, made as
// far as they are needed: the first rows are all the search needs most of the time. Each half
// of a bitonic sequence, after the compare-exchanges across it, holds its smaller or greater
// half, bitonic again.
struct Rows {
    __m512i raw[lanes];
    __m512i sorted[lanes];
    __m512i low[8]; // the smaller 8 of raw
    __m512i low_4[4];
    unsigned made = 0; // sorted rows made

    QUARLOW_AVX512_TARGET static void exchange(__m512i& a, __m512i& b) {
        const __m512i smaller = _mm512_min_epu32(a, b);
        b = _mm512_max_epu32(a, b);
        a = smaller;
    }

    // Makes the sorted rows up to r, and the group it is in.
    QUARLOW_AVX512_TARGET void sort_from(unsigned r) {
        if (r < made) {
            return;
        }
        if (made == 0) { // 0 and 1
            for (unsigned i = 0; i < 8; ++i) {
                low[i] = _mm512_min_epu32(raw[i], raw[i + 8]);
            }
            for (unsigned i = 0; i < 4; ++i) {
                low_4[i] = _mm512_min_epu32(low[i], low[i + 4]);
            }
            sorted[0] = _mm512_min_epu32(low_4[0], low_4[2]);
            sorted[1] = _mm512_min_epu32(low_4[1], low_4[3]);
            exchange(sorted[0], sorted[1]);
            made = 2;
        } else if (made == 2) { // 2 and 3
            sorted[2] = _mm512_max_epu32(low_4[0], low_4[2]);
            sorted[3] = _mm512_max_epu32(low_4[1], low_4[3]);
            exchange(sorted[2], sorted[3]);
            made = 4;
        } else if (made == 4) { // 4 to 7
            for (unsigned i = 0; i < 4; ++i) {
                sorted[4 + i] = _mm512_max_epu32(low[i], low[i + 4]);
            }
            exchange(sorted[4], sorted[6]);
            exchange(sorted[5], sorted[7]);
            exchange(sorted[4], sorted[5]);
            exchange(sorted[6], sorted[7]);
            made = 8;
        } else { // 8 to 15
            for (unsigned i = 0; i < 8; ++i) {
                sorted[8 + i] = _mm512_max_epu32(raw[i], raw[i + 8]);
            }
            for (unsigned distance = 4; distance > 0; distance /= 2) {
                for (unsigned i = 0; i < 8; ++i) {
                    if ((i & distance) == 0) {
                        exchange(sorted[8 + i], sorted[8 + (i | distance)]);
                    }
                }
            }
            made = 16;
        }
    }
};

// The keys of a row: each path's cost from the cheapest's, as far as a key holds it, then its
// lane and the row.
struct Keys {
    __m512i cost;
    __m512i least;
    __m512i cap;
    __m512i place;
    __mmask16 live;

    QUARLOW_AVX512_TARGET __m512i of(__m512i row, unsigned r) const {
        const __m512i above =
            _mm512_sub_epi32(_mm512_add_epi32(cost, _mm512_srli_epi32(row, 4)), least);
        const __m512i key = _mm512_or_si512(_mm512_slli_epi32(_mm512_min_epu32(above, cap), 8),
                                            _mm512_or_si512(place, all(r)));
        return _mm512_mask_mov_epi32(all(no_path),
                                     live & _mm512_cmpneq_epu32_mask(row, all(no_path)), key);
    }
};

QUARLOW_AVX512_TARGET std::size_t search_avx512(Beam& beam, std::span<const Target> targets,
                                                std::uint8_t* out) {
    const Constants& c = constants();
    const __m512i none = all(no_path);
    const __m512i cap = all(cost_cap(lanes));
    const __m512i lane = load(c.lane.data());
    const __m512i place = _mm512_slli_epi32(lane, 4);
    const __m512i reversed = load(c.reversed.data());
    const __m512i moves = load(c.moves.data());
    const __m512i highest = all(highest_value);
    __m512i value = load(beam.value.data());
    __m512i index = load(beam.index.data());
    __m512i cost = load(beam.cost.data());
    Words recent{load(beam.recent.data()), load(beam.recent.data() + 8)};
    Words earlier{load(beam.earlier.data()), load(beam.earlier.data() + 8)};
    auto live = static_cast<__mmask16>((1U << beam.count) - 1);
    unsigned depth = beam.depth;
    const unsigned back = beam.look_ahead - 1;
    alignas(64) std::array<std::array<std::uint32_t, lanes>, lanes> rows_kept;
    std::size_t written = 0;
    for (const Target target : targets) {
        // Each path's changes of value, one a magnitude of nibble.
        const __m512i step = steps_at(index, c);
        const __m512i s3 = _mm512_srli_epi32(step, 3);
        const __m512i s2 = _mm512_srli_epi32(step, 2);
        const __m512i s1 = _mm512_srli_epi32(step, 1);
        __m512i change[8];
        change[0] = s3;
        change[1] = _mm512_add_epi32(s3, s2);
        change[2] = _mm512_add_epi32(s3, s1);
        change[3] = _mm512_add_epi32(change[1], s1);
        for (unsigned k = 0; k < 4; ++k) {
            change[k + 4] = _mm512_add_epi32(change[k], step);
        }
        // Errors in sixteenths of the chip's unit, so that their squares come out as the squares
        // in quarters, 4 bits up, with room for the nibble below them.
        const __m512i error = _mm512_sub_epi32(_mm512_slli_epi32(value, 4), all(4U * target));
        const __m512i room_up = _mm512_sub_epi32(highest, value);
        const __mmask16 inside =
            _mm512_cmple_epu32_mask(change[7], value) & _mm512_cmple_epu32_mask(change[7], room_up);
        const bool edge = (inside & live) != live;
        // Row r: each path's squared error after the nibble of that row, the nibble below it: the
        // rows' nibbles are 15 to 8, then 0 to 7, their values from the lowest to the highest.
        Rows rows;
        __m512i* row = rows.raw;
        for (unsigned k = 0; k < 8; ++k) {
            const __m512i scaled = _mm512_slli_epi32(change[k], 4);
            const __m512i below = _mm512_sub_epi32(error, scaled);
            const __m512i above = _mm512_add_epi32(error, scaled);
            row[7 - k] = _mm512_or_si512(_mm512_mullo_epi32(below, below), all(8 + k));
            row[8 + k] = _mm512_or_si512(_mm512_mullo_epi32(above, above), all(k));
            if (edge) {
                row[7 - k] = _mm512_mask_mov_epi32(none, _mm512_cmple_epu32_mask(change[k], value),
                                                   row[7 - k]);
                row[8 + k] = _mm512_mask_mov_epi32(
                    none, _mm512_cmple_epu32_mask(change[k], room_up), row[8 + k]);
            }
        }
        // The cheapest path's cost, which every other is counted from.
        rows.sort_from(0);
        const __m512i least = least_of(_mm512_mask_mov_epi32(
            none, live, _mm512_add_epi32(cost, _mm512_srli_epi32(rows.sorted[0], 4))));
        const Keys keys{cost, least, cap, place, live};
        // Rows 0 and 1 always, then each next one that has a cheaper path than the 16th found.
        __m512i best = lowest_of(sorted(keys.of(rows.sorted[0], 0)),
                                 sorted(keys.of(rows.sorted[1], 1)), reversed);
        unsigned merged = 2;
        for (; merged < lanes; ++merged) {
            rows.sort_from(merged);
            const __m512i next = keys.of(rows.sorted[merged], merged);
            if (_mm512_cmplt_epu32_mask(next, _mm512_permutexvar_epi32(all(15), best)) == 0) {
                break; // nothing cheaper than the 16th found, nor in the rows after it
            }
            best = lowest_of(best, sorted(next), reversed);
        }
        // The paths kept: each one's state, cost and nibbles.
        const __mmask16 found = _mm512_cmpneq_epu32_mask(best, none);
        const __m512i from = _mm512_and_si512(_mm512_srli_epi32(best, 4), all(15));
        const __m512i rank = _mm512_and_si512(best, all(15));
        __m512i nibble;
        if (merged == 2) {
            nibble = _mm512_mask_blend_epi32(_mm512_test_epi32_mask(rank, rank),
                                             _mm512_permutexvar_epi32(from, rows.sorted[0]),
                                             _mm512_permutexvar_epi32(from, rows.sorted[1]));
        } else {
            for (unsigned r = 0; r < merged; ++r) {
                _mm512_store_si512(rows_kept[r].data(), rows.sorted[r]);
            }
            nibble = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), found,
                                                 _mm512_add_epi32(_mm512_slli_epi32(rank, 4), from),
                                                 rows_kept.data(), 4);
        }
        nibble = _mm512_and_si512(nibble, all(15));
        const __m512i from_value = _mm512_permutexvar_epi32(from, value);
        const __m512i from_index = _mm512_permutexvar_epi32(from, index);
        const __m512i from_step = steps_at(from_index, c);
        __m512i moved = _mm512_srli_epi32(from_step, 3);
        moved = _mm512_mask_add_epi32(moved, _mm512_test_epi32_mask(nibble, all(1)), moved,
                                      _mm512_srli_epi32(from_step, 2));
        moved = _mm512_mask_add_epi32(moved, _mm512_test_epi32_mask(nibble, all(2)), moved,
                                      _mm512_srli_epi32(from_step, 1));
        moved =
            _mm512_mask_add_epi32(moved, _mm512_test_epi32_mask(nibble, all(4)), moved, from_step);
        const __mmask16 falling = _mm512_test_epi32_mask(nibble, all(8));
        const __m512i new_value =
            _mm512_mask_sub_epi32(_mm512_add_epi32(from_value, moved), falling, from_value, moved);
        const __m512i new_index = _mm512_max_epi32(
            _mm512_min_epi32(_mm512_add_epi32(from_index, _mm512_permutexvar_epi32(nibble, moves)),
                             all(highest_index)),
            _mm512_setzero_si512());
        const __m512i new_cost = _mm512_srli_epi32(best, 8);
        const Words old_recent = pick(recent, from);
        const Words old_earlier = pick(earlier, from);
        const Words new_earlier = {_mm512_or_si512(_mm512_slli_epi64(old_earlier.low, 4),
                                                   _mm512_srli_epi64(old_recent.low, 60)),
                                   _mm512_or_si512(_mm512_slli_epi64(old_earlier.high, 4),
                                                   _mm512_srli_epi64(old_recent.high, 60))};
        const Words new_recent = {
            _mm512_or_si512(_mm512_slli_epi64(old_recent.low, 4), low_wide(nibble)),
            _mm512_or_si512(_mm512_slli_epi64(old_recent.high, 4), high_wide(nibble))};
        // Less those that reach the state of a cheaper one, which lies in an earlier lane.
        const __m512i state =
            _mm512_mask_mov_epi32(_mm512_or_si512(lane, all(0x80000000)), found,
                                  _mm512_or_si512(_mm512_slli_epi32(new_value, 6), new_index));
        const __m512i conflicts = _mm512_conflict_epi32(state);
        __mmask16 keep = found & ~_mm512_test_epi32_mask(conflicts, conflicts);
        if (++depth == beam.look_ahead) {
            const Words& word = back < 16 ? new_recent : new_earlier;
            const unsigned shift = 4 * (back % 16);
            const __m512i oldest = _mm512_inserti64x4(
                _mm512_castsi256_si512(_mm512_cvtepi64_epi32(_mm512_srli_epi64(word.low, shift))),
                _mm512_cvtepi64_epi32(_mm512_srli_epi64(word.high, shift)), 1);
            const __m512i decided = _mm512_and_si512(oldest, all(15));
            const auto first =
                static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm512_castsi512_si128(decided)));
            keep &= _mm512_cmpeq_epi32_mask(decided, all(first));
            out[written++] = static_cast<std::uint8_t>(first);
            depth = back;
        }
        // The paths kept stay in their lanes, the others out of the search: lanes in order are
        // paths in order, as where they were packed.
        value = new_value;
        index = new_index;
        cost = new_cost;
        recent = new_recent;
        earlier = new_earlier;
        live = keep;
    }
    // Packed from lane 0 on, as every way keeps the beam.
    const __m512i order = _mm512_maskz_compress_epi32(live, lane);
    value = _mm512_permutexvar_epi32(order, value);
    index = _mm512_permutexvar_epi32(order, index);
    cost = _mm512_permutexvar_epi32(order, cost);
    recent = pick(recent, order);
    earlier = pick(earlier, order);
    _mm512_store_si512(beam.value.data(), value);
    _mm512_store_si512(beam.index.data(), index);
    _mm512_store_si512(beam.cost.data(), cost);
    _mm512_store_si512(beam.recent.data(), recent.low);
    _mm512_store_si512(beam.recent.data() + 8, recent.high);
    _mm512_store_si512(beam.earlier.data(), earlier.low);
    _mm512_store_si512(beam.earlier.data() + 8, earlier.high);
    beam.count = static_cast<unsigned>(__builtin_popcount(live));
    beam.depth = depth;
    return written;
}

bool has_avx512() {
    static const bool found =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512cd") &&
        __builtin_cpu_supports("avx512vl");
    return found;
}

} // namespace

Way avx512_way(unsigned width) {
    return width == lanes && has_avx512() ? search_avx512 : nullptr;
}

#else

Way avx512_way(unsigned) {
    return nullptr;
}

#endif

} // namespace quarlow::sound::search
