// cdrdao's TOC read back: the TOCs quarlow-disc writes, at the frames its plan gives them, and
// the general syntax that cdrdao takes from other programs and by hand.
#include "disc/disc_plan.hpp"
#include "disc/toc_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;
using Source = TocPart::Source;

// Where a track lies as a reader of the TOC finds it, with the sizes of the files it names.
struct Placed {
    std::uint64_t start = 0;  // frames from the disc's start
    std::uint64_t index1 = 0; // frames from the disc's start
    // The whole length of the track, its pregap included, so the next track starts at start +
    // frames.
    std::uint64_t frames = 0;
};

// Walks the tracks in order and adds up the bytes of their parts, so each start is the sum of the
// lengths before it. sizes must have every file whose part gives no length: at() throws for one it
// lacks, which fails the test.
std::vector<Placed> place(const Toc& toc, const std::map<std::string, std::uint64_t>& sizes) {
    std::vector<Placed> placed;
    std::uint64_t at = 0;
    for (const TocTrack& track : toc.tracks) {
        std::uint64_t bytes = 0;
        // A START with a time only says how far into the track's data index 1 lies; it adds no
        // bytes. START 00:01:00 gives 75 blocks here, and this value stands when pregap_parts is
        // 0, since i + 1 never equals 0.
        std::uint64_t pregap = std::uint64_t{track.pregap_frames} * track.block_size();
        for (std::size_t i = 0; i < track.parts.size(); ++i) {
            const TocPart& part = track.parts[i];
            // A part without a length runs from its offset to the end of its file: an offset of
            // 2352 in a file of 4704 bytes leaves 2352.
            bytes += part.bytes ? *part.bytes : sizes.at(part.file) - part.offset;
            // A START without a time, or a PREGAP, ends the pregap after a count of whole parts.
            // Parts of 10 and 375 blocks with pregap_parts 2 put index 1 at 385 blocks from the
            // track's start.
            if (i + 1 == track.pregap_parts) {
                pregap = bytes;
            }
        }
        // Blocks and frames are one to one whatever the block's size, so tracks of 2048, 2352 and
        // 2448 bytes a block add up on one scale. The division drops a last block that is not
        // whole.
        const std::uint64_t frames = bytes / track.block_size();
        placed.push_back({at, at + pregap / track.block_size(), frames});
        at += frames;
    }
    return placed;
}

struct LayoutCase {
    const char* what;
    Layout layout;
    bool first_track;
    bool second_data_track;
};

TEST(ReadToc, ReadsBackEveryTocTheDiscsPlanWritesAtItsFrames) {
    const LayoutCase cases[] = {
        {"split files", Layout::split, false, false},
        {"split files, track 1 given, a second data track", Layout::split, true, true},
        {"one file", Layout::single, true, false},
        {"one file, a second data track", Layout::single, false, true},
        {"the image itself", Layout::cooked, false, false},
        {"the image itself, track 1 given, a second data track", Layout::cooked, true, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        DiscInputs inputs;
        // 882000 bytes are exactly 375 frames of 2352. The others end within a frame: 700000 is
        // 297 frames and 1456 bytes, and the last is one byte past 225, so the plan and the
        // reading must agree on rounded lengths too.
        inputs.audio_bytes = {c.first_track ? 700000u : 0u, 5 * 44100 * 4, 3 * 44100 * 4 + 1};
        inputs.first_track_given = c.first_track;
        inputs.data_blocks = 152;
        inputs.second_data_track = c.second_data_track;
        inputs.layout = c.layout;
        inputs.toc = true;
        inputs.sheet_name = "d.cue";
        inputs.data_name = "game.iso";
        const auto planning = plan_disc(inputs);
        ASSERT_TRUE(planning.plan) << planning.error;
        const DiscPlan& plan = *planning.plan;
        const auto reading = read_toc(toc_text(plan));
        ASSERT_TRUE(reading.toc) << reading.error;
        // The image itself is not among the files to write when the TOC names it directly, so its
        // size goes in by hand; without it place() would throw in that layout.
        std::map<std::string, std::uint64_t> sizes = {{"game.iso", 152 * 2048}};
        std::vector<std::string> files;
        for (const PlannedFile& file : plan.files) {
            sizes[file.name] = file.bytes();
        }
        // An ASSERT, because the loop below takes the same index in both lists.
        ASSERT_EQ(reading.toc->tracks.size(), plan.tracks.size());
        const auto placed = place(*reading.toc, sizes);
        for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const PlannedTrack& t = plan.tracks[i];
            const TocTrack& read = reading.toc->tracks[i];
            // Only the cooked layout has data tracks of 2048 bytes a block; in the other two the
            // reader must find whole sectors of 2352.
            EXPECT_EQ(read.mode, t.kind == TrackKind::audio   ? TrackMode::audio
                                 : c.layout == Layout::cooked ? TrackMode::mode1_2048
                                                              : TrackMode::mode1_2352);
            EXPECT_EQ(placed[i].start, t.start);
            EXPECT_EQ(placed[i].index1, t.index1());
            EXPECT_EQ(placed[i].frames, t.frames());
            // Collects the names in the order of their first mention, each once, across all the
            // tracks. With one file for several tracks the reader's list must still name it once.
            for (const TocPart& part : read.parts) {
                if (part.source == Source::file &&
                    std::ranges::find(files, part.file) == files.end()) {
                    files.push_back(part.file);
                }
            }
        }
        EXPECT_EQ(reading.toc->files, files);
    }
}

TEST(ReadToc, ReadsCdrdaosSyntaxAsCdrdaoReadsIt) {
    // Names as cdrdao finds their files: \" a double quote, \101 an A, any other backslash
    // itself (so "c\\d" is c, two backslashes, d).
    const std::string text = R"(// A disc from elsewhere
CATALOG "0123456789012"
CD_ROM_XA
CD_TEXT {
  LANGUAGE_MAP { 0 : EN }
  LANGUAGE 0 { TITLE "a } in a title" SIZE_INFO { 0, 1, 2 } }
}
TRACK AUDIO
NO COPY
PRE_EMPHASIS
FOUR_CHANNEL_AUDIO
ISRC "DEXXX0000001"
CD_TEXT { LANGUAGE 0 { TITLE "one" } }
PREGAP 00:02:00
AUDIOFILE "x\101y.wav" #44 0 00:04:00 // from its samples on
TRACK MODE1_RAW RW_RAW
ZERO MODE1_RAW RW_RAW 00:00:10
DATAFILE "a\"b.bin" #2352 00:05:00
START
TRACK MODE1
DATAFILE "c\\d\q.iso" 614400
ZERO 4096
START 00:01:00
INDEX 00:02:00
TRACK AUDIO
FILE "x\101y.wav" 588 0
SILENCE 1176
FIFO "/tmp/pipe" 00:04:00
TRACK MODE2_FORM_MIX
DATAFILE "e.bin"
)";
    const auto reading = read_toc(text);
    ASSERT_TRUE(reading.toc) << reading.error;
    // A time counts 75 frames a second, so 00:02:00 is 150 blocks. Audio lengths without colons
    // count samples of 4 bytes (SILENCE 1176 is 4704), while data lengths and # offsets count
    // bytes. FILE's length 0 means to the file's end, hence nullopt. PREGAP adds a part of zeros
    // and sets pregap_parts to 1; the timed START sets only the frames, 75. The pipe stays out of
    // the list of files.
    const Toc expected = {
        {{TrackMode::audio,
          false,
          {{Source::zeros, "", 0, 150 * 2352}, {Source::file, "xAy.wav", 44, 300 * 2352}},
          1,
          0},
         {TrackMode::mode1_2352,
          true,
          {{Source::zeros, "", 0, 10 * 2448}, {Source::file, "a\"b.bin", 2352, 375 * 2448}},
          2,
          0},
         {TrackMode::mode1_2048,
          false,
          {{Source::file, "c\\\\d\\q.iso", 0, 614400}, {Source::zeros, "", 0, 4096}},
          0,
          75},
         {TrackMode::audio,
          false,
          {{Source::file, "xAy.wav", 588 * 4, std::nullopt},
           {Source::zeros, "", 0, 1176 * 4},
           {Source::fifo, "/tmp/pipe", 0, 300 * 2352}},
          0,
          0},
         {TrackMode::mode2_2336, false, {{Source::file, "e.bin", 0, std::nullopt}}, 0, 0}},
        {"xAy.wav", "a\"b.bin", "c\\\\d\\q.iso", "e.bin"},
    };
    EXPECT_EQ(*reading.toc, expected);
    // RW_RAW adds 96 bytes of subchannel to each sector: 2352 + 96 = 2448.
    EXPECT_EQ(reading.toc->tracks[1].block_size(), 2448u);
    // Each track's TRACK line, its START or PREGAP, whether that has a time, and each part's line.
    const std::vector<TocTrackLines> lines = {
        {8, 14, true, {14, 15}},      {16, 19, false, {17, 18}}, {20, 23, true, {21, 22}},
        {25, 0, false, {26, 27, 28}}, {29, 0, false, {30}},
    };
    EXPECT_EQ(reading.lines, lines);
}

TEST(ReadToc, SaysWhereATocCannotBeRead) {
    struct Case {
        // A std::string, not a pointer, because one text holds a zero byte. That case gives its
        // length, 25, since a string made from the literal alone would end at the zero.
        std::string text;
        std::string error;
    };
    // An error found at a statement names its line, and an unclosed CD_TEXT is told at the line
    // that opens it, not at the text's end. Errors of the whole TOC, or of a track without data,
    // name no line.
    const Case cases[] = {
        {"CD_ROM\nDATAFILE \"a.bin\"\n", "line 2: DATAFILE before any TRACK"},
        {"TRACK MODE1\nDATAFILE \"a.bin\"\nWHATEVER\n", "line 3: no such statement, WHATEVER"},
        {"TRACK MODE1/2048\n", "line 1: a track of mode MODE1/2048, which a TOC has not"},
        {"TRACK\n", "line 1: TRACK takes a mode"},
        {"TRACK AUDIO\nFILE \"a.wav 0\n", "line 2: a double quote without its end"},
        {"TRACK AUDIO\nFILE a.wav 0\n", "line 2: FILE takes a name in double quotes"},
        {"TRACK AUDIO\nFILE \"a.wav\"\n", "line 2: FILE takes a name, a start and a length"},
        {"TRACK AUDIO\nFIFO \"p\"\n", "line 2: FIFO takes a name and a length"},
        {"TRACK MODE1\nDATAFILE \"a\" #x\n", "line 2: a byte offset is # and a number"},
        {"TRACK AUDIO\nSILENCE 00:60:00\n", "line 2: SILENCE takes a length"},
        {"TRACK AUDIO\nSILENCE 10\nSTART\nSTART\n", "line 4: a second START or PREGAP in track 1"},
        {"TRACK AUDIO\nSILENCE 10\nPREGAP 00:02:00\n",
         "line 3: PREGAP takes a time, mm:ss:ff, before the track's data"},
        {"TRACK AUDIO\nSILENCE 10\nSTART 20\n", "line 3: START takes a time, mm:ss:ff"},
        {"TRACK AUDIO\nSILENCE 10\nINDEX\n", "line 3: INDEX takes a time, mm:ss:ff"},
        {"CD_TEXT {\nTRACK AUDIO\n", "line 1: CD_TEXT has no closing brace"},
        {"CD_TEXT\nTRACK AUDIO\n", "line 1: CD_TEXT takes a block in braces"},
        {"CATALOG 12\n", "line 1: CATALOG takes a text in double quotes"},
        {"\"a.bin\"\n", "line 1: a name where none belongs"},
        {"}\n", "line 1: a brace where none belongs"},
        {"CD_DA\n// nothing\n", "it names no track"},
        {"TRACK AUDIO\nSILENCE 10\nTRACK AUDIO\n", "track 2 holds nothing"},
        {std::string("TRACK AUDIO\nFILE \"a\0b\" 0\n", 25),
         "it holds a zero byte, which no TOC's text has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto reading = read_toc(c.text);
        EXPECT_FALSE(reading.toc);
        EXPECT_EQ(reading.error, c.error);
    }
    std::string many;
    for (int i = 0; i < 100; ++i) {
        many += "TRACK AUDIO\nSILENCE 00:04:00\n";
    }
    EXPECT_EQ(read_toc(many).error, "line 199: more than 99 tracks");
}

} // namespace
