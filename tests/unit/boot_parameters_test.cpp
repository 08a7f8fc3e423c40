/*
 * Checks the boot area's parameter block and name field from both sides: what the writers put
 * there, what they must leave alone, and what the readers make of it. Areas go through
 * write_boot_parameters first, then write_opening where an opening is tested, and come back
 * through read_boot_parameters and opening_of. Expected bytes stand at fixed offsets, the block at
 * 2048 and the name at 2154, so a layout changed in writer and reader alike still fails. The last
 * test stands apart and looks up which listed file holds a run of blocks.
 */
#include "image/boot_parameters.hpp"
#include "image/opening.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using BootArea = std::array<std::uint8_t, quarlow::image::boot_area_size>;

// A boot area with no zero byte in it, so every cleared byte shows.
BootArea patterned_boot_area() {
    BootArea area{};
    for (std::size_t i = 0; i < area.size(); ++i) {
        // The cast keeps the low eight bits, and bit 7 is set before it, so no byte can come out
        // as zero. As 7 is odd, the low seven bits take 128 different values before they repeat:
        // 0x80, 0x87, 0x8E and so on.
        area[i] = static_cast<std::uint8_t>(0x80 | (i * 7));
    }
    return area;
}

// The five MPR values differ from one another, and so do the two addresses, so two fields swapped
// by a writer or reader show up in a comparison.
quarlow::image::BootParameters sample_parameters(std::string_view name) {
    quarlow::image::BootParameters parameters;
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
    quarlow::image::write_boot_parameters(area, sample_parameters("ABC"));

    // In order: the first block, 2, in three bytes high byte first; the count 5; the two addresses
    // low byte first, 0x4000 as 00 40 and 0x4070 as 70 40; the five MPR bytes; the mode byte 0x40.
    // The 18 elements not listed are zero, so the writer has to clear the pattern there.
    const std::uint8_t block[32] = {0x00, 0x00, 0x02, 0x05, 0x00, 0x40, 0x70,
                                    0x40, 0x80, 0x81, 0x82, 0x83, 0xFF, 0x40};
    for (std::size_t i = 0; i < area.size(); ++i) {
        if (i >= 2048 && i < 2048 + 32) {
            // The name field, 2154 to 2175, is in neither branch, because the next test checks it
            // in full.
            EXPECT_EQ(area[i], block[i - 2048]) << "parameter block byte " << i - 2048;
        } else if (i < 2154 || i >= 2154 + 22) {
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
    // The limit counts bytes, not characters: the accented letter takes two, and a lone 0xFF goes
    // through unchanged. The twenty-byte name loses its last four, and at least six zeros follow
    // any name.
    const NameCase cases[] = {
        {"", std::string(22, '\0')},
        {"ABC", "ABC"s + std::string(19, '\0')},
        {"SIXTEEN-BYTES-16", "SIXTEEN-BYTES-16"s + std::string(6, '\0')},
        {"TWENTY-LETTERS-NAME!", "TWENTY-LETTERS-N"s + std::string(6, '\0')},
        {"caf\xc3\xa9 \xff", "caf\xc3\xa9 \xff"s + std::string(15, '\0')},
    };
    for (const auto& c : cases) {
        BootArea area = patterned_boot_area();
        quarlow::image::write_boot_parameters(area, sample_parameters(c.name));
        // Built from a pair of iterators, the string keeps its zero bytes, so all 22 bytes are
        // compared and not just those up to the first zero.
        const std::string field(area.begin() + 2154, area.begin() + 2154 + 22);
        EXPECT_EQ(field, c.field) << '"' << c.name << '"';
    }
}

TEST(ReadBootParameters, GivesBackWhatWasWritten) {
    for (const std::string name :
         {"", "ABC", "SIXTEEN-BYTES-16", "TWENTY-LETTERS-NAME!", "caf\xc3\xa9 \xff"}) {
        SCOPED_TRACE(name);
        BootArea area = patterned_boot_area();
        quarlow::image::write_boot_parameters(area, sample_parameters(name));
        const auto record = quarlow::image::read_boot_parameters(area);
        // A name longer than 16 bytes comes back cut, so the expected one is cut the same way;
        // substr leaves shorter names whole.
        EXPECT_TRUE(record.Parameters == sample_parameters(name.substr(0, 16)));
        // The first block and the mode byte are no part of the sample parameters: the writer
        // supplies both itself.
        EXPECT_EQ(record.FirstBlock, 2u);
        EXPECT_EQ(record.ModeByte, 0x40);
        // The OR of the six fields is zero only if every one of them is.
        EXPECT_EQ(record.OpeningPictureBlock | record.OpeningPictureLength |
                      record.OpeningPictureAddress | record.OpeningSoundBlock |
                      record.OpeningSoundLength | record.OpeningSoundRate,
                  0u);
        EXPECT_EQ(record.Reserved, (std::array<std::uint8_t, 7>{}));
    }
}

TEST(ReadBootParameters, ReadsWhatOtherDiscsKeepInTheRestOfTheBlock) {
    BootArea area{};
    // Holds values that write_boot_parameters does not produce, so the reader cannot pass by
    // assuming them. The picture's block is high byte first (00 12 34) but its address low byte
    // first (00 10 is 0x1000); the last seven bytes are the reserved ones.
    const std::uint8_t block[32] = {0x00, 0x01, 0x02, 0x03, 0x00, 0x40, 0x70, 0x40,
                                    0x80, 0x00, 0x07, 0x08, 0xFF, 0x63, 0x00, 0x12,
                                    0x34, 0x05, 0x00, 0x10, 0x01, 0x23, 0x45, 0x06,
                                    0x0E, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02};
    std::copy(std::begin(block), std::end(block), area.begin() + 2048);
    // The explicit length 6 keeps the zero and the X after it, which a plain literal would lose.
    // ProgramName has to stop at that zero, while NameField has to keep all 22 bytes.
    const std::string field = std::string("NAME\0X", 6) + std::string(16, '\x7f');
    std::copy(field.begin(), field.end(), area.begin() + 2154);

    const auto record = quarlow::image::read_boot_parameters(area);
    EXPECT_EQ(record.FirstBlock, 0x000102u);
    EXPECT_EQ(record.Parameters.BlockToLoad, 3);
    EXPECT_EQ(record.Parameters.LoadAddress, 0x4000);
    EXPECT_EQ(record.Parameters.StartAddress, 0x4070);
    EXPECT_EQ(record.Parameters.MPR2, 0x80);
    EXPECT_EQ(record.Parameters.MPR6, 0xFF);
    EXPECT_EQ(record.ModeByte, 0x63);
    EXPECT_EQ(record.OpeningPictureBlock, 0x001234u);
    EXPECT_EQ(record.OpeningPictureLength, 5);
    EXPECT_EQ(record.OpeningPictureAddress, 0x1000);
    EXPECT_EQ(record.OpeningSoundBlock, 0x012345u);
    EXPECT_EQ(record.OpeningSoundLength, 6);
    EXPECT_EQ(record.OpeningSoundRate, 0x0E);
    EXPECT_EQ(record.Reserved, (std::array<std::uint8_t, 7>{1, 0, 0, 0, 0, 0, 2}));
    EXPECT_EQ(record.Parameters.ProgramName, "NAME") << "the name ends at the first zero";
    EXPECT_EQ(std::string(record.NameField.begin(), record.NameField.end()), field);
}

} // namespace

namespace {

using quarlow::image::OpeningAdpcm;
using quarlow::image::OpeningGraphics;

// The 19 bytes of the parameter block from the mode byte on.
std::vector<std::uint8_t> from_mode_byte(const BootArea& area) {
    return {area.begin() + 2048 + 13, area.begin() + 2048 + 32};
}

TEST(WriteOpening, PutsEachFieldInItsOrderAndOnlyTheModeBitsOfWhatIsSet) {
    struct Case {
        const char* what;
        std::optional<OpeningGraphics> graphics;
        std::optional<OpeningAdpcm> adpcm;
        std::vector<std::uint8_t> bytes;
    };
    // Across these cases the mode byte has 0x01 where graphics are given, 0x02 where ADPCM is,
    // 0x80 where it repeats, and 0x40 only where there is no ADPCM.
    const Case cases[] = {
        {"nothing: as write_boot_parameters left it",
         std::nullopt,
         std::nullopt,
         {0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"graphics: blocks high byte first, the address low byte first",
         OpeningGraphics{0x123456, 33, 0xBEEF},
         std::nullopt,
         {0x41, 0x12, 0x34, 0x56, 33, 0xEF, 0xBE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"ADPCM, repeated",
         std::nullopt,
         OpeningAdpcm{0x012345, 32, 15, true, true},
         {0x82, 0, 0, 0, 0, 0, 0, 0x01, 0x23, 0x45, 32, 15, 0, 0, 0, 0, 0, 0, 0}},
        {"both, the ADPCM once",
         OpeningGraphics{2, 1, 0x0400},
         OpeningAdpcm{0xFFFFFF, 1, 0, true, false},
         {0x03, 0, 0, 2, 1, 0x00, 0x04, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BootArea area = patterned_boot_area();
        quarlow::image::write_boot_parameters(area, sample_parameters("HELLO"));
        // Copied between the two writers, so the comparisons below show only what write_opening
        // changed.
        BootArea written = area;
        quarlow::image::write_opening(area, c.graphics, c.adpcm);
        EXPECT_EQ(from_mode_byte(area), c.bytes);
        // Every byte before the mode byte and after the block, as it was.
        EXPECT_TRUE(std::equal(area.begin(), area.begin() + 2048 + 13, written.begin()));
        EXPECT_TRUE(std::equal(area.begin() + 2048 + 32, area.end(), written.begin() + 2048 + 32));
        const auto opening = quarlow::image::opening_of(quarlow::image::read_boot_parameters(area));
        // An ASSERT, since the lines below dereference the optional that was read back.
        ASSERT_EQ(opening.graphics.has_value(), c.graphics.has_value());
        if (c.graphics) {
            EXPECT_EQ(opening.graphics->palettes_block, c.graphics->palettes_block);
            EXPECT_EQ(opening.graphics->blocks, c.graphics->blocks);
            EXPECT_EQ(opening.graphics->address, c.graphics->address);
            EXPECT_TRUE(opening.background_display);
        }
        ASSERT_EQ(opening.adpcm.has_value(), c.adpcm.has_value());
        if (c.adpcm) {
            EXPECT_EQ(opening.adpcm->block, c.adpcm->block);
            EXPECT_EQ(opening.adpcm->blocks, c.adpcm->blocks);
            EXPECT_EQ(opening.adpcm->rate, c.adpcm->rate);
            EXPECT_TRUE(opening.adpcm->played);
            EXPECT_EQ(opening.adpcm->repeated, c.adpcm->repeated);
        }
    }
}

TEST(FileAt, TellsHowTheBlocksLieInTheFileThatHoldsTheFirst) {
    using quarlow::image::Covers;
    // The empty file starts at block 7, as "b" does, but holds no block; a lookup of block 7 has
    // to pass over it and give index 2.
    const std::vector<quarlow::image::ListedFile> files = {
        {"a", 2, 5}, {"empty", 7, 0}, {"b", 7, 3}};
    struct Case {
        std::uint64_t first;
        std::uint64_t count;
        std::optional<std::size_t> file;
        Covers covers;
    };
    // The first block alone picks the file. Blocks 2 to 7 start with "a" and overrun its end at 6,
    // so they are past_end; 9 to 17 overrun "b" too, but begin within it and count as inside. A
    // run from 0 finds nothing, though it crosses both files.
    const Case cases[] = {
        {2, 5, 0, Covers::all},    {2, 4, 0, Covers::start}, {2, 6, 0, Covers::past_end},
        {6, 1, 0, Covers::inside}, {7, 3, 2, Covers::all},   {9, 9, 2, Covers::inside},
        {10, 1, std::nullopt, {}}, {1, 1, std::nullopt, {}}, {0, 40, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.count));
        const auto at = quarlow::image::file_at(files, c.first, c.count);
        ASSERT_EQ(at.has_value(), c.file.has_value());
        if (at) {
            EXPECT_EQ(at->file, *c.file);
            EXPECT_EQ(at->covers, c.covers);
        }
    }
}

} // namespace
