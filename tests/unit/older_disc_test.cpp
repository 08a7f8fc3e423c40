// The files of an older disc, as its sheet and TOC name them in the disc's own naming: every
// layout's, and never a file that is the user's or that the sheet does not name; a sheet or a TOC
// that is none this program writes for the sheet keeps its files, and says why.
#include "disc/disc_plan.hpp"
#include "disc/older_disc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;
using Doubt = OlderDiscDoubt;

// The match is exact, case included: the disc's name, then either .bin or .toc, or a track number
// of two digits from 01 to 99 with .bin or .cdr.
TEST(OlderDisc, KnowsTheDiscsOwnNaming) {
    for (const char* name :
         {"d (Track 01).bin", "d (Track 99).cdr", "d (Track 02).cdr", "d.bin", "d.toc"}) {
        EXPECT_TRUE(in_disc_naming("d", name)) << name;
    }
    // Each name misses the naming by one thing, such as track 00, one or three digits, a trailing
    // space or a folder in front. The sheet d.cue is not in the naming either.
    for (const char* name :
         {"d.cue", "d (Track 00).bin", "d (Track 1).bin", "d (Track 100).bin", "d (Track 01).wav",
          "D (Track 01).bin", "e (Track 01).bin", "d (Track 01).bin ", "../d (Track 01).bin",
          "d (track 01).bin", "d.iso", "d (Track 0x).bin", "dd.bin"}) {
        EXPECT_FALSE(in_disc_naming("d", name)) << name;
    }
}

// The plan of a disc named d, and its sheet's and TOC's texts.
struct Written {
    // The planned files carry the names, roles and sizes from which the tests take what they
    // expect and what they say is on the disc.
    DiscPlan plan;
    std::string sheet;
    std::string toc;
};

// Takes the inputs by value because it changes them. They must be inputs that plan_disc accepts,
// since the plan is used right after the check.
Written written(DiscInputs inputs) {
    // The TOC is always planned, along with the .cdr copies it names. A test of a disc without one
    // just does not pass the text on.
    inputs.toc = true;
    // A sheet name of disc.cue becomes d.cue, to fit the name d that the tests ask about. A name a
    // test sets itself, such as D.cue, stays.
    inputs.sheet_name = inputs.sheet_name == "disc.cue" ? "d.cue" : inputs.sheet_name;
    const auto planning = plan_disc(inputs);
    EXPECT_TRUE(planning.plan) << planning.error;
    return {*planning.plan, cue_sheet_text(planning.plan->sheet), toc_text(*planning.plan)};
}

// A disc of three tracks: 5 seconds of audio after the data's 152 blocks.
Written texts(Layout layout, const std::string& data_name = "game.iso") {
    DiscInputs inputs;
    // The first entry is the audio of track 1, none here, and the second that of track 3. A second
    // of sound is 44100 samples of 4 bytes, so 5 seconds are 882000 bytes, or 375 frames of 2352
    // bytes.
    inputs.audio_bytes = {0, 5 * 44100 * 4};
    inputs.data_blocks = 152;
    inputs.layout = layout;
    inputs.data_name = data_name;
    return written(inputs);
}

TEST(OlderDisc, EveryDiscThisProgramWritesIsItsOwnWhole) {
    // Every layout, with and without the TOC, the first track, a second data track, audio
    // tracks short and long (in part frames too) and a data image short and long.
    const std::vector<std::vector<std::uint64_t>> audio = {
        {0}, {0, 44100 * 4}, {0, 5 * 44100 * 4 + 6, 300 * 2352}, {0, 2352, 1000 * 2352 + 4}};
    // Counts the combinations that really ran, for the check behind the loops.
    int cases = 0;
    for (const Layout layout : {Layout::split, Layout::single, Layout::cooked}) {
        // Says whether older_disc_names is given the TOC; the plan has one in either case.
        for (const bool toc : {false, true}) {
            for (const bool second : {false, true}) {
                for (const bool first : {false, true}) {
                    for (const auto& bytes : audio) {
                        for (const std::uint64_t blocks : {152, 300, 1000}) {
                            DiscInputs inputs;
                            inputs.audio_bytes = bytes;
                            // Replaces the table's first entry. The 2 bytes over 7 seconds are
                            // half a sample, so the first track ends in a part frame and a part
                            // sample too.
                            inputs.audio_bytes[0] = first ? 7 * 44100 * 4 + 2 : 0;
                            inputs.first_track_given = first;
                            inputs.second_data_track = second;
                            inputs.data_blocks = blocks;
                            inputs.layout = layout;
                            // With 300 blocks the user's image bears a name in the disc's own
                            // naming. In the cooked layout the sheet then names it directly, and
                            // it must still come back under images and not under files.
                            inputs.data_name = blocks == 300 ? "d (Track 02).bin" : "../g.iso";
                            const Written disc = written(inputs);
                            SCOPED_TRACE(disc.sheet + (toc ? disc.toc : std::string()));
                            std::vector<std::string> own;
                            // The names expected back, in the plan's order. The track files are
                            // known from the sheet alone, the copies and the TOC itself only where
                            // the TOC is given, and the sheet is never among them.
                            for (const PlannedFile& file : disc.plan.files) {
                                if (file.role == FileRole::track ||
                                    (toc && file.role != FileRole::sheet)) {
                                    own.push_back(file.name);
                                }
                            }
                            // Its files as it wrote them, and the data image it read.
                            const auto size =
                                [&](const std::string& name) -> std::optional<std::uint64_t> {
                                // The planned files come first because the data image may bear the
                                // same name as one of them; the size is then that of the file the
                                // disc wrote.
                                for (const PlannedFile& file : disc.plan.files) {
                                    if (file.name == name) {
                                        return file.bytes();
                                    }
                                }
                                // The user's image has 2048 bytes a block. No value stands for a
                                // file that is not there.
                                return name == inputs.data_name
                                           ? std::optional(std::uint64_t{blocks} * 2048)
                                           : std::nullopt;
                            };
                            const auto names = older_disc_names(
                                "d", disc.sheet,
                                toc ? std::optional<std::string_view>(disc.toc) : std::nullopt,
                                false, size);
                            EXPECT_EQ(names.files, own);
                            // A disc that the program wrote itself must raise no doubt, whatever
                            // its lengths, even with the sizes of its files to check against.
                            EXPECT_EQ(names.doubts, std::vector<Doubt>{});
                            // Only a cooked sheet refers to the user's image; the other layouts
                            // put the data into files of the disc's own.
                            EXPECT_EQ(names.images, layout == Layout::cooked
                                                        ? std::vector<std::string>{inputs.data_name}
                                                        : std::vector<std::string>{});
                            ++cases;
                        }
                    }
                }
            }
        }
    }
    // Layouts, TOC, second data track, first track, audio and data lengths: 288 cases. A loop that
    // came to run over nothing would pass without this.
    EXPECT_EQ(cases, 3 * 2 * 2 * 2 * 4 * 3);
}

// Each case pairs a sheet with a TOC and states which files are the disc's own and which doubts
// are raised. The sheet is judged first: where it is not one of the program's, no file is the
// disc's. Where only the TOC fails, the sheet's files still are.
TEST(OlderDisc, AreTheFilesItsSheetAndItsTocNameWhereEachIsOneThisProgramWrites) {
    const Written split = texts(Layout::split);
    const Written single = texts(Layout::single);
    // The data image is given the name that a split disc would use for its second track, so its
    // name alone would make it look like the disc's own.
    const Written cooked = texts(Layout::cooked, "d (Track 02).bin");
    // Has 6 seconds of audio in its first track, where the sheet of single has its data track's
    // INDEX 00 at 4 seconds. Its data therefore lies later, which only a comparison of positions
    // shows.
    DiscInputs longer;
    longer.audio_bytes = {6 * 44100 * 4, 5 * 44100 * 4};
    longer.first_track_given = true;
    longer.data_blocks = 152;
    longer.layout = Layout::single;
    const Written single_longer = written(longer);
    // The same disc made as D.cue.
    DiscInputs upper_case;
    upper_case.audio_bytes = {0, 5 * 44100 * 4};
    upper_case.data_blocks = 152;
    // Any name but disc.cue passes through written unchanged, so all of this disc's files begin
    // with a capital D.
    upper_case.sheet_name = "D.cue";
    const Written upper = written(upper_case);
    // The same discs with 6 seconds of audio, not 5.
    DiscInputs six_seconds;
    // Only the last track differs from the discs above, and neither a split sheet nor one of a
    // single file tells how long that is. The difference shows only against the sizes of the
    // files.
    six_seconds.audio_bytes = {0, 6 * 44100 * 4};
    six_seconds.data_blocks = 152;
    const Written split_six = written(six_seconds);
    six_seconds.layout = Layout::single;
    const Written single_six = written(six_seconds);
    // Changes the first place where from stands, in a copy of the text. The check on the search
    // keeps a case from quietly testing an unchanged text when the sheet's or the TOC's wording
    // changes.
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::vector<std::string> split_tracks = {"d (Track 01).bin", "d (Track 02).bin",
                                                   "d (Track 03).bin"};
    // Beside the program's own sheet, the copies of the audio of its TOC that this one does not
    // name stay with it: track 1's where it has samples of its own, and the audio's after it.
    const auto toc_of = [](std::string why, std::vector<std::string> names,
                           std::vector<std::string> beside = {}) {
        return Doubt{Doubt::Text::toc, std::move(why), std::move(names), std::move(beside)};
    };
    // For a TOC that names neither copy. Track 1's is listed although these discs were made
    // without audio for track 1.
    const std::vector<std::string> copies = {"d (Track 01).cdr", "d (Track 03).cdr"};
    // For a TOC that names track 3's copy itself: that one then stands among the doubt's names,
    // and only track 1's is left beside it. No file is in both lists.
    const std::vector<std::string> first_copy = {"d (Track 01).cdr"};
    // A doubt about a sheet has nothing beside it, so that list stays empty.
    const auto sheet_of = [](std::string why, std::vector<std::string> names) {
        return Doubt{Doubt::Text::sheet, std::move(why), std::move(names)};
    };
    // The members from doubts on have defaults, so a case that raises no doubt can end with its
    // files.
    struct Case {
        const char* what;
        std::optional<std::string> sheet; // none where no sheet is there
        std::optional<std::string> toc;
        std::vector<std::string> files;
        std::vector<Doubt> doubts = {};
        bool ignore_case = false;
        // Where this is null, no sizes are given and a TOC of another length goes unnoticed; the
        // cases about lengths need it.
        const Written* on_disc = nullptr; // whose files are there, at their sizes
    };
    // The lengths told include the gap of 2 seconds before track 3: 5 + 2 seconds are 525 frames,
    // and 6 + 2 are 600. In the last case only d (Track 05).bin is in doubt: the names with a
    // folder, a capital D or .wav are outside the naming, and d (Track 04).bin, which fits it,
    // holds a MODE1/2048 track. A sheet that cannot be read raises no doubt of its own, only one
    // about a TOC beside it.
    const std::vector<Case> cases = {
        {"split files", split.sheet, std::nullopt, split_tracks},
        {"split files and a TOC",
         split.sheet,
         split.toc,
         {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).bin", "d (Track 03).cdr", "d.toc"}},
        {"one file and a TOC", single.sheet, single.toc, {"d.bin", "d (Track 03).cdr", "d.toc"}},
        // The data image of a cooked sheet is the user's, whatever its name.
        {"the image itself, named as a track",
         cooked.sheet,
         cooked.toc,
         {"d (Track 01).bin", "d (Track 03).bin", "d (Track 03).cdr", "d.toc"}},
        {"names in another case",
         upper.sheet,
         std::nullopt,
         {},
         {sheet_of("it names D (Track 01).bin BINARY where the sheet of such a disc names "
                   "d (Track 01).bin BINARY",
                   {})}},
        {"names in another case, where the folder ignores it",
         upper.sheet,
         upper.toc,
         {"D (Track 01).bin", "D (Track 02).bin", "D (Track 03).bin", "D (Track 03).cdr", "D.toc"},
         {},
         true},
        // The TOCs beside a disc of the program's own that are the user's: they stay, and so do
        // the files they name in the disc's naming that are not the sheet's.
        {"a TOC of audio alone",
         split.sheet,
         std::string("CD_DA\nTRACK AUDIO\nFILE \"d.bin\" 0\n"),
         split_tracks,
         {toc_of("it has no data track", {"d.bin"}, copies)}},
        {"a TOC of another disc",
         split.sheet,
         std::string("CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"mine.bin\"\n"
                     "TRACK AUDIO\nFILE \"d (Track 03).cdr\" 0\n"),
         split_tracks,
         {toc_of("it has 2 tracks, and the sheet 3", {"d (Track 03).cdr"}, first_copy)}},
        {"a TOC whose data track is another file",
         split.sheet,
         replaced(split.toc, "DATAFILE \"d (Track 02).bin\"", "DATAFILE \"mine.bin\""),
         split_tracks,
         {toc_of("its track 2 reads its data from mine.bin, which the sheet does not name",
                 {"d (Track 03).cdr"}, first_copy)}},
        {"a TOC of the disc in one file beside split files",
         split.sheet,
         single.toc,
         split_tracks,
         {toc_of("its track 2 reads its data from d.bin, which the sheet does not name",
                 {"d.bin", "d (Track 03).cdr"}, first_copy)}},
        {"a TOC that names a file of the disc's naming the sheet's disc has not",
         split.sheet,
         replaced(split.toc, "d (Track 03).cdr", "d (Track 05).cdr"),
         split_tracks,
         {toc_of("it names d (Track 05).cdr, which is no file of the sheet's disc",
                 {"d (Track 05).cdr"}, copies)}},
        {"a TOC of a longer first track than the sheet's",
         single.sheet,
         single_longer.toc,
         {"d.bin"},
         {toc_of("its track 2 does not lie where the sheet has it",
                 {"d (Track 01).cdr", "d (Track 03).cdr"})}},
        {"a TOC with a pregap of its own",
         split.sheet,
         replaced(split.toc, "SILENCE 00:02:00\nSTART 00:02:00\n", ""),
         split_tracks,
         {toc_of("its track 3 is not as the TOC of the sheet's disc has it", {"d (Track 03).cdr"},
                 first_copy)}},
        // A TOC of other lengths than the sheet's files hold, which a split sheet does not say,
        // nor a sheet of one file of its last track.
        {"a TOC of a longer track than the sheet's file",
         split.sheet,
         split_six.toc,
         split_tracks,
         {toc_of("its track 3 lasts 8 seconds (600 frames) with its gaps, where the sheet's "
                 "d (Track 03).bin holds 7 seconds (525 frames) of it",
                 {"d (Track 03).cdr"}, first_copy)},
         false,
         &split},
        {"a TOC of a longer last track than the sheet's file of the disc",
         single.sheet,
         single_six.toc,
         {"d.bin"},
         {toc_of("its track 3 lasts 8 seconds (600 frames) with its gaps, where the sheet's d.bin "
                 "holds 7 seconds (525 frames) of it",
                 {"d (Track 03).cdr"}, first_copy)},
         false,
         &single},
        {"the TOC of the sheet's disc, its files as it wrote them",
         split.sheet,
         split.toc,
         {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).bin", "d (Track 03).cdr", "d.toc"},
         {},
         false,
         &split},
        // A track that reads another file of the disc, or its own file by another path: the copy
        // it no longer reads stays with it, and is told of.
        {"a TOC whose audio is read from the sheet's track file",
         split.sheet,
         replaced(split.toc, "FILE \"d (Track 03).cdr\" 00:00:00",
                  "FILE \"d (Track 03).bin\" #352800"),
         split_tracks,
         {toc_of("its track 3 reads d (Track 03).bin where the TOC of the sheet's disc reads "
                 "d (Track 03).cdr",
                 {}, copies)}},
        {"a TOC that names its copy from the folder",
         split.sheet,
         replaced(split.toc, "FILE \"d (Track 03).cdr\"", "FILE \"./d (Track 03).cdr\""),
         split_tracks,
         {toc_of("its track 3 reads ./d (Track 03).cdr where the TOC of the sheet's disc reads "
                 "d (Track 03).cdr",
                 {"d (Track 03).cdr"}, first_copy)}},
        {"a TOC that is none",
         split.sheet,
         std::string("my notes"),
         split_tracks,
         {toc_of("it cannot be read as one: line 1: no such statement, my", {}, copies)}},
        // Sheets of the user's at the disc's name: nothing they name goes.
        {"a sheet of audio alone",
         "FILE \"d (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
         split.toc,
         {},
         {sheet_of("it has 1 track, and such a disc two at least", {"d (Track 01).bin"}),
          toc_of("the sheet is none it writes", {"d (Track 02).bin", "d (Track 03).cdr"})}},
        {"a sheet that names the disc's files from the folder",
         replaced(split.sheet, "FILE \"d (Track 01).bin\"", "FILE \"./d (Track 01).bin\""),
         std::nullopt,
         {},
         {sheet_of("it names ./d (Track 01).bin BINARY where the sheet of such a disc names "
                   "d (Track 01).bin BINARY",
                   split_tracks)}},
        {"a sheet with a track of another file",
         replaced(split.sheet, "FILE \"d (Track 03).bin\"", "FILE \"song.bin\""),
         std::nullopt,
         {},
         {sheet_of("it names song.bin BINARY where the sheet of such a disc names "
                   "d (Track 03).bin BINARY",
                   {"d (Track 01).bin", "d (Track 02).bin"})}},
        {"a sheet of a data track in another mode",
         replaced(split.sheet, "MODE1/2352", "MODE2/2352"),
         std::nullopt,
         {},
         {sheet_of("its track 2 is not as the sheet of such a disc has it", split_tracks)}},
        {"a sheet of a data track with another pregap",
         replaced(split.sheet, "INDEX 01 00:03:00", "INDEX 01 00:02:00"),
         std::nullopt,
         {},
         {sheet_of("its track 2 is not as the sheet of such a disc has it", split_tracks)}},
        {"a sheet in one file with a first track shorter than 4 seconds",
         replaced(replaced(single.sheet, "INDEX 00 00:04:00", "INDEX 00 00:02:00"),
                  "INDEX 01 00:07:00", "INDEX 01 00:05:00"),
         std::nullopt,
         {},
         {sheet_of("its track 2 is not as the sheet of such a disc has it", {"d.bin"})}},
        {"a sheet of two data tracks first",
         "FILE \"d (Track 01).bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n",
         std::nullopt,
         {},
         {sheet_of("its track 1 is a data track", {"d (Track 01).bin", "d (Track 02).bin"})}},
        {"a sheet that is none",
         "my notes",
         split.toc,
         {},
         {toc_of("the sheet is none it writes",
                 {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).cdr"})}},
        {"a sheet that is none, and no TOC", "my notes", std::nullopt, {}},
        {"a TOC where no sheet is",
         std::nullopt,
         split.toc,
         {},
         {toc_of("no sheet is there",
                 {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).cdr"})}},
        {"neither", std::nullopt, std::nullopt, {}},
        {"a sheet of other names",
         "FILE \"../d (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"D (Track 02).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 03).wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 04).bin\" BINARY\n  TRACK 04 MODE1/2048\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 05).bin\" BINARY\n",
         std::nullopt,
         {},
         {sheet_of("its track 2 is an audio track", {"d (Track 05).bin"})}},
    };
    // The disc is asked for as d in each case, also where the files begin with D; whether those
    // count then depends on ignore_case alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a view of the case's text, which outlives the call. No value means that there is no
        // such file, which is not the same as an empty one.
        const auto toc = c.toc ? std::optional<std::string_view>(*c.toc) : std::nullopt;
        // Stays empty unless the case names a disc, and an empty function means that no sizes are
        // known.
        FileSize size;
        if (c.on_disc != nullptr) {
            // Answers for the files of that disc alone, at their planned sizes; any other name
            // counts as missing.
            size = [&](const std::string& name) -> std::optional<std::uint64_t> {
                for (const PlannedFile& file : c.on_disc->plan.files) {
                    if (file.name == name) {
                        return file.bytes();
                    }
                }
                return std::nullopt;
            };
        }
        const auto sheet = c.sheet ? std::optional<std::string_view>(*c.sheet) : std::nullopt;
        const auto names = older_disc_names("d", sheet, toc, c.ignore_case, size);
        EXPECT_EQ(names.files, c.files);
        // Has to stop the test, not just note the failure, because the loop below uses one index
        // for both lists.
        ASSERT_EQ(names.doubts.size(), c.doubts.size());
        for (std::size_t i = 0; i < c.doubts.size(); ++i) {
            // The members are compared one at a time, so a failure tells which differs. The last
            // one, replaced, is not in the table: it follows from the kind of doubt and its
            // reason.
            EXPECT_EQ(names.doubts[i].text, c.doubts[i].text);
            EXPECT_EQ(names.doubts[i].why, c.doubts[i].why);
            EXPECT_EQ(names.doubts[i].names, c.doubts[i].names);
            EXPECT_EQ(names.doubts[i].beside, c.doubts[i].beside);
            // A TOC beside the program's own sheet may be an older version's: a new TOC takes its
            // place. One beside a sheet made otherwise, never.
            EXPECT_EQ(names.doubts[i].replaced,
                      c.doubts[i].text == Doubt::Text::toc &&
                          c.doubts[i].why != "the sheet is none it writes" &&
                          c.doubts[i].why != "no sheet is there");
        }
    }
}

} // namespace
