// The files of an older disc, as its sheet and TOC name them in the disc's own naming: every
// layout's, and never a file that is the user's or that the sheet does not name.
#include "disc/disc_plan.hpp"
#include "disc/older_disc.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quarlow::disc;

TEST(OlderDisc, KnowsTheDiscsOwnNaming) {
    for (const char* name :
         {"d (Track 01).bin", "d (Track 99).cdr", "d (Track 02).cdr", "d.bin", "d.toc"}) {
        EXPECT_TRUE(in_disc_naming("d", name)) << name;
    }
    for (const char* name :
         {"d.cue", "d (Track 00).bin", "d (Track 1).bin", "d (Track 100).bin", "d (Track 01).wav",
          "D (Track 01).bin", "e (Track 01).bin", "d (Track 01).bin ", "../d (Track 01).bin",
          "d (track 01).bin", "d.iso", "d (Track 0x).bin", "dd.bin"}) {
        EXPECT_FALSE(in_disc_naming("d", name)) << name;
    }
}

// The sheet and the TOC of a disc of three tracks, split or in one file, with or without audio
// given for the TOC.
struct Texts {
    std::string sheet;
    std::string toc;
};

Texts texts(Layout layout, const std::string& data_name = "game.iso") {
    DiscInputs inputs;
    inputs.audio_bytes = {0, 5 * 44100 * 4};
    inputs.data_blocks = 152;
    inputs.layout = layout;
    inputs.toc = true;
    inputs.sheet_name = "d.cue";
    inputs.data_name = data_name;
    const auto planning = plan_disc(inputs);
    EXPECT_TRUE(planning.plan) << planning.error;
    return {cue_sheet_text(planning.plan->sheet), toc_text(*planning.plan)};
}

TEST(OlderDisc, AreTheFilesItsSheetAndItsTocNameInItsNaming) {
    const Texts split = texts(Layout::split);
    const Texts single = texts(Layout::single);
    const Texts cooked = texts(Layout::cooked, "d (Track 02).bin");
    const std::string other_toc = "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"mine.bin\"\n"
                                  "TRACK AUDIO\nFILE \"d (Track 03).cdr\" 0\n";
    struct Case {
        const char* what;
        std::string sheet;
        std::optional<std::string> toc;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases = {
        {"split files",
         split.sheet,
         std::nullopt,
         {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).bin"}},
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
        {"a TOC of another disc",
         split.sheet,
         other_toc,
         {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).bin"}},
        {"a TOC that is none",
         split.sheet,
         std::string("my notes"),
         {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).bin"}},
        {"a sheet that is none", "my notes", split.toc, {}},
        {"a sheet of other names",
         "FILE \"../d (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"D (Track 02).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 03).wav\" WAVE\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 04).bin\" BINARY\n  TRACK 04 MODE1/2048\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 05).bin\" BINARY\n",
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto toc = c.toc ? std::optional<std::string_view>(*c.toc) : std::nullopt;
        EXPECT_EQ(older_disc_names("d", c.sheet, toc).files, c.files);
    }
}

} // namespace
