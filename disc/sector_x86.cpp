// Parity on x86-64, 16 bytes at a time with SSE2, which every x86-64 has, and 32 with AVX2 where
// the processor has it, chosen at run time: P runs along rows of 86 contiguous bytes, and Q, once
// its diagonals are gathered into rows, along rows of 52.
#include "disc/sector_parts.hpp"

#include <immintrin.h>

#include <cstring>

namespace quarlow::disc::parts {

namespace {

// The last two steps: a once more multiplied by alpha, then both parity bytes of each codeword.
void finish(const std::uint8_t* a, const std::uint8_t* b, std::size_t count, std::uint8_t* into) {
    const std::uint8_t* backward = backward_table();
    for (std::size_t major = 0; major < count; ++major) {
        const std::uint8_t first = backward[a[major] ^ b[major]];
        into[major] = first;
        into[major + count] = first ^ b[major];
    }
}

// Q's step k takes column k of the 26 rows of 43 words, turned by k rows: diagonal m takes the
// word of row (m + k) mod 26. The rows over and over, 68 of them, turned into columns with 8 by 8
// transposes, give step k's words contiguous: 26 of them from word k of column k on.
constexpr std::size_t column_words = 72; // 68 rows reach step 42, and room to a whole transpose
constexpr std::size_t q_row_stride = 2 * column_words;
constexpr std::size_t q_row_shift = 2;
constexpr std::size_t transposed_size = 48 * q_row_stride;

void transpose_q(const std::uint8_t* from, std::uint8_t* into) {
    for (std::size_t block_row = 0; block_row < column_words / 8; ++block_row) {
        for (std::size_t block_column = 0; block_column < 6; ++block_column) {
            __m128i a[8];
            for (std::size_t i = 0; i < 8; ++i) {
                // Rows past 67 fill the last transpose and are never read.
                const std::size_t row = (8 * block_row + i) % q_diagonals;
                a[i] = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(from + row * p_codewords + 16 * block_column));
            }
            const __m128i b0 = _mm_unpacklo_epi16(a[0], a[1]);
            const __m128i b1 = _mm_unpackhi_epi16(a[0], a[1]);
            const __m128i b2 = _mm_unpacklo_epi16(a[2], a[3]);
            const __m128i b3 = _mm_unpackhi_epi16(a[2], a[3]);
            const __m128i b4 = _mm_unpacklo_epi16(a[4], a[5]);
            const __m128i b5 = _mm_unpackhi_epi16(a[4], a[5]);
            const __m128i b6 = _mm_unpacklo_epi16(a[6], a[7]);
            const __m128i b7 = _mm_unpackhi_epi16(a[6], a[7]);
            const __m128i c0 = _mm_unpacklo_epi32(b0, b2);
            const __m128i c1 = _mm_unpackhi_epi32(b0, b2);
            const __m128i c2 = _mm_unpacklo_epi32(b1, b3);
            const __m128i c3 = _mm_unpackhi_epi32(b1, b3);
            const __m128i c4 = _mm_unpacklo_epi32(b4, b6);
            const __m128i c5 = _mm_unpackhi_epi32(b4, b6);
            const __m128i c6 = _mm_unpacklo_epi32(b5, b7);
            const __m128i c7 = _mm_unpackhi_epi32(b5, b7);
            const __m128i columns[8] = {
                _mm_unpacklo_epi64(c0, c4), _mm_unpackhi_epi64(c0, c4), _mm_unpacklo_epi64(c1, c5),
                _mm_unpackhi_epi64(c1, c5), _mm_unpacklo_epi64(c2, c6), _mm_unpackhi_epi64(c2, c6),
                _mm_unpacklo_epi64(c3, c7), _mm_unpackhi_epi64(c3, c7),
            };
            for (std::size_t j = 0; j < 8; ++j) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(
                                     into + (8 * block_column + j) * q_row_stride + 16 * block_row),
                                 columns[j]);
            }
        }
    }
}

// SSE2: a byte times alpha in GF(2^8) with the polynomial 0x11D, sixteen at a time.
inline __m128i times_alpha(__m128i t) {
    const __m128i carry = _mm_cmpgt_epi8(_mm_setzero_si128(), t);
    return _mm_xor_si128(_mm_add_epi8(t, t), _mm_and_si128(carry, _mm_set1_epi8(0x1D)));
}

// Codewords side by side, width of them, step k of each in the row at rows + k (stride + shift).
template <std::size_t Vectors>
void rows_sse2(const std::uint8_t* rows, std::size_t steps, std::size_t width, std::size_t stride,
               std::size_t shift, const std::size_t (&offsets)[Vectors], std::uint8_t* into) {
    __m128i a[Vectors];
    __m128i b[Vectors];
    for (std::size_t v = 0; v < Vectors; ++v) {
        a[v] = _mm_setzero_si128();
        b[v] = _mm_setzero_si128();
    }
    for (std::size_t k = 0; k < steps; ++k) {
        const std::uint8_t* row = rows + k * (stride + shift);
        for (std::size_t v = 0; v < Vectors; ++v) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + offsets[v]));
            b[v] = _mm_xor_si128(b[v], s);
            a[v] = times_alpha(_mm_xor_si128(a[v], s));
        }
    }
    alignas(16) std::uint8_t fa[96];
    alignas(16) std::uint8_t fb[96];
    for (std::size_t v = 0; v < Vectors; ++v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fa + offsets[v]), times_alpha(a[v]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(fb + offsets[v]), b[v]);
    }
    finish(fa, fb, width, into);
}

void parity_sse2(std::uint8_t* sector) {
    static constexpr std::size_t p_vectors[] = {0, 16, 32, 48, 64, 70};
    rows_sse2(sector + header_offset, p_steps, p_codewords, p_codewords, 0, p_vectors,
              sector + p_offset);
    alignas(16) std::uint8_t q_rows[transposed_size];
    transpose_q(sector + header_offset, q_rows);
    static constexpr std::size_t q_vectors[] = {0, 16, 32, 36};
    rows_sse2(q_rows, q_steps, q_codewords, q_row_stride, q_row_shift, q_vectors,
              sector + q_offset);
}

__attribute__((target("avx2"))) inline __m256i times_alpha_avx2(__m256i t) {
    const __m256i carry = _mm256_cmpgt_epi8(_mm256_setzero_si256(), t);
    return _mm256_xor_si256(_mm256_add_epi8(t, t), _mm256_and_si256(carry, _mm256_set1_epi8(0x1D)));
}

template <std::size_t Vectors>
__attribute__((target("avx2"))) void
rows_avx2(const std::uint8_t* rows, std::size_t steps, std::size_t width, std::size_t stride,
          std::size_t shift, const std::size_t (&offsets)[Vectors], std::uint8_t* into) {
    __m256i a[Vectors];
    __m256i b[Vectors];
    for (std::size_t v = 0; v < Vectors; ++v) {
        a[v] = _mm256_setzero_si256();
        b[v] = _mm256_setzero_si256();
    }
    for (std::size_t k = 0; k < steps; ++k) {
        const std::uint8_t* row = rows + k * (stride + shift);
        for (std::size_t v = 0; v < Vectors; ++v) {
            const __m256i s =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + offsets[v]));
            b[v] = _mm256_xor_si256(b[v], s);
            a[v] = times_alpha_avx2(_mm256_xor_si256(a[v], s));
        }
    }
    alignas(32) std::uint8_t fa[96];
    alignas(32) std::uint8_t fb[96];
    for (std::size_t v = 0; v < Vectors; ++v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(fa + offsets[v]), times_alpha_avx2(a[v]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(fb + offsets[v]), b[v]);
    }
    finish(fa, fb, width, into);
}

__attribute__((target("avx2"))) void parity_avx2(std::uint8_t* sector) {
    static constexpr std::size_t p_vectors[] = {0, 32, 54};
    rows_avx2(sector + header_offset, p_steps, p_codewords, p_codewords, 0, p_vectors,
              sector + p_offset);
    alignas(32) std::uint8_t q_rows[transposed_size];
    transpose_q(sector + header_offset, q_rows);
    static constexpr std::size_t q_vectors[] = {0, 20};
    rows_avx2(q_rows, q_steps, q_codewords, q_row_stride, q_row_shift, q_vectors,
              sector + q_offset);
}

// The EDC 16 bytes at a time in four lanes, with carry-less multiplication: each lane's 128 bits
// are folded forward over the 512 that follow (A(x) x^512 mod P is the sum of its two halves
// times x^575 and x^511 mod P, as PCLMULQDQ multiplies bit-reflected halves one degree short),
// then the lanes into one, and that one's own CRC, 16 bytes by the tables, is the EDC.
constexpr std::uint64_t edc_polynomial_normal = 0x8001801B; // x^32 less its top term

} // namespace

std::uint64_t fold_constant(unsigned n) {
    std::uint64_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if ((r & (std::uint64_t{1} << 32)) != 0) {
            r ^= (std::uint64_t{1} << 32) | edc_polynomial_normal;
        }
    }
    std::uint64_t reflected = 0;
    for (unsigned d = 0; d < 32; ++d) {
        if ((r >> d & 1) != 0) {
            reflected |= std::uint64_t{1} << (63 - d);
        }
    }
    return reflected;
}

namespace {

struct FoldConstants {
    __m128i by512;
    __m128i by384;
    __m128i by256;
    __m128i by128;
};

const FoldConstants& fold_constants() {
    static const FoldConstants made = [] {
        const auto pair = [](unsigned bits) {
            return _mm_set_epi64x(static_cast<long long>(fold_constant(bits - 1)),
                                  static_cast<long long>(fold_constant(bits + 63)));
        };
        return FoldConstants{pair(512), pair(384), pair(256), pair(128)};
    }();
    return made;
}

__attribute__((target("pclmul"))) inline __m128i fold(__m128i lane, __m128i constants) {
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00),
                         _mm_clmulepi64_si128(lane, constants, 0x11));
}

__attribute__((target("pclmul"))) std::uint32_t edc_folded(const std::uint8_t* bytes,
                                                           std::size_t size) {
    const FoldConstants& k = fold_constants();
    const auto load = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    };
    __m128i lanes[4] = {load(0), load(16), load(32), load(48)};
    std::size_t at = 64;
    for (; at + 64 <= size; at += 64) {
        for (std::size_t i = 0; i < 4; ++i) {
            lanes[i] = _mm_xor_si128(fold(lanes[i], k.by512), load(at + 16 * i));
        }
    }
    __m128i one = _mm_xor_si128(_mm_xor_si128(fold(lanes[0], k.by384), fold(lanes[1], k.by256)),
                                _mm_xor_si128(fold(lanes[2], k.by128), lanes[3]));
    for (; at + 16 <= size; at += 16) {
        one = _mm_xor_si128(fold(one, k.by128), load(at));
    }
    alignas(16) std::uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), one);
    return edc_sliced(last, sizeof last);
}

bool has_pclmul() {
#if defined(__GNUC__)
    static const bool found = __builtin_cpu_supports("pclmul");
    return found;
#else
    return false;
#endif
}

bool has_avx2() {
#if defined(__GNUC__)
    static const bool found = __builtin_cpu_supports("avx2");
    return found;
#else
    return false;
#endif
}

} // namespace

std::vector<Way> ways_here() {
    std::vector<Way> ways;
    if (avx512_parity() != nullptr) {
        ways.push_back({"avx512", avx512_edc(), avx512_parity()});
    }
    const EdcWay edc = has_pclmul() ? edc_folded : edc_sliced;
    if (has_avx2()) {
        ways.push_back({"avx2", edc, parity_avx2});
    }
    ways.push_back({"sse2", edc, parity_sse2});
    return ways;
}

EdcWay fastest_edc() {
    if (const EdcWay wide = avx512_edc()) {
        return wide;
    }
    return has_pclmul() ? edc_folded : edc_sliced;
}

ParityWay fastest_parity() {
    if (const ParityWay wide = avx512_parity()) {
        return wide;
    }
    return has_avx2() ? parity_avx2 : parity_sse2;
}

const char* fastest_parity_name() {
    return avx512_parity() != nullptr ? "avx512" : has_avx2() ? "avx2" : "sse2";
}

} // namespace quarlow::disc::parts
