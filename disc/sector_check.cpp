#include "disc/sector_check.hpp"

#include "disc/sector_check_parts.hpp"

#include <algorithm>
#include <cstring>

namespace quarlow::disc {

namespace parts {

namespace {

// The header's address as encode_mode1_sectors writes it.
std::array<std::uint8_t, 3> header_address(std::uint32_t address) {
    const Msf msf = msf_of(address + address_offset);
    const auto bcd = [](unsigned value) {
        return static_cast<std::uint8_t>((value / 10) << 4 | value % 10);
    };
    return {bcd(msf.minutes), bcd(msf.seconds), bcd(msf.frames)};
}

std::uint32_t stored_edc(const std::uint8_t* sector) {
    const std::uint8_t* edc = sector + edc_offset;
    return std::uint32_t{edc[0]} | std::uint32_t{edc[1]} << 8 | std::uint32_t{edc[2]} << 16 |
           std::uint32_t{edc[3]} << 24;
}

std::uint8_t times_alpha(std::uint8_t x) {
    return static_cast<std::uint8_t>((x << 1) ^ ((x & 0x80) != 0 ? 0x1D : 0));
}

// Whether the codeword of steps bytes at from + at (each next one step bytes on, modulo wrap),
// then its two parity bytes at parity and parity + parity_gap, has both syndromes zero: the sum
// of its bytes, and the sum of each times alpha to the power of the bytes after it.
bool codeword_sound(const std::uint8_t* from, std::size_t at, std::size_t steps, std::size_t step,
                    std::size_t wrap, const std::uint8_t* parity, std::size_t parity_gap) {
    std::uint8_t sum = 0;
    std::uint8_t weighted = 0;
    const auto take = [&](std::uint8_t byte) {
        sum ^= byte;
        weighted = times_alpha(weighted) ^ byte;
    };
    for (std::size_t k = 0; k < steps; ++k) {
        take(from[(at + k * step) % wrap]);
    }
    take(parity[0]);
    take(parity[parity_gap]);
    return sum == 0 && weighted == 0;
}

// The parity written afresh into a copy of the sector and compared; where it differs, the plain
// check tells which.
SectorFields parity_by_encoding(const std::uint8_t* sector, ParityWay encode) {
    alignas(64) std::uint8_t copy[raw_sector_size];
    std::memcpy(copy, sector, raw_sector_size);
    encode(copy);
    if (std::memcmp(copy + p_offset, sector + p_offset, raw_sector_size - p_offset) == 0) {
        return {};
    }
    return check_parity_plainly(sector);
}

} // namespace

SectorFields check_parity_plainly(const std::uint8_t* sector) {
    const std::uint8_t* rows = sector + header_offset;
    SectorFields wrong;
    // P: column c of the 24 rows of 86 bytes from the header on, down the rows.
    for (std::size_t c = 0; c < p_codewords; ++c) {
        if (!codeword_sound(rows, c, p_steps, p_codewords, p_steps * p_codewords,
                            sector + p_offset + c, p_codewords)) {
            wrong.add(SectorField::p_parity);
            break;
        }
    }
    // Q: diagonal d of the same rows and P's, a word and a row on at each step, wrapping.
    for (std::size_t d = 0; d < q_codewords; ++d) {
        if (!codeword_sound(rows, (d / 2) * p_codewords + d % 2, q_steps, p_codewords + 2,
                            q_codewords * q_steps, sector + q_offset + d, q_codewords)) {
            wrong.add(SectorField::q_parity);
            break;
        }
    }
    return wrong;
}

SectorFields check_sector(const std::uint8_t* sector, std::uint32_t address, const CheckWay& way) {
    SectorFields wrong;
    if (!std::equal(sync_pattern.begin(), sync_pattern.end(), sector)) {
        wrong.add(SectorField::sync);
    }
    const std::array<std::uint8_t, 3> header = header_address(address);
    if (!std::equal(header.begin(), header.end(), sector + header_offset)) {
        wrong.add(SectorField::address);
    }
    if (sector[mode_offset] != 1) {
        wrong.add(SectorField::mode);
    }
    if (way.edc(sector, edc_span) != stored_edc(sector)) {
        wrong.add(SectorField::edc);
    }
    if (std::any_of(sector + zeros_offset, sector + zeros_offset + zeros_size,
                    [](std::uint8_t byte) { return byte != 0; })) {
        wrong.add(SectorField::zeros);
    }
    wrong |= way.parity != nullptr ? way.parity(sector) : parity_by_encoding(sector, way.encode);
    return wrong;
}

void check_sectors(std::uint32_t first_address, std::span<const std::uint8_t> sectors,
                   std::vector<BadSector>& bad, const CheckWay& way) {
    const std::size_t count = sectors.size() / raw_sector_size;
    for (std::size_t i = 0; i < count; ++i) {
        const auto address = first_address + static_cast<std::uint32_t>(i);
        const SectorFields wrong = check_sector(sectors.data() + i * raw_sector_size, address, way);
        if (!wrong.empty()) {
            bad.push_back({address, wrong});
        }
    }
}

std::vector<CheckWay> check_ways_here() {
    std::vector<CheckWay> ways;
    const ParityCheckWay wide = avx512_parity_check();
    if (wide != nullptr) {
        ways.push_back({"avx512", fastest_edc(), wide, nullptr});
    }
    for (const Way& way : ways_here()) {
        if (wide != nullptr && way.parity == avx512_parity()) {
            continue; // checked by its syndromes instead
        }
        if (way.parity == write_parity_plainly) {
            ways.push_back(plain_check);
        } else {
            ways.push_back({way.name, way.edc, nullptr, way.parity});
        }
    }
    return ways;
}

const CheckWay& fastest_check() {
    static const CheckWay chosen = check_ways_here().front();
    return chosen;
}

} // namespace parts

const char* sector_field_name(SectorField field) {
    switch (field) {
    case SectorField::sync:
        return "sync";
    case SectorField::address:
        return "address";
    case SectorField::mode:
        return "mode";
    case SectorField::edc:
        return "EDC";
    case SectorField::zeros:
        return "zero bytes";
    case SectorField::p_parity:
        return "P parity";
    case SectorField::q_parity:
        return "Q parity";
    }
    return "";
}

void check_mode1_sectors(std::uint32_t first_address, std::span<const std::uint8_t> sectors,
                         std::vector<BadSector>& bad) {
    parts::check_sectors(first_address, sectors, bad, parts::fastest_check());
}

const char* sector_checking() {
    return parts::fastest_check().name;
}

} // namespace quarlow::disc
