// A set of files written as one (system/output_set.hpp), through the tests' set writer: every file
// new or every file old, whatever fails or comes in the naming step, on every file system a set is
// kept on; nothing written in place, no two outputs one file, no temporary file left.
#include "end_to_end/output_set_fixture.hpp"

namespace {

using namespace quarlow_test;

TEST_F(Sets, AnEndingSignalInTheNamingStepWaitsForTheLastName) {
    fs::create_directory(scratch / "shim");
    for (const Keeping& keeping : keepings) {
        SCOPED_TRACE(keeping.what);
        fs::create_directories(scratch / "set");
        lay_out(scratch.path() / "set");
        fs::remove(scratch / "shim" / "waiting");
        fs::remove(scratch / "shim" / "go");
        auto writer = start_set_writer(
            scratch / "set", arguments(),
            {.environment =
                 shim_settings(keeping.shim, {"QUARLOW_SHIM_WAIT=renameat#2",
                                              "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
        ASSERT_TRUE(wait_for_shim(scratch / "shim"));
        signal_tool(writer, SIGTERM);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        write_file(scratch / "shim" / "go", "");
        const auto result = wait_for_tool(writer);
        EXPECT_EQ(result.signal, SIGTERM) << result.output << result.errors;
        expect_whole(scratch / "set", true);
    }
}

TEST_F(Sets, NoFileIsWrittenInPlace) {
    // A folder that takes no new file: the old files would have to be written over.
    lay_out(scratch.path());
    for (const auto& name : list_folder(scratch.path())) {
        give_to_tool_user(scratch / name);
    }
    fs::permissions(scratch.path(), fs::perms(0555));
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const std::uint64_t limit : {std::uint64_t{0}, std::uint64_t{300000}}) {
        SCOPED_TRACE(limit);
        const auto result =
            run_set_writer(scratch.path(), arguments(), {.file_size = limit, .unprivileged = true});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't create one.bin\n");
        EXPECT_EQ(result.errors, "set_writer: one.bin: its folder takes no new file, and it is "
                                 "never written over in place\n");
        expect_whole(scratch.path(), false);
    }
    fs::permissions(scratch.path(), fs::perms(0755));
}

TEST_F(Sets, TwoOutputsThatAreOneFileAreRefusedBeforeAnyByte) {
    lay_out(scratch.path());
    struct Case {
        const char* what;
        bool link;     // one.bin a link to three.bin, else a second name of it
        bool dangling; // three.bin not there yet
    };
    const Case cases[] = {
        {"a link", true, false},
        {"a link to nothing yet", true, true},
        {"a second name", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(scratch / "one.bin");
        if (c.dangling) {
            fs::remove(scratch / "three.bin");
        } else {
            write_file(scratch / "three.bin", old_bytes(2));
        }
        if (c.link) {
            fs::create_symlink("three.bin", scratch / "one.bin");
        } else {
            fs::create_hard_link(scratch / "three.bin", scratch / "one.bin");
        }
        const auto before = list_folder(scratch.path());
        const auto result = run_set_writer(scratch.path(), arguments());
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't create three.bin\n");
        EXPECT_EQ(result.errors,
                  "set_writer: three.bin: it is the same file as one.bin, which this run "
                  "writes too\n");
        EXPECT_EQ(list_folder(scratch.path()), before);
        EXPECT_EQ(read_file(scratch / "two.bin"), old_bytes(1));
        EXPECT_EQ(fs::exists(scratch / "three.bin"), !c.dangling);
    }
}

TEST_F(Sets, RetiredFilesGoWithTheOldOnesAndComeBackWithThem) {
    lay_out(scratch.path());
    write_file(scratch / "gone.bin", "an older file");
    write_file(scratch / "theirs.bin", "the user's");
    fs::create_symlink("theirs.bin", scratch / "link.bin");
    std::vector<std::string> words = {"--retire", "gone.bin",    "--retire", "link.bin",
                                      "--retire", "missing.bin", "--retire", "source1"};
    const auto call = arguments();
    words.insert(words.end(), call.begin(), call.end());
    for (const auto& [keeping, renames] :
         {std::pair{keepings[0], 3}, {keepings[1], 3}, {keepings[2], 6}}) {
        SCOPED_TRACE(keeping.what);
        // The last rename fails, after the retired file's: it is back.
        auto failures = keeping.shim;
        failures.push_back("renameat:5#" + std::to_string(renames + 1));
        const auto failed =
            run_set_writer(scratch.path(), words, {.environment = shim_settings(failures)});
        EXPECT_EQ(failed.status, 1) << failed.output << failed.errors;
        EXPECT_EQ(read_file(scratch / "gone.bin"), "an older file");
        EXPECT_EQ(list_folder(scratch.path()).size(), 9u);
    }
    const auto result = run_set_writer(scratch.path(), words);
    EXPECT_EQ(result.status, 0) << result.output << result.errors;
    EXPECT_FALSE(fs::exists(scratch / "gone.bin"));
    EXPECT_TRUE(fs::is_symlink(scratch / "link.bin")) << "a link is never removed";
    EXPECT_EQ(read_file(scratch / "theirs.bin"), "the user's");
    EXPECT_EQ(read_file(scratch / "source1"), source_bytes(1)) << "an input is never removed";
    EXPECT_EQ(list_folder(scratch.path()).size(), 8u);
}

} // namespace
