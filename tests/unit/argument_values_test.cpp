/*
 * Tables of texts and results pin down how number arguments are read and what the user is told
 * when a text is not stored as written. The two parsers return a number for junk and empty text as
 * well, so such rows sit beside the well-formed ones. The two check functions take a label and a
 * text and return either an empty string or one message that begins with the label and the quoted
 * text. A failing row does not stop the rows after it.
 */
#include "cli/quarlow/argument_values.hpp"

#include <gtest/gtest.h>

#include <string>

#include <cstdint>

namespace {

struct HexCase {
    const char* text;
    // Wide enough to show digits beyond the fourth: 12345 gives 0x12345 here, and the cut to
    // 0x2345 shows up in the message of the hexadecimal check.
    std::uint32_t value;
};

// A character that is no hexadecimal digit counts as a digit 0 and still takes up a place. In
// 0x4000 the x therefore adds a harmless leading zero, while the h of 4000h shifts the number to
// 0x40000. Past eight places the low 32 bits remain, so 123456789 gives 0x23456789.
TEST(ParseHexValue, ReadsEveryCharacterByItsPlace) {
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
        EXPECT_EQ(quarlow::cli::parse_hex_value(c.text), c.value) << '"' << c.text << '"';
    }
}

struct DecimalCase {
    const char* text;
    std::uint8_t value;
};

// Blanks and one sign may lead, and reading stops at the first character that is no digit. 300 is
// 0x12C, so 0x2C is kept. 4294967297 must give 1, which rules out a clamp at 32 bits, but far
// longer numbers do saturate: the negative one gives 0, where wrapping round would give 1.
TEST(ParseDecimalByte, ReadsAsAtoiAndKeepsTheLowByte) {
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
        EXPECT_EQ(quarlow::cli::parse_decimal_byte(c.text), c.value) << '"' << c.text << '"';
    }
}

struct TextCase {
    const char* text;
    std::string warning; // after the label and the quoted text; empty for none
};

// A text of the wrong form is reported as such even when its number is also too large, as with
// 300abc. The stored value is added there only if it differs from the one read: 12abc stays 12,
// but 300 becomes 300 - 256 = 44.
TEST(CheckDecimalText, SaysWhatIsReadAndStoredWhereTheTextIsNoPlainByte) {
    const std::string decimal = " (BlockToLoad and MPR2 to MPR6 are decimal)";
    const TextCase cases[] = {
        {"0", ""},
        {"255", ""},
        {"+7", ""},
        {"007", ""},
        {"-0", ""},
        {"0x80", " is not a decimal number: it is read as 0" + decimal},
        {"three", " is not a decimal number: it is read as 0" + decimal},
        {"", " is not a decimal number: it is read as 0" + decimal},
        {"12abc", " is not a decimal number: it is read as 12" + decimal},
        {" 7", " is not a decimal number: it is read as 7" + decimal},
        {"300abc", " is not a decimal number: it is read as 300 and stored as 44" + decimal},
        {"300", " is outside 0 to 255: it is stored as 44"},
        {"256", " is outside 0 to 255: it is stored as 0"},
        {"-1", " is outside 0 to 255: it is stored as 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string quoted = std::string("MPR2 '") + c.text + "'";
        EXPECT_EQ(quarlow::cli::check_decimal_text("MPR2", c.text),
                  c.warning.empty() ? "" : quoted + c.warning);
    }
}

// One prefix, 0x, 0X or $, is accepted, and leading zeros do not count towards the four digits.
// Storing keeps the low 16 bits, so 0x40000 becomes 0x0000. The hint about the shell is for bare
// digits: 070 gets it and 0x070 does not.
TEST(CheckHexText, SaysWhatIsReadAndStoredWhereTheTextIsNoFourDigitNumber) {
    const TextCase cases[] = {
        {"4000", ""},
        {"0x4070", ""},
        {"0X4070", ""},
        {"$e0a0", ""},
        {"0x00004000", ""},
        {"FFFF", ""},
        {"4000h", " is not a hexadecimal number: it is read as 0x40000 and stored as 0x0000"},
        {"0x", " is not a hexadecimal number: it is read as 0x0 and stored as 0x0000"},
        {"", " is not a hexadecimal number: it is read as 0x0 and stored as 0x0000"},
        {"$$4000", " is not a hexadecimal number: it is read as 0x4000 and stored as 0x4000"},
        {"-1", " is not a hexadecimal number: it is read as 0x1 and stored as 0x0001"},
        {"12345", " has more than four hexadecimal digits: it is stored as 0x2345"},
        {"0x10000", " has more than four hexadecimal digits: it is stored as 0x0000"},
        {"000", " has three digits, as a shell or make leaves of a word such as $4000, whose $4 it "
                "takes for a parameter: it is stored as 0x0000; quote it, '$4000' ($$4000 in a "
                "Makefile), or leave out the $"},
        {"070", " has three digits, as a shell or make leaves of a word such as $4070, whose $4 it "
                "takes for a parameter: it is stored as 0x0070; quote it, '$4070' ($$4070 in a "
                "Makefile), or leave out the $"},
        {"0x070", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string quoted = std::string("LoadAddressHex '") + c.text + "'";
        EXPECT_EQ(quarlow::cli::check_hex_text("LoadAddressHex", c.text),
                  c.warning.empty() ? "" : quoted + c.warning);
    }
}

} // namespace
