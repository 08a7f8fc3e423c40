// Where every track's stored sectors lie on the disc, as the players lay out a sheet or a TOC:
// quarlow-disc's own discs in each layout, whose plan says where its sectors are, and sheets and
// TOCs as other tools and hands write them.
#include "disc/disc_plan.hpp"
#include "disc/track_places.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;

// Bytes of one raw data sector and, equally, of one frame of audio, so offsets and file lengths
// below can all be written as a count of frames times this.
constexpr std::uint64_t frame = 2352;

// Each file's bytes, as the plan writes them.
std::vector<std::optional<std::uint64_t>> sizes_of(const DiscPlan& plan,
                                                   const std::vector<std::string>& names) {
    // The placing functions look a length up by a file's index, so the result must stay in step
    // with names: each name has to match exactly one planned file.
    std::vector<std::optional<std::uint64_t>> sizes;
    for (const std::string& name : names) {
        for (const PlannedFile& file : plan.files) {
            if (file.name == name) {
                sizes.emplace_back(file.bytes());
            }
        }
    }
    return sizes;
}

// The runs of raw sectors that the plan writes into its files, as places: the file's name, the
// byte, the sectors and the address of the first.
struct Place {
    std::string file;
    std::uint64_t offset = 0;
    std::uint64_t sectors = 0;
    std::uint32_t address = 0;
    // Compares all four fields, so two lists of places are equal only if file, byte, length and
    // address agree in the same order.
    bool operator==(const Place&) const = default;
};

// Lets a failed EXPECT_EQ print a place as its four values instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const Place& place) {
    return out << place.file << " " << place.offset << " " << place.sectors << " " << place.address;
}

// Walks the spans of each track file in order with a running byte count, and turns every run of
// sectors into a place. This is the expected side of the comparison: it comes from the plan alone
// and calls neither placing function.
std::vector<Place> planned_sectors(const DiscPlan& plan) {
    std::vector<Place> places;
    for (const PlannedFile& file : plan.files) {
        if (file.role != FileRole::track) {
            continue;
        }
        // Starts again at 0 for each file, as a place's offset counts from the start of its own
        // file.
        std::uint64_t at = 0;
        for (const Span& span : file.spans) {
            if (const auto* sectors = std::get_if<Sectors>(&span)) {
                // The plan writes a track's sectors as several spans, one after another.
                const bool track_starts =
                    std::ranges::any_of(plan.tracks, [&](const PlannedTrack& track) {
                        // A track's first sector opens a place of its own even where it directly
                        // follows the sectors of the track before, because the placed runs are
                        // kept apart by track too.
                        return track.start == sectors->address;
                    });
                // A span is joined to the last place only if no track starts at it, it lies in the
                // same file, and its address is the one just after that place. A place at address
                // 300 with 150 sectors is thus extended by a span at 450 and by no other.
                if (!track_starts && !places.empty() && places.back().file == file.name &&
                    places.back().address + places.back().sectors == sectors->address) {
                    places.back().sectors += sectors->count;
                } else {
                    // The offset is the count before this span's own bytes are added, so it is the
                    // byte at which the span begins.
                    places.push_back({file.name, at, sectors->count, sectors->address});
                }
            }
            // Counted for every span, also for those that hold no sectors; otherwise a data track
            // behind audio in the same file would get too low an offset.
            at += span_bytes(span);
        }
    }
    return places;
}

// Reduces a placing to the same form as the plan's places, keeping the raw data runs alone. The
// names must be the list the placing was made with, since a run knows its file by index. A run's
// block has no field here, so the test checks it separately.
std::vector<Place> placed_sectors(const TrackPlacing& placing,
                                  const std::vector<std::string>& names) {
    std::vector<Place> places;
    for (const StoredRun& run : placing.runs) {
        if (run.mode == TrackMode::mode1_2352) {
            places.push_back({names[run.file], run.offset, run.sectors, run.address});
        }
    }
    return places;
}

// Each case goes through both routes: the plan's sheet is placed and compared with the plan's own
// sectors, then the plan's TOC is written, read back and placed, and compared with the same
// sectors less their pregaps.
TEST(TrackPlaces, PutEverySectorOfQuarlowDiscsWhereItsPlanWritesItBySheetAndByToc) {
    struct Case {
        const char* what;
        Layout layout;
        std::vector<std::uint64_t> audio;
        bool first_track_given;
        bool second_data_track;
    };
    // One second of CD audio: 75 frames, 176400 bytes. The lengths with a few bytes added end
    // within a frame: 5 * second + 4 is 375 frames and 4 bytes.
    const std::uint64_t second = 75 * 2352;
    const Case cases[] = {
        {"split, silence first", Layout::split, {0, 5 * second + 4}, false, false},
        {"split, its own first track and a second data track",
         Layout::split,
         {6 * second + 8, 5 * second},
         true,
         true},
        {"one file, a second data track after the first", Layout::single, {0}, false, true},
        {"one file, audio between", Layout::single, {7 * second, second + 4}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiscInputs inputs;
        inputs.layout = c.layout;
        inputs.audio_bytes = c.audio;
        inputs.data_blocks = 1000;
        inputs.first_track_given = c.first_track_given;
        inputs.second_data_track = c.second_data_track;
        inputs.toc = true;
        const auto planning = plan_disc(inputs);
        // An ASSERT, as the next line dereferences the plan.
        ASSERT_TRUE(planning.plan) << planning.error;
        const DiscPlan& plan = *planning.plan;
        const std::vector<Place> expected = planned_sectors(plan);
        // One place for each data track shows that the spans of a track were joined and those of
        // two tracks were not, before anything is compared with the list.
        ASSERT_EQ(expected.size(), c.second_data_track ? 2u : 1u);

        std::vector<std::string> names;
        // Names are taken in the sheet's order, since the file index of a track and of a run
        // counts in that order.
        for (const CueFile& file : plan.sheet.files) {
            names.push_back(file.name);
        }
        const TrackPlacing by_sheet = place_sheet_tracks(plan.sheet, sizes_of(plan, names));
        EXPECT_EQ(by_sheet.error, "");
        EXPECT_EQ(placed_sectors(by_sheet, names), expected);
        // Block 0 of each data track is its INDEX 01, where the plan puts it.
        for (const StoredRun& run : by_sheet.runs) {
            // Track numbers begin at 1 and the plan's list at 0.
            const PlannedTrack& track = plan.tracks[run.track - 1];
            // A run that begins in the pregap has a negative block, so the difference still gives
            // INDEX 01: address 300 with block -225 gives 525.
            EXPECT_EQ(run.address - run.block, track.index1()) << "track " << run.track;
        }
        // Up to the last data track, the audio after it unknown.
        auto some = sizes_of(plan, names);
        // A single file cannot be left unknown, as it holds the data track too. With a second data
        // track the case is also left out, because the lengths are needed up to the last data
        // track.
        if (names.size() > 1 && !c.second_data_track) {
            some.back().reset();
            EXPECT_EQ(
                placed_sectors(place_sheet_tracks(plan.sheet, some, TrackMode::mode1_2352), names),
                expected);
        }

        // The TOC takes a data track from its INDEX 01 on, its pregap as zeros of its own.
        std::vector<Place> from_index1 = expected;
        for (Place& place : from_index1) {
            // Every expected place begins at some track's start, so the search finds a track and
            // its result can be dereferenced at once.
            const auto pregap =
                std::ranges::find(plan.tracks, place.address, &PlannedTrack::start)->pregap;
            // Moves the place past its pregap: with 150 sectors of pregap, the offset grows by
            // 352800 bytes, the length shrinks by 150 and the address grows by 150. The count is
            // widened first, so that the product is worked out in 64 bits.
            place.offset += std::uint64_t{pregap} * frame;
            place.sectors -= pregap;
            place.address += pregap;
        }
        const auto toc = read_toc(toc_text(plan));
        ASSERT_TRUE(toc.toc) << toc.error;
        // The sizes are looked up anew from the TOC's own list of files, as its runs count by that
        // list and not by the sheet's.
        const TrackPlacing by_toc = place_toc_tracks(*toc.toc, sizes_of(plan, toc.toc->files));
        EXPECT_EQ(by_toc.error, "");
        EXPECT_EQ(placed_sectors(by_toc, toc.toc->files), from_index1);
        for (const StoredRun& run : by_toc.runs) {
            const PlannedTrack& track = plan.tracks[run.track - 1];
            EXPECT_EQ(run.address - run.block, track.index1()) << "track " << run.track;
        }
    }
}

// One sheet with the lengths of its files and what must come of it: either the runs and no error,
// or the error and no runs.
struct SheetCase {
    const char* what;
    CueSheet sheet;
    // One entry for each file of the sheet, in the same order; an empty one stands for a length
    // that is not known.
    std::vector<std::optional<std::uint64_t>> bytes;
    std::vector<StoredRun> runs;
    std::string error = "";
};

// The indexes are frames counted within the track's file, and i0 is empty where the sheet has no
// INDEX 00. The pregap and postgap are frames that no file holds: they move later addresses but
// take no bytes.
CueTrack track(unsigned number, TrackMode mode, std::size_t file, std::optional<std::uint32_t> i0,
               std::uint32_t i1, std::uint32_t pregap = 0, std::uint32_t postgap = 0) {
    CueTrack t;
    t.number = number;
    t.mode = mode;
    t.file = file;
    t.index0 = i0;
    t.index1 = i1;
    t.pregap = pregap;
    t.postgap = postgap;
    return t;
}

// Builds an expected run without subchannel data. The offset is in bytes, the address in sectors
// on the disc, and the block is signed because it is below zero within a pregap.
StoredRun run(unsigned number, TrackMode mode, std::size_t file, std::uint64_t offset,
              std::uint64_t sectors, std::uint32_t address, std::int64_t block) {
    return {number, mode, false, file, offset, sectors, address, block};
}

constexpr auto audio = TrackMode::audio;
constexpr auto raw = TrackMode::mode1_2352;
// Sectors stored as their 2048 data bytes alone, so a file of this mode is divided by 2048 and not
// by 2352.
constexpr auto cooked = TrackMode::mode1_2048;

TEST(TrackPlaces, LayOutSheetsAsOtherToolsWriteThem) {
    // In the first case 299 whole frames are stored, but the audio takes 300 on the disc; 150 of
    // pregap put the data at 450. In the second, INDEX 00 at 300 and INDEX 01 at 525 make the
    // first block -225, and the POSTGAP moves track 3 from 1000 to 1150. The last case would end
    // at 449990 + 20 = 450010, past the 450000 sectors of 100 minutes.
    const SheetCase cases[] = {
        {"a WAVE file, then the data after a PREGAP line that no file holds",
         {{{"01.wav", "WAVE"}, {"02.bin", "BINARY"}},
          {track(1, audio, 0, {}, 0), track(2, raw, 1, {}, 0, 150)}},
         // The WAVE's samples end within a frame: the frame counts whole.
         {300 * frame - 100, 1000 * frame},
         {run(1, audio, 0, 0, 299, 0, 0), run(2, raw, 1, 0, 1000, 450, 0)}},
        {"one file, INDEX 00 and a POSTGAP line, then audio",
         {{{"disc.bin", "BINARY"}},
          {track(1, audio, 0, {}, 0), track(2, raw, 0, 300, 525, 0, 150),
           track(3, audio, 0, 1000, 1150)}},
         {2000 * frame},
         {run(1, audio, 0, 0, 300, 0, 0), run(2, raw, 0, 300 * frame, 700, 300, -225),
          run(3, audio, 0, 1000 * frame, 1000, 1150, -150)}},
        {"a cooked data track first, with its INDEX 01 into the file",
         {{{"data.iso", "BINARY"}, {"03.bin", "BINARY"}},
          {track(1, cooked, 0, 0, 150), track(2, raw, 1, {}, 0, 0, 0)}},
         {500 * 2048, 10 * frame + 7},
         {run(1, cooked, 0, 0, 500, 0, -150), run(2, raw, 1, 0, 10, 500, 0)}},
        {"a file whose length is not known before the data",
         {{{"01.ogg", "OGG"}, {"02.bin", "BINARY"}},
          {track(1, audio, 0, {}, 0), track(2, raw, 1, {}, 0)}},
         {std::nullopt, 300 * frame},
         {},
         "the length of \"01.ogg\" (OGG) is not known, and it holds track 1 or comes before it"},
        {"a track that begins past its file's end",
         {{{"disc.bin", "BINARY"}}, {track(1, audio, 0, {}, 0), track(2, raw, 0, {}, 400)}},
         {300 * frame},
         {},
         "track 2 begins past the end of its file"},
        {"tracks out of order in their file",
         {{{"disc.bin", "BINARY"}}, {track(1, audio, 0, {}, 300), track(2, raw, 0, {}, 100)}},
         {600 * frame},
         {},
         "track 2 begins before the track before it"},
        {"past the 100 minutes of a disc",
         {{{"disc.bin", "BINARY"}}, {track(1, raw, 0, {}, 0, 449990)}},
         {20 * frame},
         {},
         "track 1 ends past the 100 minutes of a disc's addresses"},
    };
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackPlacing placing = place_sheet_tracks(c.sheet, c.bytes);
        // Both are compared in every case, so an error must come with no runs, and runs with an
        // empty error.
        EXPECT_EQ(placing.error, c.error);
        EXPECT_EQ(placing.runs, c.runs);
    }
    // The data track placed where only the files before it are known.
    const CueSheet after{
        {{"01.bin", "BINARY"}, {"02.bin", "BINARY"}, {"03.ogg", "OGG"}},
        {track(1, audio, 0, {}, 0), track(2, raw, 1, 0, 225), track(3, audio, 2, {}, 0)}};
    const std::vector<std::optional<std::uint64_t>> known = {300 * frame, 600 * frame,
                                                             std::nullopt};
    // With the raw mode given, the placing ends at the last track of that mode, so track 3 gets no
    // run and its unknown length does not matter. Track 2 starts after the 300 frames of the first
    // file, its block 0 being 225 further on.
    EXPECT_EQ(place_sheet_tracks(after, known, raw).runs,
              (std::vector<StoredRun>{run(1, audio, 0, 0, 300, 0, 0),
                                      run(2, raw, 1, 0, 600, 300, -225)}));
    // Without a mode every track is asked for, and the last one's length is missing.
    EXPECT_NE(place_sheet_tracks(after, known).error, "");
}

TEST(TrackPlaces, LayOutTocsByTheirPartsAndStarts) {
    // Track 1 is 300 frames of silence and track 2 begins with 75 of zeros; neither is in a file,
    // so the first run starts at address 375. Its two parts take 150 and 20 sectors, which puts
    // track 3 at 545 and, 10 sectors later, track 4 at 555.
    const auto toc = read_toc("CD_ROM\n"
                              "TRACK AUDIO\nSILENCE 00:04:00\n"
                              "TRACK MODE1_RAW\nZERO MODE1_RAW 00:01:00\nSTART\n"
                              "DATAFILE \"a.bin\" #2352 00:02:00\nDATAFILE \"b.bin\"\n"
                              "TRACK MODE1_RAW RW_RAW\nDATAFILE \"c.bin\" 00:00:10\n"
                              "TRACK AUDIO\nFILE \"d.cdr\" 0 00:04:00\n");
    ASSERT_TRUE(toc.toc) << toc.error;
    // The first file has one frame more than its part takes, as the part begins 2352 bytes in. The
    // third has 2448 bytes a sector, 2352 and 96 of subchannel. The last may stay unknown because
    // its part states its own length.
    const std::vector<std::optional<std::uint64_t>> sizes = {151 * frame, 20 * frame, 10 * 2448,
                                                             std::nullopt};
    TrackPlacing placing = place_toc_tracks(*toc.toc, sizes);
    EXPECT_EQ(placing.error, "");
    StoredRun sub = run(3, raw, 2, 0, 10, 545, 0);
    sub.subchannel = true;
    // The second part of track 2 goes on at block 150, since blocks count from the track's start
    // over all its parts. Silence and zeros give no run.
    EXPECT_EQ(placing.runs, (std::vector<StoredRun>{run(2, raw, 0, 2352, 150, 375, 0),
                                                    run(2, raw, 1, 0, 20, 525, 150), sub,
                                                    run(4, audio, 3, 0, 300, 555, 0)}));
    // A part that runs to the end of a file of no known size.
    const auto open = read_toc("CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"a.bin\"\n");
    ASSERT_TRUE(open.toc) << open.error;
    const std::vector<std::optional<std::uint64_t>> none = {std::nullopt};
    // Without a stated length the part reaches to the file's end, so here the unknown size is an
    // error, unlike that of the audio part above.
    EXPECT_EQ(place_toc_tracks(*open.toc, none).error,
              "the length of \"a.bin\" is not known, and track 1 runs to its end");
}

} // namespace
