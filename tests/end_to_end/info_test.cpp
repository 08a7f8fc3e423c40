// quarlow-info as its users see it: an image in, its fields, warnings and rebuild command out.
#include "end_to_end/info_fixture.hpp"

namespace {

using namespace quarlow_test;

// The fixture's 10,000-byte ROM after the 4096-byte template makes 14,096 bytes, and the report
// counts 14,336, 7 blocks of 2048, so the image is filled up to a whole block. The whole output is
// compared at once, so one added line, a warning for instance, fails the test.
TEST_F(Info, PrintsEveryFieldAndTheCommandThatRebuildsTheImage) {
    make("game.iso", example_values);
    const auto result = run_info_tool(scratch.path(), {"game.iso"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(
        result.output,
        "image         game.iso\n" + example_report_fields +
            "to rebuild it, with ipl.bin its first 4096 bytes and rom.raw the rest:\n"
            "quarlow 'rom.raw' 'rebuilt.iso' '5' '4000' '4070' '0' '1' '2' '3' '4' 'HELLO'\n");
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"game.iso", "ipl.bin", "rom.raw"}))
        << "it writes no file";
}

// One image to make, report on and rebuild. rom_size says how many bytes of the fixture's
// 10,000-byte ROM go in, and a larger number would still give 10,000, since substr stops at the
// end. values holds the nine arguments that follow the two file names on quarlow's command line.
struct RebuildCase {
    const char* what;
    std::string image;
    std::size_t rom_size;
    std::vector<std::string> values;
};

// Round trip: quarlow makes an image, quarlow-info prints a command for it, and a shell runs that
// command on the image's own two parts. Comparing the bytes at the end shows that the quoting, the
// number formats and the name all survive the shell.
TEST_F(Info, ItsRebuildCommandGivesTheImageAgainByteForByte) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no POSIX shell to run the command in";
#endif
    // The cases share one scratch folder, so their order counts. The fourth makes an image called
    // rebuilt.iso, which stays there, and from then on the printed command has to name
    // rebuilt-2.iso.
    const RebuildCase cases[] = {
        {"the common example", "game.iso", 10000, example_values},
        {"quotes, spaces and shell characters",
         "my game's image.iso",
         10000,
         {"1", "4000", "4000", "0", "1", "2", "3", "4", "IT'S \"$HOME\" \\ `x`"}},
        {"control bytes, a line feed, UTF-8 and bytes that are none",
         "odd.iso",
         2048,
         {"2", "e0a0", "E0A0", "7", "6", "5", "4", "3", "A\x1b[31mB\nC\xff\x01\xc3\xa9"}},
        {"the image's own name", "rebuilt.iso", 10000, example_values},
        {"a long name, wrapped values and an empty ROM",
         "wrapped.iso",
         0,
         {"300", "$4000", "4070h", "-1", "0x80", " 7", "128", "zz", "TWENTY-LETTERS-NAME!"}},
        {"an empty name", "empty-name.iso", 1, {"0", "0", "0", "0", "0", "0", "0", "0", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This has to come before make, which reads rom.raw from the folder; otherwise the image
        // would hold the previous case's ROM.
        write_file(scratch / "rom.raw", rom.substr(0, c.rom_size));
        make(c.image, c.values);
        const auto result = run_info_tool(scratch.path(), {c.image});
        ASSERT_EQ(result.status, 0) << result.output;
        // The command is the last line printed, and it never writes the image it was read from.
        const auto at = result.output.find("\nquarlow ");
        // Without this stop, npos + 1 would wrap to 0 and the whole report would be taken for the
        // command and handed to the shell.
        ASSERT_NE(at, std::string::npos) << result.output;
        const auto command = result.output.substr(at + 1);
        // The first line feed must be the last character, so the command is a single line. In the
        // case whose name has a line feed between B and C, this means that the command must write
        // that byte in some other form.
        EXPECT_EQ(command.find('\n'), command.size() - 1) << command;
        // Nor a file there, as the image of an earlier case.
        const std::string rebuilt =
            fs::exists(scratch / "rebuilt.iso") ? "rebuilt-2.iso" : "rebuilt.iso";
        // The spaces and quotes around the name pin it as a whole argument, so that a longer name
        // that merely contains it does not match.
        EXPECT_NE(command.find(" '" + rebuilt + "' "), std::string::npos) << command;

        const auto image = read_file(scratch / c.image);
        // A new folder for each case holds nothing but the two parts the command reads, so the
        // rebuilt file can't be confused with the image it came from.
        const Scratch parts;
        write_file(parts / "ipl.bin", image.substr(0, 4096));
        // The ROM part is cut from the image and so includes the fill at its end: 10,240 bytes in
        // the first case, not 10,000. Quarlow has nothing to add to it, and the image comes out at
        // the same length.
        write_file(parts / "rom.raw", image.substr(4096));
        EXPECT_EQ(run_shell(parts.path(), command), 0) << command;
        EXPECT_TRUE(same_bytes(read_file(parts / rebuilt), image)) << command;
    }
}

// The steps build on each other: each adds one more taken name to the working folder and expects
// the command to move on to the next number, from rebuilt.iso up to rebuilt-4.iso.
TEST_F(Info, ItsRebuildCommandNamesNoFileThatIsThereWhereItIsPrinted) {
    // What is in the working folder at the names the command would write: a file, a link to
    // nothing, a folder; and an image of that name elsewhere.
    make("game.iso", example_values);
    fs::create_directory(scratch / "sub");
    fs::copy_file(scratch / "game.iso", scratch / "sub" / "rebuilt.iso");
    // Begins with the quote that closes the image's name, so that a test can append it straight
    // after the expected file name.
    const std::string rest = "' '5' '4000' '4070' '0' '1' '2' '3' '4' 'HELLO'\n";
    // Runs the tool twice, for lines and for JSON, and checks that both give the same command. The
    // JSON string has no line feed at its end, hence the one added for the comparison. The checks
    // are EXPECT, because a lambda that returns a value can't use ASSERT.
    const auto command_of = [&](const std::string& image) {
        const auto result = run_info_tool(scratch.path(), {image});
        EXPECT_EQ(result.status, 0) << result.errors;
        const auto at = result.output.find("\nquarlow ");
        // When no command was printed, an empty string comes back, and the caller's comparison
        // then fails with a readable message.
        const std::string command = at == std::string::npos ? "" : result.output.substr(at + 1);
        Json report;
        EXPECT_TRUE(parse_json(run_info_tool(scratch.path(), {"--json", image}).output, report));
        EXPECT_EQ(report["rebuild"].string + "\n", command);
        return command;
    };
    EXPECT_EQ(command_of("game.iso"), "quarlow 'rom.raw' 'rebuilt.iso" + rest);
    // Nothing in the working folder is called rebuilt.iso yet. The name is passed over because the
    // image itself has it, although in another folder.
    EXPECT_EQ(command_of("sub/rebuilt.iso"), "quarlow 'rom.raw' 'rebuilt-2.iso" + rest);
    write_file(scratch / "rebuilt.iso", "the user's");
    EXPECT_EQ(command_of("game.iso"), "quarlow 'rom.raw' 'rebuilt-2.iso" + rest);
#if !defined(_WIN32)
    // A check that follows links would find nothing here and call the name free, so the tool has
    // to look at the link itself.
    fs::create_symlink("nowhere.iso", scratch / "rebuilt-2.iso");
#else
    write_file(scratch / "rebuilt-2.iso", "");
#endif
    fs::create_directory(scratch / "rebuilt-3.iso");
    // Three names are now taken, by a file, by a link or an empty file, and by a folder, so the
    // first free one is rebuilt-4.iso.
    EXPECT_EQ(command_of("game.iso"), "quarlow 'rom.raw' 'rebuilt-4.iso" + rest);
    EXPECT_EQ(read_file(scratch / "rebuilt.iso"), "the user's");
}

// One image and the exact warnings expected of it, in order. An empty list means that the report
// must have none.
struct WarningCase {
    const char* what;
    std::size_t rom_size;
    std::vector<std::string> values;
    std::size_t cut; // bytes cut from the end of the image quarlow made
    std::vector<std::string> warnings;
};

// Every case is read twice, plainly and with --strict. The option may change the exit status but
// not a byte of the output.
TEST_F(Info, WarnsOnlyWhereTheFactIsCertain) {
    // The figures follow from the values. A 3000-byte ROM fills 2 blocks, while 10 blocks from
    // block 2 end at 12 * 2048 = 24576. Two blocks at $3000 are $1000 bytes, so they reach $3FFF.
    // Cutting 240 bytes leaves 2048 - 240 = 1808 in the last block, which is the image without its
    // fill: 14,096 bytes. Register value 255 added to $80 wraps round to bank $7F.
    const WarningCase cases[] = {
        {"a clean image", 10000, example_values, 0, {}},
        {"blocks to load past the end",
         3000,
         {"10", "4000", "4000", "0", "1", "2", "3", "4", "X"},
         0,
         {"warning: the blocks to load end at byte 24576, past the end of the image, which "
          "holds 2 blocks from block 2 on"}},
        {"a load the boot loader cannot make",
         10000,
         {"0", "4000", "4000", "0", "1", "2", "3", "4", "X"},
         0,
         {"warning: BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + "
          "$3000, $7000, outside the boot area's sector 1 at $3000 to $37FF"}},
        {"a load outside the window, and a start outside the load",
         10000,
         {"2", "3000", "E000", "0", "1", "2", "3", "4", "X"},
         0,
         {"warning: the 2 blocks to load at $3000 reach $3FFF, outside $4000 to $DFFF, the "
          "window that MPR2 to MPR6 map",
          "warning: StartAddress $E000 lies outside what is loaded, $3000 to $3FFF"}},
        {"a short last block, as earlier versions made",
         10000,
         {"1", "4000", "4000", "0", "1", "2", "3", "4", "X"},
         240,
         {"warning: the last block is short, 1808 of 2048 bytes, and software that counts "
          "whole blocks leaves it out"}},
        {"register values that select no CD-ROM RAM bank",
         10000,
         {"1", "4000", "4000", "7", "8", "2", "3", "255", "X"},
         0,
         {"warning: MPR3 is 8; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87",
          "warning: MPR6 is 255, bank $7F of the Super System Card's RAM: the disc needs System "
          "Card 3.0, which alone has it"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(scratch / "rom.raw", rom.substr(0, c.rom_size));
        make("out.iso", c.values);
        const auto image = read_file(scratch / "out.iso");
        // A cut of 0 writes the image back as it was, so the same step serves all the cases.
        write_file(scratch / "out.iso", image.substr(0, image.size() - c.cut));

        const auto plain = run_info_tool(scratch.path(), {"out.iso"});
        EXPECT_EQ(plain.status, 0) << "warnings alone do not fail a plain call";
        // The complete list is compared, so a warning too many fails as surely as one too few.
        EXPECT_EQ(warning_lines(plain.output), c.warnings);
        const auto strict = run_info_tool(scratch.path(), {"--strict", "out.iso"});
        EXPECT_EQ(strict.status, c.warnings.empty() ? 0 : 1);
        EXPECT_EQ(strict.output, plain.output);
    }

    // A first block of zeros, which no system card boots from.
    write_file(scratch / "ipl.bin", std::string(2048, '\0') + ipl.substr(2048));
    // The changed template takes effect here, since make runs quarlow on the ipl.bin now in the
    // folder. One cause gives two warnings: the zeros also cover the 32 bytes at offset 0.
    make("blank.iso", example_values);
    const auto blank = run_info_tool(scratch.path(), {"--strict", "blank.iso"});
    EXPECT_EQ(blank.status, 1);
    EXPECT_EQ(warning_lines(blank.output),
              (std::vector<std::string>{"warning: the first block of the boot area, which the "
                                        "system card checks, is all zero: no disc boots from it",
                                        "warning: the 32 bytes at 0 are not the notice "
                                        "Mednafen looks for: it opens its CD player (man "
                                        "quarlow)"}));
}

// The image is put together by hand, because it has to hold fields that a quarlow command can't
// set. The report still ends with status 0: an image that can't be rebuilt is no failure.
TEST_F(Info, SaysWhyNoCommandRebuildsAnImageMadeOtherwise) {
    // A boot area as other tools make it: another first block, an opening picture and sound,
    // a mode byte that loads and plays them, and bytes after the name.
    std::string area = ipl;
    // The s suffix keeps the zero bytes. As a plain C string the literal would end at its first
    // byte and give an empty block.
    const auto block = "\x00\x00\x03\x04\x00\x40\x70\x40\x00\x01\x02\x03\x04\x63"
                       "\x00\x12\x34\x05\x00\x10\x00\x20\x00\x06\x0e\x00\x00\x00\x00\x00\x00\x01"s;
    // Both replacements put in as many bytes as they take out, 32 here and 22 for the name field,
    // so the area stays 4096 bytes long and nothing behind them moves.
    area.replace(2048, 32, block);
    area.replace(2154, 22, "A \"GAME\"\x01\x00\x00JUNK"s + std::string(7, '\0'));
    write_file(scratch / "other.iso", area + std::string(10240, '\0'));

    const auto result = run_info_tool(scratch.path(), {"other.iso"});
    EXPECT_EQ(result.status, 0);
    // Block numbers at an end are inclusive: palettes at 4660, one block at 4661 and 5 more end at
    // 4666, and 6 blocks from 8192 end at 8197. The sound's 12288 bytes last 1.536 seconds at
    // 16000 Hz, which is two samples a byte. ProgramName stops at the first zero byte, while the
    // name field shows all 22 bytes.
    EXPECT_EQ(
        result.output,
        "image         other.iso\n"
        "size          14336 bytes, 7 whole blocks of 2048 bytes\n"
        "FirstBlock    3\n"
        "BlockToLoad   4: blocks 3 to 6, 8192 bytes\n"
        "LoadAddress   0x4000\n"
        "StartAddress  0x4070\n" +
            first_five_banks +
            "ModeByte      0x63\n"
            "  bit 0       1: opening picture loaded\n"
            "  bit 1       1: opening sound loaded\n"
            "  bit 5       1: background display off\n"
            "  bit 6       1: sound not played\n"
            "  bit 7       0: sound not repeated\n"
            "graphics      palettes from block 4660, block 4661 to video memory $0000, then 5 "
            "blocks to video memory $1000\n"
            "ADPCM         6 blocks from block 8192 at rate 14, not played\n"
            "  length      12288 bytes, 1.536 seconds at 16000 Hz\n"
            "bytes 14-31   in use:\n"
            "  picture     block 4660, 5 blocks, to video memory address 0x1000\n"
            "  sound       block 8192, 6 blocks, sampling rate 14\n"
            "  reserved    00 00 00 00 00 00 01\n"
            "ProgramName   \"A \\\"GAME\\\"\\x01\"\n"
            "name field    \"A \\\"GAME\\\"\\x01\\x00\\x00JUNK\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
            "\"\n"
            "warning: the opening graphics end at block 4666, past the end of the image, which "
            "holds 7 blocks\n"
            "warning: the opening ADPCM ends at block 8197, past the end of the image, which holds "
            "7 blocks\n"
            "no quarlow command rebuilds this image: FirstBlock is 3, not 2; ModeByte is 0x63, "
            "not 0x40; bytes 14 to 31 of the boot parameter block are not zero; the name field "
            "holds more than a name and zeros.\n");
}

TEST_F(Info, ReadsAStreamToItsEnd) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no FIFOs";
#else
    make("game.iso", example_values);
    // Has to succeed before the writer starts; otherwise write_file could create an ordinary file
    // of that name, and the test would pass without any stream.
    ASSERT_EQ(mkfifo((scratch / "image.fifo").c_str(), 0600), 0);
    const auto image = read_file(scratch / "game.iso");
    // Opening a FIFO to write waits until someone opens it to read, so the writing needs a thread
    // of its own while the tool runs.
    std::thread writer([&] { write_file(scratch / "image.fifo", image); });
    const auto result = run_info_tool(scratch.path(), {"image.fifo"});
    // Joined before any check, since destroying a thread that was not joined ends the whole
    // program.
    writer.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find("image         image.fifo\n" + example_report_fields),
              std::string::npos)
        << result.output;
#endif
}

// The keys of quarlow-info's JSON report, in the order its manual page lists them.
const std::vector<std::string> report_keys = {
    "image",
    "track",
    "size",
    "blocks",
    "short_block",
    "FirstBlock",
    "BlockToLoad",
    "LoadAddress",
    "StartAddress",
    "MPR2",
    "MPR3",
    "MPR4",
    "MPR5",
    "MPR6",
    "ModeByte",
    "OpeningPictureBlock",
    "OpeningPictureLength",
    "OpeningPictureAddress",
    "OpeningSoundBlock",
    "OpeningSoundLength",
    "OpeningSoundRate",
    "OpenMode",
    "background_display",
    "opening_graphics",
    "opening_adpcm",
    "Reserved",
    "ProgramName",
    "NameField",
    "table_area",
    "table_file",
    "warnings",
    "rebuildable",
    "not_rebuildable",
    "rebuild",
    "verified",
};

// The order is kept as the parser stored it, so comparing the result with report_keys checks the
// order of the keys as well as their names.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.object) {
        keys.push_back(key);
    }
    return keys;
}

// Arguments with the status and the two outputs they must give. It also serves for calls that
// succeed, which leave errors at its empty default.
struct InfoFailure {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors = "";
};

TEST_F(Info, TellsTheSameInJsonForScripts) {
    make("game.iso", example_values);
    const auto result = run_info_tool(scratch.path(), {"--json", "game.iso"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    Json report;
    ASSERT_TRUE(parse_json(result.output, report)) << result.output;
    EXPECT_EQ(keys_of(report), report_keys);
    // The numbers are doubles to match the parser's type. All are small whole numbers, which a
    // double holds exactly, so they can be compared for equality.
    const std::pair<const char*, double> numbers[] = {
        {"size", 14336},
        {"blocks", 7},
        {"short_block", 0},
        {"FirstBlock", 2},
        {"BlockToLoad", 5},
        {"LoadAddress", 0x4000},
        {"StartAddress", 0x4070},
        {"MPR2", 0},
        {"MPR3", 1},
        {"MPR4", 2},
        {"MPR5", 3},
        {"MPR6", 4},
        {"ModeByte", 0x40},
        {"OpeningPictureBlock", 0},
        {"OpeningSoundRate", 0},
    };
    for (const auto& [key, value] : numbers) {
        // Several of the expected values are 0, so the kind is checked too: it tells a real 0 from
        // a null or a string.
        EXPECT_EQ(report[key].kind, Json::Kind::number) << key;
        EXPECT_EQ(report[key].number, value) << key;
    }
    EXPECT_EQ(report["image"].string, "game.iso");
    EXPECT_EQ(report["track"].kind, Json::Kind::null);
    EXPECT_EQ(report["ProgramName"].string, "HELLO");
    // Two hex digits a byte: HELLO takes 10 and the 17 zero bytes after it 34, together the 44
    // digits of the 22-byte field. Reserved is 7 bytes, so 14 digits.
    EXPECT_EQ(report["NameField"].string, "48454c4c4f" + std::string(34, '0'));
    EXPECT_EQ(report["Reserved"].string, std::string(14, '0'));
    EXPECT_EQ(report["warnings"].kind, Json::Kind::array);
    EXPECT_TRUE(report["warnings"].array.empty());
    EXPECT_TRUE(report["rebuildable"].boolean);
    EXPECT_TRUE(report["not_rebuildable"].array.empty());
    EXPECT_EQ(report["rebuild"].string,
              "quarlow 'rom.raw' 'rebuilt.iso' '5' '4000' '4070' '0' '1' '2' '3' '4' 'HELLO'");

    // Warnings, a name past ASCII and one that no command of one line rebuilds.
    make("odd.iso", {"40", "4000", "4070", "9", "1", "2", "3", "4", "\xc3\x89T\xc3\x89\x01\n"});
    // 40 blocks are 81,920 bytes, more than the image holds and, from $4000, past $DFFF as well.
    // Those two warnings come first, which puts the one about MPR2 at index 2.
    const auto odd = run_info_tool(scratch.path(), {"--strict", "--json", "odd.iso"});
    EXPECT_EQ(odd.status, 1);
    ASSERT_TRUE(parse_json(odd.output, report)) << odd.output;
    EXPECT_EQ(report["ProgramName"].string, "\xc3\x89T\xc3\x89\x01\n");
    ASSERT_EQ(report["warnings"].array.size(), 3u);
    // In JSON the text comes without the "warning: " that begins the printed line.
    EXPECT_EQ(report["warnings"].array[2].string,
              "MPR2 is 9; the boot loader takes 0 to 7, the CD-ROM RAM banks $80 to $87");
    EXPECT_FALSE(report["rebuildable"].boolean);
    EXPECT_EQ(report["rebuild"].kind, Json::Kind::null);
    // It is the line feed at the very end that rules a command out. One inside a name is no
    // obstacle, as the B and C case of the rebuild test shows.
    ASSERT_EQ(report["not_rebuildable"].array.size(), 1u);
    EXPECT_EQ(report["not_rebuildable"].array[0].string,
              "its name ends in a line feed, which no command of one line gives");
    // JSON returns the name's bytes as they are; the printed line keeps the UTF-8 letters but
    // writes the control bytes as \x01 and \x0a.
    const auto lines = run_info_tool(scratch.path(), {"odd.iso"});
    EXPECT_NE(lines.output.find("ProgramName   \"\xc3\x89T\xc3\x89\\x01\\x0a\"\n"),
              std::string::npos)
        << lines.output;
}

// A raw Mode 1 sector for the data, as far as a reader looks: the sync pattern, the header with
// the address and mode 1, the 2048 bytes, then zeros where the EDC and the parity go.
std::string raw_sector(std::string_view data, unsigned address) {
    // Puts the two decimal digits into the two halves of a byte, so 47 becomes 0x47. It holds for
    // 0 to 99.
    const auto bcd = [](unsigned value) {
        return static_cast<char>((value / 10) << 4 | value % 10);
    };
    // Sector 0 of a disc has the address 00:02:00, 2 seconds of 75 frames each. Address 525
    // therefore becomes frame 675, written as 00:09:00.
    const unsigned frames = address + 150;
    std::string sector = "\x00"s + std::string(10, '\xff') + "\x00"s;
    sector += bcd(frames / 75 / 60);
    sector += bcd(frames / 75 % 60);
    sector += bcd(frames % 75);
    sector += '\x01';
    sector += data;
    // Sync, header and data come to 12 + 4 + 2048 = 2064 bytes, so 288 zeros follow. Data shorter
    // than a block would be filled up here too.
    sector.resize(2352, '\0');
    return sector;
}

// Cuts the image into blocks of 2048 bytes and wraps each as a raw sector, with addresses that
// rise by one from first_address. An empty image gives an empty track.
std::string raw_track(std::string_view image, unsigned first_address) {
    std::string track;
    for (std::size_t at = 0; at < image.size(); at += 2048) {
        track +=
            raw_sector(image.substr(at, 2048), first_address + static_cast<unsigned>(at / 2048));
    }
    return track;
}

// A sheet, the files to put beside it, and the text expected after "data track". files stays empty
// where the sheet needs no more than game.iso, which the test copies there itself.
struct SheetCase {
    const char* what;
    std::string sheet;
    std::vector<std::pair<std::string, std::string>> files; // names and bytes, beside the sheet
    std::string track;                                      // the report's "data track" line
};

// However the track is stored, the report must match that of the plain image in everything but the
// image's name and the track.
TEST_F(Info, ReadsTheFirstDataTrackOfACueSheetAsTheSystemCardDoes) {
    make("game.iso", example_values);
    const std::string image = read_file(scratch / "game.iso");
    // 300 sectors of 2352 bytes are 4 seconds of audio. With the pregap of 225 sectors, the data
    // then starts at sector 525, the address that raw_track is given. In the single file that is
    // byte 525 * 2352 = 1234800; where the track has its own file, just the pregap lies before it,
    // 225 * 2352 = 529200.
    const std::string silence(300 * 2352, '\0');
    const SheetCase cases[] = {
        {"the data track alone",
         "FILE \"game.iso\" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n",
         {},
         "1, MODE1/2048, in \"game.iso\" from byte 0"},
        {"an audio track first, the data after a pregap that is no part of its file",
         "FILE \"track01.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
         "FILE \"game.iso\" BINARY\r\n  TRACK 02 MODE1/2048\r\n    PREGAP 00:03:00\r\n"
         "    INDEX 01 00:00:00\r\n",
         {},
         "2, MODE1/2048, in \"game.iso\" from byte 0"},
        {"a file a track, raw sectors, the pregap stored",
         "REM a comment\nFILE \"disc (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n"
         "    INDEX 01 00:00:00\nFILE \"disc (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
         "    INDEX 00 00:00:00\n    INDEX 01 00:03:00\n",
         {{"disc (Track 01).bin", silence},
          {"disc (Track 02).bin", std::string(225 * 2352, '\0') + raw_track(image, 525)}},
         "2, MODE1/2352, in \"disc (Track 02).bin\" from byte 529200"},
        {"one file for the disc",
         "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:07:00\n",
         {{"disc.bin", silence + std::string(225 * 2352, '\0') + raw_track(image, 525)}},
         "2, MODE1/2352, in \"disc.bin\" from byte 1234800"},
    };
    const auto plain = run_info_tool(scratch.path(), {"--json", "game.iso"});
    Json expected;
    ASSERT_TRUE(parse_json(plain.output, expected));
    // The tool runs one folder above the sheet. The .bin files exist only in here, so it has to
    // look for them beside the sheet and not in the working folder.
    fs::create_directory(scratch / "disc");
    fs::copy_file(scratch / "game.iso", scratch / "disc" / "game.iso");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(scratch / "disc" / "disc.cue", c.sheet);
        for (const auto& [name, bytes] : c.files) {
            write_file(scratch / "disc" / name, bytes);
        }
        const auto text = run_info_tool(scratch.path(), {"disc/disc.cue"});
        EXPECT_EQ(text.status, 0) << text.errors;
        // Compares just what comes before the size line. If that line were absent, the whole
        // output would be taken and the comparison would fail.
        EXPECT_EQ(text.output.substr(0, text.output.find("size")),
                  "image         disc/disc.cue\ndata track    " + c.track + "\n");
        const auto json = run_info_tool(scratch.path(), {"--json", "disc/disc.cue"});
        Json report;
        ASSERT_TRUE(parse_json(json.output, report)) << json.output;
        // Skips the track number, comma and space, then takes the ten characters of the mode. This
        // works for track numbers of one digit.
        EXPECT_EQ(report["track"]["mode"].string, c.track.substr(3, 10));
        for (const auto& key : report_keys) {
            if (key != "image" && key != "track") {
                EXPECT_EQ(report[key], expected[key]) << key;
            }
        }
    }
}

// Standard output names the file that couldn't be used and standard error gives the reason. For
// lost.cue both name the track file, not the sheet.
TEST_F(Info, SaysWhyItCannotReadASheet) {
    make("game.iso", example_values);
    const InfoFailure failures[] = {
        {{"audio.cue"},
         1,
         "can't read audio.cue\n",
         "quarlow-info: audio.cue: it has no data track\n"},
        {{"mode2.cue"},
         1,
         "can't read mode2.cue\n",
         "quarlow-info: mode2.cue: track 1, the first data track, is MODE2/2352; the system "
         "boots from a Mode 1 track only\n"},
        {{"broken.cue"},
         1,
         "can't read broken.cue\n",
         "quarlow-info: broken.cue: line 2: INDEX before any TRACK\n"},
        {{"lost.cue"},
         1,
         "lost.iso not found\n",
         "quarlow-info: lost.iso: No such file or directory\n"},
        {{"zero.cue"},
         1,
         "can't read zero.cue\n",
         "quarlow-info: zero.cue: line 3: a zero byte, which no sheet's text has\n"},
        {{"zero.txt"},
         1,
         "can't read zero.txt\n",
         "quarlow-info: zero.txt: line 2: a zero byte, which no sheet's text has\n"},
    };
    write_file(scratch / "audio.cue",
               "FILE \"game.iso\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    write_file(scratch / "mode2.cue",
               "FILE \"game.iso\" BINARY\nTRACK 01 MODE2/2352\nINDEX 01 00:00:00\n");
    write_file(scratch / "broken.cue", "FILE \"game.iso\" BINARY\nINDEX 01 00:00:00\n");
    write_file(scratch / "lost.cue",
               "FILE \"lost.iso\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
    // A sheet with a zero byte: named .cue, or too short for an image, it is a sheet all the
    // same, and its line is named; an image that begins as a sheet is an image.
    write_file(scratch / "zero.cue", "FILE \"game.iso\" BINARY\n  TRACK 01 MODE1/2048\n\0"s);
    write_file(scratch / "zero.txt", "FILE \"game.iso\" BINARY\n\0"s);
    // 5 + 8187 = 8192 bytes, 4 whole blocks, which is long enough for an image although it starts
    // with a sheet's keyword.
    write_file(scratch / "image.bin", "FILE " + std::string(8187, '\0'));
    for (const auto& c : failures) {
        SCOPED_TRACE(c.arguments[0]);
        const auto result = run_info_tool(scratch.path(), c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.errors);
    }
    const auto image = run_info_tool(scratch.path(), {"image.bin"});
    EXPECT_EQ(image.status, 0) << image.errors;
    // rfind from position 0 can match at the start alone, so this asks whether the output begins
    // with these two lines.
    EXPECT_EQ(image.output.rfind("image         image.bin\nsize          8192 bytes", 0), 0u)
        << image.output;
}

TEST_F(Info, ReportsWhatItCannotReadAndHowItIsCalled) {
    const std::string usage =
        "usage: quarlow-info [--strict] [--json] [--verify] [--table FILE] [--for PLAYER] IMAGE\n"
        "IMAGE is a data image, a track file of raw sectors, or a CUE sheet, cdrdao TOC or CHD\n"
        "whose first data track is read.\n"
        "  --strict       end with status 1 on a warning too\n"
        "  --json         one JSON object instead of lines\n"
        "  --verify       check every sector of every MODE1/2352 track; status 1 where one is bad\n"
        "  --table FILE   the .json table quarlow --table wrote of the track, which names the\n"
        "                 files that the opening sound and picture are read from\n"
        "  --for PLAYER   check the disc against what PLAYER takes instead (mednafen, mister,\n"
        "                 pocket, cdrdao, ... or all), status 1 where it lists anything\n"
        "  --             the end of the options, for an image whose name begins with -\n"
        "  --help, -h     this text\n"
        "  --version      the version line\n";
    // One byte short of the 4096-byte boot area, the longest file that must still be turned away.
    write_file(scratch / "short.iso", std::string(4095, 'x'));
    fs::create_directory(scratch / "folder.iso");
#if defined(_WIN32)
    const std::string folder_message = "folder.iso not found\n";
    const std::string folder_reason = "Permission denied\n";
#else
    const std::string folder_message = "can't read folder.iso\n";
    const std::string folder_reason = "Is a directory\n";
#endif
    // With no arguments at all, the usage text is an answer with status 0; with an option but no
    // image, it comes with an error and status 1. After "--", "--strict" is looked up as a file.
    // The limit for /dev/zero is 450000 * 2048 = 921600000 bytes.
    const InfoFailure cases[] =
    { {{"short.iso"},
       1,
       "short.iso is shorter than a boot area (4096 bytes)\n",
       "quarlow-info: short.iso: it ends early\n"},
      {{"folder.iso"}, 1, folder_message, "quarlow-info: folder.iso: " + folder_reason},
      {{"missing.iso"},
       1,
       "missing.iso not found\n",
       "quarlow-info: missing.iso: No such file or directory\n"},
      {{}, 0, usage},
      {{"--help"}, 0, usage},
      {{"--version"},
       0,
       "quarlow-info (Quarlow " QUARLOW_VERSION ") - reads PC Engine CD-ROM "
       "images\n"},
      {{"--strict"}, 1, usage, "quarlow-info: no IMAGE given\n"},
      {{"short.iso", "missing.iso"}, 1, usage, "quarlow-info: missing.iso: one IMAGE at a time\n"},
      {{"--verbose", "short.iso"}, 1, usage, "quarlow-info: --verbose: no such option\n"},
      {{"--", "--strict"},
       1,
       "--strict not found\n",
       "quarlow-info: --strict: No such file or directory\n"},
#if !defined(_WIN32)
      {{"/dev/zero"},
       1,
       "/dev/zero is longer than any disc (921600000 bytes)\n",
       "quarlow-info: /dev/zero: it goes on past the 450000 blocks of the largest disc\n"},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto result = run_info_tool(scratch.path(), c.arguments);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.errors);
    }
}

#if !defined(_WIN32)

// A FIFO given on the command line is read to its end, but one named inside a sheet must be
// refused by its kind, before an open that could wait for ever.
TEST_F(Info, ASheetThatNamesNoRegularFileIsRefusedWithoutWaiting) {
    // A sheet from elsewhere can name anything: a FIFO nobody writes to, a device.
    make("game.iso", example_values);
    ASSERT_EQ(mkfifo((scratch / "track.fifo").c_str(), 0600), 0);
    for (const std::string track : {"track.fifo", "/dev/zero"}) {
        SCOPED_TRACE(track);
        write_file(scratch / "other.cue",
                   "FILE \"" + track + "\" BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:00\n");
        // Set up before the tool starts, so that a tool stuck at opening the FIFO is let go and
        // the test fails at finish() instead of hanging.
        FifoUnblocker unblocker(scratch / "track.fifo");
        const auto result = run_info_tool(scratch.path(), {"other.cue"});
        EXPECT_FALSE(unblocker.finish()) << "it waited at the open";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't read " + track + "\n");
        EXPECT_EQ(result.errors, "quarlow-info: " + track + ": it is " +
                                     (track == "/dev/zero" ? "a character device" : "a FIFO") +
                                     ", and a disc's tracks are read from regular files\n");
    }
}

#endif

} // namespace
