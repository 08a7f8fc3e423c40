// A rebuild, as make or ninja runs the same call again after an input changed: every output whose
// bytes are those already at its name stays as it is, its inode and its time, so that nothing
// that depends on it is remade; the others are written as ever, and the files are those a fresh
// build makes. quarlow's image is written again each time.
#include "end_to_end/disc_replace_fixture.hpp"
#include "support/file_stamp.hpp"
#include "support/programs.hpp"

namespace {

using namespace quarlow_test;

// Each file's stamp in a folder.
std::map<std::string, Stamp> stamps_in(const fs::path& folder) {
    std::map<std::string, Stamp> stamps;
    for (const auto& name : list_folder(folder)) {
        stamps[name] = stamp_of(folder / name);
    }
    return stamps;
}

void age_all(const fs::path& folder) {
    for (const auto& name : list_folder(folder)) {
        age(folder / name);
    }
}

// The names whose files are not as they were.
std::vector<std::string> changed(const std::map<std::string, Stamp>& before,
                                 const std::map<std::string, Stamp>& after) {
    std::vector<std::string> names;
    for (const auto& [name, stamp] : after) {
        const auto there = before.find(name);
        if (there == before.end() || there->second != stamp) {
            names.push_back(name);
        }
    }
    return names;
}

using Rebuilds = OlderDiscs;

TEST_F(Rebuilds, QuarlowKeepsTheTablesAndTheDepfileThatAreTheSame) {
    write_file(scratch / "overlay.bin", test_bytes(5000, 61));
    write_file(scratch / "title.pal", test_bytes(512, 62));
    const std::vector<std::string> files = {"--reserve",   "200",   "--add",
                                            "overlay.bin", "--add", "title.pal"};
    struct Case {
        const char* what;
        std::vector<std::string> call;
        std::vector<std::string> written_again;        // by the same call again
        std::vector<std::string> written_after_growth; // once overlay.bin grows
    };
    auto with_image = files;
    with_image.insert(with_image.end(), {"--table", "t.inc", "--table", "t.json", "--depfile",
                                         "t.d", "rom.raw", "t.iso"});
    with_image.insert(with_image.end(), example_values.begin(), example_values.end());
    auto alone = files;
    alone.insert(alone.end(), {"--table", "t.inc", "--table", "t.json", "--depfile", "t.d"});
    auto one = files;
    one.insert(one.end(), {"--table", "t.inc"});
    const Case cases[] = {
        // The image is written each time, and named last.
        {"the tables and the image", with_image, {"t.iso"}, {"t.inc", "t.iso", "t.json"}},
        // The depfile, the last of the set, is named anew where a table is.
        {"the tables alone", alone, {}, {"t.d", "t.inc", "t.json"}},
        {"a table alone", one, {}, {"t.inc"}},
    };
    const auto before_run = list_folder(scratch.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(scratch / "overlay.bin", test_bytes(5000, 61));
        ASSERT_EQ(run_tool(scratch.path(), c.call).status, 0);
        const auto first = files_in(scratch.path());
        age_all(scratch.path());
        auto stamps = stamps_in(scratch.path());
        const auto again = run_tool(scratch.path(), c.call);
        EXPECT_EQ(again.status, 0) << again.errors;
        auto now = stamps_in(scratch.path());
        EXPECT_EQ(changed(stamps, now), c.written_again);
        expect_files(files_in(scratch.path()), first);
        // The overlay grows by a block: its entries change, the depfile does not.
        write_file(scratch / "overlay.bin", test_bytes(7000, 61));
        age_all(scratch.path());
        stamps = stamps_in(scratch.path());
        const auto grown = run_tool(scratch.path(), c.call);
        EXPECT_EQ(grown.status, 0) << grown.errors;
        now = stamps_in(scratch.path());
        EXPECT_EQ(changed(stamps, now), c.written_after_growth);
        EXPECT_NE(read_file(scratch / "t.inc").find("OVERLAY_BYTES = $1B58"), std::string::npos);
        for (const auto& name : list_folder(scratch.path())) {
            if (std::find(before_run.begin(), before_run.end(), name) == before_run.end()) {
                fs::remove(scratch / name);
            }
        }
    }
}

TEST_F(Rebuilds, TheTablesOfSymbolsIndexesAndTheOpeningStayWhereTheirBytesDo) {
    // Each change of the call below changes some of the tables' bytes and not others: each
    // table stays where its own do, and every file is then the one a fresh build makes.
    write_file(scratch / "voice.adp", test_bytes(10000, 64));
    write_file(scratch / "title.pic", test_bytes(10000, 65));
    const auto call_of = [](std::vector<std::string> options) {
        options.insert(options.end(),
                       {"--opening-sound", "voice.adp", "--opening-picture", "title.pic",
                        "--opening-picture-address", "4000", "--table", "t.inc", "--table", "t.h",
                        "--table", "t.json", "--depfile", "t.d"});
        const auto words = with_paths("rom.raw", "t.iso");
        options.insert(options.end(), words.begin(), words.end());
        return options;
    };
    const std::vector<std::string> voice_first = {"--add", "voice.adp", "--symbol",
                                                  "VOICE", "--add",     "title.pic"};
    auto repeated = voice_first;
    repeated.push_back("--opening-repeat");
    auto faster = repeated;
    faster.insert(faster.end(), {"--opening-rate", "15"});
    auto renamed = faster;
    renamed[3] = "SPEECH";
    const std::vector<std::string> title_first = {
        "--add",  "title.pic",        "--add",          "voice.adp", "--symbol",
        "SPEECH", "--opening-repeat", "--opening-rate", "15"};
    const std::vector<std::string> all = {"t.d", "t.h", "t.inc", "t.iso", "t.json"};
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"the same call", voice_first, {"t.iso"}},
        // The JSON alone tells that the sound repeats.
        {"--opening-repeat", repeated, {"t.iso", "t.json"}},
        {"another rate", faster, {"t.h", "t.inc", "t.iso", "t.json"}},
        {"another symbol", renamed, {"t.h", "t.inc", "t.iso", "t.json"}},
        // Every sector and NAME_INDEX moves, and the depfile names the files in their new order.
        {"the files in another order", title_first, all},
    };
    ASSERT_EQ(run_tool(scratch.path(), call_of(voice_first)).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        age_all(scratch.path());
        const auto stamps = stamps_in(scratch.path());
        const auto call = call_of(c.options);
        const auto again = run_tool(scratch.path(), call);
        EXPECT_EQ(again.status, 0) << again.errors;
        EXPECT_EQ(changed(stamps, stamps_in(scratch.path())), c.written);
        const Scratch fresh;
        for (const char* name : {"ipl.bin", "rom.raw", "voice.adp", "title.pic"}) {
            fs::copy_file(scratch / name, fresh / name);
        }
        ASSERT_EQ(run_tool(fresh.path(), call).status, 0);
        for (const auto& name : all) {
            EXPECT_TRUE(same_bytes(read_file(scratch / name), read_file(fresh / name))) << name;
        }
    }
    EXPECT_NE(read_file(scratch / "t.inc").find("SPEECH_INDEX = $1"), std::string::npos);
    EXPECT_NE(read_file(scratch / "t.inc").find("OPENING_SOUND_RATE = $F"), std::string::npos);
}

TEST_F(Rebuilds, ADiscKeepsEveryFileThatIsTheSameAndIsTheDiscAFreshBuildMakes) {
    const std::vector<std::string> layouts[] = {{}, {"--single"}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.empty() ? "split" : "single");
        fs::remove_all(folder);
        fs::create_directory(folder);
        put_inputs(folder);
        auto call = layout;
        call.insert(call.end(), {"--toc", "--table", "t.inc", "--table", "t.json", "--depfile",
                                 "g.d", "g.cue", "game.iso", "a1.pcm", "a2.pcm"});
        ASSERT_EQ(disc(call).status, 0);
        // The same call again: every file stays, the sheet too.
        age_all(folder);
        auto stamps = stamps_in(folder);
        EXPECT_EQ(disc(call).status, 0);
        EXPECT_EQ(changed(stamps, stamps_in(folder)), std::vector<std::string>{});
        // The program changes, its size the same: the data track's file and the sheet, named
        // last, are written again; every other file stays.
        write_file(scratch / "other.raw", test_bytes(300 << 10, 63));
        ASSERT_EQ(run_tool(scratch.path(), with_paths("other.raw", "disc/game.iso")).status, 0);
        age_all(folder);
        stamps = stamps_in(folder);
        const auto rebuilt = disc(call);
        EXPECT_EQ(rebuilt.status, 0) << rebuilt.errors;
        const std::vector<std::string> expected =
            layout.empty() ? std::vector<std::string>{"g (Track 02).bin", "g.cue"}
                           : std::vector<std::string>{"g.bin", "g.cue"};
        EXPECT_EQ(changed(stamps, stamps_in(folder)), expected);
        Files fresh;
        {
            const Scratch elsewhere;
            put_inputs(elsewhere.path());
            fs::copy_file(folder / "game.iso", elsewhere / "game.iso",
                          fs::copy_options::overwrite_existing);
            ASSERT_EQ(run_disc_tool(elsewhere.path(), call).status, 0);
            fresh = files_in(elsewhere.path());
        }
        expect_files(files_in(folder), fresh);
    }
}

TEST_F(Rebuilds, AChdAtTheSheetsNameThatTheRunDoesNotWriteIsToldOfThoughEveryFileStays) {
    // A build whose rule dropped --chd: its disc comes out the same each time, so every file
    // stays, the sheet too; the CHD beside the sheet stays as it was, told of each time, and is
    // no target of the depfile.
    const std::vector<std::string> call = {"--depfile", "g.d", "g.cue", "game.iso", "a1.pcm"};
    ASSERT_EQ(disc(call).status, 0);
    write_file(folder / "g.chd", "the CHD of a run with --chd g.chd");
    const std::string warning = "quarlow-disc: warning: g.chd stays as it was, with an older "
                                "disc: this run writes no CHD (--chd 'g.chd' makes one of this "
                                "disc)\n";
    age_all(folder);
    const auto stamps = stamps_in(folder);
    const auto again = disc(call);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.errors, warning);
    EXPECT_EQ(changed(stamps, stamps_in(folder)), std::vector<std::string>{});
    EXPECT_EQ(read_file(folder / "g.chd"), "the CHD of a run with --chd g.chd");
    EXPECT_EQ(read_file(folder / "g.d").find("g.chd"), std::string::npos);
    // --strict stops at it before anything is opened to be written.
    auto strict = call;
    strict.insert(strict.begin(), "--strict");
    EXPECT_EQ(disc(strict).status, 1);
    EXPECT_EQ(changed(stamps, stamps_in(folder)), std::vector<std::string>{});
}

TEST_F(Rebuilds, AChdIsMadeOfTheFilesThatStay) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::vector<std::string> call = {"--chd", "g.chd", "g.cue", "game.iso", "a1.pcm"};
    ASSERT_EQ(disc(call).status, 0);
    const std::string chd = read_file(folder / "g.chd");
    age_all(folder);
    const auto stamps = stamps_in(folder);
    const auto again = disc(call);
    EXPECT_EQ(again.status, 0) << again.errors;
    // chdman read the tracks' files that stayed; the CHD is made again, and the sheet with it.
    EXPECT_EQ(changed(stamps, stamps_in(folder)), (std::vector<std::string>{"g.chd", "g.cue"}));
    EXPECT_TRUE(same_bytes(read_file(folder / "g.chd"), chd));
}

} // namespace
