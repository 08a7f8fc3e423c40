// A set of files written as one (system/output_set.hpp), through the tests' set writer: every file
// new or every file old, whatever fails or comes in the naming step, on every file system a set is
// kept on; nothing written in place, no two outputs one file, no temporary file left.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/output_set_fixture.hpp"

namespace {

using namespace quarlow_test;

TEST_F(Sets, EveryFileIsReplacedOrNoneWhicheverRenameFails) {
    fs::create_directory(scratch / "exfat");
    const FuseView bindfs(scratch / "real", scratch / "bindfs");
    const LoopMount exfat(scratch / "exfat", "exfat", 16);
    std::vector<Place> places = {{"here", scratch / "here"}};
    fs::create_directory(scratch / "here");
    if (bindfs.unavailable().empty()) {
        places.push_back({"bindfs, with second names and no exchange", scratch / "bindfs"});
    }
    if (exfat.unavailable().empty()) {
        places.push_back({"exFAT through FUSE, with neither", scratch / "exfat"});
    }
    for (const Place& place : places) {
        for (const Keeping& keeping : keepings) {
            SCOPED_TRACE(std::string(place.what) + ", " + keeping.what);
            lay_out(place.folder);
            const auto whole = run_set_writer(place.folder, arguments(),
                                              {.environment = shim_settings(keeping.shim)});
            EXPECT_EQ(whole.status, 0) << whole.output << whole.errors;
            expect_whole(place.folder, true);
            // The rename that fails: each of a commit's in turn, until one past the last.
            int failing = 1;
            for (; failing < 30; ++failing) {
                SCOPED_TRACE(testing::Message() << "rename " << failing << " fails");
                lay_out(place.folder);
                auto failures = keeping.shim;
                failures.push_back("renameat:5#" + std::to_string(failing));
                const auto result = run_set_writer(place.folder, arguments(),
                                                   {.environment = shim_settings(failures)});
                if (result.status == 0) {
                    expect_whole(place.folder, true);
                    break;
                }
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.errors.substr(result.errors.find(": ", 12) + 2),
                          "Input/output error\n")
                    << result.errors;
                expect_whole(place.folder, false);
            }
            EXPECT_GT(failing, 3) << "a rename for each file at least";
            EXPECT_LT(failing, 30);
        }
    }
}

TEST_F(Sets, AnEndingSignalLeavesNoTemporaryFileOfAny) {
    // On FUSE every file of the set has a name of its own while it is written.
    fs::create_directory(scratch / "shim");
    const FuseView fuse(scratch / "real", scratch / "fuse");
    if (!fuse.unavailable().empty()) {
        GTEST_SKIP() << fuse.unavailable();
    }
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        for (const bool replacing : {true, false}) {
            lay_out(scratch / "fuse");
            if (!replacing) {
                for (const auto& name : outputs) {
                    fs::remove(scratch / "fuse" / name);
                }
            }
            const auto before = list_folder(scratch / "fuse");
            fs::remove(scratch / "shim" / "waiting");
            fs::remove(scratch / "shim" / "go");
            // Held in the last file's write, when every file of the set has been made.
            auto writer = start_set_writer(
                scratch / "fuse", arguments(),
                {.environment = shim_settings(
                     {"copy_file_range:38"}, {"QUARLOW_SHIM_WAIT=write",
                                              "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
            ASSERT_TRUE(wait_for_shim(scratch / "shim"));
            signal_tool(writer, number);
            write_file(scratch / "shim" / "go", "");
            EXPECT_EQ(wait_for_tool(writer).signal, number);
            EXPECT_EQ(list_folder(scratch / "fuse"), before);
        }
    }
}

TEST_F(Sets, NamesThatDifferInCaseAloneAreOneWhereTheFolderIgnoresCase) {
    fs::create_directory(scratch / "exfat");
    const LoopMount exfat(scratch / "exfat", "exfat", 16);
    if (!exfat.unavailable().empty()) {
        GTEST_SKIP() << exfat.unavailable() << " (Debian's exfat-fuse and exfatprogs)";
    }
    const fs::path folder = scratch / "exfat";
    write_file(folder / "Source.bin", "the source");
    write_file(folder / "Old.bin", "an older file");
    struct Case {
        std::vector<std::string> words;
        std::string output;
        std::string errors;
    };
    const Case cases[] = {
        {{"source.bin", "Source.bin"},
         "can't create source.bin\n",
         "set_writer: source.bin: the set would go into Source.bin, its source\n"},
        {{"new.bin", "Source.bin", "NEW.bin", "Source.bin"},
         "can't create NEW.bin\n",
         "set_writer: NEW.bin: it is the same file as new.bin, which this run writes too\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0]);
        const auto result = run_set_writer(folder, c.words);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(read_file(folder / "Source.bin"), "the source");
        EXPECT_EQ(list_folder(folder), (std::vector<std::string>{"Old.bin", "Source.bin"}));
    }
    // A retired name that is an output's by its case is the output's, which takes the name as
    // the set spells it.
    const auto result = run_set_writer(folder, {"--retire", "OLD.BIN", "old.bin", "Source.bin"});
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_EQ(list_folder(folder), (std::vector<std::string>{"Source.bin", "old.bin"}));
    EXPECT_EQ(read_file(folder / "old.bin"), "the source");
}

} // namespace
