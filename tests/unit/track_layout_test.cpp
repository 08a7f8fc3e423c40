// The places of a track's files, from block 2 on, each from a block boundary, in its own blocks
// or its reservation; the symbols and entries its tables give.
#include "image/track_layout.hpp"
#include "image/track_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarlow;
using namespace quarlow::image;
using namespace quarlow::text;

TEST(TrackLayout, PlacesEachFileAfterTheOneBeforeItOnABlockBoundary) {
    const TrackFile files[] = {
        {10000, std::nullopt}, // the ROM: 5 blocks, the last in part
        {0, std::nullopt},     // an empty file takes no block, and the next one starts there
        {2048, std::nullopt},  // exactly one block
        {2049, 8},             // two blocks of a reservation of 8
        {1, std::nullopt},
    };
    const TrackLayout layout = lay_out_track(files);
    EXPECT_FALSE(layout.over_reservation);
    const std::vector<PlacedFile> expected = {
        {2, 5, 10000, 5}, {7, 0, 0, 0}, {7, 1, 2048, 1}, {8, 2, 2049, 8}, {16, 1, 1, 1},
    };
    ASSERT_EQ(layout.files.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.files[i].sector, expected[i].sector);
        EXPECT_EQ(layout.files[i].sectors, expected[i].sectors);
        EXPECT_EQ(layout.files[i].bytes, expected[i].bytes);
        EXPECT_EQ(layout.files[i].room, expected[i].room);
    }
    EXPECT_EQ(layout.sectors, 17u);
}

TEST(TrackLayout, AReservationKeepsTheFilesAfterItWhereTheyAreAndRefusesWhatPassesIt) {
    // The ROM grows within its reservation; the file after it stays at block 12.
    for (const std::uint64_t rom : {0ull, 1ull, 20480ull}) {
        SCOPED_TRACE(rom);
        const TrackFile files[] = {{rom, 10}, {100, std::nullopt}};
        const TrackLayout layout = lay_out_track(files);
        EXPECT_FALSE(layout.over_reservation);
        EXPECT_EQ(layout.files[1].sector, 12u);
        EXPECT_EQ(layout.sectors, 13u);
    }
    // A reservation of 0 holds an empty file and nothing more.
    const TrackFile empty[] = {{0, 0}, {5, 0}};
    EXPECT_EQ(lay_out_track(empty).over_reservation, 1u);
    const TrackFile over[] = {{20481, 10}, {100, 3}, {7000, 3}};
    const TrackLayout layout = lay_out_track(over);
    EXPECT_EQ(layout.over_reservation, 0u) << "the first file past its reservation";
    // The first file that takes the track past the largest disc's blocks; none at them.
    EXPECT_FALSE(layout.past_largest_disc);
    const std::uint64_t largest = std::uint64_t{450000} * block_size;
    const TrackFile at_largest[] = {{largest - 2 * block_size, std::nullopt}, {0, std::nullopt}};
    EXPECT_FALSE(lay_out_track(at_largest).past_largest_disc);
    const TrackFile past[] = {{1, std::nullopt}, {largest - 3 * block_size, std::nullopt}, {1, 5}};
    EXPECT_EQ(lay_out_track(past).past_largest_disc, 2u);
    const TrackFile reserved[] = {{1, 449999}, {1, std::nullopt}};
    EXPECT_EQ(lay_out_track(reserved).past_largest_disc, 0u);
    // The ROM alone, as an image has always been: the boot area, then its blocks.
    const TrackFile rom[] = {{10000, std::nullopt}};
    EXPECT_EQ(lay_out_track(rom).sectors * block_size, image_size(10000));
}

TEST(TrackTable, ASymbolIsTheNameWithoutFolderAndEndingInCapitalsAndDigits) {
    const std::pair<const char*, const char*> cases[] = {
        {"overlay.bin", "OVERLAY"},
        {"data/title-screen.pal", "TITLE_SCREEN"},
        {"data\\maps\\level 1.map", "LEVEL_1"},
        {"music.adpcm.bin", "MUSIC_ADPCM"},
        {"2nd.bin", "_2ND"},
        {"README", "README"},
        {".hidden", "_HIDDEN"},
        {"Sprites.", "SPRITES"},
        {"caf\xc3\xa9.bin", "CAF__"},
        {"dir.d/plain", "PLAIN"},
    };
    for (const auto& [path, symbol] : cases) {
        EXPECT_EQ(table_symbol(path), symbol) << path;
    }
}

TEST(TrackTable, ASymbolGivenIsANameThatTheAssemblersAndCTake) {
    for (const char* symbol : {"VOICE", "voice_2", "_", "_2ND", "A", "z9"}) {
        EXPECT_TRUE(is_symbol(symbol)) << symbol;
    }
    for (const char* none : {"", "2ND", "A-B", "A B", "A.B", "@A", "A$", "caf\xc3\xa9", "A\n"}) {
        EXPECT_FALSE(is_symbol(none)) << none;
    }
}

TEST(TrackTable, NamesTheFirstSharedSymbolAndListsEveryEntryInTrackOrder) {
    const std::vector<std::string> shared = {"ROM", "TITLE", "MAP", "TITLE", "MAP"};
    const auto clash = first_symbol_clash(shared);
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->earlier, 1u);
    EXPECT_EQ(clash->later, 3u);
    EXPECT_FALSE(first_symbol_clash(std::vector<std::string>{"ROM", "A", "B"}));
    // Symbols whose entries would take a name of the track's total or of the disc's tracks.
    EXPECT_EQ(name_taken_by("TRACK"), "TRACK_SECTORS");
    EXPECT_EQ(name_taken_by("TRACK_07"), "TRACK_07_SECTORS");
    for (const char* free : {"TRACKS", "TRACK_1", "TRACK_123", "TRACK_AB", "_TRACK"}) {
        EXPECT_EQ(name_taken_by(free), "") << free;
    }

    // Each added file's index is its entry in the program's own table, in --add order; the ROM,
    // which has none there, has no index.
    const TrackFile files[] = {{10000, 16}, {5000, std::nullopt}, {0, std::nullopt}};
    const std::vector<std::string> symbols = {"ROM", "OVERLAY", "EMPTY"};
    const std::vector<TableEntry> expected = {
        {"ROM_SECTOR", 2},      {"ROM_SECTORS", 5},     {"ROM_BYTES", 10000},
        {"OVERLAY_SECTOR", 18}, {"OVERLAY_SECTORS", 3}, {"OVERLAY_BYTES", 5000},
        {"OVERLAY_INDEX", 0},   {"EMPTY_SECTOR", 21},   {"EMPTY_SECTORS", 0},
        {"EMPTY_BYTES", 0},     {"EMPTY_INDEX", 1},     {"TRACK_SECTORS", 21},
    };
    EXPECT_EQ(track_entries(symbols, lay_out_track(files)), expected);
}

} // namespace
