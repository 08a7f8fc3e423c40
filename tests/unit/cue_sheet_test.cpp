// The CUE sheet reader on its own: what sheets read as, each refusal with its line, and where a
// sheet's first data track lies in its file.
#include "disc/cue_sheet.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;
using namespace std::string_literals;

constexpr auto audio = TrackMode::audio;
constexpr auto raw = TrackMode::mode1_2352;
constexpr auto cooked = TrackMode::mode1_2048;
constexpr std::nullopt_t none = std::nullopt;

struct ReadCase {
    const char* what;
    std::string text;
    // A track is given as number, mode, index of its file, INDEX 00, INDEX 01, pregap and postgap,
    // the times in frames.
    CueSheet sheet;
};

TEST(ReadCueSheet, ReadsTheFilesTracksAndIndexPointsAsTheSheetGivesThemAndAsTheyAreWritten) {
    // Times become frames at 75 to the second: 00:03:00 is 225, 01:02:03 is 62 * 75 + 3 = 4653,
    // and 99:59:74 is 5999 * 75 + 74 = 449999. INDEX 00 stays apart from PREGAP: the first is a
    // place in the file, the second a length the file does not hold. A file's type is read into
    // capitals, while its name keeps its case.
    const ReadCase cases[] = {
        {"split files, a pregap stored as INDEX 00",
         "FILE \"d (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:03:00\n",
         {{{"d (Track 01).bin", "BINARY"}, {"d (Track 02).bin", "BINARY"}},
          {{1, audio, 0, none, 0, 0, 0}, {2, raw, 1, 0, 225, 0, 0}}}},
        {"one file for the disc",
         "FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:07:00\n"
         "  TRACK 03 AUDIO\n    INDEX 00 01:02:03\n    INDEX 01 99:59:74\n",
         {{{"d.bin", "BINARY"}},
          {{1, audio, 0, none, 0, 0, 0},
           {2, raw, 0, 300, 525, 0, 0},
           {3, audio, 0, 4653, 449999, 0, 0}}}},
        {"the words in any case, blanks and tabs, CR LF, a byte order mark, comments and the "
         "commands that place nothing",
         "\xEF\xBB\xBFREM made by hand\r\nTITLE \"A Game\"\r\nfile game.iso binary\r\n"
         "\ttrack 2 mode1/2048\r\n\t  PERFORMER me\r\n\tpregap 00:03:00\r\n\tindex 1 0:0:0\r\n"
         "\tpostgap 00:02:00\r\n\tFLAGS DCP\r\n",
         {{{"game.iso", "BINARY"}}, {{2, cooked, 0, none, 0, 225, 150}}}},
        {"an INDEX after 01 is taken and not kept; a FILE with no track after it is kept",
         "FILE \"a.wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:10\nINDEX 02 00:01:00\n"
         "FILE \"b.bin\" MOTOROLA\n",
         {{{"a.wav", "WAVE"}, {"b.bin", "MOTOROLA"}}, {{1, audio, 0, none, 10, 0, 0}}}},
        {"tracks numbered with gaps, lines ended by CR alone",
         "FILE x BINARY\rTRACK 03 MODE2/2352\rINDEX 01 00:00:00\rTRACK 07 CDG\r"
         "INDEX 01 00:10:00\r",
         {{{"x", "BINARY"}},
          {{3, TrackMode::mode2_2352, 0, none, 0, 0, 0}, {7, TrackMode::cdg, 0, none, 750, 0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reading = read_cue_sheet(c.text);
        // Stops here on a refusal, because everything below dereferences the sheet.
        ASSERT_TRUE(reading.sheet) << reading.error;
        EXPECT_EQ(reading.sheet->files, c.sheet.files);
        // The counts have to agree before the loop uses one index for both lists.
        ASSERT_EQ(reading.sheet->tracks.size(), c.sheet.tracks.size());
        for (std::size_t i = 0; i < c.sheet.tracks.size(); ++i) {
            const auto& t = reading.sheet->tracks[i];
            const auto& e = c.sheet.tracks[i];
            EXPECT_EQ(t, e) << "track " << i << ": " << t.number << " " << mode_text(t.mode)
                            << " file " << t.file << " index0 " << t.index0.value_or(-1)
                            << " index1 " << t.index1.value_or(-1) << " pregap " << t.pregap
                            << " postgap " << t.postgap;
        }
        // Written again, it reads the same.
        const auto again = read_cue_sheet(cue_sheet_text(*reading.sheet));
        ASSERT_TRUE(again.sheet) << again.error;
        // The sheets are compared, not the texts: comments, commands that place nothing and an
        // INDEX after 01 are not kept, so the written text may differ from the one first read.
        EXPECT_TRUE(*again.sheet == *reading.sheet) << cue_sheet_text(*reading.sheet);
    }
}

TEST(ReadCueSheet, SaysWhyItCannotReadASheetAndOnWhichLine) {
    const std::string track1 = "FILE a BINARY\nTRACK 01 AUDIO\n";
    const std::pair<std::string, std::string> cases[] = {
        {"FILE \"a.bin BINARY\n", "line 1: a double quote without its end"},
        {"FILE a.bin\n", "line 1: FILE takes a name and a type"},
        {"FILE a BINARY\nTRACK 100 AUDIO\n",
         "line 2: TRACK takes a number from 1 to 99 and a mode"},
        {"FILE a BINARY\nTRACK 00 AUDIO\n", "line 2: TRACK takes a number from 1 to 99 and a mode"},
        {"FILE a BINARY\nTRACK 01\n", "line 2: TRACK takes a number from 1 to 99 and a mode"},
        {"REM\nTRACK 01 AUDIO\n", "line 2: a TRACK before any FILE"},
        {track1 + "INDEX 01 00:00:00\nTRACK 01 AUDIO\n", "line 4: track 1 after track 1"},
        {"FILE a BINARY\nTRACK 01 MODE3/2352\n",
         "line 2: a track of mode MODE3/2352, which no disc has"},
        {"FILE a BINARY\nINDEX 01 00:00:00\n", "line 2: INDEX before any TRACK"},
        {"FILE a BINARY\nPREGAP 00:02:00\n", "line 2: PREGAP before any TRACK"},
        {track1 + "INDEX 01 00:60:00\n", "line 3: INDEX takes a number and a time, mm:ss:ff"},
        {track1 + "INDEX 01 00:00:75\n", "line 3: INDEX takes a number and a time, mm:ss:ff"},
        {track1 + "INDEX 01 1000:00:00\n", "line 3: INDEX takes a number and a time, mm:ss:ff"},
        {track1 + "INDEX 100 00:00:00\n", "line 3: INDEX takes a number and a time, mm:ss:ff"},
        {track1 + "INDEX 01\n", "line 3: INDEX takes a number and a time, mm:ss:ff"},
        {track1 + "FILE b BINARY\nINDEX 01 00:00:00\n",
         "line 4: an INDEX of track 1 in the next FILE"},
        {track1 + "INDEX 00 00:02:00\nINDEX 01 00:01:00\n", "line 4: INDEX 01 before INDEX 00"},
        {track1 + "INDEX 02 00:02:00\n", "line 3: INDEX 02 before INDEX 01"},
        {track1 + "INDEX 01 00:02:00\nINDEX 03 00:01:00\n", "line 4: INDEX 03 before INDEX 01"},
        {track1 + "PREGAP 2\n", "line 3: PREGAP takes a time, mm:ss:ff"},
        {track1 + "POSTGAP\n", "line 3: POSTGAP takes a time, mm:ss:ff"},
        {"\r\n\n\rCATALOG 1\nSESSION 1\n", "line 5: no such command, SESSION"},
        {"", "it names no track"},
        {"REM only\nFILE a BINARY\n", "it names no track"},
        {track1 + "INDEX 01 00:00:00\nTRACK 02 AUDIO\n", "track 2 has no INDEX 01"},
        {"FILE a BINARY\0\n"s, "line 1: a zero byte, which no sheet's text has"},
        {"FILE a BINARY\nTRACK 01 AUDIO\n\0"s, "line 3: a zero byte, which no sheet's text has"},
    };
    for (const auto& [text, error] : cases) {
        SCOPED_TRACE(text);
        const auto reading = read_cue_sheet(text);
        // A refusal gives no sheet at all, not the part read before the bad line.
        EXPECT_FALSE(reading.sheet);
        EXPECT_EQ(reading.error, error);
    }
}

TEST(ReadCueSheet, GivesTheLineOfEachCommand) {
    const std::string text = "REM by hand\n"
                             "FILE \"a.bin\" BINARY\n"
                             "  TRACK 01 AUDIO\n"
                             "    INDEX 01 00:00:00\n"
                             "\n"
                             "FILE \"b.bin\" BINARY\n"
                             "  TRACK 02 MODE1/2352\n"
                             "    PREGAP 00:01:00\n"
                             "    INDEX 00 00:00:00\n"
                             "    INDEX 01 00:03:00\n"
                             "    INDEX 02 00:04:00\n"
                             "    POSTGAP 00:02:00\n";
    const auto reading = read_cue_sheet(text);
    ASSERT_TRUE(reading.sheet) << reading.error;
    const CueLines lines{
        {2, 6}, {{3, 0, 0, {{1, 0, 4}}}, {7, 8, 12, {{0, 0, 9}, {1, 225, 10}, {2, 300, 11}}}}};
    EXPECT_EQ(reading.lines, lines);
}

TEST(ReadCueSheet, TakesTracksAsAnotherToolWroteThemWhereAskedTo) {
    const auto sheet_of = [&](std::initializer_list<const char*> numbers) {
        std::string text = "FILE \"a.bin\" BINARY\n";
        for (const char* number : numbers) {
            text += "  TRACK " + std::string(number) + " AUDIO\n    INDEX 01 00:00:00\n";
        }
        return text;
    };
    // Dereferences the sheet, so it may be called only once the reading is known to have one.
    const auto numbers = [](const CueReading& reading) {
        std::vector<unsigned> read;
        for (const auto& t : reading.sheet->tracks) {
            read.push_back(t.number);
        }
        return read;
    };
    const auto out_of_order = sheet_of({"02", "01", "01", "100"});
    EXPECT_EQ(read_cue_sheet(out_of_order).error, "line 4: track 1 after track 2");
    const auto as_written = read_cue_sheet(out_of_order, Numbering::as_written);
    ASSERT_TRUE(as_written.sheet) << as_written.error;
    EXPECT_EQ(numbers(as_written), (std::vector<unsigned>{2, 1, 1, 100}));
    EXPECT_EQ(as_written.lines.tracks.back().track, 8u);

    std::string hundred = "FILE \"a.bin\" BINARY\n";
    for (int i = 1; i <= 100; ++i) {
        hundred += "TRACK " + std::to_string(i) + " AUDIO\nINDEX 01 00:00:00\n";
    }
    EXPECT_EQ(read_cue_sheet(hundred).error,
              "line 200: TRACK takes a number from 1 to 99 and a mode");
    const auto all = read_cue_sheet(hundred, Numbering::as_written);
    ASSERT_TRUE(all.sheet) << all.error;
    EXPECT_EQ(all.sheet->tracks.size(), 100u);
    // Taking numbers as written still leaves a range, 1 to 999, and both ends are tried from
    // outside.
    EXPECT_EQ(read_cue_sheet(sheet_of({"1000"}), Numbering::as_written).error,
              "line 2: TRACK takes a number from 1 to 999 and a mode");
    EXPECT_EQ(read_cue_sheet(sheet_of({"0"}), Numbering::as_written).error,
              "line 2: TRACK takes a number from 1 to 999 and a mode");
}

TEST(LooksLikeCueSheet, TakesTextThatBeginsAsASheetDoes) {
    const auto looks = [](const std::string& text) {
        // The length is passed along with the pointer, so zero bytes within the text reach the
        // function.
        return looks_like_cue_sheet(
            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
    EXPECT_TRUE(looks("FILE \"a\" BINARY\n"));
    // A byte order mark, blank lines and leading blanks are passed over, and the word may be in
    // any case.
    EXPECT_TRUE(looks("\xEF\xBB\xBF\r\n  rem made by hand\n"));
    EXPECT_TRUE(looks("title x"));
    // TRACK does not count as a beginning, since a sheet needs a FILE before it.
    EXPECT_FALSE(looks("TRACK 01 AUDIO\n"));
    // One zero byte is enough for a no here, even after a good first word; begins_as_cue_sheet
    // differs in just this.
    EXPECT_FALSE(looks("FILE\0"s));
    EXPECT_FALSE(looks(" \n"));
    // Begins as one, a zero byte further on or none.
    const auto begins = [](const std::string& text) {
        return begins_as_cue_sheet(
            {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    };
    EXPECT_TRUE(begins("FILE \"a\" BINARY\n\0\xff"s));
    EXPECT_TRUE(begins("REM\0"s));
    EXPECT_TRUE(begins("FILE \"a\" BINARY\n"));
    // A zero byte before the first word still counts against the text; only those after it are let
    // pass.
    EXPECT_FALSE(begins("\0FILE"s));
    EXPECT_FALSE(begins("TRACK 01 AUDIO\n\0"s));
}

struct DataTrackCase {
    const char* what;
    std::string text;
    // The size in bytes of the file that holds the data track; it sets the track's end where no
    // later track in that file does.
    std::uint64_t file_size;
    // Where it lies: its file, its number and mode, then its offset, sectors, pregap and the
    // zeros after it that the sheet makes up.
    std::string file;
    unsigned number;
    TrackMode mode;
    std::vector<std::uint64_t> place;
};

TEST(FirstDataTrack, LiesWhereTheTracksBeforeItInItsFileEnd) {
    constexpr std::uint64_t frame = 2352;
    // The offset is that of INDEX 01, and the track runs to the next track's first index point in
    // the same file, or else to the file's last whole sector. In the first case 675 - 225 gives
    // 450 sectors, and the 100 odd bytes are dropped; in the second 1200 - 525 gives 675. In the
    // mixed file, 300 raw audio frames come first, then 150 pregap sectors of 2048 bytes each,
    // hence 300 * 2352 + 150 * 2048. The pregap is counted alike whether stored or given by
    // PREGAP.
    const DataTrackCase cases[] = {
        {"a file of its own, the pregap stored",
         "FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE b BINARY\nTRACK 02 MODE1/2352\nINDEX 00 00:00:00\nINDEX 01 00:03:00\n",
         675 * frame + 100,
         "b",
         2,
         TrackMode::mode1_2352,
         {225 * frame, 450, 225, 0}},
        {"one file for the disc: to the next track's INDEX 00",
         "FILE d BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
         "INDEX 00 00:04:00\nINDEX 01 00:07:00\nTRACK 03 AUDIO\nINDEX 00 00:16:00\n"
         "INDEX 01 00:18:00\n",
         1500 * frame,
         "d",
         2,
         TrackMode::mode1_2352,
         {525 * frame, 675, 225, 0}},
        {"the image itself, after audio in a file of its own",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE game.iso BINARY\nTRACK 02 MODE1/2048\nPREGAP 00:03:00\nINDEX 01 00:00:00\n",
         152 * 2048 + 7,
         "game.iso",
         2,
         TrackMode::mode1_2048,
         {0, 152, 225, 0}},
        {"the image itself, its gaps in the sheet alone",
         "FILE a.bin BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
         "FILE game.iso BINARY\nTRACK 02 MODE1/2048\nPREGAP 00:03:00\nINDEX 01 00:00:00\n"
         "POSTGAP 00:02:00\nFILE b.bin BINARY\nTRACK 03 AUDIO\nINDEX 01 00:00:00\n",
         152 * 2048,
         "game.iso",
         2,
         TrackMode::mode1_2048,
         {0, 152, 225, 150}},
        {"cooked data after raw audio in one file, each track's sectors their own size",
         "FILE d BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2048\n"
         "INDEX 00 00:04:00\nINDEX 01 00:06:00\nTRACK 03 AUDIO\nINDEX 01 00:10:00\n",
         100 << 20,
         "d",
         2,
         TrackMode::mode1_2048,
         {300 * frame + 150 * 2048, 300, 150, 0}},
        {"the first track that is not audio, wherever it stands",
         "FILE d BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\nTRACK 02 MODE1/2352\n"
         "INDEX 01 00:00:02\n",
         10 * frame,
         "d",
         1,
         TrackMode::mode1_2352,
         {0, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reading = read_cue_sheet(c.text);
        ASSERT_TRUE(reading.sheet) << reading.error;
        const auto found = first_data_track(*reading.sheet, c.file_size);
        ASSERT_TRUE(found.track) << found.error;
        const auto& t = *found.track;
        EXPECT_EQ(t.file, c.file);
        EXPECT_EQ(t.number, c.number);
        EXPECT_EQ(t.mode, c.mode);
        // The outer parentheses keep the commas within the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<std::uint64_t>{t.offset, t.sectors, t.pregap, t.zeros_after}),
                  c.place);
        // A raw Mode 1 sector has 12 bytes of sync and 4 of header before its user data; a
        // 2048-byte sector is user data alone.
        EXPECT_EQ(t.user_data_offset(), c.mode == TrackMode::mode1_2352 ? 16u : 0u);
        // The sheet's own entry has to be the track that was placed; the null check comes first
        // because the next line dereferences it.
        ASSERT_NE(first_data_track_entry(*reading.sheet), nullptr);
        EXPECT_EQ(first_data_track_entry(*reading.sheet)->number, t.number);
    }
}

TEST(FirstDataTrack, SaysWhyASheetHasNoTrackToBootFrom) {
    struct Case {
        std::string text;
        std::uint64_t file_size;
        std::string error;
    };
    // Room for 3000 raw sectors, so in the cases that use it the file's size cannot be what causes
    // the refusal.
    const std::uint64_t large = std::uint64_t{3000} * 2352;
    // The short tracks each have one whole sector where two are needed: a file one byte short of
    // two, a file of three whose track starts at the third, and a track ended by the next one
    // frame on, however large its file. In the last case track 1 starts at frame 300 and track 2
    // at 150.
    const Case cases[] = {
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", large, "it has no data track"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE2/2352\n"
         "INDEX 01 00:04:00\n",
         large,
         "track 2, the first data track, is MODE2/2352; the system boots from a Mode 1 track "
         "only"},
        {"FILE a BINARY\nTRACK 01 CDI/2352\nINDEX 01 00:00:00\n", large,
         "track 1, the first data track, is CDI/2352; the system boots from a Mode 1 track only"},
        {"FILE a BINARY\nTRACK 01 MODE1/2352\nINDEX 01 00:00:00\n", 2 * 2352 - 1,
         "track 1 holds fewer than the 2 blocks of a boot area in its file"},
        {"FILE a BINARY\nTRACK 01 MODE1/2048\nINDEX 01 00:00:02\n", 3 * 2048,
         "track 1 holds fewer than the 2 blocks of a boot area in its file"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 MODE1/2048\n"
         "INDEX 01 00:00:01\nTRACK 03 AUDIO\nINDEX 01 00:00:02\n",
         large, "track 2 holds fewer than the 2 blocks of a boot area in its file"},
        {"FILE a BINARY\nTRACK 01 AUDIO\nINDEX 01 00:04:00\nTRACK 02 MODE1/2352\n"
         "INDEX 01 00:02:00\n",
         large, "track 2 begins before the track before it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reading = read_cue_sheet(c.text);
        // Each of these sheets has to read well, even the one whose tracks run backwards: the
        // order of index points is checked within a track there, and between tracks only by
        // first_data_track.
        ASSERT_TRUE(reading.sheet) << reading.error;
        const auto found = first_data_track(*reading.sheet, c.file_size);
        EXPECT_FALSE(found.track);
        EXPECT_EQ(found.error, c.error);
    }
}

} // namespace
