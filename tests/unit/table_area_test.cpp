// The table a program carries: its mark found in a file given in pieces, an area checked for the
// files it is to list, and filled with their first sectors and sectors, byte by byte.
#include "image/table_area.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace quarlow;
using namespace quarlow::image;

// Follows a table area from search to reading back: TableMarkFinder locates the mark across
// pieces, check_table_area accepts or refuses the bytes there, fill_table_area writes the entries
// and read_table_area returns them. The area is the 8-byte mark, a room byte, a count byte and
// five arrays of room bytes each, so 10 + 5 * room bytes in all. The last checks cover the largest
// values an entry can hold.
std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(TableArea, TheMarkIsFoundWhereverThePiecesCutIt) {
    const std::string file = "xxQRLQRLTABLEyyQRLTABLEQRLTABL";
    // The QRL at 2 is a false start: the search has to take up again at the Q at 5. The unfinished
    // mark at 23 is not reported.
    const std::vector<std::uint64_t> marks = {5, 15};
    // Both ends are included, so one of the two pieces is empty at the first and last cut. Between
    // them, a mark begun in one add has to be completed by the next, with its place counted from
    // the start of the file.
    for (std::size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE(cut);
        TableMarkFinder finder;
        const auto bytes = bytes_of(file);
        finder.add(std::span(bytes).first(cut));
        finder.add(std::span(bytes).subspan(cut));
        EXPECT_EQ(finder.marks(), marks);
    }
    TableMarkFinder none;
    none.add(bytes_of("QRLTABL QRLTABLF"));
    EXPECT_TRUE(none.marks().empty());
}

TEST(TableArea, TheMarkIsFoundAtEveryPlaceOfALongPieceAmongItsFalseStarts) {
    // Pieces longer than the many bytes looked at at once, of fillers full of the mark's first
    // bytes: its first two, and its first seven.
    for (const std::string& filler :
         {std::string("xyzQ"), std::string("QRQ"), std::string("QRLTABL")}) {
        std::string base;
        while (base.size() < 300) {
            base += filler;
        }
        // The bound keeps all 8 bytes inside the base, so the replacement never lengthens the
        // file.
        for (std::size_t at = 0; at + 8 <= base.size(); ++at) {
            SCOPED_TRACE(filler + " " + std::to_string(at));
            std::string file = base;
            file.replace(at, 8, "QRLTABLE");
            // Marks the filler makes around the one written count too.
            TableMarkFinder whole;
            whole.add(bytes_of(file));
            ASSERT_FALSE(whole.marks().empty());
            // Only membership is asked for, since the filler can complete other marks beside the
            // one at this place.
            EXPECT_NE(std::ranges::find(whole.marks(), at), whole.marks().end());
            // The cuts fall just before, at and just after 32 bytes, inside the written mark after
            // its QRL, and before the file's last byte.
            for (const std::size_t cut :
                 {std::size_t{31}, std::size_t{32}, std::size_t{33}, at + 3, file.size() - 1}) {
                TableMarkFinder cut_finder;
                const auto bytes = bytes_of(file);
                const std::size_t first = std::min(cut, bytes.size());
                cut_finder.add(std::span(bytes).first(first));
                cut_finder.add(std::span(bytes).subspan(first));
                EXPECT_EQ(cut_finder.marks(), whole.marks()) << cut;
            }
        }
    }
}

TEST(TableArea, IsCheckedForItsLengthItsRoomAndItsZeros) {
    const std::string mark = "QRLTABLE";
    struct Case {
        const char* what;
        std::string area;
        std::size_t count;
        AreaFault fault;
    };
    // Room for 3 takes 25 bytes: the mark, the room byte, then 16 zeros for the count and the 15
    // array bytes. Room for 2 takes 20, hence its 11 zeros. The count byte has to be zero
    // beforehand just as the arrays do.
    const Case cases[] = {
        {"room for 3, 3 files", mark + '\3' + std::string(16, '\0'), 3, AreaFault::none},
        {"room for 3, no file", mark + '\3' + std::string(16, '\0'), 0, AreaFault::none},
        {"room for none", mark + '\0' + std::string(1, '\0'), 0, AreaFault::none},
        {"room for 2, 3 files", mark + '\2' + std::string(11, '\0'), 3, AreaFault::too_small},
        {"a byte set", mark + '\3' + std::string(15, '\0') + '\1', 1, AreaFault::not_zero},
        {"the count already set", mark + '\3' + '\2' + std::string(15, '\0'), 2,
         AreaFault::not_zero},
        {"one byte short", mark + '\3' + std::string(15, '\0'), 1, AreaFault::cut_short},
        {"no room byte", mark, 0, AreaFault::cut_short},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check_table_area(bytes_of(c.area), c.count), c.fault);
    }
}

TEST(TableArea, IsFilledWithFiveArraysOfEachEntrysBytes) {
    // Only the first two numbers of each file show up in the area, as the first sector in three
    // bytes and the sectors in two.
    const PlacedFile added[] = {
        {0x000007, 0x0003, 5000, 3},
        {0x12345A, 0xBEEF, 0, 0},
    };
    std::vector<std::uint8_t> area = bytes_of(std::string("QRLTABLE\3") + std::string(16, '\0'));
    ASSERT_EQ(check_table_area(area, 2), AreaFault::none);
    fill_table_area(area, added);
    // The arrays are spaced by the room, not by the count: byte i of array k is at 10 + 3 * k + i.
    // The second file's middle byte 0x34 is thus at 10 + 3 + 1 = 14, and the unused third place
    // stays zero in each array.
    const std::vector<std::uint8_t> expected = {
        'Q',  'R',  'L',  'T', 'A', 'B', 'L', 'E', 3, // untouched
        2,                                            // the files listed
        0x00, 0x12, 0x00,                             // first sector, high
        0x00, 0x34, 0x00,                             // middle
        0x07, 0x5A, 0x00,                             // low
        0x03, 0xEF, 0x00,                             // sectors, low
        0x00, 0xBE, 0x00,                             // high
    };
    EXPECT_EQ(area, expected);

    // Read back as a program reads it.
    const auto listing = read_table_area(area);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->room, 3u);
    EXPECT_EQ(listing->entries,
              (std::vector<TableAreaEntry>{{0x000007, 0x0003}, {0x12345A, 0xBEEF}}));
    EXPECT_FALSE(read_table_area(std::span(area).first(area.size() - 1)));
    // Byte 9 is the count, and 4 is one more than the room of 3.
    area[9] = 4;
    EXPECT_FALSE(read_table_area(area)) << "a count past the room";

    // A first sector has 24 bits, so 0x1000000 is the lowest that does not fit. The answer is the
    // index of the first such file, here 1.
    const PlacedFile too_far[] = {{7, 3, 0, 3}, {0x1000000, 1, 0, 1}};
    EXPECT_EQ(first_file_past_table(too_far), 1u);
    // The sectors have 16 bits, so 0x10000 is one too many. Index 0 is a real answer here and has
    // to stay distinct from no answer, which the next check expects.
    const PlacedFile too_long[] = {{7, 0x10000, 0, 0x10000}};
    EXPECT_EQ(first_file_past_table(too_long), 0u);
    EXPECT_FALSE(first_file_past_table(added));
}

} // namespace
