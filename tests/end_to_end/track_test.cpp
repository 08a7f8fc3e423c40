// A track of many files: each at its sector after the ROM, in its blocks or its reservation, and
// the tables that say where, as a build reads them (ca65, a C compiler, a JSON reader) and as the
// program carries them in its own bytes.
#include "end_to_end/track_fixture.hpp"

namespace {

using namespace quarlow_test;

// The image starts with two blocks of the template, so the ROM begins at sector 2, and its 10,000
// bytes round up to 5 blocks that end before sector 7. In the first case 5000 bytes take 3 blocks,
// 2048 take 1 and a single byte takes 1, giving sectors 7, 10 and 11 and a track of 12. A
// reservation replaces the rounded size: 2 + 16 puts the overlay at 18, and 18 + 8 puts the
// palette at 26.
TEST_F(Tracks, PlaceEveryFileAtItsSectorWithAndWithoutReservations) {
    // The ROM has 5 blocks, the last in part.
    const PlaceCase cases[] = {
        {"files after the ROM, each from a block boundary",
         std::nullopt,
         {{"overlay.bin", 5000}, {"title.pal", 2048}, {"data/map 1.bin", 1}},
         {2, 7, 10, 11},
         12},
        {"reservations for the ROM and for a file",
         16,
         {{"overlay.bin", 5000, 8}, {"title.pal", 2048}},
         {2, 18, 26},
         27},
        {"an empty file takes no block, a full reservation no more than its own",
         std::nullopt,
         {{"empty.bin", 0}, {"full.bin", 4096, 2}, {"last.bin", 10}},
         {2, 7, 7, 9},
         10},
        {"a reservation of the ROM alone pads the track to it", 9, {}, {2}, 11},
    };
    // The cases share one folder. The image and the table are written again under the same names
    // in each round, so every run after the first also replaces outputs that exist already.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each file's bytes are seeded by its index, so two files of one case differ and a swapped
        // or shifted file shows in the comparisons below.
        const auto contents = write_added(c.added);
        // placing() puts the ROM's reservation before the first --add, because --reserve belongs
        // to the file named last before it, and to the ROM while none is named.
        auto options = placing(c.added, c.rom_reserve);
        options.insert(options.end(), {"--table", "track.json"});
        const auto result = run(call_of(options));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(after_title(result.output), "");
        const std::string image = read_file(scratch / "out.iso");
        // This compares the padding as well as the files: expected_track() fills each block or
        // reservation up with zeros, which the substr checks further down do not look at.
        EXPECT_TRUE(same_bytes(image, expected_track(rom, c.rom_reserve, c.added, contents)));
        // The count written in the case is held against the size by itself, so that a mistake in
        // expected_track() cannot agree with the same mistake in the tool.
        EXPECT_EQ(image.size(), c.track_sectors * block);
        // The table says where each file is, and each file's bytes are there.
        const Json table = Json::parse(read_file(scratch / "track.json"));
        // It has to stop the test here, since the loop indexes a const Json, where an index past
        // the end is undefined behaviour and no failure.
        ASSERT_EQ(table["files"].size(), 1 + c.added.size());
        EXPECT_EQ(table["track_sectors"], c.track_sectors);
        for (std::size_t i = 0; i <= c.added.size(); ++i) {
            const Json& entry = table["files"][i];
            const std::string& bytes = i == 0 ? rom : contents[i - 1];
            EXPECT_EQ(entry["sector"], c.sectors[i]) << i;
            // The table counts the blocks a file fills and not those reserved for it: the overlay
            // of 5000 bytes with 8 blocks reserved is listed with (5000 + 2047) / 2048 = 3
            // sectors, and an empty file with 2047 / 2048 = 0.
            EXPECT_EQ(entry["sectors"], (bytes.size() + block - 1) / block) << i;
            EXPECT_EQ(entry["bytes"], bytes.size()) << i;
            EXPECT_EQ(entry["path"], i == 0 ? "rom.raw" : c.added[i - 1].name);
            // An empty file compares an empty string here, so its place rests on the table's
            // sector alone. In the third case it has sector 7, the same as the file after it.
            EXPECT_EQ(image.substr(c.sectors[i] * block, bytes.size()), bytes) << i;
        }
    }
}

// Asking for a table must not change the image. The numbers in the table are hexadecimal with a $
// in front: $2710 is the ROM's 10,000 bytes, and the total of $7 is the 2 blocks before the ROM
// and its own 5.
TEST_F(Tracks, KeepTheImageOfTheRomAloneWhereNothingIsAdded) {
    // Options that ask for nothing more give the image of the ROM alone.
    const auto result = run(call_of({"--table", "t.inc"}));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));
    EXPECT_EQ(read_file(scratch / "t.inc"),
              "; The files of the data track, by quarlow: sectors of 2048 bytes from the track's "
              "start.\n"
              "ROM_SECTOR = $2\nROM_SECTORS = $5\nROM_BYTES = $2710\nTRACK_SECTORS = $7\n");
}

// The load starts at block 2 and the ROM fills blocks 2 to 6, so a sixth block is the first one
// that belongs to the overlay. The calls below vary what lies in that block 7: a file, reserved
// zeros, an empty file that takes nothing, or an empty file with room of its own.
TEST_F(Tracks, NameTheFileThatTheBlocksToLoadReachInto) {
    write_file(scratch / "overlay.bin", test_bytes(100, 5));
    auto values = example_values;
    // The first value is the number of blocks to load. Six from block 2 are blocks 2 to 7, one
    // more than the ROM has.
    values[0] = "6";
    const auto result =
        run_tool(scratch.path(), call_of({"--add", "overlay.bin"}, "rom.raw", "out.iso"));
    // The same files with the values unchanged give no warning, so the one expected below comes
    // from the sixth block.
    EXPECT_EQ(result.errors, "");
    auto reaching = with_paths("rom.raw", "out.iso", values);
    // The options go in front of the paths and values, which are positional.
    reaching.insert(reaching.begin(), {"--add", "overlay.bin"});
    const auto warned = run_tool(scratch.path(), reaching);
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.errors, "quarlow: warning: the blocks to load, 6 from block 2, reach into "
                             "overlay.bin, which begins at block 7\n");
    // With room for the program to grow, the load reaches zeros only.
    reaching.insert(reaching.begin(), {"--reserve", "6"});
    // Put in before --add, the reservation is the ROM's: its room is now blocks 2 to 7 and the
    // overlay moves to block 8, out of the load's reach.
    EXPECT_EQ(run(reaching).status, 0);

    // An empty file takes no block: the load reaches into the file after it, unless the empty
    // file has room reserved, which the load reaches.
    write_file(scratch / "empty.bin", "");
    // Five blocks reserved for the ROM are exactly what it fills, so empty.bin and overlay.bin
    // both begin at block 7. The warning has to name the one that has bytes there.
    const std::vector<std::string> empty_first = {"--reserve", "5",     "--add",
                                                  "empty.bin", "--add", "overlay.bin"};
    auto past_empty = with_paths("rom.raw", "out.iso", values);
    past_empty.insert(past_empty.begin(), empty_first.begin(), empty_first.end());
    EXPECT_EQ(run_tool(scratch.path(), past_empty).errors,
              "quarlow: warning: the blocks to load, 6 from block 2, reach into overlay.bin, "
              "which begins at block 7\n");
    // The first four words are the ROM's reservation and --add empty.bin, so the new pair lands
    // right after them and reserves a block for the empty file. That file now owns block 7, the
    // overlay moves to 8, and the warning changes its name.
    past_empty.insert(past_empty.begin() + 4, {"--reserve", "1"});
    EXPECT_EQ(run_tool(scratch.path(), past_empty).errors,
              "quarlow: warning: the blocks to load, 6 from block 2, reach into empty.bin, which "
              "begins at block 7\n");
}

// The values of the table of a track, in order: name and value; an added file's index after its
// other entries, the ROM, which has no entry in the program's own table, without one.
std::vector<std::pair<std::string, std::uint64_t>> table_values(const Json& table) {
    // The order matters to the caller, which picks values by position: three for the ROM, four for
    // each added file, and the total last.
    std::vector<std::pair<std::string, std::uint64_t>> values;
    for (const Json& file : table["files"]) {
        const std::string name = file["name"];
        values.emplace_back(name + "_SECTOR", file["sector"]);
        values.emplace_back(name + "_SECTORS", file["sectors"]);
        values.emplace_back(name + "_BYTES", file["bytes"]);
        // Every entry must have the key "index", null for the ROM, because looking up a missing
        // key in a const Json is undefined behaviour.
        if (!file["index"].is_null()) {
            values.emplace_back(name + "_INDEX", file["index"]);
        }
    }
    values.emplace_back("TRACK_SECTORS", table["track_sectors"]);
    return values;
}

// One call writes the three kinds of table. The JSON is read first and its values become the
// expectation for the other two: ca65 asserts them against the .inc, and a compiled C program
// prints what the .h defines. A few values are also checked against fixed numbers, so that three
// tables wrong in the same way would not pass.
TEST_F(Tracks, GiveTheSameValuesToAnAssemblerACompilerAndAJsonReader) {
#if defined(_WIN32)
    GTEST_SKIP() << "ca65 and gcc run where a POSIX shell does";
#endif
    // With 20 blocks reserved for the ROM the overlay begins at 22, and its own 40 put the palette
    // at 62. The map follows at 63 with 2 blocks and the last file at 65. The overlay's 70,000
    // bytes are more than 16 bits hold, and the names bring a folder, a dash, a space and a
    // leading digit that a symbol cannot keep.
    const std::vector<Added> added = {{"overlay.bin", 70000, 40},
                                      {"gfx/title-screen.pal", 512},
                                      {"2nd map.bin", 3000},
                                      {"data/v01-final.adp", 5000}};
    const auto contents = write_added(added);
    // The ROM and the last file take the symbols the call gives them, the others their names'.
    auto options = placing(added, 20);
    // A symbol, like a reservation, belongs to the last file named before it. At the very front it
    // is the ROM's; the one appended below follows the last --add and is that file's.
    options.insert(options.begin(), {"--symbol", "GAME"});
    options.insert(options.end(), {"--symbol", "VOICE", "--table", "game.inc", "--table", "game.h",
                                   "--table", "game.json"});
    ASSERT_EQ(run(call_of(options)).status, 0);
    const Json table = Json::parse(read_file(scratch / "game.json"));
    const auto values = table_values(table);
    using Value = std::pair<std::string, std::uint64_t>;
    // Three values for the ROM, four for each of the four files and the total make 3 + 16 + 1 =
    // 20. The test stops if the count differs, as the positions used below would then be wrong or
    // past the end.
    ASSERT_EQ(values.size(), 20u);
    EXPECT_EQ(values[0], (Value{"GAME_SECTOR", 2}));
    EXPECT_EQ(values[3], (Value{"OVERLAY_SECTOR", 22}));
    EXPECT_EQ(values[6], (Value{"OVERLAY_INDEX", 0}));
    // The name is 2nd map.bin: a symbol cannot begin with a digit, so an underscore goes in front,
    // and the space becomes one too.
    EXPECT_EQ(values[11], (Value{"_2ND_MAP_SECTOR", 63}));
    EXPECT_EQ(values[15], (Value{"VOICE_SECTOR", 65}));
    EXPECT_EQ(values[18], (Value{"VOICE_INDEX", 3}));
    EXPECT_EQ(table["files"][0]["index"], nullptr);
    EXPECT_EQ(table["files"][4]["path"], "data/v01-final.adp");

    // ca65 asserts every value; a wrong one stops the assembly.
    const auto assembled = [&](std::uint64_t off_by) {
        // off_by is added to each expected value. With 0 the assembly must succeed; with 1 it must
        // fail, which shows that the assertions are really evaluated and that the first result
        // means something.
        std::string source = ".include \"game.inc\"\n";
        for (const auto& [name, value] : values) {
            source += ".assert " + name + " = " + std::to_string(value + off_by) + ", error, \"" +
                      name + "\"\n";
        }
        write_file(scratch / "check.s", source);
        return run_program({"ca65", "--cpu", "huc6280", (scratch / "check.s").string(), "-o",
                            (scratch / "check.o").string()});
    };
    // Without ca65 this part is left out with a note and not with GTEST_SKIP, which would return
    // from the test and drop the C header and the image checks as well.
    if (const auto why = missing({debian::ca65}); !why.empty()) {
        std::cout << why << ": the .inc is not assembled\n";
    } else {
        EXPECT_EQ(assembled(0), 0) << "ca65 read the values the JSON gives";
        EXPECT_NE(assembled(1), 0) << "a wrong value fails the assembly";
    }

    // A C program prints each value as the header defines it.
    std::string program = "#include <stdio.h>\n#include \"game.h\"\nint main(void) {\n";
    // The cast gives each value the type that %llu needs, whatever type its literal has in the
    // header. A mismatch would be a format warning, and -Werror makes that a failed build.
    for (const auto& [name, value] : values) {
        program +=
            "    printf(\"%s %llu\\n\", \"" + name + "\", (unsigned long long)" + name + ");\n";
    }
    program += "    return 0;\n}\n";
    write_file(scratch / "show.c", program);
    if (const auto why = missing({debian::gcc}); !why.empty()) {
        std::cout << why << ": the header is not compiled\n";
    } else {
        // A name defined twice, or defined otherwise, is a warning that fails the build.
        ASSERT_EQ(
            run_shell(scratch.path(), "gcc -Wall -Werror -o show show.c && ./show > values.txt"),
            0);
        std::string expected;
        for (const auto& [name, value] : values) {
            expected += name + " " + std::to_string(value) + "\n";
        }
        EXPECT_EQ(read_file(scratch / "values.txt"), expected);
    }

    // And the bytes are where the values say.
    const std::string image = read_file(scratch / "out.iso");
    // The table's first entry is the ROM, so added file i is entry i + 1.
    for (std::size_t i = 0; i < added.size(); ++i) {
        const Json& entry = table["files"][i + 1];
        EXPECT_EQ(image.substr(entry["sector"].get<std::size_t>() * block, contents[i].size()),
                  contents[i]);
    }
}

// A project can need the sectors to compile the program that the ROM is made from, so the tables
// must come out before there is a ROM. The reservation takes the place of its size: 16 blocks,
// listed as 16 sectors and 16 * 2048 = 32768 bytes. Later the built ROM fills 5 of them, and the
// other entries must still hold.
TEST_F(Tracks, WriteTheirTablesAloneBeforeTheProgramIsBuilt) {
    const std::vector<Added> added = {{"overlay.bin", 5000, 8}, {"title.pal", 2048}};
    write_added(added);
    // With the ROM and the template gone, the call can succeed only if it needs neither.
    fs::remove(scratch / "rom.raw");
    fs::remove(scratch / "ipl.bin");
    auto options = placing(added, 16);
    options.insert(options.end(), {"--table", "alone.h", "--table", "alone.json"});
    // No paths follow the options; that is what makes this a call for tables alone.
    const auto result = run(options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(after_title(result.output), "");
    EXPECT_EQ(read_file(scratch / "alone.h"),
              "/* The files of the data track, by quarlow: sectors of 2048 bytes from the track's "
              "start. */\n"
              "#define ROM_SECTOR 2\n#define ROM_SECTORS 16\n#define ROM_BYTES 32768\n"
              "#define OVERLAY_SECTOR 18\n#define OVERLAY_SECTORS 3\n#define OVERLAY_BYTES 5000\n"
              "#define OVERLAY_INDEX 0\n"
              "#define TITLE_SECTOR 26\n#define TITLE_SECTORS 1\n#define TITLE_BYTES 2048\n"
              "#define TITLE_INDEX 1\n#define TRACK_SECTORS 27\n");
    const Json alone = Json::parse(read_file(scratch / "alone.json"));
    // No ROM was named, so the table has no path to give for it.
    EXPECT_EQ(alone["files"][0]["path"], nullptr);

    // A track that no disc holds is told of as with the image, and --strict writes nothing.
    for (const bool strict : {false, true}) {
        // The track is 2 + 400000 + 1 = 400003 blocks. The reservation itself is within the 450000
        // that --reserve takes, so the call is accepted and the disc's capacity is what the tool
        // warns of.
        std::vector<std::string> large = {"--reserve", "400000",  "--add",
                                          "title.pal", "--table", "large.inc"};
        if (strict) {
            large.insert(large.begin(), "--strict");
        }
        const auto told = run_tool(scratch.path(), large);
        EXPECT_EQ(told.status, strict ? 1 : 0);
        const std::string warning = "quarlow: warning: the image has 400003 blocks, more than "
                                    "the 360000 of data an 80-minute disc holds\n";
        EXPECT_EQ(told.errors, strict ? warning + "quarlow: the strict mode stopped the run at 1 "
                                                  "warning; nothing was written\n"
                                      : warning);
        EXPECT_EQ(fs::exists(scratch / "large.inc"), !strict);
        // The run without --strict leaves this table behind. It must go before the strict run,
        // whose check is that no such file exists, and before the folder is listed at the end.
        // Removing a file that is not there is no error.
        fs::remove(scratch / "large.inc");
    }

    // The program, built later, changes none of the other entries.
    write_file(scratch / "ipl.bin", ipl);
    write_file(scratch / "rom.raw", rom);
    options = placing(added, 16);
    options.insert(options.end(), {"--table", "with.json"});
    ASSERT_EQ(run(call_of(options)).status, 0);
    Json with = Json::parse(read_file(scratch / "with.json"));
    // Now the ROM's entry counts what the file holds, 5 sectors and 10,000 bytes, although 16
    // blocks stay reserved.
    EXPECT_EQ(with["files"][0], (Json{{"name", "ROM"},
                                      {"path", "rom.raw"},
                                      {"sector", 2},
                                      {"sectors", 5},
                                      {"bytes", 10000},
                                      {"index", nullptr}}));
    // With the ROM's entry taken over from the earlier table, equality covers all the rest at
    // once: the added files and the total, which the reservation keeps at 27.
    with["files"][0] = alone["files"][0];
    EXPECT_EQ(with, alone);
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"alone.h", "alone.json", "ipl.bin", "out.iso",
                                        "overlay.bin", "rom.raw", "title.pal", "with.json"}));
}

// An area is the 8-byte mark, a byte for its room, a byte for the files listed, and then five
// columns of room bytes each: the high, middle and low byte of the sectors where files begin, then
// the low and high byte of their sizes in sectors. The tool fills this in the image while the
// input files keep their zeros.
TEST_F(Tracks, FillTheTableAreaInTheImageAndNeverInTheFile) {
    const std::string program = rom_with_area(10000, 73);
    write_file(scratch / "game.raw", program);
    // An overlay with a table of its own, copied as it comes, and one read whole, as a file
    // without a size is.
    const std::string overlay = rom_with_area(5000, 74, 4096 + 7, 2);
    write_file(scratch / "overlay.bin", overlay);
#if defined(_WIN32)
    const std::string proc = test_bytes(150, 75);
    write_file(scratch / "small.bin", proc);
    const char* sizeless = "small.bin";
#else
    // A file that says it is empty, and has bytes.
    std::ifstream version("/proc/version", std::ios::binary);
    // The size reported for a file in /proc is 0, so it is read to its end here, and the tool has
    // to do the same. Taken at its reported size it would get no block, and the entry of 1 sector
    // at 11 would be wrong.
    const std::string proc{std::istreambuf_iterator<char>(version), {}};
    const char* sizeless = "/proc/version";
#endif
    // game.raw is named twice for --table-in and the overlay by another spelling of its path. Each
    // area must still be filled once, with a count of 2. The overlay's reservation of 4 blocks
    // from 7 puts the next file at 11.
    const auto result =
        run_tool(scratch.path(),
                 call_of({"--add", "overlay.bin", "--reserve", "4", "--add", sizeless, "--table-in",
                          "game.raw", "--table-in", "./overlay.bin", "--table-in", "game.raw"},
                         "game.raw"));
    EXPECT_EQ(result.status, 0);
    // The boot loader loads the ROM's blocks alone.
    EXPECT_EQ(result.errors,
              "quarlow: warning: the QRLTABLE area in overlay.bin, at byte 4103, lies in block 9 "
              "of the track, past the 5 blocks that the boot loader loads from block 2: the "
              "program will not find it in memory after the boot unless it reads that block "
              "itself\n");
    // Both files on disk are compared whole, since filling the areas must touch the image's copy
    // alone.
    EXPECT_EQ(read_file(scratch / "game.raw"), program);
    EXPECT_EQ(read_file(scratch / "overlay.bin"), overlay);
    const std::string image = read_file(scratch / "out.iso");
    // Two files: the overlay at 7, 3 sectors; the other at 11, 1 sector.
    const std::string filled_4 = "QRLTABLE\4\2"s + "\0\0\0\0"s + "\0\0\0\0"s + "\x07\x0b\0\0"s +
                                 "\x03\x01\0\0"s + "\0\0\0\0"s;
    // With room for 2 each column is 2 bytes wide, so the same entries lie at other offsets than
    // in the area above. The s suffix keeps the zero bytes, at which a plain C string would end.
    const std::string filled_2 =
        "QRLTABLE\2\2"s + "\0\0"s + "\0\0"s + "\x07\x0b"s + "\x03\x01"s + "\0\0"s;
    std::string expected = program;
    expected.replace(1000, filled_4.size(), filled_4);
    // The ROM begins at 2 * 2048 = 4096. Comparing all of it, with the area replaced, shows that
    // no byte around the area changed.
    EXPECT_EQ(image.substr(4096, expected.size()), expected);
    expected = overlay;
    expected.replace(4096 + 7, filled_2.size(), filled_2);
    EXPECT_EQ(image.substr(7 * block, expected.size()), expected);
    EXPECT_EQ(image.substr(11 * block, proc.size()), proc);

    // quarlow-info lists the area it finds in the blocks the boot loader loads, of the image and
    // of a disc made of it alike.
    const std::string lines = "table area    block 2 at byte 1000: room for 4 files, 2 files "
                              "listed\n"
                              "  file 1      sector 7, 3 sectors\n"
                              "  file 2      sector 11, 1 sector\n";
    ASSERT_EQ(run_disc_tool(scratch.path(), {"d.cue", "out.iso"}).status, 0);
    for (const char* read : {"out.iso", "d.cue"}) {
        SCOPED_TRACE(read);
        const auto info = run_info_tool(scratch.path(), {read});
        EXPECT_NE(info.output.find(lines), std::string::npos) << info.output;
        const auto json = Json::parse(run_info_tool(scratch.path(), {"--json", read}).output);
        // The offset counts from the start of the block the area lies in. Here that is the ROM's
        // first block, so it equals the area's byte in the file.
        EXPECT_EQ(json["table_area"],
                  Json::parse(R"({"block": 2, "offset": 1000, "loaded": true, "room": 4, )"
                              R"("entries": [{"sector": 7, "sectors": 3}, )"
                              R"({"sector": 11, "sectors": 1}]})"));
    }
}

// One set of files goes through each way of telling where they are: JSON, assembler table, the
// areas in two files, quarlow-info, and a table written without the ROM. All must agree. The ROM's
// 8 reserved blocks put the voice at 10, its own 4 put the palette at 14, and the track ends at
// 15, which the .inc writes as $A, $E and $F.
TEST_F(Tracks, KeepTheSymbolsGivenTheTablesAndTheAreasOneSet) {
    // The ROM carries an area in the blocks the boot loader loads, the voice one past them.
    const std::string program = rom_with_area(10000, 91);
    write_file(scratch / "game.raw", program);
    fs::create_directories(scratch / "data");
    write_file(scratch / "data/v01-final.adp", rom_with_area(5000, 92, 4096 + 7, 2));
    write_file(scratch / "title.pal", test_bytes(300, 93));
    // These words are kept apart from the tables asked for, so that the later call for tables
    // alone places the files exactly as this one does.
    const std::vector<std::string> placed = {
        "--reserve", "8",      "--symbol",  "GAME", "--add", "data/v01-final.adp",
        "--symbol",  "VOICE",  "--reserve", "4",    "--add", "title.pal",
        "--symbol",  "PALETTE"};
    auto options = placed;
    options.insert(options.end(), {"--table-in", "game.raw", "--table-in", "data/v01-final.adp",
                                   "--table", "game.json", "--table", "game.inc"});
    const auto result = run_tool(scratch.path(), call_of(options, "game.raw"));
    EXPECT_EQ(result.status, 0);
    // The warning names the file by its path, not by its symbol.
    EXPECT_EQ(result.errors,
              "quarlow: warning: the QRLTABLE area in data/v01-final.adp, at byte 4103, lies in "
              "block 12 of the track, past the 5 blocks that the boot loader loads from block 2: "
              "the program will not find it in memory after the boot unless it reads that block "
              "itself\n");
    const Json table = Json::parse(read_file(scratch / "game.json"));
    EXPECT_EQ(read_file(scratch / "game.inc"),
              "; The files of the data track, by quarlow: sectors of 2048 bytes from the track's "
              "start.\nGAME_SECTOR = $2\nGAME_SECTORS = $5\nGAME_BYTES = $2710\n"
              "VOICE_SECTOR = $A\nVOICE_SECTORS = $3\nVOICE_BYTES = $1388\nVOICE_INDEX = $0\n"
              "PALETTE_SECTOR = $E\nPALETTE_SECTORS = $1\nPALETTE_BYTES = $12C\n"
              "PALETTE_INDEX = $1\nTRACK_SECTORS = $F\n");

    // Each area's entry at a file's index is that file's sector and sectors in the table.
    const std::string image = read_file(scratch / "out.iso");
    // It reads an area back from the image by its layout and not from a prepared string, so it
    // works for either room. An ASSERT inside leaves this lambda only; the test goes on with the
    // next area.
    const auto check_area = [&](std::size_t at, std::size_t room) {
        const std::string area = image.substr(at, 10 + 5 * room);
        ASSERT_EQ(area.substr(0, 8), "QRLTABLE");
        EXPECT_EQ(static_cast<unsigned char>(area[9]), 2u) << "the files added";
        // A char may be signed, so it goes through an unsigned byte first; otherwise a value of
        // 0x80 or more would fill the upper bits when widened. The 10 skips the mark, the room and
        // the count.
        const auto byte = [&](std::size_t i) { return std::uint64_t(std::uint8_t(area[10 + i])); };
        for (const Json& file : table["files"]) {
            // The ROM has no entry in an area, which is why its index is null.
            if (file["index"].is_null()) {
                continue;
            }
            const std::size_t i = file["index"];
            SCOPED_TRACE(file["name"].get<std::string>());
            // The sector is stored high byte first over three columns, the size in sectors low
            // byte first over two. For the voice in the ROM's area the columns give 0, 0 and 10,
            // so sector 10, then 3 and 0, so 3 sectors.
            EXPECT_EQ(byte(i) << 16 | byte(room + i) << 8 | byte(2 * room + i), file["sector"]);
            EXPECT_EQ(byte(3 * room + i) | byte(4 * room + i) << 8, file["sectors"]);
        }
    };
    check_area(4096 + 1000, 4);
    // The voice begins at sector 10, and its area lies 4103 bytes into it.
    check_area(10 * block + 4096 + 7, 2);
    // quarlow-info reads the ROM's area the same.
    const Json info = Json::parse(run_info_tool(scratch.path(), {"--json", "out.iso"}).output);
    EXPECT_EQ(info["table_area"]["entries"],
              Json::parse(R"([{"sector": 10, "sectors": 3}, {"sector": 14, "sectors": 1}])"));

    // The tables written alone, before the program is built, are the same but for the ROM's
    // entries, which count its reservation.
    options = placed;
    options.insert(options.end(), {"--table", "alone.json"});
    ASSERT_EQ(run(options).status, 0);
    Json alone = Json::parse(read_file(scratch / "alone.json"));
    // The name comes from --symbol even without a ROM; the size is the reservation, 8 * 2048 =
    // 16384 bytes.
    EXPECT_EQ(alone["files"][0], (Json{{"name", "GAME"},
                                       {"path", nullptr},
                                       {"sector", 2},
                                       {"sectors", 8},
                                       {"bytes", 8 * block},
                                       {"index", nullptr}}));
    alone["files"][0] = table["files"][0];
    EXPECT_EQ(alone, table);
}

// The area has room for 4 files and so takes 10 + 5 * 4 = 30 bytes. Moving it through the ROM
// while 2 blocks are loaded, blocks 2 and 3, gives the cases: byte 4000 is in block 3 as a whole,
// 5000 is in block 4, and from 4090 only 6 bytes come before block 4 begins at 4096. Where the
// area lies changes the warning, never whether it is filled and listed.
TEST_F(Tracks, WarnOfATableAreaThatTheBootLoaderDoesNotLoadAndListItAllTheSame) {
    write_file(scratch / "overlay.bin", test_bytes(3000, 76));
    struct AreaCase {
        const char* what;
        std::size_t at;             // the area's byte in the ROM of 10,000 bytes
        std::string blocks_to_load; // BlockToLoad
        std::string warnings;       // after any on the values themselves
        std::string listed;         // quarlow-info's line, after "table area    block "
        // True only where the whole area is loaded; one loaded in part counts as not loaded.
        bool loaded;
    };
    const std::string unless = "the program will not find it in memory after the boot unless it "
                               "reads that block itself\n";
    const AreaCase cases[] = {
        {"in the blocks loaded", 4000, "2", "", "3 at byte 1952: room", true},
        {"past them", 5000, "2",
         "quarlow: warning: the QRLTABLE area in game.raw, at byte 5000, lies in block 4 of the "
         "track, past the 2 blocks that the boot loader loads from block 2: " +
             unless,
         "4 at byte 904, which the boot loader does not load: room", false},
        {"in part", 4090, "2",
         "quarlow: warning: the QRLTABLE area in game.raw, at byte 4090, lies in block 3 of the "
         "track and runs into block 4, past the 2 blocks that the boot loader loads from block "
         "2: the program will not find it whole in memory after the boot unless it reads that "
         "block itself\n",
         "3 at byte 2042, which the boot loader loads in part: room", false},
        {"none loaded", 1000, "0",
         "quarlow: warning: the QRLTABLE area in game.raw, at byte 1000, lies in block 2 of the "
         "track, and BlockToLoad is 0, so the boot loader loads no block: " +
             unless,
         "2 at byte 1000, which the boot loader does not load: room", false},
    };
    // The ROM is written anew for each case with its area elsewhere. It keeps its size, so the
    // overlay stays at sector 7 throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(scratch / "game.raw", rom_with_area(10000, 77, c.at));
        auto values = example_values;
        values[0] = c.blocks_to_load;
        auto arguments = with_paths("game.raw", "out.iso", values);
        arguments.insert(arguments.begin(), {"--add", "overlay.bin", "--table-in", "game.raw"});
        const auto result = run_tool(scratch.path(), arguments);
        EXPECT_EQ(result.status, 0);
        // Warnings on the values may come first, so the text is cut at the first one about an
        // area. From there on it must match to the end, which also catches a second warning.
        const auto own = result.errors.find("quarlow: warning: the QRLTABLE area");
        EXPECT_EQ(own == std::string::npos ? "" : result.errors.substr(own), c.warnings);
        // quarlow-info lists it wherever it lies, in the image and on a disc made of it.
        fs::remove(scratch / "d.cue");
        ASSERT_EQ(run_disc_tool(scratch.path(), {"d.cue", "out.iso"}).status, 0);
        for (const char* read : {"out.iso", "d.cue"}) {
            SCOPED_TRACE(read);
            const auto info = run_info_tool(scratch.path(), {read});
            EXPECT_NE(info.output.find("table area    block " + c.listed +
                                       " for 4 files, 1 file "
                                       "listed\n  file 1      sector 7, 2 sectors\n"),
                      std::string::npos)
                << info.output;
            const auto json = Json::parse(run_info_tool(scratch.path(), {"--json", read}).output);
            EXPECT_EQ(json["table_area"]["loaded"], c.loaded) << json["table_area"];
            // The overlay's 3000 bytes take 2 sectors after the ROM's last block, so the entry is
            // the same in all the cases.
            EXPECT_EQ(json["table_area"]["entries"],
                      Json::parse(R"([{"sector": 7, "sectors": 2}])"));
        }
    }
}

// The same call is made twice, once in plain words and once through lists, and must give the same
// image and table. A list's words count where its @ word stands: the reservation of 16 at its top
// is the ROM's because no --add comes before it.
TEST_F(Tracks, ReadListsOfWordsAsTheCommandLineWouldGiveThem) {
    const std::vector<Added> added = {{"overlay.bin", 5000, 8}, {"title screen.pal", 2048}};
    const auto contents = write_added(added);
    auto options = placing(added, 16);
    options.insert(options.end(), {"--table", "plain.inc"});
    ASSERT_EQ(run(call_of(options)).status, 0);
    const std::string plain = read_file(scratch / "out.iso");
    // One word a line, a value after = or on the next line, CR LF, empty lines; the eleven
    // arguments in a list too.
    write_file(scratch / "files.txt",
               "--reserve=16\r\n--add\noverlay.bin\n\n--reserve=8\n--add=title screen.pal\n");
    // Each word is a line of its own and nothing is quoted, so a space within a word, as in title
    // screen.pal, does not split it.
    std::string arguments;
    for (const auto& word : with_paths("rom.raw", "listed.iso")) {
        arguments += word + "\n";
    }
    write_file(scratch / "arguments.txt", arguments);
    // The two lists stand around an ordinary option, and the paths come from the second one, so
    // both options and positional words are taken from lists.
    const auto result = run({"@files.txt", "--table=listed.inc", "@arguments.txt"});
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "listed.iso"), plain));
    EXPECT_EQ(read_file(scratch / "listed.inc"), read_file(scratch / "plain.inc"));
    // After --, a word that begins with @ is a name.
    write_file(scratch / "@rom", rom);
    // Without the -- this would ask for a list named rom. The file holds the ROM's own bytes, so
    // the image must be the usual one.
    EXPECT_EQ(run(call_of({"--"}, "@rom", "at.iso")).status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "at.iso"), example_image()));
}

// The refusal tests below share this form. Those that get as far as the files expect a short
// message on the one at fault, and calls that are wrong in themselves expect the usage text
// instead.
struct ErrorCase {
    const char* what;
    std::vector<std::string> arguments;
    std::string message; // after the title
    std::string reason;  // on standard error
};

// Each input below is made wrong in one way, and the table of cases pairs it with the exact
// message. A refused call must leave the folder as it was, so the cases do not affect each other
// and can share the inputs.
TEST_F(Tracks, RefuseWhatTheyCannotPlaceOrListAndWriteNothing) {
    write_file(scratch / "a.bin", test_bytes(5000, 81));
    fs::create_directory(scratch / "b");
    // Its name without folder and ending is the same as that of a.bin, so both files ask for the
    // symbol A.
    write_file(scratch / "b" / "a.pal", test_bytes(100, 82));
    // For this file and the two after it just the names matter: each gives a symbol that is
    // already taken or reserved.
    write_file(scratch / "track.bin", "t");
    write_file(scratch / "track_02.wav", "t");
    write_file(scratch / "rom.bin", "r");
    write_file(scratch / "area.raw", rom_with_area(3000, 83, 100, 1));
    std::string two = rom_with_area(3000, 84, 100, 4);
    // The mark alone is put at byte 2000, over ordinary bytes. It still counts as a second area,
    // so a file with the mark anywhere else in its data is refused.
    two.replace(2000, 8, "QRLTABLE");
    write_file(scratch / "two.raw", two);
    write_file(scratch / "zero.txt", std::string("--quiet\nout.iso\0.bak\n", 21));
    std::string set = rom_with_area(3000, 85, 100, 4);
    // Byte 112 is 12 bytes into the area, past the mark, the room and the count, and so in the
    // first column of entries. One byte there that is not zero is enough for the refusal.
    set[100 + 9 + 3] = 1;
    write_file(scratch / "set.raw", set);
    // Room for 4 files needs 30 bytes from the mark on, and the file ends after 19 of them.
    write_file(scratch / "cut.raw", test_bytes(3000, 86) + "QRLTABLE\4" + std::string(10, '\0'));
    write_file(scratch / "files.txt", "--add\na.bin\n");
    // 65536 sectors, one more than an entry of the table area holds; sparse, and never read.
    write_file(scratch / "big.bin", "");
    // Resizing gives the file 128 MiB without writing them. In that case area.raw takes blocks 2
    // and 3 and a.bin blocks 4 to 6, so this file is at sector 7. The area also has room for just
    // one of the two files, but the entry that is too large is what the tool must report.
    fs::resize_file(scratch / "big.bin", std::uintmax_t{65536} * block);
    // Taken once all the inputs are there, so that in the loop a table, an image or a temporary
    // file left behind shows as an extra name.
    const std::vector<std::string> before = list_folder(scratch.path());
    const ErrorCase cases[] = {
        {"a file past its reservation", call_of({"--add", "a.bin", "--reserve", "2"}),
         "can't place a.bin\n",
         "quarlow: a.bin: its 3 blocks are more than the 2 reserved for it: a larger --reserve "
         "moves every file after it, and the same call with --table remakes the tables\n"},
        {"the ROM past its reservation", call_of({"--reserve", "4", "--add", "a.bin"}),
         "can't place rom.raw\n",
         "quarlow: rom.raw: its 5 blocks are more than the 4 reserved for it: a larger --reserve "
         "moves every file after it, and the same call with --table remakes the tables\n"},
        {"two files of one symbol",
         call_of({"--add", "a.bin", "--add", "b/a.pal", "--table", "t.inc"}),
         "can't place b/a.pal\n",
         "quarlow: b/a.pal: its symbol, A, is a.bin's too; --symbol NAME gives one of them "
         "another\n"},
        {"two files of one symbol given",
         call_of({"--add", "a.bin", "--symbol", "VOICE", "--add", "b/a.pal", "--symbol=VOICE",
                  "--table", "t.inc"}),
         "can't place b/a.pal\n",
         "quarlow: b/a.pal: its symbol, VOICE, is a.bin's too; --symbol NAME gives one of them "
         "another\n"},
        {"a file of the ROM's symbol", call_of({"--add", "rom.bin", "--table", "t.h"}),
         "can't place rom.bin\n",
         "quarlow: rom.bin: its symbol, ROM, is the ROM's too; --symbol NAME gives one of them "
         "another\n"},
        {"a file of the symbol given to the ROM",
         call_of({"--symbol", "A", "--add", "a.bin", "--table", "t.h"}), "can't place a.bin\n",
         "quarlow: a.bin: its symbol, A, is the ROM's too; --symbol NAME gives one of them "
         "another\n"},
        {"a file of the total's symbol", call_of({"--add", "track.bin", "--table", "t.json"}),
         "can't place track.bin\n",
         "quarlow: track.bin: its symbol, TRACK, would give TRACK_SECTORS, the track's total; "
         "--symbol NAME gives it another\n"},
        {"a file of a disc track's symbol", call_of({"--add", "track_02.wav", "--table", "t.inc"}),
         "can't place track_02.wav\n",
         "quarlow: track_02.wav: its symbol, TRACK_02, would give TRACK_02_SECTORS, a track of "
         "quarlow-disc's table; --symbol NAME gives it another\n"},
        {"the ROM given a disc track's symbol",
         call_of({"--symbol", "TRACK_02", "--table", "t.inc"}), "can't place rom.raw\n",
         "quarlow: rom.raw: its symbol, TRACK_02, would give TRACK_02_SECTORS, a track of "
         "quarlow-disc's table; --symbol NAME gives it another\n"},
        {"a table of no kind", call_of({"--table", "t.txt"}), "can't create t.txt\n",
         "quarlow: t.txt: no kind of table ends so: .inc, .s or .asm for an assembler, .h for C, "
         ".json for a listing\n"},
        {"no area", call_of({"--add", "a.bin", "--table-in", "rom.raw"}),
         "can't fill the table in rom.raw\n", "quarlow: rom.raw: it holds no QRLTABLE area\n"},
        {"two areas", call_of({"--table-in", "two.raw"}, "two.raw"),
         "can't fill the table in two.raw\n",
         "quarlow: two.raw: it holds 2 QRLTABLE areas, at bytes 100 and 2000; a table goes in "
         "one\n"},
        {"an area too small",
         call_of({"--add", "a.bin", "--add", "b/a.pal", "--table-in", "area.raw"}, "area.raw"),
         "can't fill the table in area.raw\n",
         "quarlow: area.raw: its QRLTABLE area at byte 100 has room for 1 file, fewer than the 2 "
         "added\n"},
        {"an area not zero", call_of({"--add", "a.bin", "--table-in", "set.raw"}, "set.raw"),
         "can't fill the table in set.raw\n",
         "quarlow: set.raw: its QRLTABLE area at byte 100 holds other bytes than zeros after its "
         "room byte\n"},
        {"an area cut short", call_of({"--table-in", "cut.raw"}, "cut.raw"),
         "can't fill the table in cut.raw\n",
         "quarlow: cut.raw: its QRLTABLE area at byte 3000 runs past the end of the file\n"},
        {"a file too large for an entry of the area",
         call_of({"--add", "a.bin", "--add", "big.bin", "--table-in", "area.raw"}, "area.raw"),
         "can't fill the table in area.raw\n",
         "quarlow: area.raw: big.bin is at sector 7 with 65536 sectors, more than a table entry "
         "holds (sector 16777215 and 65535 sectors at most)\n"},
        {"a table in a file not on the track", call_of({"--table-in", "a.bin"}),
         "can't fill the table in a.bin\n",
         "quarlow: a.bin: it is neither the ROM nor a file added with --add\n"},
        {"a table in no file", call_of({"--table-in", "none.bin"}), "none.bin not found\n",
         "quarlow: none.bin: No such file or directory\n"},
        {"an added file missing", call_of({"--add", "none.bin"}), "none.bin not found\n",
         "quarlow: none.bin: No such file or directory\n"},
        {"a list missing", call_of({"@none.txt"}), "none.txt not found\n",
         "quarlow: none.txt: No such file or directory\n"},
        {"a zero byte in a list", call_of({"@zero.txt"}), "can't read zero.txt\n",
         "quarlow: zero.txt: line 2 holds a zero byte, which no word of a call can\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(run_tool(scratch.path(), c.arguments), c.message, c.reason);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
}

// Overwriting an input would destroy what the output is made from, and two outputs in one file
// would destroy each other. The cases reach the same file by a link, by another spelling of the
// path or by the same name, so comparing the words of the call would not be enough.
TEST_F(Tracks, RefuseATableThatIsAnInputOrAnotherOutput) {
    write_file(scratch / "a.bin", test_bytes(5000, 81));
    write_file(scratch / "files.txt", "--add\na.bin\n");
#if !defined(_WIN32)
    // A table's ending decides its kind, and an ending of no kind is refused for that reason. The
    // links give the inputs names that pass as tables, so that the refusal is about the file
    // behind them.
    fs::create_symlink("a.bin", scratch / "link.h");
    fs::create_symlink("ipl.bin", scratch / "ipl.inc");
    fs::create_symlink("files.txt", scratch / "files.json");
#endif
    // This destination exists before the run, so that ./old.h and old.h lead to one real file
    // whose content can be checked afterwards.
    write_file(scratch / "old.h", "old");
    const std::vector<std::string> before = list_folder(scratch.path());
    const ErrorCase cases[] = {
#if !defined(_WIN32)
        {"an added file", call_of({"--add", "a.bin", "--table", "link.h"}), "can't create link.h\n",
         "quarlow: link.h: the table would go into a.bin, which it is made from\n"},
        {"the template", call_of({"--table", "ipl.inc"}), "can't create ipl.inc\n",
         "quarlow: ipl.inc: the table would go into ipl.bin, which it is made from\n"},
        {"a list", call_of({"@files.txt", "--table", "files.json"}), "can't create files.json\n",
         "quarlow: files.json: the table would go into a list the call was read from\n"},
#endif
        {"the image", call_of({"--table", "./old.h"}, "rom.raw", "old.h"), "can't create old.h\n",
         "quarlow: old.h: it is the same file as ./old.h, which this run writes too\n"},
        {"the image by the same name", call_of({"--table", "old.h"}, "rom.raw", "old.h"),
         "can't create old.h\n", "quarlow: old.h: the call names it twice as a file to write\n"},
        {"another table", call_of({"--table", "t.inc", "--table", "t.json", "--table", "./t.inc"}),
         "can't create ./t.inc\n",
         "quarlow: ./t.inc: it is the same file as t.inc, which this run writes too\n"},
        {"the image into an added file", call_of({"--add", "a.bin"}, "rom.raw", "a.bin"),
         "can't create a.bin\n",
         "quarlow: a.bin: the image would go into a.bin, which it is made from\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(run_tool(scratch.path(), c.arguments), c.message, c.reason);
        EXPECT_EQ(list_folder(scratch.path()), before);
        // The list of names cannot show a file that was overwritten, so the old content is checked
        // too.
        EXPECT_EQ(read_file(scratch / "old.h"), "old");
    }
}

// These calls are refused for their words, with the usage text as the message. Files play no part
// yet: data/v01-final.adp is not in the folder, and still the complaint is about its symbol. The
// limit for --reserve is 450000 blocks, so 450001 is the first number past it.
TEST_F(Tracks, RefuseACallTheyCannotRun) {
    const ErrorCase cases[] = {
        {"a reservation that is no number", call_of({"--reserve", "12k"}), usage_text,
         "quarlow: --reserve: '12k' is no number of blocks from 0 to 450000, the most a disc "
         "holds\n"},
        {"a reservation past any disc", call_of({"--add", "rom.raw", "--reserve=450001"}),
         usage_text,
         "quarlow: --reserve: '450001' is no number of blocks from 0 to 450000, the most a disc "
         "holds\n"},
        {"tables alone without the ROM's reservation",
         {"--add", "rom.raw", "--table", "t.inc"},
         usage_text,
         "quarlow: --table: a call without rom.raw needs the ROM's reservation, --reserve "
         "BLOCKS before any --add\n"},
        {"tables alone and a table to fill",
         {"--reserve", "5", "--table", "t.inc", "--table-in", "rom.raw"},
         usage_text,
         "quarlow: --table-in: a call without rom.raw writes no image to fill a table in\n"},
        {"a switch with a value", call_of({"--strict=yes"}), usage_text,
         "quarlow: --strict=yes: the option takes no value\n"},
        {"no value", {"--table"}, usage_text, "quarlow: --table: the option needs a file\n"},
        {"a symbol for the ROM that is none", call_of({"--symbol", "2ND", "--table", "t.inc"}),
         usage_text,
         "quarlow: --symbol: '2ND' for the ROM is no symbol: a letter or _, then letters, digits "
         "and _, the characters of a name that ca65, PCEAS and C all take\n"},
        {"a symbol for a file that is none",
         call_of({"--add", "data/v01-final.adp", "--symbol=v01-final"}), usage_text,
         "quarlow: --symbol: 'v01-final' for data/v01-final.adp is no symbol: a letter or _, "
         "then letters, digits and _, the characters of a name that ca65, PCEAS and C all "
         "take\n"},
        {"an empty symbol",
         {"--reserve", "2", "--symbol=", "--table", "t.inc"},
         usage_text,
         "quarlow: --symbol: '' for the ROM is no symbol: a letter or _, then letters, digits "
         "and _, the characters of a name that ca65, PCEAS and C all take\n"},
        {"no symbol", {"--symbol"}, usage_text, "quarlow: --symbol: the option needs a name\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(run_tool(scratch.path(), c.arguments), c.message, c.reason);
        EXPECT_EQ(list_folder(scratch.path()), (std::vector<std::string>{"ipl.bin", "rom.raw"}));
    }
}

// A run names its outputs together or not at all. The first half fails the naming of a table after
// the image is written, with no old image there; the second fails the writing of the image, with
// an old one in place.
TEST_F(Tracks, NameNoOutputWhereAnyFails) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has neither the file-size limit nor the call shim";
#endif
    write_file(scratch / "a.bin", test_bytes(5000, 81));
    // A table that cannot be named (with a name of its own or a temporary one): the image,
    // written whole, is not named either.
    expect_failure(
        run_tool(scratch.path(), call_of({"--add", "a.bin", "--table", "t.inc", "--table", "t.h"}),
                 {.environment = shim_environment({"QUARLOW_SHIM_FAIL=linkat:5,renameat:5"})}),
        "can't write t.inc\n", "quarlow: t.inc: Input/output error\n");
    // Neither the image nor the second table has appeared, and no temporary file is left either.
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"a.bin", "ipl.bin", "rom.raw"}));
    // With a destination in place, the failure below must also leave its content alone.
    write_file(scratch / "out.iso", "old image");
    // An image that cannot be written: its table is not named.
    expect_failure(run_tool(scratch.path(), call_of({"--add", "a.bin", "--table", "t.inc"}),
                            {.file_size = 8192}),
                   "can't write out.iso\n", "quarlow: out.iso: File too large\n");
    // The image would have 2 + 5 + 3 blocks, 20,480 bytes, so the limit of 8192 stops it partway,
    // while the small table would fit. The table is missing here because the image failed.
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"a.bin", "ipl.bin", "out.iso", "rom.raw"}));
    EXPECT_EQ(read_file(scratch / "out.iso"), "old image");
}

} // namespace
