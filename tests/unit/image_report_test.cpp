// What quarlow-info says of a boot area and a size, without a file: the fields, the certain
// warnings, and the rebuild line or why there is none.
#include "cli/quarlow_info/report.hpp"
#include "image/boot_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using quarlow::image::boot_area_size;

// A boot area of a 0x5a filler with the two texts a real one has and the toolchains' usual
// parameters written into it.
std::array<std::uint8_t, boot_area_size> example_area(std::string_view name = "GAME") {
    // The array starts out unset, so the fill has to come first, and the texts and parameters then
    // overwrite parts of it. The filler is not zero, which keeps the first block from being
    // reported as all zero.
    std::array<std::uint8_t, boot_area_size> area;
    area.fill(0x5a);
    std::copy(quarlow::image::id_text.begin(), quarlow::image::id_text.end(),
              area.begin() + quarlow::image::id_text_offset);
    std::ranges::copy(quarlow::image::mednafen_notice, area.begin());
    // In order: the blocks to load, the load and start addresses, the values for MPR2 to MPR6, and
    // the name, which a test can fill with quotes, control bytes or broken UTF-8.
    quarlow::image::BootParameters parameters{16, 0x4000, 0x4070, 0, 1, 2, 3, 7, name};
    // Must come after the fill: it replaces the filler in the parameter block, which is why the
    // reports below show a mode byte of 0x40 and zeros in bytes 14-31, not 0x5a.
    quarlow::image::write_boot_parameters(area, parameters);
    return area;
}

// What was read of an image of size bytes that begins with area, or of a disc's data track.
quarlow::disc_reading::ImageReading
reading_of(std::string path, std::uint64_t size,
           const std::array<std::uint8_t, boot_area_size>& area,
           std::optional<quarlow::disc::DataTrackPlace> track = std::nullopt) {
    quarlow::disc_reading::ImageReading reading;
    reading.path = std::move(path);
    reading.boot_area = area;
    // The size is set apart from the area and need not match any real bytes, so a test can
    // describe a short or long image without making one.
    reading.size = size;
    reading.track = std::move(track);
    return reading;
}

// 40960 bytes are 20 blocks. The program starts at block 2, behind the two blocks of the boot
// area, and its 16 blocks end with block 17 (2 + 16 - 1), at byte 18 * 2048 = 36864. That is
// inside the image, so nothing is warned of.
TEST(ReportImage, TellsEveryFieldAndTheCommandThatRebuildsIt) {
    const auto report = quarlow::cli::report_image(reading_of("game.iso", 40960, example_area()));
    EXPECT_FALSE(report.warned);
    // The whole text is compared, so a changed label, column or line order fails here. The command
    // gives the block count in decimal but the addresses in hexadecimal without a prefix: 0x4070
    // becomes '4070'.
    EXPECT_EQ(report.text,
              "image         game.iso\n"
              "size          40960 bytes, 20 whole blocks of 2048 bytes\n"
              "FirstBlock    2\n"
              "BlockToLoad   16: blocks 2 to 17, 32768 bytes\n"
              "LoadAddress   0x4000\n"
              "StartAddress  0x4070\n"
              "MPR2          0: bank $80\n"
              "MPR3          1: bank $81\n"
              "MPR4          2: bank $82\n"
              "MPR5          3: bank $83\n"
              "MPR6          7: bank $87\n"
              "ModeByte      0x40\n"
              "  bit 0       0: no opening picture\n"
              "  bit 1       0: no opening sound\n"
              "  bit 5       0: background display on\n"
              "  bit 6       1: sound not played\n"
              "  bit 7       0: sound not repeated\n"
              "bytes 14-31   zero\n"
              "ProgramName   \"GAME\"\n"
              "to rebuild it, with ipl.bin its first 4096 bytes and rom.raw the rest:\n"
              "quarlow 'rom.raw' 'rebuilt.iso' '16' '4000' '4070' '0' '1' '2' '3' '7' 'GAME'\n");
}

// Several things are wrong with one image here, and each must bring its own warning. The text is
// searched for single lines, not compared whole, so the lines in between are left to the test
// above.
TEST(ReportImage, WarnsOfWhatIsCertainAndSaysWhyNothingRebuildsIt) {
    auto area = example_area("A\"B\\\x01");
    // Only the first 2048 bytes are cleared. The parameters lie in the second block and must
    // survive for the other warnings.
    std::fill(area.begin(), area.begin() + 2048, std::uint8_t{0}); // no boot code
    // The boot loader's addition of $80 wraps in eight bits: 0x80 + 0x80 = 0x100 leaves bank $00.
    // In the same way MPR3's 0xE8 + 0x80 = 0x168 leaves bank $68.
    area[2048 + 8] = 0x80;                                         // MPR2 written as a bank
    area[2048 + 9] = 0xE8; // MPR3 on the Super System Card's RAM
    // 6000 is 2 * 2048 + 1904. The two whole blocks are the boot area itself, so no whole block is
    // left from block 2 on, while the 16 blocks to load would end at byte 36864.
    const auto report = quarlow::cli::report_image(reading_of("short.iso", 6000, area));
    EXPECT_TRUE(report.warned);
    const std::string& text = report.text;
    EXPECT_NE(text.find("MPR2          128: no CD-ROM RAM bank\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MPR3          232: bank $68, the Super System Card's RAM\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("ProgramName   \"A\\\"B\\\\\\x01\"\n"), std::string::npos) << text;
    // Each text ends in its line break, so a warning that goes on with further words does not
    // match.
    for (const char* warning : {
             "warning: the first block of the boot area, which the system card checks, is all "
             "zero: no disc boots from it\n",
             "warning: the blocks to load end at byte 36864, past the end of the image, which "
             "holds 0 blocks from block 2 on\n",
             "warning: the last block is short, 1904 of 2048 bytes, and software that counts "
             "whole blocks leaves it out\n",
             "warning: MPR2 is 128, the bank $80 written as a bank: the boot loader adds $80 and "
             "maps bank $00, the system card's ROM; write 0 for bank $80\n",
         }) {
        EXPECT_NE(text.find(warning), std::string::npos) << warning;
    }
    // A rebuilt image would be padded to 3 * 2048 = 6144 bytes and so differ from the 6000 read
    // here.
    EXPECT_NE(text.find("no quarlow command rebuilds this image: its last block is short, and "
                        "quarlow fills the last block with zeros.\n"),
              std::string::npos)
        << text;
}

TEST(ReportImage, WritesOneJsonObjectWithTheKeysInTheManualsOrder) {
    // The first two bytes open a three-byte character that Z breaks off. ProgramName shows them
    // replaced, while NameField keeps the raw bytes in hexadecimal, so nothing of the name is
    // lost.
    auto area = example_area("\xe2\x82Z\x01"); // a character cut short
    quarlow::disc::DataTrackPlace track;
    track.file = "d (Track 02).bin";
    track.number = 2;
    track.mode = quarlow::disc::TrackMode::mode1_2352;
    // 529200 is 225 * 2352: the data begins behind 225 raw sectors, as many as the pregap has.
    track.offset = 529200;
    track.pregap = 225;
    // With the first block and the banks left intact, only the two warnings that follow from the
    // size remain, here without their "warning: " prefix. Addresses are plain decimal numbers,
    // 0x4070 being 16496, and what does not apply is null, not left out.
    const auto report = quarlow::cli::report_image(reading_of("disc.cue", 6000, area, track),
                                                   quarlow::cli::ReportFormat::json);
    // Each byte of the name that is no UTF-8 is a U+FFFD; the control byte is escaped.
    EXPECT_EQ(report.text,
              "{\n"
              "  \"image\": \"disc.cue\",\n"
              "  \"track\": {\n"
              "    \"file\": \"d (Track 02).bin\",\n"
              "    \"number\": 2,\n"
              "    \"mode\": \"MODE1/2352\",\n"
              "    \"offset\": 529200,\n"
              "    \"pregap_blocks\": 225,\n"
              "    \"zero_blocks_after\": 0\n"
              "  },\n"
              "  \"size\": 6000,\n"
              "  \"blocks\": 2,\n"
              "  \"short_block\": 1904,\n"
              "  \"FirstBlock\": 2,\n"
              "  \"BlockToLoad\": 16,\n"
              "  \"LoadAddress\": 16384,\n"
              "  \"StartAddress\": 16496,\n"
              "  \"MPR2\": 0,\n"
              "  \"MPR3\": 1,\n"
              "  \"MPR4\": 2,\n"
              "  \"MPR5\": 3,\n"
              "  \"MPR6\": 7,\n"
              "  \"ModeByte\": 64,\n"
              "  \"OpeningPictureBlock\": 0,\n"
              "  \"OpeningPictureLength\": 0,\n"
              "  \"OpeningPictureAddress\": 0,\n"
              "  \"OpeningSoundBlock\": 0,\n"
              "  \"OpeningSoundLength\": 0,\n"
              "  \"OpeningSoundRate\": 0,\n"
              "  \"OpenMode\": 64,\n"
              "  \"background_display\": true,\n"
              "  \"opening_graphics\": null,\n"
              "  \"opening_adpcm\": null,\n"
              "  \"Reserved\": \"00000000000000\",\n"
              "  \"ProgramName\": \"\xef\xbf\xbd\xef\xbf\xbdZ\\u0001\",\n"
              "  \"NameField\": \"e2825a01000000000000000000000000000000000000\",\n"
              "  \"table_area\": null,\n"
              "  \"table_file\": null,\n"
              "  \"warnings\": [\n"
              "    \"the blocks to load end at byte 36864, past the end of the image, which holds "
              "0 blocks from block 2 on\",\n"
              "    \"the last block is short, 1904 of 2048 bytes, and software that counts whole "
              "blocks leaves it out\"\n"
              "  ],\n"
              "  \"rebuildable\": false,\n"
              "  \"not_rebuildable\": [\n"
              "    \"its last block is short, and quarlow fills the last block with zeros\"\n"
              "  ],\n"
              "  \"rebuild\": null,\n"
              "  \"verified\": null\n"
              "}\n");
}

} // namespace

namespace {

// One setting of the opening picture and sound. The mode and the two lengths go into the parameter
// block; lines are searched for in the report, but warnings must be the complete list in its
// order.
struct OpeningCase {
    const char* what;
    std::uint8_t mode;
    std::uint8_t graphics_blocks;
    std::uint8_t adpcm_blocks;
    std::vector<std::string> lines;    // of the text that must be there
    std::vector<std::string> warnings; // all of them
};

TEST(ReportImage, SaysWhatTheLoaderShowsAndPlaysBeforeTheProgram) {
    // 0x83 sets bits 0 and 1, which load graphics and ADPCM, and bit 7, which repeats the sound;
    // 0x03 leaves the repeat out. In the last case the palettes take block 20, the next part block
    // 21, and 34 more blocks run from 22 to 55, past an image of 40.
    const OpeningCase cases[] = {
        {"a mode byte of zero",
         0x00,
         0,
         0,
         {"ModeByte      0x00: the boot loader takes it as 0x60\n",
          "  bit 5       1: background display off\n", "  bit 6       1: sound not played\n"},
         {}},
        {"graphics and ADPCM played again and again",
         0x83,
         3,
         32,
         {"graphics      palettes from block 20, block 21 to video memory $0000, then 3 blocks "
          "to video memory $2000\n",
          "ADPCM         32 blocks from block 3 at rate 14, played again and again\n"},
         {}},
        {"a block of each, played once",
         0x03,
         1,
         1,
         {"graphics      palettes from block 20, block 21 to video memory $0000, then 1 block "
          "to video memory $2000\n",
          "ADPCM         1 block from block 3 at rate 14, played once\n"},
         {}},
        {"lengths the loader does not take",
         0x03,
         34,
         0,
         {},
         {"the mode byte loads opening graphics, and GRPBLN is 34: the boot loader takes 1 to "
          "33 blocks",
          "the opening graphics end at block 55, past the end of the image, which holds 40 "
          "blocks",
          "the mode byte loads opening ADPCM, and ADPBLN is 0: the boot loader takes 1 to 32 "
          "blocks"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh area for each case, so that no byte carries over from the one before.
        auto area = example_area();
        // A view into area, not a copy: the writes below change the area that reading_of is given.
        const auto block = std::span(area).subspan(2048, 32);
        block[13] = c.mode;
        block[16] = 20; // GRPBLK
        block[17] = c.graphics_blocks;
        block[19] = 0x20; // GRPADR $2000
        block[22] = 3;    // ADPBLK
        block[23] = c.adpcm_blocks;
        block[24] = 14;
        // 40 blocks leave room for the program's blocks 2 to 17, so a warning about the image's
        // end can come only from the opening data.
        const auto report = quarlow::cli::report_image(reading_of("o.iso", 40 * 2048, area));
        for (const auto& line : c.lines) {
            EXPECT_NE(report.text.find(line), std::string::npos) << line << report.text;
        }
        std::vector<std::string> warnings;
        // Gathers each warning's text from behind its prefix, which is 9 characters long, up to
        // the line break, then searches on from the next character.
        for (std::size_t at = report.text.find("warning: "); at != std::string::npos;
             at = report.text.find("warning: ", at + 1)) {
            warnings.push_back(report.text.substr(at + 9, report.text.find('\n', at) - at - 9));
        }
        // Compares the whole list, so a warning too many fails as well as a missing one; the cases
        // without warnings rely on this.
        EXPECT_EQ(warnings, c.warnings);
    }
}

} // namespace
