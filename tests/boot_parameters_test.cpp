/*
 * Writes boot parameters into a patterned boot area and compares bytes at fixed offsets. The first
 * test checks the block at 2048 and the bytes that must stay as they were, the second the name
 * field at 2154.
 */
#include "image/boot_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

using BootArea = std::array<std::uint8_t, quarlow::boot_area_size>;

// A boot area with no zero byte in it, so every cleared byte shows.
BootArea patterned_boot_area() {
    BootArea area{};
    for (std::size_t i = 0; i < area.size(); ++i) {
        // Bit 7 is set whatever i is, so no byte can be zero: i = 0 gives 0x80 and i = 1 gives
        // 0x87.
        area[i] = static_cast<std::uint8_t>(0x80 | (i * 7));
    }
    return area;
}

quarlow::BootParameters sample_parameters(std::string_view name) {
    quarlow::BootParameters parameters;
    parameters.BlockToLoad = 5;
    parameters.LoadAddress = 0x4000;
    parameters.StartAddress = 0x4070;
    parameters.MPR2 = 0x80;
    parameters.MPR3 = 0x81;
    parameters.MPR4 = 0x82;
    parameters.MPR5 = 0x83;
    parameters.MPR6 = 0xFF;
    parameters.ProgramName = name;
    return parameters;
}

TEST(WriteBootParameters, WritesTheParameterBlockAndLeavesEveryOtherByte) {
    const BootArea before = patterned_boot_area();
    BootArea area = before;
    quarlow::write_boot_parameters(area, sample_parameters("ABC"));

    // Fourteen bytes are given, so the other eighteen are expected to be zero. Addresses lie low
    // byte first: 0x4070 is 0x70, 0x40 at bytes 6 and 7.
    const std::uint8_t block[32] = {0x00, 0x00, 0x02, 0x05, 0x00, 0x40, 0x70,
                                    0x40, 0x80, 0x81, 0x82, 0x83, 0xFF, 0x40};
    for (std::size_t i = 0; i < area.size(); ++i) {
        if (i >= 2048 && i < 2048 + 32) {
            EXPECT_EQ(area[i], block[i - 2048]) << "parameter block byte " << i - 2048;
        } else if (i < 2154 || i >= 2154 + 22) {
            // Bytes 2154 to 2175 are the name field, which changes too and is left to the next
            // test.
            EXPECT_EQ(area[i], before[i]) << "boot area byte " << i;
        }
    }
}

struct NameCase {
    std::string name;
    std::string field; // all 22 bytes of the program name field
};

TEST(WriteBootParameters, KeepsTheFirstSixteenBytesOfTheNameThenZeros) {
    using namespace std::string_literals;
    // Each expected field is padded to 22 bytes, and std::string compares embedded zeros too, so a
    // patterned byte left behind the name fails the case.
    const NameCase cases[] = {
        {"", std::string(22, '\0')},
        {"ABC", "ABC"s + std::string(19, '\0')},
        {"SIXTEEN-BYTES-16", "SIXTEEN-BYTES-16"s + std::string(6, '\0')},
        {"TWENTY-LETTERS-NAME!", "TWENTY-LETTERS-N"s + std::string(6, '\0')},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"s + std::string(15, '\0')},
    };
    for (const auto& c : cases) {
        BootArea area = patterned_boot_area();
        quarlow::write_boot_parameters(area, sample_parameters(c.name));
        const std::string field(area.begin() + 2154, area.begin() + 2154 + 22);
        EXPECT_EQ(field, c.field) << '"' << c.name << '"';
    }
}

} // namespace
