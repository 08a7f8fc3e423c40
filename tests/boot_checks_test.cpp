// The boot loader's outcome for a boot area and an image size: one warning for each value that
// cannot work, none for the toolchains' usual values.
#include "image/boot_checks.hpp"
#include "image/boot_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using namespace quarlow;

// The warnings are the whole expected list in order, so a missing, extra or reordered message
// fails the case.
struct CheckCase {
    const char* what;
    BootParameters parameters;
    std::uint64_t size;
    std::vector<std::string> warnings;
};

TEST(BootWarnings, NameEachValueTheBootLoaderCannotUse) {
    // Bytes in a block. Sizes count the two blocks of the boot area too: 18 blocks are those 2
    // plus the 16 that the first case loads, an exact fit.
    constexpr std::uint64_t blocks = 2048;
    // Neighbouring cases sit on either side of a limit. From $4000, 20 blocks are $A000 bytes and
    // end at $DFFF, the window's last byte, which is also accepted as StartAddress; 21 blocks end
    // at $E7FF and bring a warning. With 4 blocks to load from block 2, the end is (2 + 4) * 2048
    // = 12288, but a 5-block image ends at 10240.
    const CheckCase cases[] = {
        {"the usual values", {16, 0x4000, 0x4070, 0, 1, 2, 3, 4, "GAME"}, 18 * blocks, {}},
        {"the whole window", {20, 0x4000, 0xDFFF, 0, 1, 2, 3, 4, ""}, 22 * blocks, {}},
        {"nothing to load",
         {0, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"BlockToLoad is 0: the boot loader loads nothing, then starts at StartAddress"}},
        {"more than the image holds",
         {4, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         5 * blocks,
         {"the blocks to load end at byte 12288, past the end of the image, which holds 3 "
          "blocks after block 2"}},
        {"one block past the window",
         {21, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         23 * blocks,
         {"the 21 blocks to load at $4000 reach $E7FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map"}},
        {"below the window, the start after the load",
         {1, 0x2000, 0x2800, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"the 1 block to load at $2000 reach $27FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map",
          "StartAddress $2800 lies outside what is loaded, $2000 to $27FF"}},
        {"past the top of memory",
         {5, 0xE000, 0xE000, 0, 1, 2, 3, 4, ""},
         7 * blocks,
         {"the 5 blocks to load at $E000 reach $107FF, past $FFFF"}},
        {"the start before the load",
         {1, 0x4000, 0x3FFF, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"StartAddress $3FFF lies outside what is loaded, $4000 to $47FF"}},
        {"registers written as banks",
         {1, 0x4000, 0x4000, 0x80, 7, 8, 3, 4, ""},
         3 * blocks,
         {"MPR2 is 128; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87",
          "MPR4 is 8; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87"}},
        {"a short last block",
         {1, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         3 * blocks + 1,
         {"the last block is short, 1 of 2048 bytes, and software that counts whole blocks "
          "leaves it out"}},
        {"longer than an 80-minute disc",
         {1, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         360001 * blocks,
         {"the image has 360001 blocks, more than the 360000 of data an 80-minute disc holds"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<std::uint8_t, boot_area_size> area;
        // A nonzero fill keeps the warning about an all-zero first block out of these lists; the
        // parameters go into the second block and would not prevent it.
        area.fill(0xa5);
        write_boot_parameters(area, c.parameters);
        EXPECT_EQ(boot_warnings(area, c.size), c.warnings);
    }
    // The same values that gave no warning above, now over zeros: the write leaves the first block
    // untouched, so its warning must come alone.
    std::array<std::uint8_t, boot_area_size> blank{};
    write_boot_parameters(blank, cases[0].parameters);
    EXPECT_EQ(boot_warnings(blank, cases[0].size),
              (std::vector<std::string>{"the first block of the boot area, which the system card "
                                        "checks, is all zero: no disc boots from it"}));
}

} // namespace
