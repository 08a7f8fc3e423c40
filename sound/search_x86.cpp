// The ways of searching on x86-64, chosen at run time: AVX-512 (search_avx512.cpp), AVX2 here,
// then the plain one.
//
// The AVX2 way searches as the AVX-512 one does, for the width of 16: the 16 paths side by side
// in two vectors of 8, each path's nibbles sorted down the rows of a bitonic merge as far as the
// cheapest 16 need, the rows sorted and merged until the next has nothing cheaper than the 16th
// found. A path that reaches the state of a cheaper one is found by comparing every two, and
// the lanes of the paths that go are left empty.
#include "sound/search_parts.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
// Set only for x86-64 under a compiler with the GNU extensions used below, the target attribute
// and __builtin_cpu_supports; otherwise avx2_way is the one further down that returns null.
#define QUARLOW_SEARCH_AVX2 1
#include <immintrin.h>
#endif

#include <algorithm>

namespace quarlow::sound::search {

#if defined(QUARLOW_SEARCH_AVX2)

namespace {

// The one width this way searches. The layout of the keys (four bits for the lane, four for the
// row) and the 16-bit masks of lanes rest on it.
constexpr unsigned lanes = 16;

// Lets single functions use AVX2 whatever the rest of the file is built for, so that the choice of
// a way can itself run on a processor without it. Helpers that use the intrinsics carry it too, so
// that they can be inlined into search_avx2.
#define QUARLOW_AVX2_TARGET __attribute__((target("avx2")))

// 16 lanes of 32 bits, 0 to 7 in low, 8 to 15 in high; a lane of a mask is all ones or zero.
struct Lanes {
    __m256i low;
    __m256i high;
};

// Tables widened to 32 bits and aligned, as the vector loads and gathers below read them.
struct Constants {
    alignas(32) std::array<std::int32_t, 64> steps{}; // past 48, the last
    alignas(32) std::array<std::int32_t, lanes> moves{};
    alignas(32) std::array<std::int32_t, lanes> lane{};

    Constants() {
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // The member hides the table of the same name, hence the qualified name. The entries
            // that repeat the last step make every index of six bits a valid one.
            steps[i] = sound::steps[std::min<std::size_t>(i, step_count - 1)];
        }
        for (unsigned i = 0; i < lanes; ++i) {
            // Bit 3 of a nibble gives only the direction, so nibbles 2 and 10 move the index
            // alike.
            moves[i] = index_moves[i & 7];
            lane[i] = static_cast<std::int32_t>(i);
        }
    }
};

const Constants& constants() {
    // Made at the first call; the language makes that happen once even when several threads arrive
    // together.
    static const Constants made;
    return made;
}

// Reads 16 values by aligned loads, so the address must be a multiple of 32; the beam's arrays and
// the local ones are declared so. The same holds for the load and store below.
QUARLOW_AVX2_TARGET inline Lanes load(const std::int32_t* from) {
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(from)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(from + 8))};
}

QUARLOW_AVX2_TARGET inline Lanes load(const std::uint32_t* from) {
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(from)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(from + 8))};
}

QUARLOW_AVX2_TARGET inline void store(std::uint32_t* into, const Lanes& x) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(into), x.low);
    _mm256_store_si256(reinterpret_cast<__m256i*>(into + 8), x.high);
}

QUARLOW_AVX2_TARGET inline Lanes all(std::uint32_t value) {
    const __m256i x = _mm256_set1_epi32(static_cast<int>(value));
    return {x, x};
}

// Makes an operation on 16 lanes from one on 8. The minimum and maximum must be unsigned: keys use
// bit 31, and as a signed number no_path would be -1 and come before the real keys.
#define QUARLOW_LANEWISE(name, op)                                                                 \
    QUARLOW_AVX2_TARGET inline Lanes name(const Lanes& a, const Lanes& b) {                        \
        return {op(a.low, b.low), op(a.high, b.high)};                                             \
    }
QUARLOW_LANEWISE(add, _mm256_add_epi32)
QUARLOW_LANEWISE(sub, _mm256_sub_epi32)
QUARLOW_LANEWISE(both, _mm256_and_si256)
QUARLOW_LANEWISE(either, _mm256_or_si256)
QUARLOW_LANEWISE(lesser, _mm256_min_epu32)
QUARLOW_LANEWISE(greater, _mm256_max_epu32)
QUARLOW_LANEWISE(times, _mm256_mullo_epi32)
QUARLOW_LANEWISE(equal, _mm256_cmpeq_epi32)
#undef QUARLOW_LANEWISE

template <int bits> QUARLOW_AVX2_TARGET inline Lanes up(const Lanes& x) {
    return {_mm256_slli_epi32(x.low, bits), _mm256_slli_epi32(x.high, bits)};
}

template <int bits> QUARLOW_AVX2_TARGET inline Lanes down(const Lanes& x) {
    // Logical shifts, which bring in zeros at the top; squares and keys may have bit 31 set.
    return {_mm256_srli_epi32(x.low, bits), _mm256_srli_epi32(x.high, bits)};
}

// Where mask, b; elsewhere a.
QUARLOW_AVX2_TARGET inline Lanes choose(const Lanes& mask, const Lanes& a, const Lanes& b) {
    return {_mm256_blendv_epi8(a.low, b.low, mask.low),
            _mm256_blendv_epi8(a.high, b.high, mask.high)};
}

// Unsigned a <= b, as a mask.
QUARLOW_AVX2_TARGET inline Lanes at_most(const Lanes& a, const Lanes& b) {
    // AVX2 compares 32-bit lanes for order only as signed numbers, so the unsigned test goes
    // through the minimum: a is at most b just when the lesser of the two is a.
    return equal(lesser(a, b), a);
}

// Gathers the top bit of each lane, lane 0 into bit 0 and lane 15 into bit 15, so the argument has
// to be a mask.
QUARLOW_AVX2_TARGET inline unsigned bits_of(const Lanes& mask) {
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask.low))) |
           static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(mask.high))) << 8;
}

// The mask of the lanes whose bits are set, of eight lanes.
QUARLOW_AVX2_TARGET inline __m256i half_mask(unsigned eight) {
    // Each lane tests a bit of its own: for eight = 5, lanes 0 and 2 become all ones and the
    // others zero.
    const __m256i lane = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(static_cast<int>(eight)), lane),
                              lane);
}

QUARLOW_AVX2_TARGET inline Lanes mask_of(unsigned bits) {
    return {half_mask(bits & 0xFF), half_mask(bits >> 8)};
}

// x's lanes at the lanes at gives, 0 to 15, for eight of them.
QUARLOW_AVX2_TARGET inline __m256i half_pick(__m256i at, const Lanes& x) {
    // The permutation looks only at the low three bits of each position, so both halves are
    // permuted and the comparison with 7 picks between them: position 11 takes lane 3 of high.
    return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(x.low, at),
                              _mm256_permutevar8x32_epi32(x.high, at),
                              _mm256_cmpgt_epi32(at, _mm256_set1_epi32(7)));
}

QUARLOW_AVX2_TARGET inline Lanes pick(const Lanes& index, const Lanes& x) {
    return {half_pick(index.low, x), half_pick(index.high, x)};
}

// Where x has all of bit set.
QUARLOW_AVX2_TARGET inline Lanes has(const Lanes& x, std::uint32_t bit) {
    return equal(both(x, all(bit)), all(bit));
}

// The lanes distance apart swapped, within each half, for distance 1, 2 and 4.
template <unsigned distance> QUARLOW_AVX2_TARGET inline __m256i partner(__m256i x) {
    // Distances 1 and 2 stay within 128 bits, where a shuffle does; distance 4 crosses them and
    // needs the permutation of 64-bit quarters.
    if constexpr (distance == 1) {
        return _mm256_shuffle_epi32(x, 0xB1);
    } else if constexpr (distance == 2) {
        return _mm256_shuffle_epi32(x, 0x4E);
    } else {
        return _mm256_permute4x64_epi64(x, 0x4E);
    }
}

// The lanes of a half (lanes from first on) that take the greater of each pair in a step of a
// bitonic sort of 16, as an immediate of VPBLENDD.
constexpr int takes_greater(unsigned block, unsigned distance, unsigned first) {
    // Blocks alternate between rising and falling, so that two neighbours form a bitonic run for
    // the next stage; with block 16 all rise. For block 2, distance 1, first 0, the pair 0, 1
    // rises and the pair 2, 3 falls, so lanes 1, 2, 5 and 6 take the greater and the mask is 0x66.
    int mask = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned at = first + i;
        const bool upper = (at & distance) != 0;
        const bool falling = block < lanes && (at & block) != 0;
        if (upper != falling) {
            mask |= 1 << i;
        }
    }
    return mask;
}

template <unsigned block, unsigned distance>
QUARLOW_AVX2_TARGET inline Lanes exchange(const Lanes& x) {
    // Only the merge of the whole vector has this distance, and it rises, so the low half simply
    // takes the lesser.
    if constexpr (distance == 8) {
        return {_mm256_min_epu32(x.low, x.high), _mm256_max_epu32(x.low, x.high)};
    } else {
        const __m256i low_other = partner<distance>(x.low);
        const __m256i high_other = partner<distance>(x.high);
        return {_mm256_blend_epi32(_mm256_min_epu32(x.low, low_other),
                                   _mm256_max_epu32(x.low, low_other),
                                   takes_greater(block, distance, 0)),
                _mm256_blend_epi32(_mm256_min_epu32(x.high, high_other),
                                   _mm256_max_epu32(x.high, high_other),
                                   takes_greater(block, distance, 8))};
    }
}

// A bitonic sort, rising from lane 0: runs of 2, then 4, 8 and 16, each stage merging pairs of
// opposite direction that the one before left. The order of the steps is part of the method.
QUARLOW_AVX2_TARGET inline Lanes sorted(Lanes x) {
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
QUARLOW_AVX2_TARGET inline Lanes lowest_of(const Lanes& a, const Lanes& b) {
    // With b reversed, lane i meets lane 15 - i of b, and the lesser of each pair are the 16
    // lowest of all 32, in bitonic order. The four steps of a merge then sort them. Both arguments
    // must already be sorted.
    const __m256i reversing = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    Lanes x = lesser(a, {_mm256_permutevar8x32_epi32(b.high, reversing),
                         _mm256_permutevar8x32_epi32(b.low, reversing)});
    x = exchange<16, 8>(x);
    x = exchange<16, 4>(x);
    x = exchange<16, 2>(x);
    return exchange<16, 1>(x);
}

// The least lane, in every lane.
QUARLOW_AVX2_TARGET inline Lanes least_of(const Lanes& x) {
    // Halves the candidates each time: 16 to 8, 4, 2 and 1, the last minimum standing in every
    // lane.
    __m256i m = _mm256_min_epu32(x.low, x.high);
    m = _mm256_min_epu32(m, partner<4>(m));
    m = _mm256_min_epu32(m, partner<2>(m));
    m = _mm256_min_epu32(m, partner<1>(m));
    return {m, m};
}

// Lane 15, in every lane.
QUARLOW_AVX2_TARGET inline Lanes last_of(const Lanes& x) {
    const __m256i last = _mm256_permutevar8x32_epi32(x.high, _mm256_set1_epi32(7));
    return {last, last};
}

// The step at each lane's index, 0 to 48 (an empty lane's kept inside the table all the same).
QUARLOW_AVX2_TARGET inline Lanes steps_at(const Lanes& index, const Constants& c) {
    // Empty lanes are gathered too, so the index is masked to the 64 entries of the table; for 0
    // to 48 the mask changes nothing.
    const __m256i inside = _mm256_set1_epi32(63);
    return {_mm256_i32gather_epi32(c.steps.data(), _mm256_and_si256(index.low, inside), 4),
            _mm256_i32gather_epi32(c.steps.data(), _mm256_and_si256(index.high, inside), 4)};
}

// Each path's nibbles from the nearest on, made as far as they are needed (see the AVX-512
// way's Rows).
struct Rows {
    // Per lane, 16 squared errors with the nibble in the low four bits, ordered by the value
    // reached. They fall towards the target and then rise, which is the bitonic order that the
    // merge needs.
    Lanes raw[lanes];
    // Valid only below made; each lane rises from row to row.
    Lanes sorted[lanes];
    // The lower 8 of raw and, in low_4, the lower 4 of those: kept so that later stages go on from
    // them instead of starting again.
    Lanes low[8];
    Lanes low_4[4];
    unsigned made = 0;

    QUARLOW_AVX2_TARGET static void exchange(Lanes& a, Lanes& b) {
        // The lesser is taken before b is overwritten, since both results need both old values.
        const Lanes smaller = lesser(a, b);
        b = greater(a, b);
        a = smaller;
    }

    // Makes one more stage, taking made from 0 to 2, 4, 8 and then 16, and does nothing if row r
    // is there already. One call makes one stage only, so rows must be asked for in order, as the
    // search does.
    QUARLOW_AVX2_TARGET void sort_from(unsigned r) {
        if (r < made) {
            return;
        }
        if (made == 0) {
            for (unsigned i = 0; i < 8; ++i) {
                low[i] = lesser(raw[i], raw[i + 8]);
            }
            for (unsigned i = 0; i < 4; ++i) {
                low_4[i] = lesser(low[i], low[i + 4]);
            }
            sorted[0] = lesser(low_4[0], low_4[2]);
            sorted[1] = lesser(low_4[1], low_4[3]);
            exchange(sorted[0], sorted[1]);
            made = 2;
        } else if (made == 2) {
            // The greater halves of the pairs whose lesser halves gave rows 0 and 1.
            sorted[2] = greater(low_4[0], low_4[2]);
            sorted[3] = greater(low_4[1], low_4[3]);
            exchange(sorted[2], sorted[3]);
            made = 4;
        } else if (made == 4) {
            for (unsigned i = 0; i < 4; ++i) {
                // The upper 4 of the lower 8, merged at distance 2 and then 1.
                sorted[4 + i] = greater(low[i], low[i + 4]);
            }
            exchange(sorted[4], sorted[6]);
            exchange(sorted[5], sorted[7]);
            exchange(sorted[4], sorted[5]);
            exchange(sorted[6], sorted[7]);
            made = 8;
        } else {
            for (unsigned i = 0; i < 8; ++i) {
                // The upper 8 of all, needed only when a lane's ninth nibble or a later one may be
                // among the cheapest.
                sorted[8 + i] = greater(raw[i], raw[i + 8]);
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

// The keys of a row, as the AVX-512 way makes them.
struct Keys {
    // The cost of each lane's path before this sample; least is the lowest cost after it, the same
    // in every lane.
    Lanes cost;
    Lanes least;
    Lanes cap;
    // The lane number already shifted by four, so that the row number fits below it.
    Lanes place;
    Lanes live;
    Lanes none;

    QUARLOW_AVX2_TARGET Lanes of(const Lanes& row, unsigned r) const {
        // A row holds 16 times the squared error plus the nibble, so the shift by four gives back
        // the squared error. For a cost of 5 above the cheapest, lane 3 and row 2, the key is 5 *
        // 256 + 3 * 16 + 2 = 1330. The row number stands for nearness and then the lower nibble,
        // because the rows are sorted so.
        const Lanes above = sub(add(cost, down<4>(row)), least);
        const Lanes key = either(up<8>(lesser(above, cap)), either(place, all(r)));
        // An empty lane and a nibble that leaves the range both become no_path, which sorts after
        // every real key: the cap keeps those at 0xFFFFFEFF or below.
        return choose(equal(row, none), choose(live, none, key), none);
    }
};

// A path's history: its 32 nibbles in four words of 32 bits, the newest in the low bits of the
// first.
struct History {
    Lanes word[4];
};

// Which lanes reach the state of an earlier lane: each lane's state against every later one's.
QUARLOW_AVX2_TARGET inline unsigned reaching_earlier(const Lanes& state,
                                                     const std::uint32_t* states) {
    unsigned met = 0;
    for (unsigned i = 0; i + 1 < lanes; ++i) {
        // The shifted mask leaves only lanes after i: for i = 3, lanes 4 and up. Comparing with a
        // lane that is itself a repeat does no harm, since the first lane with that state marks
        // them all.
        met |= bits_of(equal(state, all(states[i]))) & (0xFFFEU << i);
    }
    return met & 0xFFFF;
}

// Loads the beam into vectors, takes all paths on by one nibble per target and packs the beam
// again at the end. For each target it makes the rows of squared errors, merges their keys into
// the 16 cheapest, rebuilds nibble, state and history from each key, drops repeated states and, at
// full depth, decides a nibble. The beam must have a width of 16, and out needs room for one
// nibble per target.
QUARLOW_AVX2_TARGET std::size_t search_avx2(Beam& beam, std::span<const Target> targets,
                                            std::uint8_t* out) {
    const Constants& c = constants();
    const Lanes none = all(no_path);
    const Lanes cap = all(cost_cap(lanes));
    const Lanes lane = load(c.lane.data());
    const Lanes place = up<4>(lane);
    const Lanes moves = load(c.moves.data());
    const Lanes highest = all(highest_value);
    Lanes value = load(beam.value.data());
    Lanes index = load(beam.index.data());
    Lanes cost = load(beam.cost.data());
    // The 64-bit histories are split into 32-bit words so that they move with the same lane picks
    // as the states.
    alignas(32) std::array<std::array<std::uint32_t, lanes>, 4> words{};
    for (unsigned i = 0; i < lanes; ++i) {
        words[0][i] = static_cast<std::uint32_t>(beam.recent[i]);
        words[1][i] = static_cast<std::uint32_t>(beam.recent[i] >> 32);
        words[2][i] = static_cast<std::uint32_t>(beam.earlier[i]);
        words[3][i] = static_cast<std::uint32_t>(beam.earlier[i] >> 32);
    }
    History history;
    for (unsigned w = 0; w < 4; ++w) {
        history.word[w] = load(words[w].data());
    }
    // From here on a path counts only if its bit is set. Lanes that lose theirs stay as gaps until
    // the beam is packed, and their contents are never used as a path.
    unsigned live_bits = (1U << beam.count) - 1;
    Lanes live = mask_of(live_bits);
    unsigned depth = beam.depth;
    const unsigned back = beam.look_ahead - 1;
    alignas(32) std::array<std::array<std::uint32_t, lanes>, lanes> rows_kept;
    alignas(32) std::array<std::uint32_t, lanes> states;
    std::size_t written = 0;
    for (const Target target : targets) {
        const Lanes step = steps_at(index, c);
        const Lanes s3 = down<3>(step);
        // The change of value for the low three bits of a nibble, each shift dropping its own
        // fraction. A step of 16 gives 2, 6, 10, 14, 18, 22, 26 and 30.
        Lanes change[8];
        change[0] = s3;
        change[1] = add(s3, down<2>(step));
        change[2] = add(s3, down<1>(step));
        change[3] = add(change[1], down<1>(step));
        for (unsigned k = 0; k < 4; ++k) {
            change[k + 4] = add(change[k], step);
        }
        // Four times the error in quarters, so that its square is a multiple of 16 and leaves the
        // low four bits free for the nibble. Value 100 and target 396 give 1600 - 1584 = 16; a
        // change of 2 upwards gives 48, whose square 2304 is 16 * 144, and 144 is the square of 4
        // * 102 - 396. Negative errors wrap, which leaves the low 32 bits of the square right.
        const Lanes error = sub(up<4>(value), all(4U * target));
        const Lanes room_up = sub(highest, value);
        // If the greatest change fits both ways, every nibble of that path stays in range. Only
        // when a live path fails this are the nibbles tested one by one.
        const unsigned inside =
            bits_of(both(at_most(change[7], value), at_most(change[7], room_up)));
        const bool edge = (inside & live_bits) != live_bits;
        Rows rows;
        // Filled from the middle outwards: row 0 is nibble 15, the furthest down, row 7 nibble 8,
        // row 8 nibble 0 and row 15 nibble 7, the furthest up.
        Lanes* row = rows.raw;
        for (unsigned k = 0; k < 8; ++k) {
            const Lanes scaled = up<4>(change[k]);
            const Lanes below = sub(error, scaled);
            const Lanes above = add(error, scaled);
            row[7 - k] = either(times(below, below), all(8 + k));
            row[8 + k] = either(times(above, above), all(k));
            if (edge) {
                // Nibbles out of range lie at the outer ends of the rows, so putting the greatest
                // number there keeps the order bitonic.
                row[7 - k] = choose(at_most(change[k], value), none, row[7 - k]);
                row[8 + k] = choose(at_most(change[k], room_up), none, row[8 + k]);
            }
        }
        rows.sort_from(0);
        // Row 0 holds each path's nearest nibble, so the least over live lanes is the cheapest new
        // path's cost. It has to be known before a key can be made.
        const Lanes least = least_of(choose(live, none, add(cost, down<4>(rows.sorted[0]))));
        const Keys keys{cost, least, cap, place, live, none};
        Lanes best =
            lowest_of(sorted(keys.of(rows.sorted[0], 0)), sorted(keys.of(rows.sorted[1], 1)));
        unsigned merged = 2;
        // Keys rise down each lane, so once a row has none below the 16th found, no later row can
        // have one. While fewer than 16 are found, the 16th is no_path and any real key goes in:
        // from a single path, each row adds at most one.
        for (; merged < lanes; ++merged) {
            rows.sort_from(merged);
            const Lanes next = keys.of(rows.sorted[merged], merged);
            // Unsigned next < the 16th: not next >= it.
            const Lanes dearest = last_of(best);
            if (bits_of(equal(greater(next, dearest), next)) == 0xFFFF) {
                break;
            }
            best = lowest_of(best, sorted(next));
        }
        // Fewer than 16 paths may exist; the lanes left over hold no_path, sorted to the end.
        const unsigned found = ~bits_of(equal(best, none)) & 0xFFFF;
        // The key tells where its path came from: 1330 gives lane 3 and row 2.
        const Lanes from = both(down<4>(best), all(15));
        const Lanes rank = both(best, all(15));
        Lanes nibble;
        // With only two rows merged, two picks and a choice find the nibble. With more, the rows
        // go to memory and are read lane by lane.
        if (merged == 2) {
            nibble =
                choose(equal(rank, all(1)), pick(from, rows.sorted[0]), pick(from, rows.sorted[1]));
        } else {
            for (unsigned r = 0; r < merged; ++r) {
                store(rows_kept[r].data(), rows.sorted[r]);
            }
            alignas(32) std::array<std::uint32_t, lanes> at;
            store(at.data(), add(up<4>(rank), from));
            // Lanes without a path stay zero: their key would point at row 15, which may not have
            // been stored.
            alignas(32) std::array<std::uint32_t, lanes> got{};
            for (unsigned i = 0; i < lanes; ++i) {
                if ((found >> i & 1) != 0) {
                    got[i] = rows_kept[at[i] >> 4][at[i] & 15];
                }
            }
            nibble = load(got.data());
        }
        // The low four bits of a row's entry are the nibble; the squared error above them goes.
        nibble = both(nibble, all(15));
        const Lanes from_value = pick(from, value);
        const Lanes from_index = pick(from, index);
        const Lanes from_step = steps_at(from_index, c);
        // Adds the same shifted parts as change above, chosen by the nibble's bits, so that the
        // value reached is the one whose error was counted.
        Lanes moved = down<3>(from_step);
        moved = add(moved, both(has(nibble, 1), down<2>(from_step)));
        moved = add(moved, both(has(nibble, 2), down<1>(from_step)));
        moved = add(moved, both(has(nibble, 4), from_step));
        const Lanes new_value =
            choose(has(nibble, 8), add(from_value, moved), sub(from_value, moved));
        // The move may be negative, so the limits that follow use signed comparisons.
        const Lanes moved_index = add(from_index, pick(nibble, moves));
        const Lanes new_index = {
            _mm256_max_epi32(_mm256_min_epi32(moved_index.low, _mm256_set1_epi32(highest_index)),
                             _mm256_setzero_si256()),
            _mm256_max_epi32(_mm256_min_epi32(moved_index.high, _mm256_set1_epi32(highest_index)),
                             _mm256_setzero_si256())};
        // The key's upper 24 bits are the cost above the cheapest, so the cheapest starts the next
        // sample at 0 and costs do not grow with the length of the sound.
        const Lanes new_cost = down<8>(best);
        History next;
        for (unsigned w = 0; w < 4; ++w) {
            next.word[w] = pick(from, history.word[w]);
        }
        // From the oldest word down, since each takes in the top nibble of the word below before
        // that one is shifted.
        for (unsigned w = 4; w-- > 1;) {
            next.word[w] = either(up<4>(next.word[w]), down<28>(next.word[w - 1]));
        }
        next.word[0] = either(up<4>(next.word[0]), nibble);
        // Less those that reach the state of a cheaper one, which lies in an earlier lane; a
        // lane of no path has a state of its own.
        const Lanes state = choose(equal(best, none), either(up<6>(new_value), new_index),
                                   either(lane, all(0x80000000)));
        // The index, at most 48, fits in the six bits below the value, so equal numbers mean equal
        // states: value 100 and index 5 make 6405. Bit 31 keeps the empty lanes apart from these.
        store(states.data(), state);
        unsigned keep = found & ~reaching_earlier(state, states.data());
        if (++depth == beam.look_ahead) {
            // For a look-ahead of 32, back is 31: word 3, shifted by 28. The shift is known only
            // at run time, so the form that takes its count from a register is used.
            const Lanes& word = next.word[back / 8];
            const unsigned shift = 4 * (back % 8);
            const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
            const Lanes oldest = both(
                {_mm256_srl_epi32(word.low, count), _mm256_srl_epi32(word.high, count)}, all(15));
            const auto first =
                static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(oldest.low)));
            // Lane 0 holds the cheapest path and has no earlier lane to repeat, so it agrees with
            // itself and stays: the beam does not run empty here.
            keep &= bits_of(equal(oldest, all(first)));
            out[written++] = static_cast<std::uint8_t>(first);
            depth = back;
        }
        value = new_value;
        index = new_index;
        cost = new_cost;
        history = next;
        // Gaps do not change the order of the paths: the lanes still rise with cost, so a tie
        // between keys falls as it would in a packed beam.
        live_bits = keep;
        live = mask_of(keep);
    }
    // Packed from lane 0 on, as every way keeps the beam.
    alignas(32) std::array<std::uint32_t, lanes> values;
    alignas(32) std::array<std::uint32_t, lanes> indexes;
    alignas(32) std::array<std::uint32_t, lanes> costs;
    store(values.data(), value);
    store(indexes.data(), index);
    store(costs.data(), cost);
    for (unsigned w = 0; w < 4; ++w) {
        store(words[w].data(), history.word[w]);
    }
    // Going up the lanes keeps the cheapest first, which finish and the plain way rely on when
    // they take path 0 as the cheapest.
    unsigned count = 0;
    for (unsigned i = 0; i < lanes; ++i) {
        if ((live_bits >> i & 1) == 0) {
            continue;
        }
        beam.value[count] = static_cast<std::int32_t>(values[i]);
        beam.index[count] = static_cast<std::int32_t>(indexes[i]);
        beam.cost[count] = costs[i];
        beam.recent[count] = std::uint64_t{words[1][i]} << 32 | words[0][i];
        beam.earlier[count] = std::uint64_t{words[3][i]} << 32 | words[2][i];
        ++count;
    }
    beam.count = count;
    beam.depth = depth;
    return written;
}

bool has_avx2() {
    // The processor is asked once and the answer kept.
    static const bool found = __builtin_cpu_supports("avx2");
    return found;
}

} // namespace

// Null tells ways_here to leave this way out, for another width as well as for a processor without
// AVX2.
Way avx2_way(unsigned width) {
    return width == lanes && has_avx2() ? search_avx2 : nullptr;
}

#else

Way avx2_way(unsigned) {
    return nullptr;
}

#endif

std::vector<NamedWay> ways_here(unsigned width) {
    std::vector<NamedWay> ways;
    if (const Way way = avx512_way(width)) {
        ways.push_back({"avx512", way});
    }
    if (const Way way = avx2_way(width)) {
        ways.push_back({"avx2", way});
    }
    // Added without a condition, so the list is never empty and fastest_way can take its front.
    ways.push_back({"plain", search_plainly});
    return ways;
}

NamedWay fastest_way(unsigned width) {
    return ways_here(width).front();
}

} // namespace quarlow::sound::search
