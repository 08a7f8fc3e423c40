// Raw Mode 1 sectors checked as a reader checks them, with arithmetic of the test's own (see
// support/sector_check.hpp), and the fast encoder against the plain one.
#include "disc/sector.hpp"
#include "support/sector_check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;

// The plain encoder's output is compared with the fast one's but not checked itself, so the
// equality below is what carries the sector check over to it.
TEST(Mode1Sectors, AreSoundAtTheirAddressAndTheFastWayEqualsThePlainOne) {
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(2026);
    // At 75 sectors a second, a run of five from 74 or 149 crosses into a new second, and one from
    // 4499 (59 * 75 + 74) into a new minute.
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
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(quarlow_test::check_sector(
                          &fast[i * 2352], first + static_cast<std::uint32_t>(i), &data[i * 2048]),
                      "")
                << "sector " << i;
        }
    }
}

TEST(Msf, CountsSeventyFiveFramesASecond) {
    // This is 359999, one frame short of 80 minutes, so seconds and frames both stand at their
    // highest value.
    const Msf msf = msf_of(79 * 4500 + 59 * 75 + 74);
    EXPECT_EQ(msf.minutes, 79u);
    EXPECT_EQ(msf.seconds, 59u);
    EXPECT_EQ(msf.frames, 74u);
}

} // namespace
