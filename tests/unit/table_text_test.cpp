// The include files a table is written as: the kind by the ending, the assembler's hexadecimal
// and C's decimal lines; and the disc's tracks, their times counted from 150 frames before
// track 1's INDEX 01.
#include "disc/disc_table.hpp"
#include "text/table_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using namespace quarlow::text;

// Covers the way from a file name to the text of a table: table_kind picks the format,
// assembler_table and c_header_table write name and value pairs, and the disc functions turn
// tracks into such pairs or into JSON. Whole texts are compared for the first two, so spacing and
// line ends count.
TEST(TableText, TheEndingChoosesTheKind) {
    EXPECT_EQ(table_kind("game.inc"), TableKind::assembler);
    EXPECT_EQ(table_kind("game.s"), TableKind::assembler);
    // The dot in the folder's name is passed over, and the case of the ending makes no difference.
    EXPECT_EQ(table_kind("dir.h/game.ASM"), TableKind::assembler);
    EXPECT_EQ(table_kind("game.H"), TableKind::c_header);
    EXPECT_EQ(table_kind("game.json"), TableKind::json);
    // Only the last ending counts, and a bare "h" or "s" without a dot is no ending.
    for (const char* none : {"game", "game.txt", "game.hpp", "game.inc.bak", "h", "s"}) {
        EXPECT_FALSE(table_kind(none)) << none;
    }
}

TEST(TableText, AssemblerLinesAreHexadecimalAndCLinesDecimal) {
    // 4000000000 is past the signed 32-bit range, so a signed conversion would show in either
    // text. Hexadecimal values carry no leading zeros.
    const TableEntry entries[] = {{"A_SECTOR", 0}, {"BIG_BYTES", 4000000000u}, {"X", 255}};
    EXPECT_EQ(assembler_table("about", entries),
              "; about\nA_SECTOR = $0\nBIG_BYTES = $EE6B2800\nX = $FF\n");
    EXPECT_EQ(c_header_table("about", entries),
              "/* about */\n#define A_SECTOR 0\n#define BIG_BYTES 4000000000\n#define X 255\n");
}

TEST(DiscTable, GivesEachTracksPlaceAndTime) {
    const quarlow::disc::TableTrack tracks[] = {
        {1, quarlow::disc::TrackKind::audio, 0, 300},
        {2, quarlow::disc::TrackKind::data, 525, 4000},
        {10, quarlow::disc::TrackKind::audio, 4674, 333000},
    };
    // Track 10 starts at 4674; with the 150 frames added that is 4824 = 1 * 4500 + 4 * 75 + 24, so
    // 1, 4 and 24. The LBA itself stays without the 150.
    const std::vector<TableEntry> expected = {
        {"TRACK_01_LBA", 0},        {"TRACK_01_M", 0},         {"TRACK_01_S", 2},
        {"TRACK_01_F", 0},          {"TRACK_01_SECTORS", 300}, {"TRACK_02_LBA", 525},
        {"TRACK_02_M", 0},          {"TRACK_02_S", 9},         {"TRACK_02_F", 0},
        {"TRACK_02_SECTORS", 4000}, {"TRACK_10_LBA", 4674},    {"TRACK_10_M", 1},
        {"TRACK_10_S", 4},          {"TRACK_10_F", 24},        {"TRACK_10_SECTORS", 333000},
    };
    EXPECT_EQ(quarlow::disc::disc_table_entries(tracks), expected);
    // Parsing first leaves the order of keys and the spacing free.
    const auto json =
        nlohmann::json::parse(quarlow::disc::disc_table_text(TableKind::json, tracks));
    EXPECT_EQ(json["tracks"][1], (nlohmann::json{{"number", 2},
                                                 {"kind", "data"},
                                                 {"lba", 525},
                                                 {"msf", "00:09:00"},
                                                 {"sectors", 4000}}));
    EXPECT_EQ(json["tracks"][2]["msf"], "01:04:24");
}

} // namespace
