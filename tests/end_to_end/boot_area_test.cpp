// The boot area as the system card's loader reads it, told alike by the three programs: quarlow
// of the template and the values, quarlow-info of the image, quarlow-disc of the image it makes
// a disc of; --strict stops each at a warning before anything is written.
#include "support/disc_inputs.hpp"
#include "support/tool_test.hpp"

#include <string>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

// A folder with a template that carries the ID text and a ROM of 20 blocks.
class BootAreas : public ToolTest {
protected:
    // The template is 4096 bytes, the two blocks of a boot area, and the ROM is whole blocks, so
    // no case here depends on a block being padded. The seeds differ, so the two files hold
    // different bytes.
    BootAreas() : ToolTest(test_bytes(4096, 71), test_bytes(20 * 2048, 72)) {}

    // The three programs on one template and one set of values: the warnings each gives, then
    // that --strict stops each of them, and that nothing is written then.
    void expect_warnings(const std::string& what, const std::string& boot_template,
                         const std::vector<std::string>& values,
                         const std::vector<std::string>& warnings,
                         const std::vector<std::string>& text_warnings = {}) {
        SCOPED_TRACE(what);
        write_file(scratch / "case.bin", boot_template);
        // The command line ends up as --ipl, case.bin, the ROM, the image and then the nine
        // values. The strict run further down counts back from the end of this list, so the values
        // must stay last and stay nine.
        auto arguments = with_paths("rom.raw", "game.iso", values);
        arguments.insert(arguments.begin(), {"--ipl", "case.bin"});
        // The helper runs several times in one test and folder. Without this, an image left by the
        // case before could pass for this one's if quarlow wrote none.
        fs::remove(scratch / "game.iso");
        const auto made = run_tool(scratch.path(), arguments);
        EXPECT_EQ(made.status, 0);
        // Warnings about how a value was typed come before those about the boot area. They are
        // expected of quarlow alone: the image holds the stored numbers, no longer the words, so
        // the other two programs can't tell of them.
        EXPECT_EQ(made.errors, lines("quarlow: warning: ", text_warnings) +
                                   lines("quarlow: warning: ", warnings));

        const auto info = run_info_tool(scratch.path(), {"game.iso"});
        EXPECT_EQ(info.status, 0);
        std::string told;
        // Gathers the report's warning lines. The match starts at the newline before a line, so
        // the copy begins one further on and takes in the newline that ends it: with the match at
        // 10 and the line's end at 30, it copies the 20 characters from 11 to 30. The next search
        // starts at at + 1 and can match that closing newline, so two warnings in a row are both
        // found.
        for (std::size_t at = info.output.find("\nwarning: "); at != std::string::npos;
             at = info.output.find("\nwarning: ", at + 1)) {
            told += info.output.substr(at + 1, info.output.find('\n', at + 1) - at);
        }
        EXPECT_EQ(told, lines("warning: ", warnings));
        // The status follows the image's warnings alone; text_warnings don't count here.
        EXPECT_EQ(run_info_tool(scratch.path(), {"--strict", "game.iso"}).status,
                  warnings.empty() ? 0 : 1);

        const auto disc = run_disc_tool(scratch.path(), {"d.cue", "game.iso"});
        EXPECT_EQ(disc.status, 0);
        EXPECT_EQ(disc.errors, lines("quarlow-disc: warning: ", warnings));
        for (const auto& name : list_folder(scratch.path())) {
            // rfind with position 0 tests for a prefix. The disc's files start with "d" while
            // case.bin, game.iso and rom.raw don't, so the disc goes and the inputs of the strict
            // runs stay. It has to happen before the folder is listed, or a disc written by the
            // strict run would be hidden among names already there.
            if (name.rfind("d", 0) == 0) {
                fs::remove(scratch / name);
            }
        }
        // --strict: nothing written, the last line says so.
        const auto before = list_folder(scratch.path());
        auto strict = arguments;
        strict.insert(strict.begin(), "--strict");
        // The nine values are last, so the tenth word from the end is the image: of the 14 words
        // here, index 4. A new name makes a wrongly written image show in the folder's list, and
        // leaves game.iso as the input of the strict disc run.
        strict[strict.size() - 10] = "strict.iso";
        const auto stopped = run_tool(scratch.path(), strict);
        const auto disc_stopped = run_disc_tool(scratch.path(), {"--strict", "d.cue", "game.iso"});
        // quarlow counts both kinds of warning, quarlow-disc those of the image alone. The case of
        // the "$ word a shell ate" has two text warnings and one other, so quarlow says "3
        // warnings" and quarlow-disc "1 warning". A case with text warnings therefore needs at
        // least one of the image too, as the disc run is expected to stop whenever this sum isn't
        // 0.
        const std::size_t all = warnings.size() + text_warnings.size();
        if (all == 0) {
            EXPECT_EQ(stopped.status, 0);
            EXPECT_EQ(disc_stopped.status, 0);
            // Strict runs without a warning do write their files, so the comparison of the
            // folder's list at the end doesn't apply to them.
            return;
        }
        EXPECT_EQ(stopped.status, 1);
        // Compares from the last such message to the end of the errors, so any text after it fails
        // the test. The warnings before it were checked on the run without --strict.
        EXPECT_EQ(stopped.errors.substr(stopped.errors.rfind("quarlow: the strict")),
                  "quarlow: the strict mode stopped the run at " + count(all) +
                      "; nothing was written\n");
        EXPECT_EQ(disc_stopped.status, 1);
        EXPECT_EQ(disc_stopped.errors, lines("quarlow-disc: warning: ", warnings) +
                                           "quarlow-disc: the strict mode stopped the run at " +
                                           count(warnings.size()) + "; nothing was written\n");
        EXPECT_EQ(list_folder(scratch.path()), before);
    }

    // An empty list gives an empty string, so a case without warnings also checks that the program
    // wrote nothing at all to its errors.
    static std::string lines(const std::string& prefix, const std::vector<std::string>& texts) {
        std::string all;
        for (const auto& text : texts) {
            all += prefix + text + "\n";
        }
        return all;
    }

    static std::string count(std::size_t warnings) {
        return std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    }
};

// In order: BlockToLoad, LoadAddressHex, StartAddressHex, the numbers for MPR2 to MPR6 and the
// title. They give no warning themselves: 16 blocks are $8000 bytes, so a load at $4000 ends at
// $BFFF, inside the $4000 to $DFFF that those registers map.
const std::vector<std::string> usual = {"16", "4000", "4070", "0", "1", "2", "3", "4", "GAME"};
// Left open at its end: a test adds the place of the first wrong byte, such as "0x83E", and then
// no_boot.
const std::string no_id_text_from = "the ID text at 0x820 is not the system card's, from byte ";
const std::string no_boot = " on: no disc boots (man quarlow)";

const std::string no_notice =
    "the 32 bytes at 0 are not the notice Mednafen looks for: it opens its CD player (man quarlow)";

TEST_F(BootAreas, EachTemplateIsToldAlikeByTheThreePrograms) {
    // Cut from a raw dump, the notice stands behind the sync and header too.
    std::string raw_dump = test_bytes(4096, 73);
    // A raw sector has 2352 bytes, with 16 of sync and header before its data. The text lies 32
    // bytes into the second block, so in a raw dump it is at 2352 + 16 + 32 = 2400, or 0x960,
    // where an image has it at 2048 + 32, or 0x820.
    raw_dump.replace(0x960, id_text.size(), id_text);
    raw_dump.replace(16, mednafen_notice.size(), mednafen_notice);
    std::string one_wrong = ipl;
    // 30 is 0x1E, so the warning must name byte 0x83E: the first byte that differs, not the start
    // of the text.
    one_wrong[0x820 + 30] = 'h'; // "Copyright HUDSON" with a small h
    std::string notice_wrong = ipl;
    notice_wrong[31] ^= 1; // the notice's last byte
    expect_warnings("the ID text and the notice in place", ipl, usual, {});
    // With both missing, the ID text is told before the notice. The cases below break one of the
    // two at a time, to show that neither warning depends on the other.
    expect_warnings("a filler", test_bytes(4096, 74), usual,
                    {no_id_text_from + "0x820" + no_boot, no_notice});
    expect_warnings("cut from a raw dump", raw_dump, usual,
                    {"the ID text is at 0x960, not 0x820, as cut from a raw dump: no disc boots "
                     "(man quarlow)",
                     no_notice});
    expect_warnings("the text one byte wrong", one_wrong, usual,
                    {no_id_text_from + "0x83E" + no_boot});
    expect_warnings("the notice one byte wrong", notice_wrong, usual, {no_notice});
    expect_warnings("the ID text without the notice", with_id_text(test_bytes(4096, 75)), usual,
                    {no_notice});
}

TEST_F(BootAreas, TellOfTheIdTextAndTheNoticeInALineOfAtMost120CharactersEach) {
    // A build with a template without the text or the notice, as the example's, warns on every
    // run: one line each, the manual pages say the rest. The line of the last byte's place is the
    // longest.
    std::string last_wrong = ipl;
    // A difference in the last byte alone makes the program compare the whole text before it can
    // name the place.
    last_wrong[0x820 + id_text.size() - 1] ^= 1;
    std::string raw_dump = test_bytes(4096, 73);
    raw_dump.replace(0x960, id_text.size(), id_text);
    // At 0, where an image has it, and not at 16 as a real raw dump would: the notice then gives
    // no warning and the line about the ID text stands alone. The filler gets it for the same
    // reason.
    raw_dump.replace(0, mednafen_notice.size(), mednafen_notice);
    std::string filler = test_bytes(4096, 74);
    filler.replace(0, mednafen_notice.size(), mednafen_notice);
    std::string no_notice_alone = ipl;
    no_notice_alone[0] ^= 1;
    const std::pair<std::string, std::string> cases[] = {{filler, "the ID text "},
                                                         {last_wrong, "the ID text "},
                                                         {raw_dump, "the ID text "},
                                                         {no_notice_alone, "the 32 bytes "}};
    for (const auto& [boot_template, begins] : cases) {
        write_file(scratch / "case.bin", boot_template);
        auto arguments = with_paths("rom.raw", "game.iso", usual);
        arguments.insert(arguments.begin(), {"--ipl", "case.bin"});
        const auto made = run_tool(scratch.path(), arguments);
        const auto disc = run_disc_tool(scratch.path(), {"d.cue", "game.iso"});
        // Checks which of the two warnings came, as the loop below would accept either.
        EXPECT_EQ(disc.errors.rfind("quarlow-disc: warning: " + begins, 0), 0u) << disc.errors;
        for (const std::string& errors : {made.errors, disc.errors}) {
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
            // 120 characters and the newline. The count above has made sure that there is one
            // line, so the size of the whole text is the size of that line.
            EXPECT_LE(errors.size(), 121u) << errors;
            EXPECT_NE(errors.find("man quarlow"), std::string::npos) << errors;
        }
        for (const auto& name : list_folder(scratch.path())) {
            if (name.rfind("d", 0) == 0) {
                fs::remove(scratch / name);
            }
        }
    }
}

TEST_F(BootAreas, EachValueIsToldAsTheLoaderTakesIt) {
    // $0100 + $3000 is $3100. Sector 1 of the boot area is at $3000 and starts at image offset
    // 0x800, so the jump lands at 0x800 + 0x100 = 0x900.
    expect_warnings("no block to load, a jump into the boot area", ipl,
                    {"0", "4000", "0100", "0", "1", "2", "3", "4", "GAME"},
                    {"BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + "
                     "$3000, $3100, the boot area's own code at image offset 0x900"});
    // $4070 + $3000 is $7070, past the $37FF where sector 1 ends, so the warning can give no image
    // offset.
    expect_warnings("no block to load, a jump out of it", ipl,
                    {"0", "4000", "4070", "0", "1", "2", "3", "4", "GAME"},
                    {"BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + "
                     "$3000, $7070, outside the boot area's sector 1 at $3000 to $37FF"});
    // 232 is $E8, and $E8 + $80 is $168, whose low byte is the bank $68 that the warning names.
    expect_warnings("the Super System Card's RAM", ipl,
                    {"16", "4000", "4070", "232", "1", "2", "3", "4", "GAME"},
                    {"MPR2 is 232, bank $68 of the Super System Card's RAM: the disc needs System "
                     "Card 3.0, which alone has it"});
    // 4 blocks are 4 * 2048 = $2000 bytes, so from $0000 the last one is $1FFF. This warning is of
    // the stored address, so all three programs give it; the two about the words come from quarlow
    // alone.
    const std::string low_load =
        "the 4 blocks to load at $0000 reach $1FFF, outside $4000 to $DFFF, the window that MPR2 "
        "to MPR6 map: the load overwrites the I/O page (the boot loader moves itself out of the "
        "way first)";
    // $4000 and $4070, as a shell or make that took $4 for a parameter passes them on.
    expect_warnings(
        "a $ word a shell ate", ipl, {"4", "000", "070", "0", "1", "2", "3", "4", "GAME"},
        {low_load},
        {"LoadAddressHex '000' has three digits, as a shell or make leaves of a word such as "
         "$4000, whose $4 it takes for a parameter: it is stored as 0x0000; quote it, '$4000' "
         "($$4000 in a Makefile), or leave out the $",
         "StartAddressHex '070' has three digits, as a shell or make leaves of a word such as "
         "$4070, whose $4 it takes for a parameter: it is stored as 0x0070; quote it, '$4070' "
         "($$4070 in a Makefile), or leave out the $"});
}

TEST_F(BootAreas, ADiscIsMadeOfADataImageOnlyAndItsBootAreaIsTold) {
    ASSERT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso", usual)).status, 0);
    // Made for its parts: split.cue is the text of the sheets below, and "split (Track 02).bin" is
    // the raw track.
    ASSERT_EQ(run_disc_tool(scratch.path(), {"split.cue", "game.iso"}).status, 0);
    write_file(scratch / "zero.iso", std::string(300 * 2048, '\0'));
    write_file(scratch / "one.iso", std::string(2048, '\0'));
    write_file(scratch / "song.wav", wav(std::string(4 * 2048, '\x01')));
    // A disc's sheet, TOC and CHD, each padded to whole blocks, as an image would be.
    const auto padded = [](std::string text) {
        // The filling goes into a line of its own that starts with REM, a comment in a CUE sheet.
        // The resize to 4095 and the newline make 4096 bytes, two whole blocks, so the size can't
        // give the file away and the refusal has to come from what it holds. The text must be
        // shorter than that, or the resize would cut it.
        text += "REM ";
        text.resize(2 * 2048 - 1, 'x');
        return text + "\n";
    };
    write_file(scratch / "padded.cue", padded(read_file(scratch / "split.cue")));
    write_file(scratch / "padded.toc",
               padded("CD_ROM\n// " + std::string(40, 'x') +
                      "\nTRACK MODE1_RAW\nDATAFILE \"split (Track 02).bin\"\n"));
    // The 8 letters at the start are all that marks it as a CHD; the zeros fill it to two blocks.
    write_file(scratch / "disc.chd", "MComprHD" + std::string(2 * 2048 - 8, '\0'));
    // And padded with zeros, as a boot area is.
    const auto zero_padded = [](std::string text) {
        text.resize(2 * 2048, '\0');
        return text;
    };
    // Named .iso, so that neither the name nor the size tells it from an image.
    write_file(scratch / "sheet.iso", zero_padded(read_file(scratch / "split.cue")));
    write_file(scratch / "toc.iso",
               zero_padded("CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"split (Track 02).bin\"\n"));
    const std::string disc_given = ", a disc, not a data image: give the image quarlow made, which "
                                   "quarlow-info names as the disc's data track\n";
    const std::string warning = "quarlow-disc: warning: ";
    struct DataCase {
        const char* what;
        std::string data;
        int status;
        std::string output;
        std::string errors; // exactly, or where it ends in "...", its beginning
    };
    // The refused files exit with 1 and name themselves on the output; the last two are taken with
    // warnings, exit with 0 and print nothing there. The all-zero image gets four warnings in a
    // fixed order. Its StartAddress is 0 as well, so the jump goes to $3000, which is image offset
    // 0x800.
    const DataCase cases[] = {
        {"a raw track", "split (Track 02).bin", 1, "split (Track 02).bin is no data image\n",
         "quarlow-disc: split (Track 02).bin: it is a track of raw 2352-byte sectors, as a disc's "
         "track file holds it, not a data image of 2048-byte blocks: give the image quarlow made, "
         "or take the track's blocks out of it first, as bchunk does from a disc of one file "
         "(bchunk DISC.bin DISC.cue NAME, with the DISC.bin and DISC.cue of --single; Debian's "
         "bchunk), then cut what it writes to the size quarlow-info gives of the track, as it "
         "keeps the zeros after the image\n"},
        {"a sheet", "padded.cue", 1, "padded.cue is no data image\n",
         "quarlow-disc: padded.cue: it is a CUE sheet" + disc_given},
        {"a TOC", "padded.toc", 1, "padded.toc is no data image\n",
         "quarlow-disc: padded.toc: it is a cdrdao TOC" + disc_given},
        {"a sheet padded with zeros", "sheet.iso", 1, "sheet.iso is no data image\n",
         "quarlow-disc: sheet.iso: it is a CUE sheet" + disc_given},
        {"a TOC padded with zeros", "toc.iso", 1, "toc.iso is no data image\n",
         "quarlow-disc: toc.iso: it is a cdrdao TOC" + disc_given},
        {"a CHD", "disc.chd", 1, "disc.chd is no data image\n",
         "quarlow-disc: disc.chd: it is a CHD" + disc_given},
        {"audio first", "song.wav", 1, "song.wav is no data image\n",
         "quarlow-disc: song.wav: it is a WAV file, audio, not a data image: the data image "
         "comes first, the audio after it\n"},
        {"a block alone", "one.iso", 1, "one.iso is no data image\n",
         "quarlow-disc: one.iso: it has 2048 bytes, fewer than the 4096 of a boot area\n"},
        {"an all-zero image", "zero.iso", 0, "",
         warning +
             "the first block of the boot area, which the system card checks, is all zero: no "
             "disc boots from it\n" +
             warning + no_id_text_from + "0x820" + no_boot + "\n" + warning + no_notice + "\n" +
             warning +
             "BlockToLoad is 0: the boot loader loads nothing and jumps to StartAddress + $3000, "
             "$3000, the boot area's own code at image offset 0x800\n"},
        {"the ROM given instead of the image", "rom.raw", 0, "",
         warning + no_id_text_from + "0x820..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run_disc_tool(scratch.path(), {"d.cue", c.data});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.output, c.output);
        // Drops the three dots and compares the beginning alone. The ROM's bytes are read as if
        // they were a boot area's values, so what follows the first warning depends on the test's
        // filler.
        if (c.errors.ends_with("...")) {
            EXPECT_EQ(result.errors.rfind(c.errors.substr(0, c.errors.size() - 3), 0), 0u)
                << result.errors;
        } else {
            EXPECT_EQ(result.errors, c.errors);
        }
    }
}

TEST_F(BootAreas, QuarlowInfoReadsATrackFileOfRawSectorsPastItsPregap) {
    ASSERT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso", usual)).status, 0);
    ASSERT_EQ(run_disc_tool(scratch.path(), {"split.cue", "game.iso"}).status, 0);
    const auto image = run_info_tool(scratch.path(), {"game.iso"});
    const auto track = run_info_tool(scratch.path(), {"split (Track 02).bin"});
    EXPECT_EQ(track.status, 0);
    EXPECT_EQ(track.errors, "");
    // The same fields, from the track's data after its 3-second pregap; its 300 blocks, the
    // image's 20 padded to the 4 seconds a track lasts at least, and the 2-second post-gap.
    const auto fields = [](const std::string& report) {
        // Cuts out the part of the report that comes from the boot area, from FirstBlock up to the
        // line on rebuilding. The lines outside it tell of the file itself, which differs between
        // an image and a track.
        return report.substr(report.find("\nFirstBlock"),
                             report.find("\nto rebuild") - report.find("\nFirstBlock"));
    };
    EXPECT_EQ(fields(track.output), fields(image.output));
    // A second has 75 sectors, so the pregap's 3 seconds are 225 sectors, and 225 * 2352 is
    // 529200.
    EXPECT_NE(track.output.find("\ndata track    MODE1/2352, a track file of raw sectors, its "
                                "data from byte 529200, after 225 sectors of pregap\n"),
              std::string::npos)
        << track.output;

    // A disc in one file: the data track ends where the audio after it begins, as its sheet says.
    write_file(scratch / "t3.pcm", test_bytes(300 * 2352, 76));
    // The audio is 300 sectors of 2352 bytes, 4 seconds. It follows the data track in one.bin, so
    // quarlow-info has to find the track's end inside the file.
    ASSERT_EQ(run_disc_tool(scratch.path(), {"--single", "one.cue", "game.iso", "t3.pcm"}).status,
              0);
    const auto sheet = run_info_tool(scratch.path(), {"one.cue"});
    const auto one_file = run_info_tool(scratch.path(), {"one.bin"});
    EXPECT_EQ(one_file.status, 0);
    // Gives the whole report where the line is missing, so a failed comparison shows what was
    // printed instead.
    const auto line = [](const std::string& report, const std::string& start) {
        const auto at = report.find("\n" + start);
        return at == std::string::npos ? report : report.substr(at, report.find('\n', at + 1) - at);
    };
    // one.bin is read without its sheet, yet must give the size that the sheet's entries lead to.
    // A reader that took the audio for data would give a larger one.
    EXPECT_EQ(line(one_file.output, "size"), line(sheet.output, "size"));
    const auto zeros_after = [&](const std::string& report) {
        const std::string beside = line(report, "beside them");
        // Compares what is said of the zeros after the image and leaves out the words up to
        // "before, ", which the two reports need not share.
        return beside.substr(beside.find("before, "));
    };
    EXPECT_EQ(zeros_after(one_file.output), zeros_after(sheet.output));
    EXPECT_EQ(fields(one_file.output), fields(image.output));
}

} // namespace

namespace {

TEST_F(BootAreas, QuarlowInfoReadsTheFirstDataTrackOfATocAsOfASheet) {
    ASSERT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso", usual)).status, 0);
    write_file(scratch / "t3.pcm", test_bytes(300 * 2352, 75));
    const auto fields = [](const std::string& report) {
        const auto from = report.find("\nFirstBlock");
        return report.substr(from, report.find("\nto rebuild") - from);
    };
    const std::string image = fields(run_info_tool(scratch.path(), {"game.iso"}).output);
    // The layouts are the default, --single and --cooked. The fields must match those of the image
    // in each, however the disc's files hold the track.
    for (const std::vector<std::string>& layout :
         {std::vector<std::string>{}, {"--single"}, {"--cooked"}}) {
        SCOPED_TRACE(testing::PrintToString(layout));
        auto arguments = layout;
        // With --toc the run writes d.toc beside d.cue, so both describe the same files and can be
        // compared.
        arguments.insert(arguments.end(), {"--toc", "d.cue", "game.iso", "t3.pcm"});
        ASSERT_EQ(run_disc_tool(scratch.path(), arguments).status, 0);
        const auto sheet = run_info_tool(scratch.path(), {"d.cue"});
        const auto toc = run_info_tool(scratch.path(), {"d.toc"});
        EXPECT_EQ(toc.status, 0) << toc.output << toc.errors;
        EXPECT_EQ(toc.errors, "");
        EXPECT_EQ(fields(toc.output), image);
        // The same track of the same file, from the same byte, as through the sheet.
        const auto line = [](const std::string& report) {
            const auto at = report.find("\ndata track");
            return report.substr(at, report.find('\n', at + 1) - at);
        };
        EXPECT_EQ(line(toc.output), line(sheet.output));
        for (const auto& name : list_folder(scratch.path())) {
            // Clears this layout's disc before the next is made, so that no sheet or TOC can lead
            // to a track file left from another layout. game.iso and t3.pcm don't start with "d"
            // and stay as inputs.
            if (name.rfind("d", 0) == 0) {
                fs::remove(scratch / name);
            }
        }
    }
    // The audio file it names exists, so the failure comes from the lack of a data track and not
    // from a file that can't be found.
    write_file(scratch / "audio.toc", "CD_DA\nTRACK AUDIO\nFILE \"t3.pcm\" 0\n");
    const auto audio = run_info_tool(scratch.path(), {"audio.toc"});
    EXPECT_EQ(audio.status, 1);
    EXPECT_EQ(audio.output, "can't read audio.toc\n");
    EXPECT_EQ(audio.errors, "quarlow-info: audio.toc: it has no data track\n");
}

} // namespace
