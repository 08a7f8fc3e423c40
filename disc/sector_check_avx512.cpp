// P and Q checked by their syndromes 64 bytes at a time where the processor has AVX-512 with GFNI
// and VBMI, chosen at run time, in the encoder's AVX-512 way of taking them (sector_avx512.cpp):
// every codeword of P and of Q, its two parity bytes included, is sound where the sum of its
// bytes and the sum of each times its own power of alpha are both zero. P's 86 codewords are the
// columns of the 26 rows of 86 bytes from the header on (24 of the sector's, then P's two), each
// row weighted by one GF2P8AFFINEQB. Q's weights go by column, so they are taken in GF2P8MULB's
// field through the isomorphism between the two, and its diagonals summed row by row, each row
// turned to put its share of each diagonal in that diagonal's place.
#include "disc/sector_check_parts.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
// (MinGW's g++ does not align the stack for 64-byte vectors, so Windows keeps to AVX2.)
#define QUARLOW_AVX512_CHECK 1
#include <immintrin.h>
#endif

#include <array>
#include <cstdint>

namespace quarlow::disc::parts {

#if defined(QUARLOW_AVX512_CHECK)

namespace {

constexpr unsigned rspc_polynomial = 0x11D;
constexpr unsigned gfni_polynomial = 0x11B;
constexpr std::uint8_t alpha = 2;

std::uint8_t product(std::uint8_t a, std::uint8_t b, unsigned polynomial) {
    unsigned result = 0;
    unsigned shifted = a;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((b >> bit & 1) != 0) {
            result ^= shifted;
        }
        shifted <<= 1;
        if ((shifted & 0x100) != 0) {
            shifted ^= polynomial;
        }
    }
    return static_cast<std::uint8_t>(result);
}

std::uint8_t power(std::uint8_t base, unsigned exponent, unsigned polynomial) {
    std::uint8_t result = 1;
    for (unsigned i = 0; i < exponent; ++i) {
        result = product(result, base, polynomial);
    }
    return result;
}

// GF2P8AFFINEQB's matrix of a linear map of bytes: output bit i is the parity of the input and
// the matrix's byte 7 - i.
template <typename Map> std::uint64_t matrix_of(Map map) {
    std::uint64_t matrix = 0;
    for (unsigned i = 0; i < 8; ++i) {
        unsigned row = 0;
        for (unsigned j = 0; j < 8; ++j) {
            row |= (map(static_cast<std::uint8_t>(1U << j)) >> i & 1U) << j;
        }
        matrix |= std::uint64_t{row} << (8 * (7 - i));
    }
    return matrix;
}

constexpr std::size_t p_rows = p_steps + 2;             // the sector's rows, then P's two
constexpr std::size_t p_row_tail = p_codewords - 64;    // a row's bytes past its first 64
constexpr std::size_t q_words = q_diagonals;            // a row's words that a diagonal starts at
constexpr std::size_t q_head = 2 * q_words;             // their bytes
constexpr std::size_t q_tail = 2 * (q_steps - q_words); // the row's bytes after them

struct Constants {
    std::array<std::uint64_t, p_rows> p_weights{}; // row k of P's codewords times alpha^(25 - k)
    std::uint64_t by_alpha{};
    std::uint64_t to_gfni{}; // the isomorphism, and back
    std::uint64_t from_gfni{};
    // Column k of Q times alpha^(44 - k), in GFNI's field: the row's first 26 words, the rest.
    alignas(64) std::array<std::uint8_t, 64> q_head_weights{};
    alignas(64) std::array<std::uint8_t, 64> q_tail_weights{};
    // Row r's words turned about r: word d takes word (r - d) mod 26, row r's share of diagonal
    // d, so that every row's stands at word d; the rows are then summed in any order.
    alignas(64) std::array<std::array<std::uint8_t, 64>, q_diagonals> turns{};
};

Constants make_constants() {
    Constants c;
    const auto times = [](std::uint8_t weight) {
        return matrix_of([=](std::uint8_t x) { return product(x, weight, rspc_polynomial); });
    };
    for (std::size_t k = 0; k < p_rows; ++k) {
        c.p_weights[k] =
            times(power(alpha, static_cast<unsigned>(p_rows - 1 - k), rspc_polynomial));
    }
    c.by_alpha = times(alpha);
    // beta, a root in GFNI's field of the RSPC's polynomial, is where alpha goes.
    unsigned beta = 2;
    for (; beta < 256; ++beta) {
        const auto b = static_cast<std::uint8_t>(beta);
        const auto p = [&](unsigned e) { return power(b, e, gfni_polynomial); };
        if ((p(8) ^ p(4) ^ p(3) ^ p(2) ^ 1) == 0) {
            break;
        }
    }
    const auto to_gfni = [&](std::uint8_t x) {
        std::uint8_t y = 0;
        for (unsigned j = 0; j < 8; ++j) {
            if ((x >> j & 1) != 0) {
                y ^= power(static_cast<std::uint8_t>(beta), j, gfni_polynomial);
            }
        }
        return y;
    };
    std::array<std::uint8_t, 256> back{};
    for (unsigned x = 0; x < 256; ++x) {
        back[to_gfni(static_cast<std::uint8_t>(x))] = static_cast<std::uint8_t>(x);
    }
    c.to_gfni = matrix_of(to_gfni);
    c.from_gfni = matrix_of([&](std::uint8_t y) { return back[y]; });
    for (std::size_t k = 0; k < q_steps; ++k) {
        const std::uint8_t weight =
            to_gfni(power(alpha, static_cast<unsigned>(q_steps + 1 - k), rspc_polynomial));
        auto& weights = k < q_words ? c.q_head_weights : c.q_tail_weights;
        const std::size_t at = 2 * (k < q_words ? k : k - q_words);
        weights[at] = weights[at + 1] = weight;
    }
    for (std::size_t r = 0; r < q_diagonals; ++r) {
        for (std::size_t i = 0; i < 64; ++i) {
            const std::size_t word = i / 2;
            const std::size_t byte = i % 2;
            c.turns[r][i] = static_cast<std::uint8_t>(
                i < q_head ? 2 * ((q_words + r - word) % q_words) + byte : i);
        }
    }
    return c;
}

const Constants& constants() {
    static const Constants made = make_constants();
    return made;
}

#define QUARLOW_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni")))

QUARLOW_AVX512_TARGET inline __m512i affine(__m512i bytes, std::uint64_t matrix) {
    return _mm512_gf2p8affine_epi64_epi8(bytes, _mm512_set1_epi64(static_cast<long long>(matrix)),
                                         0);
}

QUARLOW_AVX512_TARGET inline __m512i load(const std::array<std::uint8_t, 64>& bytes) {
    return _mm512_load_si512(bytes.data());
}

// VPERMB's bytes of v at index's (in its masked form, which g++ 12's headers build with no
// undefined operand).
QUARLOW_AVX512_TARGET inline __m512i permute(__m512i index, __m512i v) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, v);
}

QUARLOW_AVX512_TARGET inline bool any(__m512i v) {
    return _mm512_test_epi64_mask(v, v) != 0;
}

QUARLOW_AVX512_TARGET SectorFields parity_check_avx512(const std::uint8_t* sector) {
    const Constants& c = constants();
    const std::uint8_t* rows = sector + header_offset;
    SectorFields wrong;
    // P: 86 codewords side by side, a row of each at a time.
    constexpr __mmask64 p_tail = (__mmask64{1} << p_row_tail) - 1;
    __m512i sum_head = _mm512_setzero_si512();
    __m512i sum_tail = _mm512_setzero_si512();
    __m512i weighted_head = _mm512_setzero_si512();
    __m512i weighted_tail = _mm512_setzero_si512();
    for (std::size_t k = 0; k < p_rows; ++k) {
        const std::uint8_t* row = rows + k * p_codewords;
        const __m512i head = _mm512_loadu_si512(row);
        const __m512i tail = _mm512_maskz_loadu_epi8(p_tail, row + 64);
        sum_head = _mm512_xor_si512(sum_head, head);
        sum_tail = _mm512_xor_si512(sum_tail, tail);
        weighted_head = _mm512_xor_si512(weighted_head, affine(head, c.p_weights[k]));
        weighted_tail = _mm512_xor_si512(weighted_tail, affine(tail, c.p_weights[k]));
    }
    if (any(_mm512_or_si512(_mm512_or_si512(sum_head, sum_tail),
                            _mm512_or_si512(weighted_head, weighted_tail)))) {
        wrong.add(SectorField::p_parity);
    }

    // Q: row r's word k is step k of diagonal (r - k) mod 26. Each row folded onto its first 26
    // words and turned about r: its word d is then its share of diagonal d. The sums of every row
    // need no order, so no sum waits for the one before.
    constexpr __mmask64 head_mask = (__mmask64{1} << q_head) - 1;
    constexpr __mmask64 tail_mask = (__mmask64{1} << q_tail) - 1;
    const __m512i head_weights = load(c.q_head_weights);
    const __m512i tail_weights = load(c.q_tail_weights);
    __m512i weighted = _mm512_setzero_si512();
    __m512i sum = _mm512_setzero_si512();
    for (std::size_t r = 0; r < q_diagonals; ++r) {
        const std::uint8_t* row = rows + r * p_codewords;
        const __m512i head = _mm512_maskz_loadu_epi8(head_mask, row);
        const __m512i rest = _mm512_maskz_loadu_epi8(tail_mask, row + q_head);
        const __m512i row_weighted =
            _mm512_xor_si512(_mm512_gf2p8mul_epi8(affine(head, c.to_gfni), head_weights),
                             _mm512_gf2p8mul_epi8(affine(rest, c.to_gfni), tail_weights));
        const __m512i turn = load(c.turns[r]);
        weighted = _mm512_xor_si512(weighted, permute(turn, row_weighted));
        sum = _mm512_xor_si512(sum, permute(turn, _mm512_xor_si512(head, rest)));
    }
    // The parity's weights: alpha for the first byte of each codeword, 1 for the second.
    const __m512i first = _mm512_maskz_loadu_epi8(head_mask, sector + q_offset);
    const __m512i second = _mm512_maskz_loadu_epi8(head_mask, sector + q_offset + q_codewords);
    const __m512i parity_sum = _mm512_xor_si512(first, second);
    const __m512i parity_weighted = _mm512_xor_si512(affine(first, c.by_alpha), second);
    if (any(_mm512_or_si512(_mm512_xor_si512(sum, parity_sum),
                            _mm512_xor_si512(affine(weighted, c.from_gfni), parity_weighted)))) {
        wrong.add(SectorField::q_parity);
    }
    return wrong;
}

bool has_avx512() {
    static const bool found =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("gfni");
    return found;
}

} // namespace

ParityCheckWay avx512_parity_check() {
    return has_avx512() ? parity_check_avx512 : nullptr;
}

#else

ParityCheckWay avx512_parity_check() {
    return nullptr;
}

#endif

} // namespace quarlow::disc::parts
