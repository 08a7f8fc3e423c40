// Raw Mode 1 sectors checked as a reader checks them, with arithmetic of the test's own (see
// support/sector_check.hpp), and the fast encoder against the plain one.
#include "disc/sector.hpp"
#include "disc/sector_parts.hpp"
#include "support/sector_check.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;

TEST(Mode1Sectors, AreSoundAtTheirAddressAndTheFastWayEqualsThePlainOne) {
    std::mt19937 random(2026);
    const std::uint32_t addresses[] = {0, 1, 74, 149, 4499, 300000, 449999};
    for (const std::uint32_t first : addresses) {
        SCOPED_TRACE(first);
        constexpr std::size_t count = 5;
        std::vector<std::uint8_t> data(count * 2048);
        for (auto& byte : data) {
            byte = static_cast<std::uint8_t>(random());
        }
        if (first == 0) {
            std::fill(data.begin(), data.begin() + 2048, std::uint8_t{0}); // a pregap's zeros
        }
        std::vector<std::uint8_t> fast(count * 2352);
        std::vector<std::uint8_t> plain(count * 2352);
        encode_mode1_sectors(first, data, fast);
        encode_mode1_sectors_plainly(first, data, plain);
        EXPECT_EQ(fast, plain) << sector_encoding();
        // Every way this processor has, not the fastest alone: other processors take them.
        for (const parts::Way& way : parts::ways_here()) {
            std::vector<std::uint8_t> out(count * 2352);
            parts::encode_sectors(first, data, out, way.edc, way.parity);
            EXPECT_EQ(out, plain) << way.name;
        }
        // In place, over sectors whose every other byte is left from before.
        std::vector<std::uint8_t> in_place(count * 2352, 0xA5);
        for (std::size_t i = 0; i < count; ++i) {
            std::copy_n(&data[i * 2048], 2048, &in_place[i * 2352 + 16]);
        }
        encode_mode1_sectors_in_place(first, in_place);
        EXPECT_EQ(in_place, plain);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(quarlow_test::check_sector(
                          &fast[i * 2352], first + static_cast<std::uint32_t>(i), &data[i * 2048]),
                      "")
                << "sector " << i;
        }
    }
}

TEST(Mode1Sectors, GiveTheirUserDataBackOnlyWhereTheSyncAndTheModeAreThere) {
    std::vector<std::uint8_t> data(2048);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    std::vector<std::uint8_t> sector(2352);
    encode_mode1_sectors(525, data, sector);
    const auto raw = mode1_user_data(sector);
    ASSERT_TRUE(raw);
    EXPECT_TRUE(std::equal(raw->begin(), raw->end(), data.begin()));
    const auto cooked = mode1_user_data(data);
    ASSERT_TRUE(cooked);
    EXPECT_EQ(cooked->data(), data.data());
    for (const std::size_t at : {0, 5, 11, 15}) {
        auto broken = sector;
        broken[at] ^= 2; // a sync byte, or mode 3
        EXPECT_FALSE(mode1_user_data(broken)) << "byte " << at;
    }
    EXPECT_FALSE(mode1_user_data(std::span(sector).first(2336)));
}

TEST(Msf, CountsSeventyFiveFramesASecond) {
    const Msf msf = msf_of(79 * 4500 + 59 * 75 + 74);
    EXPECT_EQ(msf.minutes, 79u);
    EXPECT_EQ(msf.seconds, 59u);
    EXPECT_EQ(msf.frames, 74u);
}

} // namespace
