// What quarlow-info says of a boot area and a size, without a file: the fields, the certain
// warnings, and the rebuild line or why there is none.
#include "cli/image_report.hpp"
#include "image/boot_parameters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using quarlow::boot_area_size;

// A boot area of a 0x5a filler with the toolchains' usual parameters written into it.
std::array<std::uint8_t, boot_area_size> example_area(std::string_view name = "GAME") {
    // The array starts uninitialised, so it is filled before the parameters go in. As 0x5a is not
    // zero, the report can call bytes 14-31 zero only if write_boot_parameters writes those zeros
    // itself.
    std::array<std::uint8_t, boot_area_size> area;
    area.fill(0x5a);
    quarlow::BootParameters parameters{16, 0x4000, 0x4070, 0, 1, 2, 3, 7, name};
    quarlow::write_boot_parameters(area, parameters);
    return area;
}

TEST(ReportImage, TellsEveryFieldAndTheCommandThatRebuildsIt) {
    // 40960 bytes are 20 blocks. The 16 blocks to load start at block 2 and end at byte 18 * 2048
    // = 36864, inside the image, so nothing is warned of.
    const auto report = quarlow::report_image({"game.iso", {}}, 40960, example_area());
    EXPECT_FALSE(report.warned);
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

TEST(ReportImage, WarnsOfWhatIsCertainAndSaysWhyNothingRebuildsIt) {
    // The name is five characters, A, a quote, B, a backslash and the byte 1, so that each kind of
    // escape shows in the report.
    auto area = example_area("A\"B\\\x01");
    // Only the first 2048 bytes are cleared; the parameter block starts at byte 2048 and must
    // survive for the fields to be read.
    std::fill(area.begin(), area.begin() + 2048, std::uint8_t{0}); // no boot code
    area[2048 + 8] = 0x80;                                         // MPR2 written as a bank
    // 6000 bytes are two whole blocks and 1904 bytes more, so no whole block follows the boot
    // area.
    const auto report = quarlow::report_image({"short.iso", {}}, 6000, area);
    EXPECT_TRUE(report.warned);
    const std::string& text = report.text;
    EXPECT_NE(text.find("MPR2          128: no CD-ROM RAM bank\n"), std::string::npos) << text;
    EXPECT_NE(text.find("ProgramName   \"A\\\"B\\\\\\x01\"\n"), std::string::npos) << text;
    // Each warning is looked for by itself, so their order is not checked here.
    for (const char* warning : {
             "warning: the first block of the boot area, which the system card checks, is all "
             "zero: no disc boots from it\n",
             "warning: the blocks to load end at byte 36864, past the end of the image, which "
             "holds 0 blocks after block 2\n",
             "warning: the last block is short, 1904 of 2048 bytes, and software that counts "
             "whole blocks leaves it out\n",
             "warning: MPR2 is 128; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to "
             "$87\n",
         }) {
        EXPECT_NE(text.find(warning), std::string::npos) << warning;
    }
    // The sentence ends after one reason: the bank value of 128 gives a warning but does not stop
    // a rebuild.
    EXPECT_NE(text.find("no quarlow command rebuilds this image: its last block is short, and "
                        "quarlow fills the last block with zeros.\n"),
              std::string::npos)
        << text;
}

} // namespace
