/*
 * Tests a raw sector part by part and names the first one that is wrong, or returns an empty
 * string. check_sector goes through sync, header, data, EDC and zero bytes in that order, then
 * leaves the parity to check_parity, which can also be called alone.
 */
#include "support/sector_check.hpp"

#include <cstring>

namespace quarlow_test {

namespace {

// Shift-and-add multiplication with XOR as the addition; 0x11D brings a back under 0x100 after a
// doubling. For 0x80 times 2, a becomes 0x100, then 0x1D, which is the product.
std::uint8_t gf_multiply(std::uint8_t x, std::uint8_t y) {
    unsigned product = 0;
    unsigned a = x;
    for (unsigned b = y; b != 0; b >>= 1) {
        if ((b & 1) != 0) {
            product ^= a;
        }
        a <<= 1;
        if ((a & 0x100) != 0) {
            a ^= 0x11D;
        }
    }
    return static_cast<std::uint8_t>(product);
}

std::uint8_t gf_power(unsigned exponent) {
    std::uint8_t value = 1;
    while (exponent-- > 0) {
        value = gf_multiply(value, 2);
    }
    return value;
}

std::uint32_t edc_by_division(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xD8018001u : crc >> 1;
        }
    }
    return crc;
}

} // namespace

std::string check_parity(const std::uint8_t* s) {
    const std::uint8_t* from = s + 12;
    // P: 86 codewords of 24 bytes, down the columns, then the two parity bytes.
    for (unsigned c = 0; c < 86; ++c) {
        std::uint8_t s0 = 0;
        std::uint8_t s1 = 0;
        for (unsigned k = 0; k < 26; ++k) {
            const std::uint8_t v = k < 24 ? from[c + 86 * k] : s[2076 + c + 86 * (k - 24)];
            // s0 sums the codeword, s1 sums it weighted by powers of 2 falling from 25 to 0. Both
            // are zero for a good codeword, and a single wrong byte makes s0 nonzero.
            s0 ^= v;
            s1 ^= gf_multiply(v, gf_power(25 - k));
        }
        if (s0 != 0 || s1 != 0) {
            return "P " + std::to_string(c);
        }
    }
    // Q: 52 codewords of 43 bytes along the diagonals, P included, then two parity bytes.
    for (unsigned m = 0; m < 52; ++m) {
        std::uint8_t s0 = 0;
        std::uint8_t s1 = 0;
        for (unsigned k = 0; k < 45; ++k) {
            // A step of 88 goes one row down and one column on, and the modulus 2236, 26 rows of
            // 86, wraps it. For m = 3 the offsets start 87, 175, 263.
            const std::uint8_t v =
                k < 43 ? from[((m / 2) * 86 + m % 2 + 88 * k) % 2236] : s[2248 + m + 52 * (k - 43)];
            s0 ^= v;
            s1 ^= gf_multiply(v, gf_power(44 - k));
        }
        if (s0 != 0 || s1 != 0) {
            return "Q " + std::to_string(m);
        }
    }
    return "";
}

// Why the sector is not a sound Mode 1 sector at address; empty where it is one.
std::string check_sector(const std::uint8_t* s, std::uint32_t address, const std::uint8_t* data) {
    static const std::uint8_t sync[12] = {0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0};
    if (std::memcmp(s, sync, 12) != 0) {
        return "sync";
    }
    // Address 0 lies 150 frames, or two seconds, in, so its header reads 0, 2, 0 and then mode 1.
    const unsigned frames = address + 150;
    const auto bcd = [](unsigned v) { return static_cast<std::uint8_t>((v / 10) * 16 + v % 10); };
    if (s[12] != bcd(frames / 4500) || s[13] != bcd(frames / 75 % 60) ||
        s[14] != bcd(frames % 75) || s[15] != 1) {
        return "header";
    }
    if (data != nullptr && std::memcmp(s + 16, data, 2048) != 0) {
        return "data";
    }
    // Stored lowest byte first; the top byte is widened to unsigned before its shift so that it
    // cannot reach the sign bit of an int.
    const std::uint32_t edc = s[2064] | s[2065] << 8 | s[2066] << 16 | std::uint32_t{s[2067]} << 24;
    if (edc != edc_by_division(s, 2064)) {
        return "EDC";
    }
    for (int i = 2068; i < 2076; ++i) {
        if (s[i] != 0) {
            return "zeros";
        }
    }
    return check_parity(s);
}

} // namespace quarlow_test
