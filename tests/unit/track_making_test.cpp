// quarlow's work on real files in a fresh folder, called as its program calls it: the image of a
// ROM and a template, the files added after it and their reservations, the tables and the table
// areas filled, the warnings, and every refusal before a byte is written.
#include "image/boot_parameters.hpp"
#include "image/layout.hpp"
#include "image/table_area.hpp"
#include "support/expected_image.hpp"
#include "support/scratch.hpp"
#include "track_making/make_track.hpp"
#include "track_making/track_inputs.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace quarlow;
using namespace quarlow_test;
using namespace std::string_literals;
using track_making::TrackRequest;
using work::Failure;
namespace fs = std::filesystem;

// The boot area takes the first two of these, 4096 bytes, so the ROM begins at block 2 in every
// layout below.
constexpr std::size_t block = 2048;

// A folder with a template that carries the ID text, and the call's paths in it, kept as strings
// for the request's words.
class TrackWork : public ::testing::Test {
protected:
    // Writes the template but no ROM: each test writes the ROM it needs, and one relies on its
    // absence. The output paths are only named here, so a file found at one of them comes from the
    // test itself.
    TrackWork() : ipl(with_id_text(test_bytes(4096, 3))) {
        write_file(scratch / "ipl.bin", ipl);
        request.boot_area_file = keep("ipl.bin");
        request.rom = keep("rom.raw");
        request.image = keep("out.iso");
        request.parameters = {3, 0x4000, 0x4000, 0, 1, 2, 3, 4, "HELLO"};
    }

    // The path of name in the folder, as a word of the call.
    const char* keep(const std::string& name) {
        // The pointer stays good for the fixture's life, because a deque does not move its
        // elements when it grows at the end. In a vector, growth would move the strings and leave
        // the request's earlier pointers dangling.
        return words.emplace_back((scratch / name).string()).c_str();
    }
    // Puts the file in the request only; the test writes it. The order of the calls is the order
    // in the track and gives each file its index.
    void add(const std::string& name, std::optional<std::uint64_t> reserved = std::nullopt,
             const char* symbol = nullptr) {
        request.added.push_back({keep(name), reserved, symbol});
    }

    // The run's result, its warnings kept.
    work::Result make() {
        // Emptied first, so that a test with several runs sees the warnings of the last one alone.
        // They are kept when the run fails as well.
        warnings.clear();
        // The text comes as a view, so it is copied into a string that outlasts the call.
        work::Warnings told{[this](std::string_view text) { warnings.emplace_back(text); }};
        return track_making::make_image(request, told);
    }
    // As make(), for a request that has no ROM to read and no image to write.
    work::Result make_tables() {
        warnings.clear();
        work::Warnings told{[this](std::string_view text) { warnings.emplace_back(text); }};
        return track_making::make_tables_alone(request, told);
    }

    // The boot area that the template and the request's parameters give.
    std::string boot_area() const {
        // Works from ipl, not from the file, so a test that changes the template must change both.
        // The area starts as zeros, and the copy takes no more than the template has, so a
        // template of 4095 bytes leaves the last byte zero. The parameters go in last, over the
        // template's own.
        std::array<std::uint8_t, image::boot_area_size> area{};
        std::copy_n(ipl.begin(), std::min(ipl.size(), area.size()), area.begin());
        image::write_boot_parameters(area, request.parameters);
        return std::string(area.begin(), area.end());
    }
    // Bytes padded with zeros to whole blocks.
    static std::string blocks(std::string bytes, std::size_t count) {
        // count must be enough for the bytes, as a smaller one would cut them: 5000 bytes need 3,
        // which gives 6144.
        bytes.resize(count * block, '\0');
        return bytes;
    }

    Scratch scratch;
    // Must hold the same bytes as ipl.bin, since boot_area() builds what is expected from it.
    std::string ipl;
    std::deque<std::string> words;
    TrackRequest request;
    std::vector<std::string> warnings;
};

TEST_F(TrackWork, WritesTheBootAreaTheRomAndZerosToItsLastBlock) {
    // Both sizes take three blocks: 5000 ends well inside the third, and 6143 leaves a single zero
    // to add. The second run also writes over the first one's image.
    for (const std::size_t size : {std::size_t{5000}, 3 * block - 1}) {
        SCOPED_TRACE(size);
        const std::string rom = test_bytes(size, 4);
        write_file(scratch / "rom.raw", rom);
        ASSERT_TRUE(make().ok());
        EXPECT_EQ(warnings, std::vector<std::string>{});
        EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), boot_area() + blocks(rom, 3)));
    }
}

TEST_F(TrackWork, PlacesTheAddedFilesAfterTheRomAndItsReservation) {
    const std::string rom = test_bytes(3000, 5);
    const std::string a = test_bytes(100, 6);
    const std::string b = test_bytes(block, 7);
    write_file(scratch / "rom.raw", rom);
    write_file(scratch / "a.bin", a);
    write_file(scratch / "b.bin", b);
    // The ROM's 3000 bytes fill 2 of 4 reserved blocks, so a.bin begins at 2 + 4 = 6. Its own 2
    // reserved blocks put b.bin at 8, and the track ends at 9.
    request.rom_reserved = 4;
    add("a.bin", 2);
    add("b.bin");
    request.tables.push_back(keep("t.inc"));
    ASSERT_TRUE(make().ok()) << (warnings.empty() ? "" : warnings.front());
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"),
                           boot_area() + blocks(rom, 4) + blocks(a, 2) + blocks(b, 1)));
    // The table gives the blocks a file really fills, not its reservation: ROM_SECTORS is 2,
    // though a.bin begins at 6. The values are in hexadecimal, so 3000 bytes read $BB8.
    EXPECT_EQ(read_file(scratch / "t.inc"),
              "; The files of the data track, by quarlow: sectors of 2048 bytes from the track's "
              "start.\nROM_SECTOR = $2\nROM_SECTORS = $2\nROM_BYTES = $BB8\nA_SECTOR = $6\n"
              "A_SECTORS = $1\nA_BYTES = $64\nA_INDEX = $0\nB_SECTOR = $8\nB_SECTORS = $1\n"
              "B_BYTES = $800\nB_INDEX = $1\nTRACK_SECTORS = $9\n");
}

TEST_F(TrackWork, RefusesAFileLargerThanItsReservationAndWritesNothing) {
    // One byte more than the 4096 of two blocks, so the file needs a third.
    write_file(scratch / "rom.raw", test_bytes(4097, 8));
    request.rom_reserved = 2;
    const auto made = make();
    EXPECT_EQ(made.failure, Failure::cannot_place);
    EXPECT_EQ(made.subject, request.rom);
    EXPECT_EQ(made.reason.own, "its 3 blocks are more than the 2 reserved for it: a larger "
                               "--reserve moves every file after it, and the same call with "
                               "--table remakes the tables");
    EXPECT_FALSE(fs::exists(scratch / "out.iso"));
    // The same ROM passes once the reservation equals its blocks, which shows that the limit
    // itself is allowed.
    request.rom_reserved = 3;
    EXPECT_TRUE(make().ok());
}

TEST_F(TrackWork, AShortTemplateLeavesTheRestOfTheBootAreaZeroAndIsWarnedOf) {
    // This template has no ID text put in either, so more warnings may follow; only the first is
    // compared.
    ipl = test_bytes(4095, 9);
    write_file(scratch / "ipl.bin", ipl);
    write_file(scratch / "rom.raw", test_bytes(3 * block, 9));
    ASSERT_TRUE(make().ok());
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.front(), std::string(request.boot_area_file) +
                                    " has 4095 bytes, fewer than the 4096 of a boot area; the "
                                    "other 1 bytes of the boot area are zero");
    EXPECT_EQ(read_file(scratch / "out.iso").substr(0, 4096), boot_area());
    // The strict mode stops there, before anything is written.
    fs::remove(scratch / "out.iso");
    // The earlier image is gone by now, so finding none afterwards shows that this run wrote
    // nothing.
    request.strict = true;
    EXPECT_EQ(make().failure, Failure::stopped);
    EXPECT_FALSE(fs::exists(scratch / "out.iso"));
    // A whole template is no warning.
    ipl = with_id_text(test_bytes(4096, 9));
    write_file(scratch / "ipl.bin", ipl);
    // strict is still set, so success here means that no warning stopped the run.
    EXPECT_TRUE(make().ok());
}

TEST_F(TrackWork, AnInputThatIsMissingOrLargerThanAnyDiscIsRefused) {
    // No ROM has been written yet, so the first run finds none.
    auto made = make();
    EXPECT_EQ(made.failure, Failure::not_found);
    EXPECT_EQ(made.subject, request.rom);
    write_file(scratch / "rom.raw", "R");
    // Sets the length without writing the content, which keeps a file larger than a disc cheap to
    // make.
    fs::resize_file(scratch / "rom.raw", image::largest_disc_size + 1);
    made = make();
    EXPECT_EQ(made.failure, Failure::endless);
    EXPECT_EQ(made.subject, request.rom);
    // One of the largest disc's size is opened and measured, not refused.
    write_file(scratch / "big.bin", "");
    fs::resize_file(scratch / "big.bin", image::largest_disc_size);
    add("big.bin");
    // Only the opening step is called, so nothing of the disc's size is read or copied.
    track_making::TrackInputs inputs;
    EXPECT_TRUE(track_making::open_added_files(request, inputs).ok());
    EXPECT_EQ(inputs.sources.back().size, image::largest_disc_size);
}

TEST_F(TrackWork, ARomThatIsADataTrackAndAnImageThatIsNoneLookSwapped) {
    // A whole boot area and one block: what an earlier run would have made as an image, now given
    // as the ROM.
    write_file(scratch / "rom.raw", boot_area() + blocks("R", 1));
    write_file(scratch / "out.iso", "the user's program");
    // Going on would write over a file that is no data track, so the run is refused, and the
    // content is compared below to show that it was left alone.
    const auto made = make();
    EXPECT_EQ(made.failure, Failure::cannot_create);
    EXPECT_EQ(made.subject, request.image);
    EXPECT_NE(made.reason.own.find(", given as the ROM, is a data track, and "), std::string::npos)
        << made.reason.own;
    EXPECT_EQ(read_file(scratch / "out.iso"), "the user's program");
    // A file of one byte is one to lose too; with nothing to lose, a warning.
    write_file(scratch / "out.iso", "x");
    EXPECT_EQ(make().failure, Failure::cannot_create);
    fs::remove(scratch / "out.iso");
    ASSERT_TRUE(make().ok());
    ASSERT_FALSE(warnings.empty());
    EXPECT_NE(warnings.back().find("is a data track already: are the ROM and the image swapped?"),
              std::string::npos);
}

TEST_F(TrackWork, NamesTheFileWhoseBlocksTheLoadReachesAndATableAreaItDoesNotLoad) {
    // The ROM takes blocks 2 and 3. The empty file takes none, so the overlay begins at block 4,
    // and its table area at byte 100 lies in that block.
    write_file(scratch / "rom.raw", test_bytes(2 * block, 10));
    write_file(scratch / "empty.bin", "");
    write_file(scratch / "overlay.bin",
               test_bytes(100, 11) + "QRLTABLE\2"s + std::string(11, '\0') + test_bytes(50, 12));
    add("empty.bin");
    add("overlay.bin");
    // A second string with the same path as the added file's, so the two can't be matched by
    // comparing pointers.
    request.tables_in.push_back(keep("overlay.bin"));
    const std::string overlay = request.added[1].path;
    // Three blocks from block 2 take the ROM's two and the first of the overlay, past the empty
    // file, which takes none; they load the area too.
    request.parameters.BlockToLoad = 3;
    ASSERT_TRUE(make().ok());
    // The whole list is compared: with blocks 2, 3 and 4 loaded the table area is in memory, and
    // no second warning may come for it.
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"the blocks to load, 3 from block 2, reach into " +
                                        overlay + ", which begins at block 4"}));
    // Two leave the area out.
    request.parameters.BlockToLoad = 2;
    // Now blocks 2 and 3 are loaded, which stops just before the overlay: the first warning goes
    // and the one about the area takes its place.
    ASSERT_TRUE(make().ok());
    EXPECT_EQ(warnings,
              (std::vector<std::string>{"the QRLTABLE area in " + overlay +
                                        ", at byte 100, lies in block 4 of the track, past the 2 "
                                        "blocks that the boot loader loads from block 2: the "
                                        "program will not find it in memory after the boot unless "
                                        "it reads that block itself"}));
}

struct AreaCase {
    const char* what;
    std::string rom; // with its area, or not
    // 1 for a.bin alone, 2 for a.bin and b.bin.
    std::size_t added;
    std::string refusal; // empty where it is filled
};

TEST_F(TrackWork, FillsTheTableAreaInTheImageOrSaysWhyItCannot) {
    const std::string before = test_bytes(300, 13);
    // An area takes 10 bytes and 5 more for each file it has room for, the name and the room byte
    // included: 20 bytes for two, 15 for one, 10 for none. The s suffix keeps the zero bytes that
    // a plain literal would end at.
    const std::string empty_area = "QRLTABLE\2"s + std::string(11, '\0');
    // The 300 bytes in front put most areas at byte 300. The one cut short lacks a single byte of
    // its 20. In the case of three, the last is the bare name without a room byte and still
    // counts. The last case starts 4 bytes before 128 KiB, so its name is split 4 and 4 across
    // that boundary.
    const AreaCase cases[] = {
        {"room for two, two added", before + empty_area + "tail", 2, ""},
        {"room for two, one added", before + empty_area + "tail", 1, ""},
        {"room for one", before + "QRLTABLE\1"s + std::string(6, '\0'), 2,
         "its QRLTABLE area at byte 300 has room for 1 file, fewer than the 2 added"},
        {"room for none", before + "QRLTABLE\0"s + std::string(1, '\0'), 1,
         "its QRLTABLE area at byte 300 has room for 0 files, fewer than the 1 added"},
        {"cut short", before + "QRLTABLE\2"s + std::string(10, '\0'), 2,
         "its QRLTABLE area at byte 300 runs past the end of the file"},
        {"not zero", before + "QRLTABLE\2"s + std::string(10, '\0') + "x", 2,
         "its QRLTABLE area at byte 300 holds other bytes than zeros after its room byte"},
        {"none", before, 1, "it holds no QRLTABLE area"},
        {"two", before + empty_area + empty_area, 1,
         "it holds 2 QRLTABLE areas, at bytes 300 and 320; a table goes in one"},
        {"three", empty_area + empty_area + "QRLTABLE", 1,
         "it holds 3 QRLTABLE areas, at bytes 0, 20 and 40; a table goes in one"},
        {"across the pieces it is looked for in", test_bytes((128 << 10) - 4, 14) + empty_area, 1,
         ""},
    };
    write_file(scratch / "a.bin", test_bytes(3000, 15));
    write_file(scratch / "b.bin", "b");
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the image of the case before, or a refused case would find it and seem to have
        // written one.
        fs::remove(scratch / "out.iso");
        write_file(scratch / "rom.raw", c.rom);
        request.added.clear();
        add("a.bin");
        if (c.added == 2) {
            add("b.bin");
        }
        request.tables_in = {request.rom};
        const auto made = make();
        EXPECT_EQ(made.ok() ? std::string() : made.reason.own, c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_EQ(made.failure, Failure::cannot_fill);
            EXPECT_FALSE(fs::exists(scratch / "out.iso"));
            continue;
        }
        // The ROM begins at byte 4096 of the image, so the area lies at its place in the ROM plus
        // 4096. The cases that get here hold the name once, so rfind finds the one area.
        const std::string image = read_file(scratch / "out.iso");
        const std::size_t at = c.rom.rfind("QRLTABLE");
        const auto filled =
            std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size())
                .subspan(4096 + at);
        const auto listing = image::read_table_area(filled);
        ASSERT_TRUE(listing);
        // Rounded up to whole blocks. A ROM of 324 bytes takes 1, so a.bin, whose 3000 bytes take
        // 2, begins at block 3 and b.bin at 5. The last case's 131088 bytes take 65, which puts
        // a.bin at 67.
        const std::uint64_t rom_blocks = (c.rom.size() + block - 1) / block;
        std::vector<image::TableAreaEntry> expected = {
            {static_cast<std::uint32_t>(2 + rom_blocks), 2}};
        if (c.added == 2) {
            expected.push_back({static_cast<std::uint32_t>(4 + rom_blocks), 1});
        }
        // With room for two and one file added, the listing must hold one entry, not an empty
        // second one.
        EXPECT_EQ(listing->entries, expected);
        EXPECT_EQ(read_file(scratch / "rom.raw"), c.rom) << "the file itself never changes";
    }
}

TEST_F(TrackWork, FillsATableOnlyInTheRomOrAnAddedFile) {
    write_file(scratch / "rom.raw", "R");
    // A well-formed area with enough room, so the refusal can only come from the file's not being
    // in the track.
    write_file(scratch / "other.bin", "QRLTABLE\1"s + std::string(6, '\0'));
    write_file(scratch / "a.bin", "a");
    add("a.bin");
    request.tables_in = {keep("other.bin")};
    const auto made = make();
    EXPECT_EQ(made.failure, Failure::cannot_fill);
    EXPECT_EQ(made.reason.own, "it is neither the ROM nor a file added with --add");
    // A file that does not exist is told as not found, before the question of whether it is in the
    // track.
    request.tables_in = {keep("missing.bin")};
    EXPECT_EQ(make().failure, Failure::not_found);
}

TEST_F(TrackWork, RefusesSymbolsThatClashOrNameATotal) {
    write_file(scratch / "rom.raw", "R");
    fs::create_directory(scratch / "sub");
    for (const char* name : {"a.bin", "sub/a.bin", "track.bin", "TRACK_01.bin", "b.bin"}) {
        write_file(scratch / name, "x");
    }
    // The table asked for also serves as a witness: after each refusal neither it nor the image
    // may exist.
    request.tables = {keep("t.h")};
    // A file, and the symbol the call gives it (--symbol), where it gives one.
    struct Added {
        std::string name;
        const char* symbol = nullptr;
    };
    struct Case {
        std::vector<Added> added;
        // Relative to the folder. In a clash between two files it is the later one that is
        // refused, and the reason names the earlier; against the ROM it is the added file.
        std::string subject;
        std::string reason;
        const char* rom_symbol = nullptr;
    };
    const std::string another = "; --symbol NAME gives one of them another";
    const Case cases[] = {
        {{{"a.bin"}, {"sub/a.bin"}},
         "sub/a.bin",
         "its symbol, A, is " + (scratch / "a.bin").string() + "'s too" + another},
        {{{"track.bin"}},
         "track.bin",
         "its symbol, TRACK, would give TRACK_SECTORS, the track's total; --symbol NAME gives it "
         "another"},
        {{{"TRACK_01.bin"}},
         "TRACK_01.bin",
         "its symbol, TRACK_01, would give TRACK_01_SECTORS, a track of quarlow-disc's table; "
         "--symbol NAME gives it another"},
        {{{"b.bin"}, {"rom.raw"}}, "rom.raw", "its symbol, ROM, is the ROM's too" + another},
        // A symbol given clashes as one of a name does, with a name's or another given one.
        {{{"a.bin", "VOICE"}, {"b.bin", "VOICE"}},
         "b.bin",
         "its symbol, VOICE, is " + (scratch / "a.bin").string() + "'s too" + another},
        {{{"b.bin", "A"}, {"a.bin"}},
         "a.bin",
         "its symbol, A, is " + (scratch / "b.bin").string() + "'s too" + another},
        {{{"a.bin"}}, "a.bin", "its symbol, A, is the ROM's too" + another, "A"},
        {{{"b.bin", "ROM"}}, "b.bin", "its symbol, ROM, is the ROM's too" + another},
        {{},
         "rom.raw",
         "its symbol, TRACK_99, would give TRACK_99_SECTORS, a track of quarlow-disc's table; "
         "--symbol NAME gives it another",
         "TRACK_99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        request.added.clear();
        for (const Added& added : c.added) {
            add(added.name, std::nullopt, added.symbol);
        }
        // Set in each case, to null where none is given, so a symbol from the case before does not
        // carry over.
        request.rom_symbol = c.rom_symbol;
        const auto made = make();
        EXPECT_EQ(made.failure, Failure::cannot_place);
        EXPECT_EQ(made.subject, (scratch / c.subject).string());
        EXPECT_EQ(made.reason.own, c.reason);
        EXPECT_FALSE(fs::exists(scratch / "t.h"));
        EXPECT_FALSE(fs::exists(scratch / "out.iso"));
    }
    // Given symbols that make every symbol its own: the track.bin and the ROM take others, and
    // the two a.bin files are told apart.
    request.added.clear();
    add("a.bin");
    add("sub/a.bin", std::nullopt, "A2");
    add("track.bin", std::nullopt, "_track");
    request.rom_symbol = "TRACK_1";
    // TRACK_1 is allowed because only TRACK and two digits make a name of the disc's tracks, and
    // _track keeps its small letters as given. Each file is one block, so they stand at 2, 3, 4
    // and 5, and the total is 6.
    ASSERT_TRUE(make().ok());
    EXPECT_EQ(read_file(scratch / "t.h"),
              "/* The files of the data track, by quarlow: sectors of 2048 bytes from the track's "
              "start. */\n#define TRACK_1_SECTOR 2\n#define TRACK_1_SECTORS 1\n"
              "#define TRACK_1_BYTES 1\n#define A_SECTOR 3\n#define A_SECTORS 1\n"
              "#define A_BYTES 1\n#define A_INDEX 0\n#define A2_SECTOR 4\n#define A2_SECTORS 1\n"
              "#define A2_BYTES 1\n#define A2_INDEX 1\n#define _track_SECTOR 5\n"
              "#define _track_SECTORS 1\n#define _track_BYTES 1\n#define _track_INDEX 2\n"
              "#define TRACK_SECTORS 6\n");
}

TEST_F(TrackWork, WritesTheTablesAloneForTheRomsReservation) {
    write_file(scratch / "a.bin", test_bytes(5000, 16));
    request.rom = nullptr;
    request.image = nullptr;
    request.tables_only = true;
    // With no ROM to measure, its entry stands for the full reservation: 10 blocks, 20480 bytes
    // and a null path. a.bin then begins at 2 + 10 = 12, and its 3 blocks end the track at 15.
    request.rom_reserved = 10;
    add("a.bin");
    request.tables = {keep("t.json")};
    ASSERT_TRUE(make_tables().ok());
    EXPECT_EQ(warnings, std::vector<std::string>{});
    EXPECT_EQ(read_file(scratch / "t.json"),
              "{\n  \"files\": [\n    {\n      \"name\": \"ROM\",\n      \"path\": null,\n"
              "      \"sector\": 2,\n      \"sectors\": 10,\n      \"bytes\": 20480,\n"
              "      \"index\": null\n    },\n"
              "    {\n      \"name\": \"A\",\n      \"path\": " +
                  nlohmann::json(request.added[0].path).dump() +
                  ",\n      \"sector\": 12,\n      \"sectors\": 3,\n      \"bytes\": 5000,\n"
                  "      \"index\": 0\n    }\n  ],\n  \"track_sectors\": 15\n}\n");
    // A track that no 80-minute disc holds is warned of, and the strict mode stops there.
    request.rom_reserved = 360000 - 5;
    ASSERT_TRUE(make_tables().ok());
    EXPECT_EQ(warnings, std::vector<std::string>{});
    request.rom_reserved = 360000 - 4;
    ASSERT_TRUE(make_tables().ok());
    EXPECT_EQ(warnings, (std::vector<std::string>{"the image has 360001 blocks, more than the "
                                                  "360000 of data an 80-minute disc holds"}));
    request.strict = true;
    EXPECT_EQ(make_tables().failure, Failure::stopped);
}

TEST_F(TrackWork, KnowsWhereItsOutputsAreStandardOutput) {
    // The fixture's image is an ordinary file and no table is asked for.
    EXPECT_FALSE(track_making::writes_to_standard_output(request));
#if !defined(_WIN32)
    request.tables = {"/dev/stdout"};
    EXPECT_TRUE(track_making::writes_to_standard_output(request));
    // Emptied so that the next answer rests on the image alone.
    request.tables.clear();
    request.image = "/dev/stdout";
    EXPECT_TRUE(track_making::writes_to_standard_output(request));
#endif
}

} // namespace
