// The layout of a disc, in frames, and the CUE sheet and TOC that describe it, as text.
#include "disc/disc_plan.hpp"

#include "tests/support/plan_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;

// Checks how plan_disc turns audio byte counts and a data block count into tracks measured in
// frames, and how such a plan is put into words. The first tests compare starts, gaps, padding,
// warnings and refusals with literal values. Later ones pin the exact CUE and TOC text, and the
// last hands whole plans to plan_disagreement across layouts and track choices. The tests share no
// state, so they can run in any order.
struct Shape {
    // All five are frames, 75 to a second. The pregap begins at start, so the content begins at
    // start + pregap, and the next track starts at the sum of all five: 300 + 225 + 400 + 0 + 150
    // = 1075.
    std::uint32_t start, pregap, content, padding, postgap;
};

struct PlanCase {
    const char* what;
    // Bytes of each audio track in disc order. The first entry is track 1, the data track comes
    // after it and the rest follow; a 0 for track 1 gives 4 seconds of silence.
    std::vector<std::uint64_t> audio;
    std::uint64_t blocks;
    bool second_data_track;
    std::vector<Shape> tracks;
    std::vector<std::string> warnings;
};

// A frame only begun counts whole, so 5 seconds and 1 byte take 376 frames. Content under 300
// frames is padded to 300, as 51 blocks are with 249. In these cases a post-gap of 150 stands only
// where audio follows data, and a data track right after another has a pregap of 150 instead of
// 225.
TEST(PlanDisc, LaysOutTheTracksAsThisSystemsDiscsHaveThem) {
    const std::uint64_t second = 75 * 2352; // bytes of audio a second
    const std::vector<PlanCase> cases = {
        {"silence and a short data track",
         {0},
         51,
         false,
         {{0, 0, 0, 300, 0}, {300, 225, 51, 249, 0}},
         {}},
        {"audio after the data, which ends with a post-gap",
         {10 * second, 5 * second + 1},
         1000,
         false,
         {{0, 0, 750, 0, 0}, {750, 225, 1000, 0, 150}, {2125, 150, 376, 0, 0}},
         {}},
        {"short audio, padded, and a second data track after it",
         {second, 2 * second},
         400,
         true,
         {{0, 0, 75, 225, 0},
          {300, 225, 400, 0, 150},
          {1075, 150, 150, 150, 0},
          {1525, 225, 400, 0, 0}},
         {"track 1 lasts 1 second (75 frames), less than the 4 seconds a track needs: it is padded "
          "with "
          "silence to 4 seconds (300 frames)",
          "track 3 lasts 2 seconds (150 frames), less than the 4 seconds a track needs: it is "
          "padded with "
          "silence to 4 seconds (300 frames)"}},
        {"a second data track right after the first",
         {0},
         300,
         true,
         {{0, 0, 0, 300, 0}, {300, 225, 300, 0, 0}, {825, 150, 300, 0, 0}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiscInputs inputs;
        inputs.audio_bytes = c.audio;
        inputs.data_blocks = c.blocks;
        inputs.second_data_track = c.second_data_track;
        const auto planning = plan_disc(inputs);
        // The test must stop here on a refusal, since the lines below dereference the plan and
        // index its tracks by the expected count.
        ASSERT_TRUE(planning.plan) << planning.error;
        ASSERT_EQ(planning.plan->tracks.size(), c.tracks.size());
        for (std::size_t i = 0; i < c.tracks.size(); ++i) {
            const auto& t = planning.plan->tracks[i];
            const auto& e = c.tracks[i];
            EXPECT_EQ(
                (std::vector<std::uint32_t>{t.start, t.pregap, t.content, t.padding, t.postgap}),
                (std::vector<std::uint32_t>{e.start, e.pregap, e.content, e.padding, e.postgap}))
                << "track " << i + 1;
        }
        // The whole list is compared, so an empty one demands that nothing be warned of: a silent
        // track 1 and a short data track are padded without a word, short audio is not.
        EXPECT_EQ(planning.warnings, c.warnings);
    }
}

TEST(PlanDisc, RefusesWhatNoDiscHoldsAndWarnsOfWhatNoEightyMinuteDiscDoes) {
    const std::uint64_t minute = 60 * 75 * 2352;
    // 99 audio tracks of one second each and the data track make 100.
    DiscInputs many{std::vector<std::uint64_t>(99, minute / 60), 300, false};
    EXPECT_EQ(plan_disc(many).error, "a disc holds 99 tracks at most, and this one would have 100");
    // Around the 100 minutes lie 15 seconds: 4 of silence, 3 of pregap, 4 of data (300 blocks), 2
    // of post-gap and 2 of pregap. The address printed is 2 seconds more, 100:17:00, because disc
    // addresses count the 150 frames before track 1.
    DiscInputs long_one{{0, 100 * minute}, 300, false};
    EXPECT_EQ(plan_disc(long_one).error,
              "the disc would end at 100:17:00 (minutes:seconds:frames), past 99:59:74, the last "
              "address a disc has");
    // The same tracks around 80 minutes of audio: past 79:59:74 the plan is still made, with a
    // warning.
    DiscInputs eighty{{0, 80 * minute}, 300, false};
    const auto planning = plan_disc(eighty);
    ASSERT_TRUE(planning.plan);
    EXPECT_EQ(planning.warnings,
              (std::vector<std::string>{
                  "the disc ends at 80:17:00 (minutes:seconds:frames), past 79:59:74: it fits no "
                  "80-minute disc"}));
}

// Lengths are rounded to two decimals, and whole seconds have none. One frame short of a second
// still reads differently: 74 / 75 = 0.987 gives 0.99, and 4574 frames, one short of 61 seconds,
// give 60.99.
TEST(SecondsText, NamesALengthSoThatNoFrameIsTakenForASecond) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "0 seconds (0 frames)"},     {1, "0.01 seconds (1 frame)"},
        {2, "0.03 seconds (2 frames)"},  {74, "0.99 seconds (74 frames)"},
        {75, "1 second (75 frames)"},    {100, "1.33 seconds (100 frames)"},
        {300, "4 seconds (300 frames)"}, {4574, "60.99 seconds (4574 frames)"},
    };
    for (const auto& [frames, text] : cases) {
        EXPECT_EQ(seconds_text(frames), text);
    }
}

TEST(CueSheetText, NamesEveryGapAsEachLayoutStoresIt) {
    // The disc D.cue of a 5-second track and a second data track, in each layout.
    const auto plan_of = [](Layout layout, bool toc = false) {
        // The plan behind the texts below: track 1 starts at frame 0, track 2 at 300, track 3 at
        // 975 and track 4 at 1500. Each data track is 100 blocks and 200 frames of padding, and
        // track 2 has a post-gap of 150.
        DiscInputs inputs{{0, 5 * 75 * 2352}, 100, true};
        inputs.layout = layout;
        inputs.toc = toc;
        inputs.sheet_name = "D.cue";
        inputs.data_name = "../game.iso";
        return *plan_disc(inputs).plan;
    };
    // With a file per track, times restart at 0 in each file, and INDEX 01 is simply the pregap's
    // length.
    EXPECT_EQ(cue_sheet_text(plan_of(Layout::split).sheet),
              "FILE \"D (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "FILE \"D (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
              "    INDEX 01 00:03:00\n"
              "FILE \"D (Track 03).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n"
              "    INDEX 01 00:02:00\n"
              "FILE \"D (Track 04).bin\" BINARY\n  TRACK 04 MODE1/2352\n    INDEX 00 00:00:00\n"
              "    INDEX 01 00:03:00\n");
    // With one file, times run on from the start of the disc: track 2 has INDEX 00 at frame 300
    // (00:04:00) and INDEX 01 at 525 (00:07:00).
    EXPECT_EQ(cue_sheet_text(plan_of(Layout::single).sheet),
              "FILE \"D.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:07:00\n"
              "  TRACK 03 AUDIO\n    INDEX 00 00:13:00\n    INDEX 01 00:15:00\n"
              "  TRACK 04 MODE1/2352\n    INDEX 00 00:20:00\n    INDEX 01 00:23:00\n");
    // The data image holds neither gaps nor padding, so the sheet has to supply them. Padding and
    // post-gap are joined in POSTGAP: 200 + 150 = 350 frames, 00:04:50, for track 2, and 200
    // alone, 00:02:50, for track 4.
    EXPECT_EQ(cue_sheet_text(plan_of(Layout::cooked).sheet),
              "FILE \"D (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
              "FILE \"../game.iso\" BINARY\n  TRACK 02 MODE1/2048\n    PREGAP 00:03:00\n"
              "    INDEX 01 00:00:00\n    POSTGAP 00:04:50\n"
              "FILE \"D (Track 03).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n"
              "    INDEX 01 00:02:00\n"
              "FILE \"../game.iso\" BINARY\n  TRACK 04 MODE1/2048\n    PREGAP 00:03:00\n"
              "    INDEX 01 00:00:00\n    POSTGAP 00:02:50\n");
    // The TOC: each file from the track's INDEX 01 with the track's length; each pregap a line of
    // silence or zeros, then START.
    EXPECT_EQ(toc_text(plan_of(Layout::single, true)),
              "CD_ROM\n\n// Track 1\nTRACK AUDIO\nFILE \"D.bin\" 00:00:00 00:04:00\n"
              "\n// Track 2\nTRACK MODE1_RAW\nZERO MODE1 00:03:00\nSTART 00:03:00\n"
              "DATAFILE \"D.bin\" #1234800 00:06:00\n"
              "\n// Track 3\nTRACK AUDIO\nSILENCE 00:02:00\nSTART 00:02:00\n"
              "FILE \"D (Track 03).cdr\" 00:00:00 00:05:00\n"
              "\n// Track 4\nTRACK MODE1_RAW\nZERO MODE1 00:03:00\nSTART 00:03:00\n"
              "DATAFILE \"D.bin\" #4057200 00:04:00\n");
    // DATAFILE takes just the image's 100 blocks (00:01:25), and ZERO adds the padding and
    // post-gap after them. In the single layout above those lie in D.bin, so the length there
    // covers them, and the offset is in bytes: 525 * 2352 = 1234800.
    EXPECT_EQ(toc_text(plan_of(Layout::cooked, true)),
              "CD_ROM\n\n// Track 1\nTRACK AUDIO\nFILE \"D (Track 01).bin\" 00:00:00 00:04:00\n"
              "\n// Track 2\nTRACK MODE1\nZERO MODE1 00:03:00\nSTART 00:03:00\n"
              "DATAFILE \"../game.iso\" #0 00:01:25\nZERO MODE1 00:04:50\n"
              "\n// Track 3\nTRACK AUDIO\nSILENCE 00:02:00\nSTART 00:02:00\n"
              "FILE \"D (Track 03).cdr\" 00:00:00 00:05:00\n"
              "\n// Track 4\nTRACK MODE1\nZERO MODE1 00:03:00\nSTART 00:03:00\n"
              "DATAFILE \"../game.iso\" #0 00:01:25\nZERO MODE1 00:02:50\n");
    // Names stand between double quotes on one line of a sheet, so a quote or a line feed inside
    // one would end it early.
    EXPECT_TRUE(quotable("My Game (USA)"));
    EXPECT_FALSE(quotable("a \"b\""));
    EXPECT_FALSE(quotable("line\nfeed"));
}

} // namespace

namespace {

TEST(PlanDisc, WritesASheetAndATocThatReadBackToItsTracksInEveryLayout) {
    const std::uint64_t second = 75 * 2352;
    for (const Layout layout : {Layout::split, Layout::single, Layout::cooked}) {
        for (const bool second_data_track : {false, true}) {
            for (const bool first_track_given : {false, true}) {
                // Audio of a frame and a half, of less than 4 seconds, and of 6 seconds.
                DiscInputs inputs{{first_track_given ? 3 * second : 0, 3528, 6 * second},
                                  1000,
                                  second_data_track};
                inputs.layout = layout;
                // The cooked layout with one data track is the only one planned without a TOC, so
                // the check also meets plans that have a sheet alone.
                inputs.toc = layout != Layout::cooked || second_data_track;
                inputs.first_track_given = first_track_given;
                inputs.sheet_name = "My Game.cue";
                inputs.data_name = "game.iso";
                const Planning planning = plan_disc(inputs);
                ASSERT_TRUE(planning.plan) << planning.error;
                // An empty text means agreement; otherwise the failure shows what differs, beside
                // the combination that led to it.
                EXPECT_EQ(quarlow_test::plan_disagreement(*planning.plan), "")
                    << "layout " << static_cast<int>(layout) << ", second data track "
                    << second_data_track << ", track 1 given " << first_track_given;
            }
        }
    }
}

} // namespace
