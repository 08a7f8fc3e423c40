/*
 * Builds raw Mode 1 sectors around blocks of user data, and finds the user data in a sector. The
 * encoders share finish_sector, which writes the header, the EDC and the parity in that order,
 * since each step reads what the ones before it wrote. The ways to compute the EDC and the parity
 * are passed in as functions; the plain ones here work from one set of tables, made at first use.
 */
#include "disc/sector.hpp"

#include "disc/sector_parts.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace quarlow::disc {

namespace parts {

namespace {

constexpr std::uint32_t edc_polynomial =
    0xD8018001; // x^32 + x^31 + x^16 + x^15 + x^4 + x^3 + x + 1, reflected

struct Tables {
    std::array<std::array<std::uint32_t, 256>, 8> edc{}; // slice by 8
    std::array<std::uint8_t, 256> forward{};             // multiplication by alpha
    std::array<std::uint8_t, 256> backward{};            // division by alpha + 1

    Tables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t crc = i;
            for (int bit = 0; bit < 8; ++bit) {
                crc = (crc >> 1) ^ ((crc & 1) != 0 ? edc_polynomial : 0);
            }
            edc[0][i] = crc;
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            // Entry [slice][i] is the CRC of byte i followed by that many zero bytes. Each slice
            // is made from the one before, so they are filled in order.
            for (std::size_t slice = 1; slice < edc.size(); ++slice) {
                const std::uint32_t before = edc[slice - 1][i];
                edc[slice][i] = (before >> 8) ^ edc[0][before & 0xFF];
            }
        }
        for (std::uint32_t i = 0; i < 256; ++i) {
            const auto doubled =
                static_cast<std::uint8_t>((i << 1) ^ ((i & 0x80) != 0 ? 0x11D : 0));
            forward[i] = doubled;
            // i ^ doubled is i times alpha + 1, and no two values of i give the same product, so
            // each entry is filled once. For i = 0x80, doubled is 0x1D, and backward[0x9D] becomes
            // 0x80.
            backward[i ^ doubled] = static_cast<std::uint8_t>(i);
        }
    }
};

} // namespace

const Tables& tables() {
    // Built once, at the first call, even where threads race to it, and kept until the program
    // ends, so backward_table can hand out a pointer into it.
    static const Tables made;
    return made;
}

const std::uint8_t* backward_table() {
    return tables().backward.data();
}

namespace {

void write_header(std::uint32_t address, std::uint8_t* sector) {
    std::memcpy(sector, sync_pattern.data(), sync_pattern.size());
    const Msf msf = msf_of(address + address_offset);
    // Two decimal digits in one byte: 59 becomes 0x59. A value over 99 does not fit.
    const auto bcd = [](unsigned value) {
        return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
    };
    sector[header_offset] = bcd(msf.minutes);
    sector[header_offset + 1] = bcd(msf.seconds);
    sector[header_offset + 2] = bcd(msf.frames);
    sector[mode_offset] = 1;
}

} // namespace

std::uint32_t edc_sliced(const std::uint8_t* bytes, std::size_t size) {
    const auto& t = tables().edc;
    std::uint32_t crc = 0;
    while (size >= 8) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, bytes, 4);
        std::memcpy(&high, bytes + 4, 4);
        low ^= crc; // the bytes are read least significant first, as the CRC takes them
        // The first of the eight bytes has seven after it, so it goes through t[7], and the last
        // through t[0].
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^
              t[4][low >> 24] ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^
              t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
        bytes += 8;
        size -= 8;
    }
    while (size-- > 0) {
        crc = (crc >> 8) ^ t[0][(crc ^ *bytes++) & 0xFF];
    }
    return crc;
}

namespace {

// One parity of ECMA-130's RSPC, a byte at a time: count codewords of length steps, the bytes
// of codeword major starting at (major / 2) * stride + major % 2 and step bytes apart, wrapping.
void parity(const std::uint8_t* from, std::size_t count, std::size_t steps, std::size_t stride,
            std::size_t step, std::uint8_t* into) {
    const auto& t = tables();
    const std::size_t size = count * steps;
    for (std::size_t major = 0; major < count; ++major) {
        std::size_t at = (major >> 1) * stride + (major & 1);
        std::uint8_t a = 0;
        std::uint8_t b = 0;
        for (std::size_t minor = 0; minor < steps; ++minor) {
            const std::uint8_t byte = from[at];
            at += step;
            if (at >= size) {
                at -= size;
            }
            a ^= byte;
            b ^= byte;
            a = t.forward[a];
        }
        // a holds the bytes weighted by powers of alpha, b their plain sum. The two parity bytes
        // must bring both sums to zero, which solves to this division by alpha + 1. A codeword of
        // the single byte 1 leaves a = 2 and b = 1, so the parity is backward[4 ^ 1] = 3, then 3 ^
        // 1 = 2; and 1 ^ 3 ^ 2 is 0.
        a = t.backward[t.forward[a] ^ b];
        into[major] = a;
        into[major + count] = a ^ b;
    }
}

} // namespace

// P goes first, because Q's codewords run over P's bytes too. The sync pattern is in neither.
void write_parity_plainly(std::uint8_t* sector) {
    parity(sector + header_offset, p_codewords, p_steps, 2, p_codewords, sector + p_offset);
    parity(sector + header_offset, q_codewords, q_steps, p_codewords, p_codewords + 2,
           sector + q_offset);
}

// The user data must be in place already. The EDC covers the header, and the parity covers the EDC
// and the eight zero bytes after it, so the steps cannot change places.
void finish_sector(std::uint32_t address, std::uint8_t* sector, EdcWay edc, ParityWay parity) {
    write_header(address, sector);
    const std::uint32_t crc = edc(sector, edc_span);
    for (std::size_t b = 0; b < 4; ++b) {
        sector[edc_offset + b] = static_cast<std::uint8_t>(crc >> (8 * b));
    }
    std::memset(sector + edc_offset + 4, 0, 8);
    parity(sector);
}

void encode_sectors(std::uint32_t first_address, std::span<const std::uint8_t> data,
                    std::span<std::uint8_t> out, EdcWay edc, ParityWay parity) {
    // A last part of a block is left out. out must have room for a raw sector for each whole
    // block, and must not overlap data.
    const std::size_t count = data.size() / user_data_size;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* sector = out.data() + i * raw_sector_size;
        std::memcpy(sector + user_data_offset, data.data() + i * user_data_size, user_data_size);
        finish_sector(first_address + static_cast<std::uint32_t>(i), sector, edc, parity);
    }
}

} // namespace parts

Msf msf_of(std::uint32_t frames) {
    return {frames / frames_per_second / seconds_per_minute,
            frames / frames_per_second % seconds_per_minute, frames % frames_per_second};
}

std::uint32_t edc(std::span<const std::uint8_t> bytes) {
    return parts::edc_sliced(bytes.data(), bytes.size());
}

void encode_mode1_sectors_plainly(std::uint32_t first_address, std::span<const std::uint8_t> data,
                                  std::span<std::uint8_t> out) {
    parts::encode_sectors(first_address, data, out, parts::edc_sliced, parts::write_parity_plainly);
}

void encode_mode1_sectors(std::uint32_t first_address, std::span<const std::uint8_t> data,
                          std::span<std::uint8_t> out) {
    parts::encode_sectors(first_address, data, out, parts::fastest_edc(), parts::fastest_parity());
}

// The caller has put each block at user_data_offset of its sector; the bytes around it are
// overwritten.
void encode_mode1_sectors_in_place(std::uint32_t first_address, std::span<std::uint8_t> sectors) {
    const parts::EdcWay edc = parts::fastest_edc();
    const parts::ParityWay parity = parts::fastest_parity();
    for (std::size_t i = 0; i < sectors.size() / raw_sector_size; ++i) {
        parts::finish_sector(first_address + static_cast<std::uint32_t>(i),
                             sectors.data() + i * raw_sector_size, edc, parity);
    }
}

void write_rspc_parity(std::span<std::uint8_t, raw_sector_size> sector) {
    parts::fastest_parity()(sector.data());
}

std::optional<std::span<const std::uint8_t, user_data_size>>
mode1_user_data(std::span<const std::uint8_t> sector) {
    if (sector.size() == user_data_size) {
        return sector.first<user_data_size>();
    }
    // The size is tested first, so that the reads after it stay within the sector. Only the sync
    // pattern and the mode decide; the EDC and the parity are not compared. The span returned
    // points into the caller's buffer.
    if (sector.size() != raw_sector_size ||
        !std::equal(sync_pattern.begin(), sync_pattern.end(), sector.begin()) ||
        sector[mode_offset] != 1) {
        return std::nullopt;
    }
    return sector.subspan<user_data_offset, user_data_size>();
}

const char* sector_encoding() {
    return parts::fastest_parity_name();
}

} // namespace quarlow::disc
