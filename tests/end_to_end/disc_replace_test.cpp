// quarlow-disc over an older disc, as a build loop runs it many times a day: the older disc whole
// or the new one whole, whatever fails or comes meanwhile and wherever the disc is kept, never the
// two mixed, no temporary file left, the older disc's files that the new one has not gone with it
// and the user's own files untouched; inputs that never hang; outputs that are never inputs nor
// each other.
#include "end_to_end/disc_replace_fixture.hpp"

namespace {

using namespace quarlow_test;

TEST_F(OlderDiscs, AFolderThatTakesNoNewFileIsRefusedBeforeTheFirstByte) {
    ASSERT_EQ(
        disc({"--toc", "--first-track", "a1.pcm", "g.cue", "game.iso", "a1.pcm", "a2.pcm"}).status,
        0);
    for (const auto& [name, bytes] : users_files) {
        write_file(folder / name, bytes);
    }
    for (const auto& name : list_folder(folder)) {
        give_to_tool_user(folder / name);
    }
    fs::permissions(folder, fs::perms(0555));
    if (const auto why = unprivileged_unavailable(folder); !why.empty()) {
        fs::permissions(folder, fs::perms(0755));
        GTEST_SKIP() << why;
    }
    const Files older = files_in(folder);
    // The same files, larger, so that a write in place would have to grow them; and under
    // `ulimit -f 3000` too, which the data track's file is past.
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{3000} * 512}) {
        SCOPED_TRACE(limit);
        const auto result =
            disc({"--toc", "--first-track", "a3.pcm", "g.cue", "game.iso", "a3.pcm", "a3.pcm"},
                 {.file_size = limit, .unprivileged = true});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't create g (Track 01).bin\n");
        EXPECT_EQ(result.errors, "quarlow-disc: g (Track 01).bin: its folder takes no new file, "
                                 "and it is never written over in place\n");
        expect_files(files_in(folder), older);
    }
    fs::permissions(folder, fs::perms(0755));
}

TEST_F(OlderDiscs, ARenameOfTheNamingStepThatFailsPutsTheOlderDiscBack) {
    const Files newer = with(made_by(newer_call), users_files);
    // The older disc again, as the user's files beside it.
    const auto lay_out = [&] {
        for (const auto& name : list_folder(folder)) {
            fs::remove(folder / name);
        }
        put_inputs(folder);
        EXPECT_EQ(disc(older_call).status, 0);
        for (const auto& [name, bytes] : users_files) {
            write_file(folder / name, bytes);
        }
        return files_in(folder);
    };
    for (const Keeping& keeping : keepings) {
        SCOPED_TRACE(keeping.what);
        // A full disk, then an I/O error, in each rename of the step in turn, until one past the
        // last.
        int failing = 1;
        for (; failing < 40; ++failing) {
            SCOPED_TRACE(testing::Message() << "rename " << failing << " fails");
            const Files older = lay_out();
            const int number = failing == 2 ? ENOSPC : EIO;
            const auto result = disc(
                newer_call, {.environment = shim_environment({"QUARLOW_SHIM_FAIL=" + keeping.shim +
                                                              "renameat:" + std::to_string(number) +
                                                              "#" + std::to_string(failing)})});
            if (result.status == 0) {
                expect_files(files_in(folder), newer);
                break;
            }
            EXPECT_EQ(result.status, 1);
            const std::string failed = result.output.substr(result.output.find(' ', 6) + 1);
            EXPECT_TRUE(result.output.starts_with("can't write g") ||
                        result.output.starts_with("can't remove g"))
                << result.output;
            EXPECT_EQ(result.errors,
                      "quarlow-disc: " + failed.substr(0, failed.size() - 1) + ": " +
                          (number == ENOSPC ? "No space left on device" : "Input/output error") +
                          "\n");
            expect_files(files_in(folder), older);
        }
        EXPECT_GT(failing, 6) << "a rename for each file of the new disc at least";
        EXPECT_LT(failing, 40);
    }
}

TEST_F(OlderDiscs, AnInputThatFailsHalfwayLeavesTheOlderDisc) {
    // A data image of three pieces of sectors and more, and audio of two rooms' worth and more,
    // so that the reads fail in the midst of the disc, some of it written.
    const std::uint64_t piece = quarlow::disc_making::piece_sectors * 2048;
    write_file(scratch / "big.raw", test_bytes(3 * piece, 57));
    ASSERT_EQ(run_tool(scratch.path(), with_paths("big.raw", "disc/big.iso")).status, 0);
    const std::uint64_t room = quarlow::disc_making::streaming_room / 4 * 4;
    write_file(folder / "long.pcm", test_bytes(2 * room + 1000, 58));
    ASSERT_EQ(disc(older_call).status, 0);
    const Files older = files_in(folder);
    const std::pair<std::uint64_t, const char*> cases[] = {{2 * piece, "big.iso"},
                                                           {room, "long.pcm"}};
    for (const auto& [from, input] : cases) {
        SCOPED_TRACE(input);
        const auto result = disc({"--toc", "g.cue", "big.iso", "long.pcm"},
                                 {.environment = shim_environment(
                                      {"QUARLOW_SHIM_FAIL=pread:5@" + std::to_string(from)})});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, std::string("can't read ") + input + "\n");
        EXPECT_EQ(result.errors, std::string("quarlow-disc: ") + input + ": Input/output error\n");
        expect_files(files_in(folder), older);
    }
}

TEST_F(OlderDiscs, TheDataImageThatAnOlderCookedSheetNamesIsNeverWrittenInto) {
    // The user's image under a name that the new disc gives one of its files.
    struct Case {
        std::string image;
        std::vector<std::string> newer;
    };
    const Case cases[] = {
        {"d.bin", {"--single", "d.cue", "../game.iso"}},
        {"d (Track 02).bin", {"d.cue", "../game.iso"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        const fs::path where = scratch / "cooked";
        fs::remove_all(where);
        fs::create_directory(where);
        fs::copy_file(scratch / "game.iso", where / c.image);
        ASSERT_EQ(disc({"--cooked", "d.cue", c.image}, {}, where).status, 0);
        const Files older = files_in(where);
        const auto result = disc(c.newer, {}, where);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't create " + c.image + "\n");
        EXPECT_EQ(result.errors, "quarlow-disc: " + c.image + ": the disc would go into " +
                                     c.image +
                                     ", the data image that the older disc's sheet names\n");
        expect_files(files_in(where), older);
    }
}

TEST_F(OlderDiscs, AnEndingSignalBetweenTwoRenamesWaitsUntilTheNewDiscIsWhole) {
    const Files newer = with(made_by(newer_call), users_files);
    const Scratch held;
    for (const Keeping& keeping : keepings) {
        SCOPED_TRACE(keeping.what);
        for (const auto& name : list_folder(folder)) {
            fs::remove(folder / name);
        }
        put_inputs(folder);
        ASSERT_EQ(disc(older_call).status, 0);
        for (const auto& [name, bytes] : users_files) {
            write_file(folder / name, bytes);
        }
        fs::remove(held / "waiting");
        fs::remove(held / "go");
        std::vector<std::string> settings = {"QUARLOW_SHIM_WAIT=renameat#2",
                                             "QUARLOW_SHIM_DIR=" + held.path().string()};
        if (!keeping.shim.empty()) {
            settings.push_back("QUARLOW_SHIM_FAIL=" + keeping.shim);
        }
        auto tool =
            start_disc_tool(folder, newer_call, {.environment = shim_environment(settings)});
        ASSERT_TRUE(wait_for_shim(held.path()));
        signal_tool(tool, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        write_file(held / "go", "");
        const auto result = wait_for_tool(tool);
        EXPECT_EQ(result.signal, SIGTERM) << result.output << result.errors;
        expect_files(files_in(folder), newer);
    }
}

TEST_F(OlderDiscs, TheFilesOfAnOlderDiscThatTheNewOneHasNotGoWithIt) {
    const std::string others_toc = "CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"g (Track 02).bin\"\n"
                                   "DATAFILE \"mine.bin\"\n";
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> after;
        Files users; // besides users_files
        std::string warning = {};
    };
    const Case cases[] = {
        {"fewer audio tracks",
         {"g.cue", "game.iso", "a1.pcm", "a2.pcm"},
         {"g.cue", "game.iso", "a1.pcm"},
         {}},
        {"fewer audio tracks, with a TOC", older_call, newer_call, {}},
        {"one file after split files",
         {"g.cue", "game.iso", "a1.pcm"},
         {"--single", "g.cue", "game.iso", "a1.pcm"},
         {}},
        {"split files after one file and a TOC",
         {"--single", "--toc", "g.cue", "game.iso", "a1.pcm"},
         {"g.cue", "game.iso", "a1.pcm"},
         {}},
        {"no TOC after one",
         {"--toc", "--first-track", "a3.pcm", "g.cue", "game.iso", "a1.pcm"},
         {"g.cue", "game.iso", "a1.pcm"},
         {}},
        {"the image itself after split files",
         {"g.cue", "game.iso", "a1.pcm"},
         {"--cooked", "g.cue", "game.iso", "a1.pcm"},
         {}},
        // A cooked sheet's data track is the user's image, whatever its name; a TOC of another
        // disc is the user's too.
        {"one file after the image itself named as a track",
         {"--cooked", "g.cue", "g (Track 02).bin", "a1.pcm"},
         {"--single", "g.cue", "game.iso"},
         {{"g (Track 02).bin", read_file(scratch / "game.iso")}}},
        {"one file after split files, beside a TOC of the user's",
         {"g.cue", "game.iso", "a1.pcm"},
         {"--single", "g.cue", "game.iso"},
         {{"g.toc", others_toc}},
         "quarlow-disc: warning: g.toc stays: it is no TOC that quarlow-disc writes for the sheet "
         "g.cue, as it has 1 track, and the sheet 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : list_folder(folder)) {
            fs::remove(folder / name);
        }
        put_inputs(folder);
        for (const auto& [name, bytes] : with(users_files, c.users)) {
            write_file(folder / name, bytes);
        }
        ASSERT_EQ(disc(c.before).status, 0);
        const auto result = disc(c.after);
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(result.errors, c.warning);
        expect_files(files_in(folder), with(with(made_by(c.after), users_files), c.users));
    }
    // An older disc's file that the new one is made from is an input, and stays.
    for (const auto& name : list_folder(folder)) {
        fs::remove(folder / name);
    }
    put_inputs(folder);
    ASSERT_EQ(disc({"g.cue", "game.iso", "a1.pcm", "a2.pcm"}).status, 0);
    const std::string track4 = read_file(folder / "g (Track 04).bin");
    const auto result = disc({"--single", "g.cue", "game.iso", "g (Track 04).bin"});
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(list_folder(folder),
              (std::vector<std::string>{"a1.pcm", "a2.pcm", "a3.pcm", "g (Track 04).bin", "g.bin",
                                        "g.cue", "game.iso"}));
    EXPECT_TRUE(same_bytes(read_file(folder / "g (Track 04).bin"), track4));
    // A TOC made otherwise beside the program's own sheet, as an older version's TOC of the disc
    // differs too, or one edited: the new disc's TOC takes its place, as a new sheet takes that of
    // a sheet made otherwise, and the copies of the audio of the sheet's own TOC theirs, without a
    // word; the file it reads the data track from is the user's, and stays as it was.
    for (const auto& name : list_folder(folder)) {
        fs::remove(folder / name);
    }
    put_inputs(folder);
    ASSERT_EQ(disc({"--toc", "g.cue", "game.iso", "a1.pcm"}).status, 0);
    const Files others = {{"g.toc", "CD_ROM\nTRACK AUDIO\nFILE \"g (Track 01).bin\" 0\n"
                                    "TRACK MODE1_RAW\nDATAFILE \"other.bin\"\n"},
                          {"other.bin", test_bytes(2352 * 300, 65)}};
    for (const auto& [name, bytes] : others) {
        write_file(folder / name, bytes);
    }
    const auto again = disc({"--toc", "g.cue", "game.iso", "a2.pcm"});
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.errors, "");
    expect_files(files_in(folder), with(made_by({"--toc", "g.cue", "game.iso", "a2.pcm"}),
                                        {{"other.bin", others.at("other.bin")}}));
}

TEST_F(OlderDiscs, SheetsAndTocsMadeOtherwiseKeepEveryFileTheyNameAndSayWhy) {
    const std::string audio = test_bytes(2352000, 61);
    // The TOC of the disc in one file, as another folder has it.
    const Scratch other;
    put_inputs(other.path());
    ASSERT_EQ(
        run_disc_tool(other.path(), {"--single", "--toc", "g.cue", "game.iso", "a1.pcm"}).status,
        0);
    const std::string single_toc = read_file(other / "g.toc");
    // The TOC of the disc of 5 seconds of audio, and of 6 with its copy of the audio.
    ASSERT_EQ(run_disc_tool(other.path(), {"--toc", "g.cue", "game.iso", "a1.pcm"}).status, 0);
    const std::string five_toc = read_file(other / "g.toc");
    ASSERT_EQ(run_disc_tool(other.path(), {"--toc", "g.cue", "game.iso", "a2.pcm"}).status, 0);
    const std::string six_toc = read_file(other / "g.toc");
    const std::string six_copy = read_file(other / "g (Track 03).cdr");
    const auto edited = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string prefix = "quarlow-disc: warning: ";
    struct Case {
        const char* what;
        std::vector<std::string> before; // the older disc's call; none for no older disc
        Files users;                     // then written beside it
        std::vector<std::string> after;
        std::string warnings;
        std::vector<std::string> older_kept = {}; // the older disc's files that stay too
    };
    const Case cases[] = {
        {"a TOC of audio alone, from an image in the disc's naming",
         {"g.cue", "game.iso"},
         {{"g.bin", audio}, {"g.toc", "CD_DA\nTRACK AUDIO\nFILE \"g.bin\" 0\n"}},
         {"g.cue", "game.iso"},
         "g.toc stays, and g.bin that it names: it is no TOC that quarlow-disc writes for the "
         "sheet g.cue, as it has no data track"},
        {"a TOC whose data track is another file",
         {"g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", "CD_ROM\nTRACK AUDIO\nFILE \"g (Track 01).bin\" 0 00:04:00\n"
                    "TRACK MODE1_RAW\nDATAFILE \"mine.bin\"\n"
                    "TRACK AUDIO\nFILE \"g (Track 05).cdr\" 0\n"},
          {"mine.bin", test_bytes(2352 * 300, 62)},
          {"g (Track 05).cdr", audio}},
         {"--single", "g.cue", "game.iso"},
         "g.toc stays, and g (Track 05).cdr that it names: it is no TOC that quarlow-disc writes "
         "for the sheet g.cue, as its track 2 reads its data from mine.bin, which the sheet does "
         "not name"},
        {"a TOC that names a file of the disc's naming that the sheet does not",
         {"g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", "CD_ROM\nTRACK AUDIO\nFILE \"g (Track 01).bin\" 0\n"
                    "TRACK MODE1_RAW\nDATAFILE \"g (Track 02).bin\"\n"
                    "TRACK AUDIO\nFILE \"g (Track 07).bin\" 0\n"},
          {"g (Track 07).bin", audio}},
         {"g.cue", "game.iso"},
         "g.toc stays, and g (Track 07).bin that it names: it is no TOC that quarlow-disc writes "
         "for the sheet g.cue, as it names g (Track 07).bin, which is no file of the sheet's "
         "disc"},
        {"a TOC of another layout, beside its files of the user's",
         {"g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", single_toc}, {"g.bin", audio}, {"g (Track 03).cdr", audio.substr(4)}},
         {"g.cue", "game.iso"},
         "g.toc stays, and g.bin and g (Track 03).cdr that it names: it is no TOC that "
         "quarlow-disc writes for the sheet g.cue, as its track 2 reads its data from g.bin, "
         "which the sheet does not name"},
        {"a sheet of audio alone",
         {},
         {{"g.cue", "FILE \"g (Track 03).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "FILE \"g (Track 04).bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"},
          {"g (Track 03).bin", audio},
          {"g (Track 04).bin", audio.substr(8)}},
         {"g.cue", "game.iso"},
         "g (Track 03).bin and g (Track 04).bin stay, which the older g.cue names: it is no sheet "
         "that quarlow-disc writes, as its track 2 is an audio track"},
        {"a sheet whose data track is another file",
         {},
         {{"g.cue", "FILE \"g (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "FILE \"mine.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 01 00:00:00\n"
                    "FILE \"g (Track 03).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n"},
          {"g (Track 01).bin", audio},
          {"mine.bin", test_bytes(2352 * 300, 63)},
          {"g (Track 03).bin", audio.substr(8)}},
         {"--single", "g.cue", "game.iso"},
         "g (Track 01).bin and g (Track 03).bin stay, which the older g.cue names: it is no sheet "
         "that quarlow-disc writes, as it names mine.bin BINARY where the sheet of such a disc "
         "names g (Track 02).bin BINARY"},
        // TOCs beside the program's own sheet that are not its TOC: of a track longer than the
        // sheet's file holds, or edited to read another file, or its own by another path; the
        // copy of the audio they no longer read stays with them, and is told of.
        {"a TOC of a track longer than the sheet's file",
         {"g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", six_toc}, {"g (Track 03).cdr", six_copy}},
         {"g.cue", "game.iso", "a1.pcm"},
         "g.toc stays, and g (Track 03).cdr that it names: it is no TOC that quarlow-disc writes "
         "for the sheet g.cue, as its track 3 lasts 8 seconds (600 frames) with its gaps, where "
         "the sheet's g (Track 03).bin holds 7 seconds (525 frames) of it"},
        {"a TOC edited to read the audio from the sheet's track file",
         {"--toc", "g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", edited(five_toc, "FILE \"g (Track 03).cdr\" 00:00:00",
                           "FILE \"g (Track 03).bin\" #352800")}},
         {"g.cue", "game.iso", "a1.pcm"},
         "g.toc stays, and g (Track 03).cdr beside it: it is no TOC that quarlow-disc writes for "
         "the sheet g.cue, as its track 3 reads g (Track 03).bin where the TOC of the sheet's "
         "disc reads g (Track 03).cdr",
         {"g (Track 03).cdr"}},
        {"a TOC edited to name the copy from the folder",
         {"--toc", "g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", edited(five_toc, "FILE \"g (Track 03).cdr\"", "FILE \"./g (Track 03).cdr\"")}},
         {"g.cue", "game.iso", "a1.pcm"},
         "g.toc stays, and g (Track 03).cdr that it names: it is no TOC that quarlow-disc writes "
         "for the sheet g.cue, as its track 3 reads ./g (Track 03).cdr where the TOC of the "
         "sheet's disc reads g (Track 03).cdr",
         {"g (Track 03).cdr"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : list_folder(folder)) {
            fs::remove(folder / name);
        }
        put_inputs(folder);
        if (!c.before.empty()) {
            ASSERT_EQ(disc(c.before).status, 0);
        }
        for (const auto& [name, bytes] : c.users) {
            write_file(folder / name, bytes);
        }
        Files kept;
        for (const auto& name : c.older_kept) {
            kept[name] = read_file(folder / name);
        }
        const Files before = files_in(folder);
        // With --strict, the warning stops the run before anything is written.
        auto strict = c.after;
        strict.insert(strict.begin(), "--strict");
        const auto stopped = disc(strict);
        EXPECT_EQ(stopped.status, 1);
        EXPECT_EQ(stopped.errors, prefix + c.warnings +
                                      "\nquarlow-disc: the strict mode stopped the run at 1 "
                                      "warning; nothing was written\n");
        expect_files(files_in(folder), before);
        const auto result = disc(c.after);
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        EXPECT_EQ(result.errors, prefix + c.warnings + "\n");
        // The new disc whole, and every byte of every file of the user's but the sheet.
        expect_files(files_in(folder), with(with(made_by(c.after), c.users), kept));
    }
}

TEST_F(OlderDiscs, AFileThatASheetOrATocMadeOtherwiseNamesIsNeverWrittenOver) {
    // Files at names that the new disc writes, which a hand-made sheet, or a hand-made TOC beside
    // it, beside the program's own sheet or where no sheet is, names: the user's own, perhaps.
    // The disc is refused before the first byte, for what it would write over, and why.
    const std::string audio = test_bytes(2352000, 64);
    const std::string audio_sheet =
        "FILE \"g (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string other_sheet =
        "FILE \"song.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const std::string yours = ": the new disc would write over it, and it may be a file of yours: ";
    const std::string way_out = "; move it elsewhere, or name another sheet\n";
    const std::string toc_words = "is no TOC that quarlow-disc writes for the sheet g.cue, as ";
    const std::string none = toc_words + "the sheet is none it writes";
    const Files audio_toc = {{"g.bin", audio}, {"g.toc", "CD_DA\nTRACK AUDIO\nFILE \"g.bin\" 0\n"}};
    // The same file named from elsewhere: through the folder above, and by its whole path.
    const std::string up = "../" + folder.filename().string() + "/g.bin";
    const std::string whole = (folder / "g.bin").string();
    // The TOC of the disc of 5 seconds of audio, edited.
    const std::string edited_toc = "CD_ROM\nTRACK AUDIO\nFILE \"g (Track 01).bin\" 0\n"
                                   "TRACK MODE1_RAW\nDATAFILE \"g (Track 02).bin\"\n"
                                   "TRACK AUDIO\nFILE \"g (Track 03).cdr\" 0\n";
    struct Case {
        const char* what;
        std::vector<std::string> before; // the older disc's call; none for no older disc
        Files users;                     // then written beside it
        std::vector<std::string> after;
        std::string file;
        std::string why;
        bool track_added = false; // to the older disc's sheet, by hand
    };
    const Case cases[] = {
        {"a sheet of the user's audio, at a track's name",
         {},
         {{"g.cue", audio_sheet}, {"g (Track 01).bin", audio}},
         {"g.cue", "game.iso"},
         "g (Track 01).bin",
         "the older g.cue, which names it, is no sheet that quarlow-disc writes, as it has 1 "
         "track, and such a disc two at least"},
        {"the same in a disc of one file",
         {},
         {{"g.cue", "FILE \"g.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"},
          {"g.bin", audio}},
         {"--single", "g.cue", "game.iso"},
         "g.bin",
         "the older g.cue, which names it, is no sheet that quarlow-disc writes, as it has 1 "
         "track, and such a disc two at least"},
        {"a sheet that names it from the folder",
         {},
         {{"g.cue", "FILE \"./g (Track 02).bin\" BINARY\n  TRACK 01 AUDIO\n"
                    "    INDEX 01 00:00:00\n"},
          {"g (Track 02).bin", audio}},
         {"g.cue", "game.iso"},
         "g (Track 02).bin",
         "the older g.cue, which names it, is no sheet that quarlow-disc writes, as it has 1 "
         "track, and such a disc two at least"},
        {"an older disc's sheet with a track of the user's added",
         {"g.cue", "game.iso", "a1.pcm", "a2.pcm"},
         {{"g (Track 05).bin", audio}},
         {"g.cue", "game.iso", "a1.pcm"},
         "g (Track 01).bin",
         "the older g.cue, which names it, is no sheet that quarlow-disc writes, as its track 5 is "
         "not as the sheet of such a disc has it",
         true},
        {"a TOC beside a sheet made otherwise",
         {},
         {{"g.cue", other_sheet},
          {"g.toc", "CD_DA\nTRACK AUDIO\nFILE \"g (Track 03).cdr\" 0\n"},
          {"g (Track 03).cdr", audio}},
         {"--toc", "g.cue", "game.iso", "a1.pcm"},
         "g (Track 03).cdr",
         "the older g.toc, which names it, " + none},
        {"that TOC itself",
         {},
         {{"g.cue", other_sheet}, {"g.toc", "CD_DA\nTRACK AUDIO\nFILE \"song.bin\" 0\n"}},
         {"--toc", "g.cue", "game.iso"},
         "g.toc",
         "it " + none},
        // A TOC of no data track, of the user's audio in the file of a disc in one file.
        {"a TOC of the user's audio beside an older disc, and a disc in one file",
         {"g.cue", "game.iso"},
         audio_toc,
         {"--single", "g.cue", "game.iso"},
         "g.bin",
         "the older g.toc, which names it, " + toc_words + "it has no data track"},
        {"the same where no sheet is",
         {},
         audio_toc,
         {"--single", "g.cue", "game.iso"},
         "g.bin",
         "the older g.toc, which names it, " + toc_words + "no sheet is there"},
        {"a TOC that names it through the folder above",
         {},
         {{"g.bin", audio}, {"g.toc", "CD_DA\nTRACK AUDIO\nFILE \"" + up + "\" 0\n"}},
         {"--single", "g.cue", "game.iso"},
         up,
         "the older g.toc, which names it, " + toc_words + "no sheet is there"},
        {"a sheet that names it by its whole path",
         {},
         {{"g.bin", audio},
          {"g.cue", "FILE \"" + whole + "\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"}},
         {"--single", "g.cue", "game.iso"},
         whole,
         "the older g.cue, which names it, is no sheet that quarlow-disc writes, as it has 1 "
         "track, and such a disc two at least"},
        {"a TOC where no sheet is, itself",
         {},
         {{"g.toc", "CD_DA\nTRACK AUDIO\nFILE \"song.bin\" 0\n"}},
         {"--toc", "g.cue", "game.iso"},
         "g.toc",
         "it " + toc_words + "no sheet is there"},
        // Beside the program's own sheet a new TOC takes the place of one made otherwise, as a
        // new sheet takes that of a sheet made otherwise; the files it names are another matter.
        {"a TOC whose data track is another file, and the user's audio in a copy's name",
         {"g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", "CD_ROM\nTRACK AUDIO\nFILE \"g (Track 01).bin\" 0 00:04:00\n"
                    "TRACK MODE1_RAW\nDATAFILE \"mine.bin\"\n"
                    "TRACK AUDIO\nFILE \"g (Track 03).cdr\" 0\n"},
          {"mine.bin", test_bytes(2352 * 300, 65)},
          {"g (Track 03).cdr", audio}},
         {"--toc", "g.cue", "game.iso", "a1.pcm"},
         "g (Track 03).cdr",
         "the older g.toc, which names it, " + toc_words +
             "its track 2 reads its data from mine.bin, which the sheet does not name"},
        {"the disc's own TOC edited, and the copy that it names",
         {"--toc", "g.cue", "game.iso", "a1.pcm"},
         {{"g.toc", edited_toc}},
         {"--toc", "g.cue", "game.iso", "a2.pcm"},
         "g (Track 03).cdr",
         "the older g.toc, which names it, " + toc_words +
             "its track 1 is not as the TOC of the sheet's disc has it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : list_folder(folder)) {
            fs::remove(folder / name);
        }
        put_inputs(folder);
        if (!c.before.empty()) {
            ASSERT_EQ(disc(c.before).status, 0);
        }
        for (const auto& [name, bytes] : c.users) {
            write_file(folder / name, bytes);
        }
        if (c.track_added) {
            write_file(folder / "g.cue", read_file(folder / "g.cue") +
                                             "FILE \"g (Track 05).bin\" BINARY\n"
                                             "  TRACK 05 AUDIO\n    INDEX 01 00:00:00\n");
        }
        const Files before = files_in(folder);
        for (const bool strict : {false, true}) {
            auto call = c.after;
            if (strict) {
                call.insert(call.begin(), "--strict");
            }
            const auto refused = disc(call);
            EXPECT_EQ(refused.status, 1);
            EXPECT_EQ(refused.output, "can't create " + c.file + "\n");
            EXPECT_EQ(refused.errors, "quarlow-disc: " + c.file + yours + c.why + way_out);
            expect_files(files_in(folder), before);
        }
        // The ways out: another sheet, or the file elsewhere.
        auto elsewhere = c.after;
        std::ranges::replace(elsewhere, std::string("g.cue"), std::string("h.cue"));
        EXPECT_EQ(disc(elsewhere).status, 0);
        // Each file it names that the new disc writes is refused in turn, until none is left.
        ToolRun moved = disc(c.after);
        std::map<std::string, std::string> moved_to;
        for (int n = 0; moved.status != 0 && n < 5; ++n) {
            // Named as the sheet or the TOC names it: a file of the folder all the same.
            const std::string refused =
                fs::path(moved.output.substr(13, moved.output.size() - 14)).filename().string();
            const std::string mine = "mine-" + std::to_string(n);
            ASSERT_TRUE(before.contains(refused)) << moved.output << moved.errors;
            fs::rename(folder / refused, folder / mine);
            moved_to[refused] = mine;
            moved = disc(c.after);
        }
        EXPECT_EQ(moved.status, 0) << moved.errors;
        // Every byte of each file of the user's, where it was or where it was moved to; but the
        // sheet, and a TOC beside the program's own sheet, which the new disc's take the place of.
        const bool toc_taken = !c.before.empty() && c.after.front() == "--toc";
        for (const auto& [name, bytes] : c.users) {
            if (name == "g.cue" || (name == "g.toc" && toc_taken)) {
                continue;
            }
            const auto there = moved_to.find(name);
            const fs::path now = folder / (there == moved_to.end() ? name : there->second);
            EXPECT_TRUE(fs::exists(now) && same_bytes(read_file(now), bytes)) << name;
        }
    }
}

TEST_F(OlderDiscs, TwoOutputsThatAreOneFileAreRefusedBeforeAnyByte) {
    fs::create_symlink("d (Track 03).bin", folder / "d (Track 01).bin");
    const Files before = files_in(folder);
    const auto result = disc({"--first-track", "a2.pcm", "d.cue", "game.iso", "a1.pcm"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "can't create d (Track 03).bin\n");
    EXPECT_EQ(result.errors, "quarlow-disc: d (Track 03).bin: it is the same file as "
                             "d (Track 01).bin, which this run writes too\n");
    expect_files(files_in(folder), before);
}

TEST_F(OlderDiscs, ASheetThatIsASymbolicLinkIsRefusedAndBothFoldersStayAsTheyWere) {
    // The sheet of a disc in another folder, linked: a new disc would put its tracks here and
    // its sheet there, over the other disc's.
    fs::create_directory(folder / "other");
    ASSERT_EQ(disc({"other/d.cue", "game.iso", "a1.pcm"}).status, 0);
    fs::create_symlink("other/d.cue", folder / "d.cue");
    const Files here = files_in(folder);
    const Files there = files_in(folder / "other");
    const auto result = disc({"d.cue", "game.iso"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "can't create d.cue\n");
    EXPECT_EQ(result.errors,
              "quarlow-disc: d.cue: it is a symbolic link, and a disc's files go beside its "
              "sheet: name the sheet where the link leads, or another name\n");
    expect_files(files_in(folder), here);
    expect_files(files_in(folder / "other"), there);
}

TEST_F(OlderDiscs, InputsThatAreNoRegularFileAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo((folder / "f.iso").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "f.wav").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string input;
    };
    const Case cases[] = {
        {{"t.cue", "f.iso"}, "f.iso"},
        {{"t.cue", "game.iso", "f.wav"}, "f.wav"},
        {{"--first-track", "f.wav", "t.cue", "game.iso"}, "f.wav"},
        {{"t.cue", "game.iso", "a1.pcm", "/dev/zero"}, "/dev/zero"},
    };
    const Files before = files_in(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // A FIFO that nobody writes to gets a writer after a few seconds, where the tool waits.
        std::optional<FifoUnblocker> unblocker;
        if (c.input.starts_with("f.")) {
            unblocker.emplace(folder / c.input);
        }
        const auto result = disc(c.arguments);
        EXPECT_FALSE(unblocker && unblocker->finish()) << "it waited at the open";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't read " + c.input + "\n");
        EXPECT_EQ(result.errors, "quarlow-disc: " + c.input + ": it is no regular file\n");
        expect_files(files_in(folder), before);
    }
}

TEST_F(OlderDiscs, AFileOfTheDiscThatIsNoRegularFileIsRefusedBeforeTheFirstByteWithoutWaiting) {
    // The disc's files are written whole beside their names and named together: a FIFO, a
    // device or a link to one at a track's, the sheet's, the TOC's or a table's name would take
    // its bytes as they come, of a disc that may yet fail, and the open of a FIFO would wait for
    // its reader. Each is refused, and the older disc stays as it was.
    const std::vector<std::string> call = {"--toc", "--table",  "t.inc",
                                           "g.cue", "game.iso", "a1.pcm"};
    ASSERT_EQ(disc(call).status, 0);
    for (const std::string output : {"g (Track 01).bin", "g.cue", "g.toc", "t.inc"}) {
        for (const Special special : specials) {
            SCOPED_TRACE(output + ", " + special_case(special));
            const std::string older = read_file(folder / output);
            fs::remove(folder / output);
            const fs::path fifo =
                special == Special::link_to_fifo ? scratch / "out.fifo" : folder / output;
            if (make_special(special, folder / output, fifo)) {
                const Files before = files_in(folder);
                std::optional<FifoReader> reader;
                if (has_fifo(special)) {
                    reader.emplace(fifo, has_reader(special) ? FifoReader::Opens::at_once
                                                             : FifoReader::Opens::late);
                }
                const auto result = disc(call);
                EXPECT_EQ(reader ? reader->finish().size() : 0, 0u) << "bytes the reader got";
                EXPECT_FALSE(reader && reader->came()) << "it waited for a reader";
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.output, "can't create " + output + "\n");
                // The sheet's folder is where the disc's files go: a link there is refused first.
                const bool link =
                    special == Special::link_to_fifo || special == Special::link_to_null;
                EXPECT_EQ(result.errors,
                          "quarlow-disc: " + output + ": " +
                              (output == "g.cue" && link
                                   ? std::string("it is a symbolic link, and a disc's files go "
                                                 "beside its sheet: name the sheet where the "
                                                 "link leads, or another name\n")
                                   : "it is " + std::string(special_what(special)) +
                                         ", not a regular file: files written together are "
                                         "made whole beside their names and named together, "
                                         "never written into what is there\n"));
                expect_files(files_in(folder), before);
            }
            fs::remove(folder / output);
            fs::remove(scratch / "out.fifo");
            write_file(folder / output, older);
        }
    }
}

TEST_F(OlderDiscs, AStandardStreamsFileIsNoFileOfTheDisc) {
    // A file named in the place of the file a standard stream writes to would leave the stream
    // writing to the old one, and what the user had put there lost: refused before the first
    // byte, whatever name leads there, and the older disc stays as it was. The stream takes the
    // failure's line after what it held.
    ASSERT_EQ(disc({"--toc", "--table", "t.inc", "g.cue", "game.iso", "a1.pcm"}).status, 0);
    write_file(folder / "log.txt", "earlier bytes\n");
    fs::create_symlink("/dev/stdout", folder / "stream.inc");
    fs::create_symlink("/proc/self/fd/1", folder / "stream.d");
    const std::string disc_call = " g.cue game.iso a1.pcm";
    struct Case {
        std::string command;
        std::string stream;
        std::string refused;
    };
    const Case cases[] = {
        {"quarlow-disc --toc --table stream.inc" + disc_call + " >>log.txt", "log.txt",
         "stream.inc"},
        {"quarlow-disc --toc --depfile stream.d --table t.inc" + disc_call + " >log.txt", "log.txt",
         "stream.d"},
        {"quarlow-disc --toc --table t.inc" + disc_call + " >>t.inc", "t.inc", "t.inc"},
        {"quarlow-disc --toc --table t.inc" + disc_call + " >>g.toc", "g.toc", "g.toc"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.command);
        Files expected = files_in(folder);
        const bool appends = each.command.find(">>") != std::string::npos;
        expected[each.stream] =
            (appends ? expected[each.stream] : "") + "can't create " + each.refused + "\n";
        struct stat before {};
        ASSERT_EQ(stat((folder / each.stream).c_str(), &before), 0);
        EXPECT_EQ(run_shell(folder, each.command + " 2>../messages"), 1);
        struct stat after {};
        ASSERT_EQ(stat((folder / each.stream).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file the shell opened";
        expect_files(files_in(folder), expected);
        EXPECT_EQ(read_file(scratch / "messages"),
                  "quarlow-disc: " + each.refused +
                      ": it is the file the standard output writes to, which a file named in its "
                      "place would not be: files written together are made whole beside their "
                      "names and named together, never written into what is there\n");
    }
}

} // namespace
