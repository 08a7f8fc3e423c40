// The check of raw Mode 1 sectors: a byte flipped in any field of any sector of a run is found
// at that sector's address, in that field and the checks that cover it, and nowhere else; and
// every way this processor has finds what the plain one finds.
#include "disc/sector_check.hpp"
#include "disc/sector_check_parts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;
using Field = SectorField;

std::vector<std::uint8_t> encoded_run(std::uint32_t first, std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> data(count * user_data_size);
    for (auto& byte : data) {
        byte = static_cast<std::uint8_t>(random());
    }
    std::vector<std::uint8_t> sectors(count * raw_sector_size);
    encode_mode1_sectors(first, data, sectors);
    return sectors;
}

std::string fields_text(SectorFields fields) {
    std::string text;
    for (const SectorField field : sector_fields) {
        if (fields.has(field)) {
            text += std::string(text.empty() ? "" : ", ") + sector_field_name(field);
        }
    }
    return text;
}

std::string bad_text(const std::vector<BadSector>& bad) {
    std::string text;
    for (const BadSector& sector : bad) {
        text += std::to_string(sector.address) + ": " + fields_text(sector.wrong) + "\n";
    }
    return text;
}

// What every way finds, each of them asserted to find what the plain way finds.
std::vector<BadSector> checked(std::uint32_t first, const std::vector<std::uint8_t>& sectors) {
    std::vector<BadSector> plain;
    parts::check_sectors(first, sectors, plain, parts::plain_check);
    for (const parts::CheckWay& way : parts::check_ways_here()) {
        std::vector<BadSector> found;
        parts::check_sectors(first, sectors, found, way);
        EXPECT_EQ(bad_text(found), bad_text(plain)) << way.name;
    }
    std::vector<BadSector> fastest;
    check_mode1_sectors(first, sectors, fastest);
    EXPECT_EQ(bad_text(fastest), bad_text(plain)) << sector_checking();
    return plain;
}

struct Flip {
    const char* what;
    std::size_t at;
    SectorFields wrong;
};

// A byte in each field, at the places where a check could stop short: each kind of sync byte,
// each byte of the header, the first and last of the rest.
const SectorFields covered = {Field::edc, Field::p_parity, Field::q_parity};
const Flip flips[] = {
    {"the sync's first zero", 0, {Field::sync, Field::edc}},
    {"the sync's first FF", 1, {Field::sync, Field::edc}},
    {"a middle FF of the sync", 6, {Field::sync, Field::edc}},
    {"the sync's last FF", 10, {Field::sync, Field::edc}},
    {"the sync's last zero", 11, {Field::sync, Field::edc}},
    {"the minutes", 12, {Field::address, Field::edc, Field::p_parity, Field::q_parity}},
    {"the seconds", 13, {Field::address, Field::edc, Field::p_parity, Field::q_parity}},
    {"the frames", 14, {Field::address, Field::edc, Field::p_parity, Field::q_parity}},
    {"the mode", 15, {Field::mode, Field::edc, Field::p_parity, Field::q_parity}},
    {"the first byte of data", 16, covered},
    {"a byte of data", 1000, covered},
    {"the last byte of data", 2063, covered},
    {"the EDC's first byte", 2064, covered},
    {"the EDC's second byte", 2065, covered},
    {"the EDC's third byte", 2066, covered},
    {"the EDC's last byte", 2067, covered},
    {"the first zero byte", 2068, {Field::zeros, Field::p_parity, Field::q_parity}},
    {"the last zero byte", 2075, {Field::zeros, Field::p_parity, Field::q_parity}},
    {"the first byte of P", 2076, {Field::p_parity, Field::q_parity}},
    {"the last byte of P's first half", 2161, {Field::p_parity, Field::q_parity}},
    {"the first byte of P's second half", 2162, {Field::p_parity, Field::q_parity}},
    {"the last byte of P", 2247, {Field::p_parity, Field::q_parity}},
    {"the first byte of Q", 2248, {Field::q_parity}},
    {"the last byte of Q's first half", 2299, {Field::q_parity}},
    {"the first byte of Q's second half", 2300, {Field::q_parity}},
    {"the last byte of Q", 2351, {Field::q_parity}},
};

TEST(SectorCheck, FindsAByteFlippedInAnyFieldOfAnySectorThereAlone) {
    // Seven sectors whose headers cross a minute: 4350 is 01:00:00 with the 2 seconds before.
    constexpr std::uint32_t first = 4347;
    constexpr std::size_t count = 7;
    const std::vector<std::uint8_t> sound = encoded_run(first, count, 33);
    EXPECT_EQ(bad_text(checked(first, sound)), "");
    const std::uint8_t changes[] = {0x01, 0x80, 0xFF, 0x10};
    std::size_t n = 0;
    for (const Flip& flip : flips) {
        for (const std::size_t sector : {std::size_t{0}, count / 2, count - 1}) {
            SCOPED_TRACE(std::string(flip.what) + " of sector " + std::to_string(sector));
            std::vector<std::uint8_t> broken = sound;
            broken[sector * raw_sector_size + flip.at] ^= changes[n++ % std::size(changes)];
            const std::uint32_t address = first + static_cast<std::uint32_t>(sector);
            EXPECT_EQ(bad_text(checked(first, broken)), bad_text({BadSector{address, flip.wrong}}));
        }
    }
}

TEST(SectorCheck, FindsSoundSectorsOutOfPlaceByTheirAddressAlone) {
    constexpr std::uint32_t first = 0;
    std::vector<std::uint8_t> sectors = encoded_run(first, 4, 7);
    // The second and third swapped, each sound in itself.
    std::swap_ranges(sectors.begin() + raw_sector_size, sectors.begin() + 2 * raw_sector_size,
                     sectors.begin() + 2 * raw_sector_size);
    EXPECT_EQ(bad_text(checked(first, sectors)),
              bad_text({{1, {Field::address}}, {2, {Field::address}}}));
    // The whole run a sector later than it was written: every one of them.
    const std::vector<std::uint8_t> sound = encoded_run(74, 3, 8);
    EXPECT_EQ(bad_text(checked(75, sound)),
              bad_text({{75, {Field::address}}, {76, {Field::address}}, {77, {Field::address}}}));
    // Minutes, seconds and frames each counted: 00:02:00, 00:03:00 and 01:02:00 differ from the
    // header of 00:02:01 in one byte each.
    const std::vector<std::uint8_t> one = encoded_run(1, 1, 9);
    for (const std::uint32_t other : {0u, 75u, 4500u}) {
        EXPECT_EQ(bad_text(checked(other, one)), bad_text({{other, {Field::address}}}));
    }
}

TEST(SectorCheck, TellsEachWrongFieldOfSectorsThatAreNoMode1Sectors) {
    std::vector<std::uint8_t> sectors = encoded_run(150, 3, 10);
    // Silence, as audio: its EDC and parity, all zeros, are right.
    std::fill_n(sectors.begin(), raw_sector_size, std::uint8_t{0});
    sectors[raw_sector_size + mode_offset] = 2; // mode 2
    EXPECT_EQ(bad_text(checked(150, sectors)),
              bad_text({{150, {Field::sync, Field::address, Field::mode}},
                        {151, {Field::mode, Field::edc, Field::p_parity, Field::q_parity}}}));
    // Every byte 0xFF: no field is right.
    const std::vector<std::uint8_t> ones(raw_sector_size, 0xFF);
    SectorFields all;
    for (const SectorField field : sector_fields) {
        all.add(field);
    }
    EXPECT_EQ(bad_text(checked(0, ones)), bad_text({{0, all}}));
}

TEST(SectorCheck, EveryWayFindsWhatThePlainWayFinds) {
    // Random sectors, sound and with one to four random bytes changed anywhere, and more at
    // once in one field: the ways agree whatever the damage.
    std::mt19937 random(2352);
    for (int round = 0; round < 40; ++round) {
        const auto first = static_cast<std::uint32_t>(random() % 400000);
        std::vector<std::uint8_t> sectors = encoded_run(first, 16, static_cast<unsigned>(round));
        for (std::size_t sector = 0; sector < 16; ++sector) {
            const std::size_t changes = random() % 5;
            for (std::size_t c = 0; c < changes; ++c) {
                const std::size_t at = sector * raw_sector_size + random() % raw_sector_size;
                sectors[at] ^= static_cast<std::uint8_t>(1 + random() % 255);
            }
        }
        // A whole P, then a whole Q, rewritten.
        std::fill_n(sectors.begin() + 2 * raw_sector_size + parts::p_offset, 172, 0x5A);
        std::fill_n(sectors.begin() + 3 * raw_sector_size + parts::q_offset, 104, 0xA5);
        (void)checked(first, sectors);
    }
}

TEST(SectorCheck, TakesEachWayOfTheProcessorOnceTheFastestFirst) {
    std::vector<std::string> encoding;
    for (const parts::Way& way : parts::ways_here()) {
        encoding.emplace_back(way.name);
    }
    std::vector<std::string> checking;
    for (const parts::CheckWay& way : parts::check_ways_here()) {
        checking.emplace_back(way.name);
        // The parity checked one way or the other, AVX-512's by its syndromes.
        EXPECT_NE(way.parity == nullptr, way.encode == nullptr) << way.name;
        if (checking.back() == "avx512") {
            EXPECT_NE(way.parity, nullptr);
        }
    }
    EXPECT_EQ(checking, encoding);
    EXPECT_EQ(sector_checking(), checking.front());
}

} // namespace
