// Parity on x86-64, 16 bytes at a time with SSE2, which every x86-64 has, and 32 with AVX2 where
// the processor has it, chosen at run time: P runs along rows of 86 contiguous bytes, and Q, once
// its diagonals are gathered into rows, along rows of 52.
#include "disc/sector.hpp"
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
// word of row (m + k) mod 26.
void gather_q_rows(const std::uint8_t* from, std::uint8_t* rows) {
    for (std::size_t k = 0; k < q_steps; ++k) {
        std::uint8_t* row = rows + k * q_codewords;
        const std::uint8_t* column = from + 2 * k;
        const std::size_t turn = k % q_diagonals;
        for (std::size_t m = 0; m < q_diagonals - turn; ++m) {
            std::memcpy(row + 2 * m, column + p_codewords * (m + turn), 2);
        }
        for (std::size_t m = q_diagonals - turn; m < q_diagonals; ++m) {
            std::memcpy(row + 2 * m, column + p_codewords * (m + turn - q_diagonals), 2);
        }
    }
}

// SSE2: a byte times alpha in GF(2^8) with the polynomial 0x11D, sixteen at a time.
inline __m128i times_alpha(__m128i t) {
    const __m128i carry = _mm_cmpgt_epi8(_mm_setzero_si128(), t);
    return _mm_xor_si128(_mm_add_epi8(t, t), _mm_and_si128(carry, _mm_set1_epi8(0x1D)));
}

template <std::size_t Vectors>
void rows_sse2(const std::uint8_t* rows, std::size_t steps, std::size_t width,
               const std::size_t (&offsets)[Vectors], std::uint8_t* into) {
    __m128i a[Vectors];
    __m128i b[Vectors];
    for (std::size_t v = 0; v < Vectors; ++v) {
        a[v] = _mm_setzero_si128();
        b[v] = _mm_setzero_si128();
    }
    for (std::size_t k = 0; k < steps; ++k) {
        const std::uint8_t* row = rows + k * width;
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
    rows_sse2(sector + header_offset, p_steps, p_codewords, p_vectors, sector + p_offset);
    alignas(16) std::uint8_t q_rows[q_steps * q_codewords];
    gather_q_rows(sector + header_offset, q_rows);
    static constexpr std::size_t q_vectors[] = {0, 16, 32, 36};
    rows_sse2(q_rows, q_steps, q_codewords, q_vectors, sector + q_offset);
}

__attribute__((target("avx2"))) inline __m256i times_alpha_avx2(__m256i t) {
    const __m256i carry = _mm256_cmpgt_epi8(_mm256_setzero_si256(), t);
    return _mm256_xor_si256(_mm256_add_epi8(t, t), _mm256_and_si256(carry, _mm256_set1_epi8(0x1D)));
}

template <std::size_t Vectors>
__attribute__((target("avx2"))) void
rows_avx2(const std::uint8_t* rows, std::size_t steps, std::size_t width,
          const std::size_t (&offsets)[Vectors], std::uint8_t* into) {
    __m256i a[Vectors];
    __m256i b[Vectors];
    for (std::size_t v = 0; v < Vectors; ++v) {
        a[v] = _mm256_setzero_si256();
        b[v] = _mm256_setzero_si256();
    }
    for (std::size_t k = 0; k < steps; ++k) {
        const std::uint8_t* row = rows + k * width;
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
    rows_avx2(sector + header_offset, p_steps, p_codewords, p_vectors, sector + p_offset);
    alignas(32) std::uint8_t q_rows[q_steps * q_codewords];
    gather_q_rows(sector + header_offset, q_rows);
    static constexpr std::size_t q_vectors[] = {0, 20};
    rows_avx2(q_rows, q_steps, q_codewords, q_vectors, sector + q_offset);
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

bool wide_parity_available() {
    return true;
}

const char* wide_parity_name() {
    return has_avx2() ? "avx2" : "sse2";
}

void encode_mode1_sectors_wide(std::uint32_t first_address, std::span<const std::uint8_t> data,
                               std::span<std::uint8_t> out) {
    const auto parity = has_avx2() ? parity_avx2 : parity_sse2;
    const std::size_t count = data.size() / user_data_size;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* sector = out.data() + i * raw_sector_size;
        write_header(first_address + static_cast<std::uint32_t>(i), sector);
        std::memcpy(sector + data_offset, data.data() + i * user_data_size, user_data_size);
        write_edc(sector);
        parity(sector);
    }
}

} // namespace quarlow::disc::parts
