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
using namespace quarlow::image;

// A boot area of filler bytes with the system card's ID text at offset, none where it is 0, and
// Mednafen's notice at its start unless told otherwise.
std::array<std::uint8_t, boot_area_size> boot_area_with(std::size_t offset, bool notice = true) {
    // Left uninitialised here because the fill below writes every byte; the copies must come after
    // it.
    std::array<std::uint8_t, boot_area_size> area;
    // A filler other than zero keeps the warning about an all-zero first block out of the rows
    // that are not about it.
    area.fill(0xa5);
    // Since 0 stands for no text, the text cannot be asked for at the very start of the area.
    if (offset != 0) {
        std::copy(id_text.begin(), id_text.end(), area.begin() + offset);
    }
    if (notice) {
        std::ranges::copy(mednafen_notice, area.begin());
    }
    return area;
}

struct CheckCase {
    const char* what;
    // The values stand in the order blocks to load, load address, start address, MPR2 to MPR6,
    // then a text.
    BootParameters parameters;
    // In bytes, not blocks, so that a row can describe an image whose last block is short.
    std::uint64_t size;
    std::vector<std::string> warnings;
};

// The blocks to load begin at block 2 of the image, so loading 16 needs at least 18. They fill
// memory from the load address to that address + count * 0x800 - 1: 20 blocks at $4000 end at
// $DFFF, the last address of the window, and 21 end at $E7FF. The start address must lie within
// that span, both ends included.
TEST(BootWarnings, NameEachValueTheBootLoaderCannotUse) {
    // The bytes in one block, named so that a product reads as a size: 5 * blocks is 10240 bytes,
    // which is short of the (2 + 4) * 2048 = 12288 that loading four blocks needs.
    constexpr std::uint64_t blocks = 2048;
    // For the bank registers the sum with $80 is cut to a byte: 128 + 128 gives $00, 135 + 128
    // gives $07 and 232 + 128 gives $68. The value 231 would give $67, just below the Super System
    // Card's banks, and so gets the plain range message. With nothing to load, the jump goes to
    // the start address + $3000, and only $3000 to $37FF counts as the boot area's own code: $07FF
    // leads to $37FF, the last byte of it.
    const CheckCase cases[] = {
        {"the usual values", {16, 0x4000, 0x4070, 0, 1, 2, 3, 4, "GAME"}, 18 * blocks, {}},
        {"the whole window", {20, 0x4000, 0xDFFF, 0, 1, 2, 3, 4, ""}, 22 * blocks, {}},
        {"nothing to load",
         {0, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + $3000, "
          "$7000, outside the boot area's sector 1 at $3000 to $37FF"}},
        {"nothing to load, code in the boot area",
         {0, 0x4000, 0x07FF, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + $3000, "
          "$37FF, the boot area's own code at image offset 0xFFF"}},
        {"more than the image holds",
         {4, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         5 * blocks,
         {"the blocks to load end at byte 12288, past the end of the image, which holds 3 "
          "blocks from block 2 on"}},
        {"one block past the window",
         {21, 0x4000, 0x4000, 0, 1, 2, 3, 4, ""},
         23 * blocks,
         {"the 21 blocks to load at $4000 reach $E7FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map"}},
        {"below the window, the start after the load",
         {1, 0x2000, 0x2800, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"the 1 block to load at $2000 reaches $27FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map: the load overwrites the system RAM from $2000, which holds the zero "
          "page, the stack and the system card's own variables (the boot loader moves itself out "
          "of the way first)",
          "StartAddress $2800 lies outside what is loaded, $2000 to $27FF"}},
        {"the I/O page alone",
         {1, 0x1800, 0x1800, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"the 1 block to load at $1800 reaches $1FFF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map: the load overwrites the I/O page (the boot loader moves itself out "
          "of the way first)"}},
        {"the I/O page and the system RAM",
         {2, 0x1800, 0x1800, 0, 1, 2, 3, 4, ""},
         4 * blocks,
         {"the 2 blocks to load at $1800 reach $27FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map: the load overwrites the I/O page and the system RAM from $2000, "
          "which holds the zero page, the stack and the system card's own variables (the boot "
          "loader moves itself out of the way first)"}},
        {"above the loader, below the window",
         {1, 0x3000, 0x3000, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"the 1 block to load at $3000 reaches $37FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map"}},
        {"past the top of memory",
         {5, 0xE000, 0xE000, 0, 1, 2, 3, 4, ""},
         7 * blocks,
         {"the 5 blocks to load at $E000 reach $107FF, past $FFFF"}},
        {"the start before the load",
         {1, 0x4000, 0x3FFF, 0, 1, 2, 3, 4, ""},
         3 * blocks,
         {"StartAddress $3FFF lies outside what is loaded, $4000 to $47FF"}},
        {"registers written as banks",
         {1, 0x4000, 0x4000, 0x80, 7, 8, 0x87, 0x88, ""},
         3 * blocks,
         {"MPR2 is 128, the bank $80 written as a bank: the boot loader adds $80 and maps bank "
          "$00, the system card's ROM; write 0 for bank $80",
          "MPR4 is 8; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87",
          "MPR5 is 135, the bank $87 written as a bank: the boot loader adds $80 and maps bank "
          "$07, the system card's ROM; write 7 for bank $87",
          "MPR6 is 136; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87"}},
        {"the Super System Card's RAM, and the value before it",
         {1, 0x4000, 0x4000, 232, 231, 255, 3, 4, ""},
         3 * blocks,
         {"MPR2 is 232, bank $68 of the Super System Card's RAM: the disc needs System Card 3.0, "
          "which alone has it",
          "MPR3 is 231; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87",
          "MPR4 is 255, bank $7F of the Super System Card's RAM: the disc needs System Card 3.0, "
          "which alone has it"}},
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
        // Built anew for each row, so no values of an earlier row remain in it.
        auto area = boot_area_with(id_text_offset);
        // The checks read the parameters back out of the area, so they have to be written before
        // the call.
        write_boot_parameters(area, c.parameters);
        // The lists are compared whole, so an extra warning, a missing one or a different order
        // fails the row.
        EXPECT_EQ(boot_warnings(area, c.size), c.warnings);
    }
}

// The offset of the first byte that differs goes between this string and the next one.
const std::string no_id_text_from = "the ID text at 0x820 is not the system card's, from byte ";
const std::string compares = " on: no disc boots (man quarlow)";

struct TemplateCase {
    const char* what;
    // Holds the complete area, because these rows vary its bytes while the parameters stay the
    // same.
    std::array<std::uint8_t, boot_area_size> area;
    std::vector<std::string> warnings;
};

TEST(BootWarnings, TellWhereTheBootAreaLacksTheIdTextTheLoaderComparesOrMednafensNotice) {
    // The empty braces matter: without them the array's bytes would be indeterminate instead of
    // zero.
    std::array<std::uint8_t, boot_area_size> zero{};
    auto one_wrong = boot_area_with(id_text_offset);
    // This byte lies at 0x820 + 10 = 0x82A, the offset the warning has to name. The bytes before
    // it still match, which shows that the comparison reports the first difference and not the
    // start of the text.
    one_wrong[id_text_offset + 10] ^= 0x20; // "CD-ROM" in lower case
    auto notice_in_a_raw_dump = boot_area_with(id_text_offset, false);
    // The notice is present but 16 bytes late, so finding it somewhere in the area must not be
    // enough.
    std::ranges::copy(mednafen_notice, notice_in_a_raw_dump.begin() + 16);
    const std::string no_notice(mednafen_notice_warning);
    // A raw CD sector has 2352 bytes, 16 of them ahead of the data, which puts the text of sector
    // 1 at 2352 + 16 + 0x20 = 0x960. A text found there gets one message of its own in place of
    // the one about a differing byte.
    const TemplateCase cases[] = {
        {"the text in place", boot_area_with(id_text_offset), {}},
        {"the notice missing", boot_area_with(id_text_offset, false), {no_notice}},
        {"the notice behind a raw sector's header", notice_in_a_raw_dump, {no_notice}},
        {"a filler", boot_area_with(0), {no_id_text_from + "0x820" + compares}},
        {"a raw dump's",
         boot_area_with(raw_dump_id_text_offset),
         {"the ID text is at 0x960, not 0x820, as cut from a raw dump: no disc boots (man "
          "quarlow)"}},
        {"one byte wrong", one_wrong, {no_id_text_from + "0x82A" + compares}},
        {"all zero",
         zero,
         {"the first block of the boot area, which the system card checks, is all zero: no disc "
          "boots from it",
          no_id_text_from + "0x820" + compares, no_notice}},
    };
    // Copied, not referenced, because the parameters are written into the row's area and the table
    // is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // Sixteen blocks fit exactly into the 18-block image passed below, so every warning that
        // appears comes from the area's text, notice or zeros and none from the parameters.
        write_boot_parameters(c.area, {16, 0x4000, 0x4070, 0, 1, 2, 3, 4, "GAME"});
        EXPECT_EQ(boot_warnings(c.area, 18 * 2048), c.warnings);
        EXPECT_EQ(looks_like_data_track(c.area), true) << "the parameter block quarlow writes";
    }
    // What is not a data track: a ROM's bytes, and bytes too few for a boot area.
    const auto filler = boot_area_with(0);
    // This area carries the notice but neither the ID text nor written parameters, so the notice
    // alone does not make a data track.
    EXPECT_FALSE(looks_like_data_track(filler));
    // 2000 bytes end before the text's offset, 0x820 or 2080, so a short input has to be handled
    // without reading past its end.
    EXPECT_FALSE(looks_like_data_track(std::span(filler).first(2000)));
    const auto with_text = boot_area_with(id_text_offset);
    // No parameters are written here, so the ID text is enough by itself, even in a piece cut off
    // at 0x86A.
    EXPECT_TRUE(looks_like_data_track(std::span(with_text).first(0x86A)));
}

TEST(BootWarnings, NameTheFileAfterTheRomThatTheBlocksToLoadReachInto) {
    auto area = boot_area_with(id_text_offset);
    write_boot_parameters(area, {16, 0x4000, 0x4070, 0, 1, 2, 3, 4, "GAME"});
    // Far more than the 18 blocks the load needs, so the warning about the end of the image cannot
    // join the one under test.
    const std::uint64_t size = 40 * block_size;
    EXPECT_EQ(boot_warnings(area, size, FollowingFile{12, "data/overlay.bin"}),
              (std::vector<std::string>{"the blocks to load, 16 from block 2, reach into "
                                        "data/overlay.bin, which begins at block 12"}));
    // Up to the file's first block, and on a track of the ROM alone, there is none.
    EXPECT_TRUE(boot_warnings(area, size, FollowingFile{18, "data/overlay.bin"}).empty());
    EXPECT_TRUE(boot_warnings(area, size).empty());
}

// The block numbers given are the first and last of the area, both included. An overlap with
// blocks 2 to 17 at either end counts as in part, and block 18 is the first one beyond the load.
TEST(BootWarnings, TellWhetherTheBootLoaderLoadsATableArea) {
    auto area = boot_area_with(id_text_offset);
    write_boot_parameters(area, {16, 0x4000, 0x4070, 0, 1, 2, 3, 4, "GAME"}); // blocks 2 to 17
    EXPECT_EQ(loaded_by_boot(area, 2, 17), Loaded::whole);
    EXPECT_EQ(loaded_by_boot(area, 17, 18), Loaded::in_part);
    EXPECT_EQ(loaded_by_boot(area, 1, 2), Loaded::in_part);
    EXPECT_EQ(loaded_by_boot(area, 18, 18), Loaded::not_at_all);
    EXPECT_EQ(loaded_by_boot(area, 0, 1), Loaded::not_at_all);
    // Blocks 16 and 17 are both loaded, so no warning comes back at all.
    EXPECT_FALSE(table_area_warning(area, {"game.rom", 30000, 16, 17}));
    // Block 2 is loaded but block 1 is not, and a partial load is enough for the warning.
    EXPECT_EQ(table_area_warning(area, {"boot.bin", 2040, 1, 2}),
              "the QRLTABLE area in boot.bin, at byte 2040, lies in block 1 of the track and runs "
              "into block 2, outside the 16 blocks that the boot loader loads from block 2: the "
              "program will not find it whole in memory after the boot unless it reads that "
              "block itself");
}

} // namespace
