// The EDC and the parity 64 bytes at a time where the processor has AVX-512 with GFNI, VBMI and
// VPCLMULQDQ, chosen at run time. A product by a constant of the RSPC's field (x^8 + x^4 + x^3 +
// x^2 + 1) is linear over its bits, so one GF2P8AFFINEQB gives it; P is then a sum over its 24
// rows, each row times its own power of alpha. Q's weights go by column, so its products are
// taken in the field GF2P8MULB knows (x^8 + x^4 + x^3 + x + 1) through the isomorphism between
// the two, and its diagonals are summed row by row, turning the sum a word at a time.
#include "disc/sector_parts.hpp"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
// (MinGW's g++ does not align the stack for 64-byte vectors, so Windows keeps to AVX2.)
#define QUARLOW_AVX512 1
#include <immintrin.h>
#endif

#include <array>
#include <cstdint>

namespace quarlow::disc::parts {

#if defined(QUARLOW_AVX512)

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

constexpr std::size_t p_row_tail = p_codewords - 64;    // a row's bytes past its first 64
constexpr std::size_t q_words = q_diagonals;            // a row's words that a diagonal starts at
constexpr std::size_t q_head = 2 * q_words;             // their bytes
constexpr std::size_t q_tail = 2 * (q_steps - q_words); // the row's bytes after them

struct Constants {
    std::array<std::uint64_t, p_steps> p_weights{}; // row k of P times alpha^(25 - k)
    std::uint64_t by_one_plus_alpha{};              // the division of the last step
    std::uint64_t to_gfni{};                        // the isomorphism, and back
    std::uint64_t from_gfni{};
    // Column k of Q times alpha^(44 - k), in GFNI's field: the row's first 26 words, the rest.
    alignas(64) std::array<std::uint8_t, 64> q_head_weights{};
    alignas(64) std::array<std::uint8_t, 64> q_tail_weights{};
    // Word m of the turned sum takes word m + 1; the diagonals' words from the sum's.
    alignas(64) std::array<std::uint8_t, 64> turn{};
    alignas(64) std::array<std::uint8_t, 64> reverse{};
    // The EDC's folds, as the PCLMULQDQ way's, over 2048, 1536, 1024, 512, 384, 256 and 128 bits.
    std::array<std::uint64_t, 2> fold2048{}, fold1536{}, fold1024{}, fold512{}, fold384{},
        fold256{}, fold128{};
};

Constants make_constants() {
    Constants c;
    for (std::size_t k = 0; k < p_steps; ++k) {
        const std::uint8_t weight =
            power(alpha, static_cast<unsigned>(p_steps + 1 - k), rspc_polynomial);
        c.p_weights[k] =
            matrix_of([&](std::uint8_t x) { return product(x, weight, rspc_polynomial); });
    }
    std::uint8_t inverse = 1;
    while (product(inverse, alpha ^ 1, rspc_polynomial) != 1) {
        ++inverse;
    }
    c.by_one_plus_alpha =
        matrix_of([&](std::uint8_t x) { return product(x, inverse, rspc_polynomial); });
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
    for (std::size_t i = 0; i < 64; ++i) {
        const std::size_t word = i / 2;
        const std::size_t byte = i % 2;
        c.turn[i] = static_cast<std::uint8_t>(i < q_head ? 2 * ((word + 1) % q_words) + byte : i);
        c.reverse[i] =
            static_cast<std::uint8_t>(i < q_head ? 2 * ((q_words - word) % q_words) + byte : i);
    }
    const auto pair = [](unsigned bits) {
        return std::array<std::uint64_t, 2>{fold_constant(bits + 63), fold_constant(bits - 1)};
    };
    c.fold2048 = pair(2048);
    c.fold1536 = pair(1536);
    c.fold1024 = pair(1024);
    c.fold512 = pair(512);
    c.fold384 = pair(384);
    c.fold256 = pair(256);
    c.fold128 = pair(128);
    return c;
}

const Constants& constants() {
    static const Constants made = make_constants();
    return made;
}

#define QUARLOW_AVX512_TARGET                                                                      \
    __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,gfni,vpclmulqdq,pclmul")))

QUARLOW_AVX512_TARGET inline __m512i broadcast(std::uint64_t value) {
    return _mm512_set1_epi64(static_cast<long long>(value));
}

QUARLOW_AVX512_TARGET inline __m512i affine(__m512i bytes, std::uint64_t matrix) {
    return _mm512_gf2p8affine_epi64_epi8(bytes, broadcast(matrix), 0);
}

QUARLOW_AVX512_TARGET inline __m512i load(const std::array<std::uint8_t, 64>& bytes) {
    return _mm512_load_si512(bytes.data());
}

// VPERMB's bytes of v at index's (in its masked form, which g++ 12's headers build with no
// undefined operand).
QUARLOW_AVX512_TARGET inline __m512i permute(__m512i index, __m512i v) {
    return _mm512_maskz_permutexvar_epi8(~__mmask64{0}, index, v);
}

QUARLOW_AVX512_TARGET void parity_avx512(std::uint8_t* sector) {
    const Constants& c = constants();
    constexpr __mmask64 tail = (__mmask64{1} << p_row_tail) - 1;
    const std::uint8_t* rows = sector + header_offset;
    // P: 86 codewords side by side, a row of each at a time.
    __m512i a_head = _mm512_setzero_si512();
    __m512i a_tail = _mm512_setzero_si512();
    __m512i b_head = _mm512_setzero_si512();
    __m512i b_tail = _mm512_setzero_si512();
    for (std::size_t k = 0; k < p_steps; ++k) {
        const std::uint8_t* row = rows + k * p_codewords;
        const __m512i head = _mm512_loadu_si512(row);
        const __m512i rest = _mm512_maskz_loadu_epi8(tail, row + 64);
        b_head = _mm512_xor_si512(b_head, head);
        b_tail = _mm512_xor_si512(b_tail, rest);
        a_head = _mm512_xor_si512(a_head, affine(head, c.p_weights[k]));
        a_tail = _mm512_xor_si512(a_tail, affine(rest, c.p_weights[k]));
    }
    const __m512i first_head = affine(_mm512_xor_si512(a_head, b_head), c.by_one_plus_alpha);
    const __m512i first_tail = affine(_mm512_xor_si512(a_tail, b_tail), c.by_one_plus_alpha);
    std::uint8_t* p = sector + p_offset;
    _mm512_storeu_si512(p, first_head);
    _mm512_mask_storeu_epi8(p + 64, tail, first_tail);
    _mm512_storeu_si512(p + p_codewords, _mm512_xor_si512(first_head, b_head));
    _mm512_mask_storeu_epi8(p + p_codewords + 64, tail, _mm512_xor_si512(first_tail, b_tail));

    // Q: row r's word k is step k of diagonal (r - k) mod 26. Each row folded onto its first 26
    // words, the rows summed from the last, the sum turned a word before each next row: the sum's
    // word j ends as diagonal (26 - j) mod 26.
    constexpr __mmask64 head_mask = (__mmask64{1} << q_head) - 1;
    constexpr __mmask64 tail_mask = (__mmask64{1} << q_tail) - 1;
    const __m512i head_weights = load(c.q_head_weights);
    const __m512i tail_weights = load(c.q_tail_weights);
    const __m512i turn = load(c.turn);
    __m512i a = _mm512_setzero_si512();
    __m512i b = _mm512_setzero_si512();
    for (std::size_t r = q_diagonals; r-- > 0;) {
        const std::uint8_t* row = rows + r * p_codewords;
        const __m512i head = _mm512_maskz_loadu_epi8(head_mask, row);
        const __m512i rest = _mm512_maskz_loadu_epi8(tail_mask, row + q_head);
        const __m512i weighted =
            _mm512_xor_si512(_mm512_gf2p8mul_epi8(affine(head, c.to_gfni), head_weights),
                             _mm512_gf2p8mul_epi8(affine(rest, c.to_gfni), tail_weights));
        a = _mm512_xor_si512(permute(turn, a), weighted);
        b = _mm512_xor_si512(permute(turn, b), _mm512_xor_si512(head, rest));
    }
    const __m512i reverse = load(c.reverse);
    const __m512i qa = affine(permute(reverse, a), c.from_gfni);
    const __m512i qb = permute(reverse, b);
    const __m512i first = affine(_mm512_xor_si512(qa, qb), c.by_one_plus_alpha);
    std::uint8_t* q = sector + q_offset;
    _mm512_mask_storeu_epi8(q, head_mask, first);
    _mm512_mask_storeu_epi8(q + q_codewords, head_mask, _mm512_xor_si512(first, qb));
}

QUARLOW_AVX512_TARGET inline __m512i fold_wide(__m512i lanes,
                                               const std::array<std::uint64_t, 2>& k) {
    const auto low = static_cast<long long>(k[0]);
    const auto high = static_cast<long long>(k[1]);
    const __m512i constants = _mm512_set_epi64(high, low, high, low, high, low, high, low);
    return _mm512_xor_si512(_mm512_clmulepi64_epi128(lanes, constants, 0x00),
                            _mm512_clmulepi64_epi128(lanes, constants, 0x11));
}

QUARLOW_AVX512_TARGET inline __m128i fold(__m128i lane, const std::array<std::uint64_t, 2>& k) {
    const __m128i constants =
        _mm_set_epi64x(static_cast<long long>(k[1]), static_cast<long long>(k[0]));
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                         _mm_clmulepi64_si128(lane, constants, 0x11));
}

// The EDC as the PCLMULQDQ way takes it, sixteen lanes of 16 bytes at a time.
QUARLOW_AVX512_TARGET std::uint32_t edc_avx512(const std::uint8_t* bytes, std::size_t size) {
    constexpr std::size_t stride = 256;
    if (size < stride || size % 16 != 0) {
        return edc_sliced(bytes, size);
    }
    const Constants& c = constants();
    __m512i lanes[4] = {_mm512_loadu_si512(bytes), _mm512_loadu_si512(bytes + 64),
                        _mm512_loadu_si512(bytes + 128), _mm512_loadu_si512(bytes + 192)};
    std::size_t at = stride;
    for (; at + stride <= size; at += stride) {
        for (std::size_t i = 0; i < 4; ++i) {
            lanes[i] = _mm512_xor_si512(fold_wide(lanes[i], c.fold2048),
                                        _mm512_loadu_si512(bytes + at + 64 * i));
        }
    }
    const __m512i wide = _mm512_xor_si512(
        _mm512_xor_si512(fold_wide(lanes[0], c.fold1536), fold_wide(lanes[1], c.fold1024)),
        _mm512_xor_si512(fold_wide(lanes[2], c.fold512), lanes[3]));
    alignas(64) __m128i parts[4];
    _mm512_store_si512(parts, wide);
    __m128i one = _mm_xor_si128(_mm_xor_si128(fold(parts[0], c.fold384), fold(parts[1], c.fold256)),
                                _mm_xor_si128(fold(parts[2], c.fold128), parts[3]));
    for (; at < size; at += 16) {
        one = _mm_xor_si128(fold(one, c.fold128),
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
    }
    alignas(16) std::uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), one);
    return edc_sliced(last, sizeof last);
}

bool has_avx512() {
    static const bool found =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("gfni") && __builtin_cpu_supports("vpclmulqdq") &&
        __builtin_cpu_supports("pclmul");
    return found;
}

} // namespace

EdcWay avx512_edc() {
    return has_avx512() ? edc_avx512 : nullptr;
}

ParityWay avx512_parity() {
    return has_avx512() ? parity_avx512 : nullptr;
}

#else

EdcWay avx512_edc() {
    return nullptr;
}

ParityWay avx512_parity() {
    return nullptr;
}

#endif

} // namespace quarlow::disc::parts
