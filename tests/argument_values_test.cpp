/*
 * Runs the two argument parsers over tables of text and expected value. Malformed and overlong
 * text has an expected value as well, so a change in how it is read fails here.
 */
#include "cli/argument_values.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct HexCase {
    const char* text;
    std::uint32_t value;
};

TEST(ParseHexValue, ReadsEveryCharacterByItsPlace) {
    // A character that is no hex digit counts as a zero digit and still takes a place: 4000h gives
    // 0x40000. Only the last eight places stay, so 123456789 gives 0x23456789.
    const HexCase cases[] = {
        {"", 0},
        {"zz", 0},
        {"E0a0", 0xE0A0},
        {"e0A0", 0xE0A0},
        {"FFFF", 0xFFFF},
        {" 4000", 0x4000},
        {"-1", 1},
        {"4000", 0x4000},
        {"0x4000", 0x4000},
        {"$4000", 0x4000},
        {"4000h", 0x40000},
        {"12345", 0x12345},
        {"ffffffff", 0xFFFFFFFF},
        {"0x00004000", 0x4000},
        {"100000000", 0},
        {"123456789", 0x23456789},
        {"fedcba9876543210", 0x76543210},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quarlow::parse_hex_value(c.text), c.value) << '"' << c.text << '"';
    }
}

struct DecimalCase {
    const char* text;
    std::uint8_t value;
};

TEST(ParseDecimalByte, ReadsAsAtoiAndKeepsTheLowByte) {
    // Text past the 64-bit range clamps before the low byte is taken: twenty nines give 0xFF,
    // their negative 0. 4294967297 is 2^32 + 1 and gives 1, so nothing clamps at 32 bits.
    const DecimalCase cases[] = {
        {"", 0},
        {"0", 0},
        {"7", 7},
        {" 7", 7},
        {" +7", 7},
        {"\t\n12", 12},
        {"12abc", 12},
        {"128", 0x80},
        {"255", 0xFF},
        {"256", 0},
        {"300", 0x2C},
        {"-1", 0xFF},
        {"-128", 0x80},
        {"0x80", 0},
        {"abc", 0},
        {"+-3", 0},
        {"4294967297", 1},
        {"2147483648", 0},
        {"99999999999999999999", 0xFF},
        {"-99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quarlow::parse_decimal_byte(c.text), c.value) << '"' << c.text << '"';
    }
}

} // namespace
