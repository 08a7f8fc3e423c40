// quarlow-disc's table of the tracks' places, for a program that plays the disc's CD audio: the
// same places as the sheet's and cdrdao's, read by an assembler as by a JSON reader, written
// with the disc, all or nothing.
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// One CD frame of 16-bit stereo at 44,100 Hz, 75 frames a second: 44100 * 4 / 75 = 2352 bytes.
constexpr std::size_t frame = 2352;

// A folder with a data image of 152 blocks and 5 seconds of CD audio.
class DiscTables : public ToolTest {
protected:
    // 300 << 10 is 307200 bytes, or 150 blocks of 2048; the two blocks ahead of them in the image
    // make the 152.
    DiscTables() : ToolTest(test_bytes(4096, 91), test_bytes(300 << 10, 92)) {
        // EXPECT, as a fatal ASSERT cannot be used in a constructor: where the image fails to be
        // made, the test body still runs and fails after it.
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
        write_file(scratch / "t3.pcm", test_bytes(375 * frame, 93));
    }

    ToolRun disc(const std::vector<std::string>& arguments, const ToolLimits& limits = {}) {
        return run_disc_tool(scratch.path(), arguments, limits);
    }
};

TEST_F(DiscTables, GiveEachTracksPlaceAsTheSheetHasIt) {
    // One run writes all three tables, each in the format that its name's ending selects.
    const auto made = disc({"--table", "tracks.inc", "--table", "tracks.h", "--table",
                            "tracks.json", "d.cue", "game.iso", "t3.pcm"});
    ASSERT_EQ(made.status, 0) << made.errors;
    // The 5 seconds of t3.pcm exceed the 4 a track needs, so no padding warning is due here.
    EXPECT_EQ(made.errors, "");
    // Track 1 at 0, 4 seconds; track 2's data at 525, after its 3-second pregap, 450 sectors
    // with its padding and post-gap; track 3 at 1125, after its 2-second pregap.
    EXPECT_EQ(read_file(scratch / "tracks.inc"),
              "; The tracks of the disc, by quarlow-disc: sectors from track 1's INDEX 01, and "
              "its time.\n"
              "TRACK_01_LBA = $0\nTRACK_01_M = $0\nTRACK_01_S = $2\nTRACK_01_F = $0\n"
              "TRACK_01_SECTORS = $12C\n"
              "TRACK_02_LBA = $20D\nTRACK_02_M = $0\nTRACK_02_S = $9\nTRACK_02_F = $0\n"
              "TRACK_02_SECTORS = $1C2\n"
              "TRACK_03_LBA = $465\nTRACK_03_M = $0\nTRACK_03_S = $11\nTRACK_03_F = $0\n"
              "TRACK_03_SECTORS = $177\n");
    // Times count from 2 seconds before track 1's INDEX 01: sector 1125 / 75 is 15 seconds, plus 2
    // is 00:17:00, which the .inc has as $11. Parsing both sides leaves spacing and key order
    // free, but not the order of the tracks.
    EXPECT_EQ(Json::parse(read_file(scratch / "tracks.json")), Json::parse(R"({"tracks": [
                  {"number": 1, "kind": "audio", "lba": 0, "msf": "00:02:00", "sectors": 300},
                  {"number": 2, "kind": "data", "lba": 525, "msf": "00:09:00", "sectors": 450},
                  {"number": 3, "kind": "audio", "lba": 1125, "msf": "00:17:00", "sectors": 375}
              ]})"));
    // The newline in the pattern ends the number, so 11250 would not match.
    EXPECT_NE(read_file(scratch / "tracks.h").find("#define TRACK_03_LBA 1125\n"),
              std::string::npos);
#if !defined(_WIN32)
    std::string source = ".include \"tracks.inc\"\n";
    // The checks are in decimal while the .inc is in hexadecimal, so ca65 itself has to read $465
    // as 1125; a false .assert makes it exit with an error.
    for (const char* check : {"TRACK_01_LBA = 0", "TRACK_02_LBA = 525", "TRACK_03_LBA = 1125",
                              "TRACK_03_S = 17", "TRACK_02_SECTORS = 450"}) {
        source += std::string(".assert ") + check + ", error, \"" + check + "\"\n";
    }
    write_file(scratch / "check.s", source);
    // A message rather than a skip, since the comparisons above have already counted.
    if (const auto why = missing({debian::ca65}); !why.empty()) {
        std::cout << why << ": the .inc is not assembled\n";
    } else {
        EXPECT_EQ(run_program({"ca65", "--cpu", "huc6280", (scratch / "check.s").string(), "-o",
                               (scratch / "check.o").string()}),
                  0);
    }
#endif
}

TEST_F(DiscTables, AreWrittenWithTheDiscOrNotAtAll) {
    // The older disc has two tracks. A table written for the three-track discs below would differ
    // from its table, so a partial run shows.
    ASSERT_EQ(disc({"--table", "tracks.json", "d.cue", "game.iso"}).status, 0);
    const std::string older = read_file(scratch / "tracks.json");
    const auto before = list_folder(scratch.path());
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        ToolLimits limits;
        // Empty only for the link case, whose expected texts are in the loop.
        std::string output;
        std::string errors;
    };
    // In the size-limited case, 1 << 20 is 1048576 bytes: track 1 fits with 300 * 2352 = 705600,
    // track 2 does not with 675 * 2352 = 1587600.
    const Case cases[] = {
        {"a kind of table there is none of",
         {"--table", "tracks.txt", "d.cue", "game.iso"},
         {},
         "can't create tracks.txt\n",
         "quarlow-disc: tracks.txt: no kind of table ends so: .inc, .s or .asm for an assembler, "
         ".h for C, .json for a listing\n"},
#if !defined(_WIN32)
        // A link to an input, which Windows has none of here.
        {"a table that is an input",
         {"--table", "t3.pcm.h", "d.cue", "game.iso", "t3.pcm"},
         {},
         "",
         ""},
        {"a disc that cannot be written whole",
         {"--table", "tracks.json", "d.cue", "game.iso", "t3.pcm"},
         {.file_size = 1 << 20},
         "can't write d (Track 02).bin\n",
         "quarlow-disc: d (Track 02).bin: File too large\n"},
#endif
    };
#if !defined(_WIN32)
    // Made after the folder was listed, so the loop takes this name out before it compares.
    fs::create_symlink("t3.pcm", scratch / "t3.pcm.h");
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = disc(c.arguments, c.limits);
        EXPECT_EQ(result.status, 1);
        if (!c.output.empty()) {
            EXPECT_EQ(result.output, c.output);
            EXPECT_EQ(result.errors, c.errors);
        } else {
            EXPECT_EQ(result.output, "can't create t3.pcm.h\n");
            EXPECT_EQ(result.errors, "quarlow-disc: t3.pcm.h: the disc would go into t3.pcm, which "
                                     "it is made from\n");
        }
        // The folder's listing holds names alone, so the older table's content is compared
        // separately.
        EXPECT_EQ(read_file(scratch / "tracks.json"), older);
        auto now = list_folder(scratch.path());
        std::erase(now, "t3.pcm.h");
        EXPECT_EQ(now, before);
    }
}

} // namespace
