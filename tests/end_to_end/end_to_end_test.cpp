// The tool as a build script sees it: arguments in, text, status and image bytes out.
#include "support/tool_test.hpp"

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using namespace quarlow_test;

// A folder with a template longer than the boot area and a 10,000-byte ROM.
class Folder : public ToolTest {
protected:
    // The first argument is the template, the second the ROM. A boot area takes 4096 bytes, so the
    // last 904 of the 5000 must not reach the image. The ROM fills four blocks of 2048 bytes and
    // 1808 bytes of a fifth, so the image needs 240 bytes of padding. Expected texts such as
    // "holds 5 blocks" depend on these sizes.
    Folder() : ToolTest(test_bytes(5000, 1), test_bytes(10000, 2)) {}
};

// One successful run: what goes in, and the bytes and warnings that must come out. The cases are
// aggregates, so the order of the fields matters, and a case that expects no warning can leave out
// the last one.
struct ImageCase {
    const char* what;
    std::vector<std::string> values; // the nine values after the ROM and image paths, or more
    // Fourteen bytes: three that end in 2, the number of blocks to load, the load address and the
    // start address with their low bytes first, MPR2 to MPR6, and 0x40. Literals holding zero
    // bytes need the s suffix; as a plain C string, one that starts with \x00 would give an empty
    // std::string.
    std::string block;               // the parameter block up to its mode byte
    // At most 16 bytes of the name are kept and the rest is zero, so even a name that is cut is
    // followed by six zeros.
    std::string name_field;          // all 22 bytes of the name field
    std::string warnings = "";       // what it says on standard error
};

// Odd values must be stored in their low bits, warned of, and still give status 0. In the long
// case 300 becomes 300 - 256 = 44 (0x2c), -1 becomes 255, and 4070h is read up to the h as if it
// were 0x40700, of which 0x0700 is kept and stored as 00 07. The later warnings work from the
// stored values: the load ends at byte (2 + 44) * 2048 = 94208 of the image, and at $4000 + 44 *
// $800 - 1 = $19FFF in memory.
TEST_F(Folder, WritesTheImageTheArgumentsDescribe) {
    const ImageCase cases[] = {
        {"the common example", example_values, example_block, hello_field},
        {"arguments after the eleventh are ignored, and named",
         {"5", "4000", "4070", "0", "1", "2", "3", "4", "HELLO", "extra", "-v"},
         example_block,
         hello_field,
         "quarlow: warning: the 2 arguments after the eleventh are ignored: 'extra' '-v'\n"
         "quarlow: warning: a program name with spaces is one argument only when quoted, as "
         "'HELLO extra -v'\n"},
        {"words after the eleventh that are no option of quarlow's stay ignored, as ever",
         {"5", "4000", "4070", "0", "1", "2", "3", "4", "HELLO", "--", "--adds", "@"},
         example_block,
         hello_field,
         "quarlow: warning: the 3 arguments after the eleventh are ignored: '--' '--adds' '@'\n"
         "quarlow: warning: a program name with spaces is one argument only when quoted, as "
         "'HELLO -- --adds @'\n"},
        {"numbers are read as they always were, with a warning, and a long name is cut",
         {"300", "$4000", "4070h", "-1", "0x80", " 7", "128", "zz", "TWENTY-LETTERS-NAME!"},
         "\x00\x00\x02\x2c\x00\x40\x00\x07\xff\x00\x07\x80\x00\x40"s,
         "TWENTY-LETTERS-N"s + std::string(6, '\0'),
         "quarlow: warning: BlockToLoad '300' is outside 0 to 255: it is stored as 44\n"
         "quarlow: warning: StartAddressHex '4070h' is not a hexadecimal number: it is read as "
         "0x40700 and stored as 0x0700\n"
         "quarlow: warning: MPR2 '-1' is outside 0 to 255: it is stored as 255\n"
         "quarlow: warning: MPR3 '0x80' is not a decimal number: it is read as 0 (BlockToLoad "
         "and MPR2 to MPR6 are decimal)\n"
         "quarlow: warning: MPR4 ' 7' is not a decimal number: it is read as 7 (BlockToLoad and "
         "MPR2 to MPR6 are decimal)\n"
         "quarlow: warning: MPR6 'zz' is not a decimal number: it is read as 0 (BlockToLoad and "
         "MPR2 to MPR6 are decimal)\n"
         "quarlow: warning: the program name is 20 bytes long; only its first 16 are kept: "
         "'TWENTY-LETTERS-N'\n"
         "quarlow: warning: the blocks to load end at byte 94208, past the end of the image, "
         "which holds 5 blocks from block 2 on\n"
         "quarlow: warning: the 44 blocks to load at $4000 reach $19FFF, past $FFFF\n"
         "quarlow: warning: StartAddress $0700 lies outside what is loaded, $4000 to $19FFF\n"
         "quarlow: warning: MPR2 is 255, bank $7F of the Super System Card's RAM: the disc "
         "needs System Card 3.0, which alone has it\n"
         "quarlow: warning: MPR5 is 128, the bank $80 written as a bank: the boot loader adds $80 "
         "and maps bank $00, the system card's ROM; write 0 for bank $80\n"},
        {"a cut inside a UTF-8 character",
         {"5", "4000", "4070", "0", "1", "2", "3", "4", "NAME-OF-15-BYTE\xc3\x89"},
         example_block,
         "NAME-OF-15-BYTE\xc3"s + std::string(6, '\0'),
         "quarlow: warning: the program name is 17 bytes long; only its first 16 are kept: "
         "'NAME-OF-15-BYTE'\"$(printf '\\303')\", and the cut falls inside a UTF-8 character\n"},
        {"long hexadecimal texts and an empty name",
         {"1", "0x00004000", "12345", "255", "256", "8", "9", "10", ""},
         "\x00\x00\x02\x01\x00\x40\x45\x23\xff\x00\x08\x09\x0a\x40"s,
         std::string(22, '\0'),
         "quarlow: warning: StartAddressHex '12345' has more than four hexadecimal digits: it is "
         "stored as 0x2345\n"
         "quarlow: warning: MPR3 '256' is outside 0 to 255: it is stored as 0\n"
         "quarlow: warning: StartAddress $2345 lies outside what is loaded, $4000 to $47FF\n"
         "quarlow: warning: MPR2 is 255, bank $7F of the Super System Card's RAM: the disc "
         "needs System Card 3.0, which alone has it\n"
         "quarlow: warning: MPR4 is 8; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to "
         "$87\n"
         "quarlow: warning: MPR5 is 9; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to "
         "$87\n"
         "quarlow: warning: MPR6 is 10; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 "
         "to $87\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // with_paths puts the two paths before the case's values, so nine values make the eleven
        // arguments the tool needs. Each case writes the same out.iso over the one before it.
        const auto result = run_tool(scratch.path(), with_paths("rom.raw", "out.iso", c.values));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(after_title(result.output), "") << "no message on success";
        // The whole text is compared, so a warning that is missing, added or in another order
        // fails the case.
        EXPECT_EQ(result.errors, c.warnings);
        const auto image = read_file(scratch / "out.iso");
        EXPECT_EQ(image.size(), 14336u) << "4096 + 10000 bytes, then zeros to a whole block";
        // The block and the name field are compared as part of the whole image, so a stray change
        // anywhere else in the boot area, the ROM or the padding shows too.
        EXPECT_TRUE(same_bytes(image, expected_image(ipl, rom, c.block, c.name_field)));
    }
}

// Like ImageCase, but with the program name fixed to X and the warnings kept as a list, since
// these cases are about the wording and order of the warnings.
struct BootCase {
    const char* what;
    std::vector<std::string> values;
    std::string block; // the parameter block up to its mode byte, as it has always been written
    // Each entry leaves out the prefix and the line end, which the test adds. The order is the one
    // in which the tool prints them.
    std::vector<std::string> warnings; // after "quarlow: warning: "
};

// Two cases that load at $0000 share this ending; the load at $2000 has a text of its own, about
// the system RAM.
const std::string io_page_overwritten =
    ": the load overwrites the I/O page (the boot loader moves itself out of the way first)";

// Warnings must not change the bytes, so each case checks both. The ends follow from 2048-byte
// ($800) blocks: 3 blocks at $4000 reach $4000 + $1800 - 1 = $57FF, which leaves a start at $E000
// outside, and 255 blocks from block 2 end at byte 257 * 2048 = 526336. For a register the boot
// loader adds $80 and keeps eight bits: 232 ($E8) becomes bank $68, and 255 becomes bank $7F.
TEST_F(Folder, WarnsOfValuesThatCannotBootAndWritesTheImageAsEver) {
    // The ROM has 5 blocks.
    const BootCase cases[] = {
        {"registers written as banks, in hexadecimal",
         {"3", "4000", "4070", "0x80", "0x81", "0x82", "0x83", "0x84", "X"},
         "\x00\x00\x02\x03\x00\x40\x70\x40\x00\x00\x00\x00\x00\x40"s,
         {"MPR2 '0x80' is not a decimal number: it is read as 0 (BlockToLoad and MPR2 to MPR6 "
          "are decimal)",
          "MPR3 '0x81' is not a decimal number: it is read as 0 (BlockToLoad and MPR2 to MPR6 "
          "are decimal)",
          "MPR4 '0x82' is not a decimal number: it is read as 0 (BlockToLoad and MPR2 to MPR6 "
          "are decimal)",
          "MPR5 '0x83' is not a decimal number: it is read as 0 (BlockToLoad and MPR2 to MPR6 "
          "are decimal)",
          "MPR6 '0x84' is not a decimal number: it is read as 0 (BlockToLoad and MPR2 to MPR6 "
          "are decimal)"}},
        {"addresses with a suffix",
         {"3", "4000h", "4070h", "0", "1", "2", "3", "4", "X"},
         "\x00\x00\x02\x03\x00\x00\x00\x07\x00\x01\x02\x03\x04\x40"s,
         {"LoadAddressHex '4000h' is not a hexadecimal number: it is read as 0x40000 and stored "
          "as 0x0000",
          "StartAddressHex '4070h' is not a hexadecimal number: it is read as 0x40700 and stored "
          "as 0x0700",
          "the 3 blocks to load at $0000 reach $17FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map" +
              io_page_overwritten}},
        {"addresses whose $4 a shell took",
         {"3", "000", "070", "0", "1", "2", "3", "4", "X"},
         "\x00\x00\x02\x03\x00\x00\x70\x00\x00\x01\x02\x03\x04\x40"s,
         {"LoadAddressHex '000' has three digits, as a shell or make leaves of a word such as "
          "$4000, whose $4 it takes for a parameter: it is stored as 0x0000; quote it, '$4000' "
          "($$4000 in a Makefile), or leave out the $",
          "StartAddressHex '070' has three digits, as a shell or make leaves of a word such as "
          "$4070, whose $4 it takes for a parameter: it is stored as 0x0070; quote it, '$4070' "
          "($$4070 in a Makefile), or leave out the $",
          "the 3 blocks to load at $0000 reach $17FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map" +
              io_page_overwritten}},
        {"no block to load",
         {"0", "4000", "4070", "0", "1", "2", "3", "4", "X"},
         "\x00\x00\x02\x00\x00\x40\x70\x40\x00\x01\x02\x03\x04\x40"s,
         {"BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + $3000, "
          "$7070, outside the boot area's sector 1 at $3000 to $37FF"}},
        {"no block to load, the code in the boot area",
         {"0", "4000", "0070", "0", "1", "2", "3", "4", "X"},
         "\x00\x00\x02\x00\x00\x40\x70\x00\x00\x01\x02\x03\x04\x40"s,
         {"BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + $3000, "
          "$3070, the boot area's own code at image offset 0x870"}},
        {"a load into the system RAM",
         {"3", "2000", "2000", "0", "1", "2", "3", "4", "X"},
         "\x00\x00\x02\x03\x00\x20\x00\x20\x00\x01\x02\x03\x04\x40"s,
         {"the 3 blocks to load at $2000 reach $37FF, outside $4000 to $DFFF, the window that "
          "MPR2 to MPR6 map: the load overwrites the system RAM from $2000, which holds the zero "
          "page, the stack and the system card's own variables (the boot loader moves itself out "
          "of the way first)"}},
        {"the Super System Card's RAM",
         {"3", "4000", "4070", "232", "1", "2", "3", "255", "X"},
         "\x00\x00\x02\x03\x00\x40\x70\x40\xe8\x01\x02\x03\xff\x40"s,
         {"MPR2 is 232, bank $68 of the Super System Card's RAM: the disc needs System Card 3.0, "
          "which alone has it",
          "MPR6 is 255, bank $7F of the Super System Card's RAM: the disc needs System Card 3.0, "
          "which alone has it"}},
        {"more blocks than the ROM has, past the top of memory",
         {"255", "4000", "4000", "0", "1", "2", "3", "4", "X"},
         "\x00\x00\x02\xff\x00\x40\x00\x40\x00\x01\x02\x03\x04\x40"s,
         {"the blocks to load end at byte 526336, past the end of the image, which holds 5 "
          "blocks from block 2 on",
          "the 255 blocks to load at $4000 reach $837FF, past $FFFF"}},
        {"a start outside what is loaded",
         {"3", "4000", "E000", "0", "1", "2", "3", "4", "X"},
         "\x00\x00\x02\x03\x00\x40\x00\xe0\x00\x01\x02\x03\x04\x40"s,
         {"StartAddress $E000 lies outside what is loaded, $4000 to $57FF"}},
        {"a register value the boot loader does not take",
         {"3", "4000", "4070", "0", "1", "2", "3", "8", "X"},
         "\x00\x00\x02\x03\x00\x40\x70\x40\x00\x01\x02\x03\x08\x40"s,
         {"MPR6 is 8; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run_tool(scratch.path(), with_paths("rom.raw", "out.iso", c.values));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(after_title(result.output), "");
        // The expected text is built from an empty string, so a case without warnings would
        // require standard error to be empty.
        std::string warnings;
        for (const auto& warning : c.warnings) {
            warnings += "quarlow: warning: " + warning + "\n";
        }
        EXPECT_EQ(result.errors, warnings);
        // The name field is X and 21 zeros, which makes its 22 bytes.
        EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"),
                               expected_image(ipl, rom, c.block, "X"s + std::string(21, '\0'))));
    }
    // The boot area's first block, which the system card checks, all zero.
    write_file(scratch / "zero.bin", std::string(2048, '\0') + ipl.substr(2048));
    // Without a list of values, with_paths uses the example ones, which give no warning
    // themselves; what is printed below comes from the template alone.
    auto values = with_paths("rom.raw", "out.iso");
    // Options must stand before the ROM path; words after the eleventh argument are ignored
    // instead.
    values.insert(values.begin(), {"--ipl", "zero.bin"});
    const auto result = run_tool(scratch.path(), values);
    EXPECT_EQ(result.status, 0);
    // Two warnings come of one zero block, as the 32 bytes at 0 lie in it as well. The ID text at
    // 0x820 lies past the 2048 (0x800) zeros and is kept from ipl, so no warning about it is
    // expected, nor one about a short template, as the file still has 5000 bytes.
    EXPECT_EQ(result.errors, "quarlow: warning: the first block of the boot area, which the "
                             "system card checks, is all zero: no disc boots from it\n"
                             "quarlow: warning: the 32 bytes at 0 are not the notice Mednafen "
                             "looks for: it opens its CD player (man quarlow)\n");
}

// The steps share one folder and depend on their order: out.iso starts as a marker, is replaced by
// the first good run and then removed, and ipl.bin is made useless until the quiet runs need it
// again.
TEST_F(Folder, OptionsComeBeforeTheArguments) {
    // This text is no image, so finding it unchanged later proves that the strict run did not
    // touch the file.
    write_file(scratch / "out.iso", "last good image");
    // Both lists are taken by value, so the options can be extended in place and returned without
    // changing a list of the caller's.
    const auto with = [](std::vector<std::string> options, std::vector<std::string> arguments) {
        options.insert(options.end(), arguments.begin(), arguments.end());
        return options;
    };
    // The strict mode stops at any warning before anything is written.
    const auto strict =
        run(with({"--strict"},
                 with_paths("rom.raw", "out.iso",
                            {"3", "4000", "E000", "0", "1", "2", "3", "4", "HELLO", "extra"})));
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(after_title(strict.output), "");
    // Takes the last line only. The text ends with a newline at size - 1, so the search goes back
    // from size - 2 to the newline before the last line, and + 1 steps past it. With a single line
    // rfind finds nothing, and npos + 1 is 0, which gives the whole text.
    EXPECT_EQ(strict.errors.substr(strict.errors.rfind('\n', strict.errors.size() - 2) + 1),
              "quarlow: the strict mode stopped the run at 3 warnings; nothing was written\n");
    EXPECT_EQ(read_file(scratch / "out.iso"), "last good image");
    // Without a warning it changes nothing.
    const auto clean = run(with({"--strict"}, with_paths("rom.raw", "out.iso")));
    EXPECT_EQ(clean.status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));

    // The template by its path; a stray ipl.bin in the working folder is not taken.
    std::filesystem::create_directory(scratch / "toolchain");
    write_file(scratch / "toolchain" / "boot.bin", ipl);
    // Five bytes that would give a different boot area, and a warning, if the tool read them in
    // place of the file that --ipl names.
    write_file(scratch / "ipl.bin", "stray");
    // The strict step left a correct image here. Without this removal the comparison below would
    // pass even if the next run wrote nothing.
    std::filesystem::remove(scratch / "out.iso");
    const auto by_path =
        run(with({"--ipl", "toolchain/boot.bin"}, with_paths("rom.raw", "out.iso")));
    EXPECT_EQ(by_path.status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));
    expect_failure(run(with({"--ipl", "missing.bin"}, with_paths("rom.raw", "new.iso"))),
                   "missing.bin not found\n", "quarlow: missing.bin: No such file or directory\n");
    // A template named with --ipl is protected as ipl.bin is: naming it as the image must fail
    // before it is written over.
    expect_failure(
        run(with({"--ipl", "toolchain/boot.bin"}, with_paths("rom.raw", "toolchain/boot.bin"))),
        "can't create toolchain/boot.bin\n",
        "quarlow: toolchain/boot.bin: the image would go into toolchain/boot.bin, "
        "which it is made from\n");

    // Quiet: no title, and a good run prints nothing at all; failures as ever.
    write_file(scratch / "ipl.bin", ipl);
    // This run names no template, so it needs the ipl.bin that was just put back in place of the
    // stray one.
    const auto quiet = run(with({"--quiet"}, with_paths("rom.raw", "quiet.iso")));
    EXPECT_EQ(quiet.status, 0);
    // The raw output is compared, not what follows the title, so a title printed in spite of
    // --quiet fails here.
    EXPECT_EQ(quiet.output, "");
    EXPECT_TRUE(same_bytes(read_file(scratch / "quiet.iso"), example_image()));
    // The two options work together, and --quiet holds back neither the message on standard output
    // nor the reason on standard error.
    const auto failed = run(with({"--quiet", "--strict"}, with_paths("missing.raw", "quiet.iso")));
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.output, "missing.raw not found\n");
    EXPECT_EQ(failed.errors, "quarlow: missing.raw: No such file or directory\n");
}

// usage and help say which texts must follow the title. With help set, usage is not looked at,
// because the help text has to begin with the usage text.
struct UsageCase {
    std::vector<std::string> arguments;
    int status;
    bool usage;              // the usage text after the title, or nothing at all
    bool help;               // and after it, what else to know
    std::string errors = ""; // on standard error
};

TEST_F(Folder, PrintsUsageAndFailsUnlessTheUsageWasAskedFor) {
    // One argument short of the eleven needed: the program name is missing. The count alone makes
    // it fail, as the values are good.
    const std::vector<std::string> ten = {"rom.raw", "out.iso", "5", "4000", "4070",
                                          "0",       "1",       "2", "3",    "4"};
    // Asking for help, or giving no arguments at all, is status 0; a wrong count or a bad option
    // is status 1. --help wins over an argument after it, and --version prints nothing beyond the
    // title. An option that needs a file is refused when it is the last word, even after a good
    // option.
    const UsageCase cases[] = {
        {{}, 0, true, false},
        {{"--help"}, 0, true, true},
        {{"-h"}, 0, true, true},
        {{"--version"}, 0, false, false},
        {{"rom.raw"}, 1, true, false},
        {{"--help", "out.iso"}, 0, true, true},
        {{"--verbose"}, 1, true, false, "quarlow: --verbose: no such option\n"},
        {{"--strict", "--ipl"}, 1, true, false, "quarlow: --ipl: the option needs a file\n"},
        {ten, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = run(c.arguments);
        EXPECT_EQ(result.status, c.status);
        const auto text = after_title(result.output);
        if (!c.help) {
            EXPECT_EQ(text, c.usage ? usage_text : "");
        } else {
            // rfind with position 0 can match only at the start, so this asks whether the text
            // begins with the usage text, without searching the rest of it.
            EXPECT_EQ(text.rfind(usage_text, 0), 0u) << text;
            for (const char* told :
                 {"decimal", "hexadecimal", "ipl.bin", "working folder", "16 bytes", "--strict",
                  "--ipl FILE", "--quiet", "--symbol NAME", "--depfile FILE", "--version",
                  "quarlow-info"}) {
                // The search starts behind the usage text, so a word that appears only there does
                // not count as explained.
                EXPECT_NE(text.find(told, usage_text.size()), std::string::npos) << told;
            }
            // It ends with where to read more: the manual page and the guide.
#if defined(_WIN32)
            const std::string more = "More in the guide, doc\\guide.md beside quarlow.exe.\n";
#else
            const std::string more =
                "More in man quarlow, and in the guide: doc/guide.md in the source, which the .deb "
                "installs\nas /usr/share/doc/quarlow/doc/guide.md (cmake --install: "
                "PREFIX/share/doc/quarlow/doc/).\n";
#endif
            EXPECT_TRUE(text.ends_with(more)) << text;
        }
        EXPECT_EQ(result.errors, c.errors);
        // rom.raw and ipl.bin are there for every case, so an out.iso or a leftover file in this
        // list means that a run which should only print text wrote something.
        EXPECT_EQ(list_folder(scratch.path()), (std::vector<std::string>{"ipl.bin", "rom.raw"}));
    }
}

// One run that must fail: the files to take away first, the two paths to pass, and the text
// expected on each of the two output streams.
struct FailureCase {
    const char* what;
    std::vector<std::string> files_removed;
    std::string rom_path;
    std::string image_path;
    std::string message;
    std::string reason; // the line on standard error
};

// A failed run must leave the folder as it was, whatever the cause. When both inputs are missing,
// the ROM is the one reported. Naming an input as the image is refused with a reason of its own,
// and a missing folder is named in full, as nowhere/at/all, not just its first missing part.
TEST_F(Folder, ReportsMissingFilesAndLeavesTheOutputAlone) {
    const std::string missing = "No such file or directory\n";
    const FailureCase cases[] = {
        {"missing ROM",
         {},
         "missing.raw",
         "out.iso",
         "missing.raw not found\n",
         "quarlow: missing.raw: " + missing},
        {"missing ROM and template",
         {"ipl.bin"},
         "missing.raw",
         "out.iso",
         "missing.raw not found\n",
         "quarlow: missing.raw: " + missing},
        {"missing template",
         {"ipl.bin"},
         "rom.raw",
         "out.iso",
         "ipl.bin not found\n",
         "quarlow: ipl.bin: No such file or directory: without --ipl FILE, the boot-area template "
         "is read from the working folder, " +
             scratch.path().string() + "\n"},
        {"folder that does not exist",
         {},
         "rom.raw",
         "nowhere/out.iso",
         "can't create nowhere/out.iso\n",
         "quarlow: nowhere/out.iso: the folder nowhere does not exist\n"},
        {"folders that do not exist",
         {},
         "rom.raw",
         "nowhere/at/all/out.iso",
         "can't create nowhere/at/all/out.iso\n",
         "quarlow: nowhere/at/all/out.iso: the folder nowhere/at/all does not exist\n"},
        {"empty image path", {}, "rom.raw", "", "can't create \n", "quarlow: : " + missing},
        {"the ROM as the image",
         {},
         "rom.raw",
         "rom.raw",
         "can't create rom.raw\n",
         "quarlow: rom.raw: the image would go into its own ROM\n"},
        {"the template as the image",
         {},
         "rom.raw",
         "ipl.bin",
         "can't create ipl.bin\n",
         "quarlow: ipl.bin: the image would go into ipl.bin, which it is made from\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases remove the template, so it is written again for each one; only then are
        // the case's own files taken away.
        write_file(scratch / "ipl.bin", ipl);
        write_file(scratch / "out.iso", "last good image");
        for (const auto& name : c.files_removed) {
            std::filesystem::remove(scratch / name);
        }
        // Listed after the removals, so the comparison below shows only what the run itself added
        // or deleted, such as a half-written file.
        const auto before = list_folder(scratch.path());
        expect_failure(run(with_paths(c.rom_path, c.image_path)), c.message, c.reason);
        EXPECT_EQ(list_folder(scratch.path()), before);
        EXPECT_EQ(read_file(scratch / "out.iso"), "last good image");
        // One case names the ROM as the image, so the ROM's bytes need checking as well as the
        // message.
        EXPECT_TRUE(same_bytes(read_file(scratch / "rom.raw"), rom));
        // Two cases take the template away, and there is nothing to compare then. If a run deleted
        // it in another case, the comparison of the listings has already failed.
        if (std::filesystem::exists(scratch / "ipl.bin")) {
            EXPECT_TRUE(same_bytes(read_file(scratch / "ipl.bin"), ipl));
        }
    }
    // After -- a ROM may be named like an option.
    auto named_like_an_option = with_paths("--help", "out.iso");
    named_like_an_option.insert(named_like_an_option.begin(), "--");
    // Without the -- this word would print the help and give status 0. Here it must be taken as a
    // file name and fail as any missing ROM does.
    expect_failure(run(named_like_an_option), "--help not found\n", "quarlow: --help: " + missing);
    EXPECT_EQ(read_file(scratch / "out.iso"), "last good image");
}

// The ROM lies in the fixture's folder, beside a good ipl.bin, while the tool runs in another,
// empty folder. If it looked beside the ROM it would find a template, and the expected failure
// would not come.
TEST_F(Folder, LooksForTheTemplateInTheWorkingFolderOnly) {
    const Scratch work;
    // The reason says where it looked, and how to name another template.
    expect_failure(run_tool(work.path(), with_paths((scratch / "rom.raw").string(), "out.iso")),
                   "ipl.bin not found\n",
                   "quarlow: ipl.bin: No such file or directory: without --ipl FILE, the boot-area "
                   "template is read from the working folder, " +
                       work.path().string() + "\n");
    // The image path is relative to this folder, so an image or a temporary file left by the
    // failed run would show here.
    EXPECT_TRUE(list_folder(work.path()).empty());
    // A template named is told of as any input.
    auto named = with_paths((scratch / "rom.raw").string(), "out.iso");
    // The longer reason about the working folder belongs to the default template; with --ipl it
    // would mislead, so the plain one is expected.
    named.insert(named.begin(), {"--ipl", "boot.bin"});
    expect_failure(run_tool(work.path(), named), "boot.bin not found\n",
                   "quarlow: boot.bin: No such file or directory\n");
}

// Comparing path texts would not notice these links: the names differ, yet writing to them would
// change the ROM or the template.
TEST_F(Folder, NeverWritesTheImageIntoAnInputByAnyName) {
#if !defined(_WIN32)
    // Other names for the inputs: a hard link to the ROM, a symbolic link to the template.
    std::filesystem::create_hard_link(scratch / "rom.raw", scratch / "rom-link.raw");
    // The target is relative, so it is resolved from the link's own folder, where ipl.bin lies.
    std::filesystem::create_symlink("ipl.bin", scratch / "ipl-link.bin");
    const std::vector<std::string> files{"ipl-link.bin", "ipl.bin", "rom-link.raw", "rom.raw"};
    for (const std::string name : {"rom-link.raw", "ipl-link.bin"}) {
        SCOPED_TRACE(name);
        const auto result = run(with_paths("rom.raw", name));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(after_title(result.output), "can't create " + name + "\n");
        EXPECT_TRUE(same_bytes(read_file(scratch / "rom.raw"), rom));
        EXPECT_TRUE(same_bytes(read_file(scratch / "ipl.bin"), ipl));
        // Both links and both inputs must still be listed, with no temporary file beside them.
        EXPECT_EQ(list_folder(scratch.path()), files);
    }
#else
    GTEST_SKIP() << "links need a privilege on Windows";
#endif
}

// Kept outside the test for its length. It is expected when the template ends before 0x86A, as the
// rest of the boot area is then zeros in place of the text.
const std::string no_id_text = "quarlow: warning: the ID text at 0x820 is not the system card's, "
                               "from byte 0x820 on: no disc boots (man quarlow)\n";

// The sizes lie on both sides of the limits: templates longer than, equal to and shorter than a
// boot area, and ROMs of nothing, one byte, exactly one block and one byte more. The arguments
// always ask for 5 blocks, more than any of these ROMs has, so each case warns about the end of
// the image.
TEST_F(Folder, HandlesEmptyRomsAndShortTemplates) {
    struct SizeCase {
        std::size_t template_size;
        std::size_t rom_size;
    };
    // The image ends with zeros to the end of its last block; a ROM of whole blocks needs none.
    for (const auto c : {SizeCase{5000, 0}, SizeCase{100, 3000}, SizeCase{0, 1},
                         SizeCase{4096, 2048}, SizeCase{4096, 2049}}) {
        SCOPED_TRACE(testing::Message() << c.template_size << " " << c.rom_size);
        // A prefix of the fixture's template, so one of 100 bytes still has its first 32, and only
        // the empty one loses them.
        const auto small_ipl = ipl.substr(0, c.template_size);
        const auto small_rom = rom.substr(0, c.rom_size);
        write_file(scratch / "ipl.bin", small_ipl);
        write_file(scratch / "small.raw", small_rom);
        const auto result = run_tool(scratch.path(), with_paths("small.raw", "out.iso"));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(after_title(result.output), "");
        // Rounds up to whole blocks: 0 bytes give 0, 1 and 2048 give 1, and 2049 and 3000 give 2.
        const std::size_t blocks = (c.rom_size + 2047) / 2048;
        // Each part adds one warning or nothing, in the order the tool prints them. For 100 and
        // 3000 bytes: 3996 bytes of the boot area are zero, the ID text is missing, and the image
        // holds 2 blocks; the first block is not all zero and the 32 bytes are there. The empty
        // template gives all five. The load ends at (2 + 5) * 2048 = 14336 in every case.
        EXPECT_EQ(result.errors,
                  (c.template_size >= 4096
                       ? ""
                       : "quarlow: warning: ipl.bin has " + std::to_string(c.template_size) +
                             " bytes, fewer than the 4096 of a boot area; the other " +
                             std::to_string(4096 - c.template_size) +
                             " bytes of the boot area are zero\n") +
                      (c.template_size > 0 ? ""
                                           : "quarlow: warning: the first block of the boot "
                                             "area, which the system card checks, is all zero: "
                                             "no disc boots from it\n") +
                      (c.template_size >= 0x86A ? "" : no_id_text) +
                      (c.template_size >= 32 ? ""
                                             : "quarlow: warning: the 32 bytes at 0 are not the "
                                               "notice Mednafen looks for: it opens its CD "
                                               "player (man quarlow)\n") +
                      (blocks >= 5 ? ""
                                   : "quarlow: warning: the blocks to load end at byte 14336, "
                                     "past the end of the image, which holds " +
                                         std::to_string(blocks) + " block" +
                                         (blocks == 1 ? "" : "s") + " from block 2 on\n"));
        const auto image = read_file(scratch / "out.iso");
        // An empty ROM gives the bare boot area of 4096 bytes, one byte gives 6144, and 2049 bytes
        // give 8192.
        EXPECT_EQ(image.size(), 4096 + (c.rom_size + 2047) / 2048 * 2048);
        EXPECT_TRUE(
            same_bytes(image, expected_image(small_ipl, small_rom, example_block, hello_field)));
    }
}

// The names go in as UTF-8 bytes, and must reach the file system and the name field without being
// converted or rejected.
TEST_F(Folder, TakesPathsAndNamesAsBytes) {
    const std::u8string rom_name = u8"r\u00f4m-\u0416.raw";
    const std::u8string image_name = u8"\u65e5\u672c-image.iso";
    const std::u8string program_name = u8"\u00c9T\u00c9";
    // A path made from a u8string is read as UTF-8 on every platform; from a std::string, Windows
    // would use its own narrow encoding and might create a file of another name.
    write_file(scratch.path() / rom_name, rom);
    auto values = example_values;
    // The program name is the last of the nine values. The copy is byte by byte, as char8_t text
    // does not convert to std::string by itself.
    values.back() = std::string(program_name.begin(), program_name.end());
    const auto result = run(with_paths(std::string(rom_name.begin(), rom_name.end()),
                                       std::string(image_name.begin(), image_name.end()), values));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(after_title(result.output), "");
    // The name takes 5 bytes, two for each accented letter and one for the T, and 17 zeros
    // complete the 22. The T can follow \x89 directly because it is no hexadecimal digit.
    EXPECT_TRUE(
        read_file(scratch.path() / image_name) ==
        expected_image(ipl, rom, example_block, "\xc3\x89T\xc3\x89"s + std::string(17, '\0')));
}

} // namespace

namespace {

// The first file is a finished image in every case; what lies at the second path decides whether
// the run is refused or only warned about.
struct SwapCase {
    const char* what;
    std::string rom;   // the file named as the ROM
    std::string image; // the file named as the image: a ROM, an image, empty, or none
    bool refused;
};

// A run is refused only when it would destroy something that looks like a ROM. If the target is
// absent, empty or itself an image, the tool writes it and warns.
TEST_F(Folder, RefusesToWriteOverARomNamedAsTheImageOfAnImage) {
    // ASSERT, not EXPECT: the cases read game.iso, and would fail for a misleading reason without
    // it.
    ASSERT_EQ(run(with_paths("rom.raw", "game.iso")).status, 0);
    // An image of a template without the ID text: the parameter block tells it.
    write_file(scratch / "filler.bin", test_bytes(4096, 9));
    // The missing ID text brings a warning, not a failure, so this run still has to end with
    // status 0 and leave plain.iso for the second case.
    auto filler = with_paths("rom.raw", "plain.iso");
    filler.insert(filler.begin(), {"--ipl", "filler.bin"});
    ASSERT_EQ(run_tool(scratch.path(), filler).status, 0);
    // The order matters: the last case writes over plain.iso, which the second needs as an image
    // without the ID text.
    const SwapCase cases[] = {
        {"an image and a ROM", "game.iso", "rom.raw", true},
        {"an image without the ID text and a ROM", "plain.iso", "rom.raw", true},
        {"an image and no file", "game.iso", "new.iso", false},
        {"an image and an empty file", "game.iso", "empty.iso", false},
        {"two images", "game.iso", "plain.iso", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(scratch / "empty.iso", "");
        std::filesystem::remove(scratch / "new.iso");
        // Holds the target's old bytes for the refused cases; a target that does not exist counts
        // as empty, since reading it would make no sense.
        const std::string before =
            std::filesystem::exists(scratch / c.image) ? read_file(scratch / c.image) : "";
        const auto result = run_tool(scratch.path(), with_paths(c.rom, c.image));
        // The refusal and the warning share these words, and go on differently after them.
        const std::string named = "'" + c.rom + "', given as the ROM, is a data track";
        if (c.refused) {
            expect_failure(result, "can't create " + c.image + "\n",
                           "quarlow: " + c.image + ": " + named + ", and '" + c.image +
                               "' is none: the two look swapped, and '" + c.image +
                               "' would be lost; to make an image of '" + c.rom +
                               "' all the same, remove '" + c.image +
                               "' first or name another image\n");
            EXPECT_EQ(read_file(scratch / c.image), before);
        } else {
            EXPECT_EQ(result.status, 0);
            // Only the start is compared, as other warnings about the values or the boot area may
            // follow this one.
            EXPECT_EQ(result.errors.rfind("quarlow: warning: " + named +
                                              " already: are the ROM and the image swapped?\n",
                                          0),
                      0u)
                << result.errors;
        }
    }
    // The ROM itself is never the worse for it.
    EXPECT_TRUE(same_bytes(read_file(scratch / "rom.raw"), rom));
}

} // namespace
