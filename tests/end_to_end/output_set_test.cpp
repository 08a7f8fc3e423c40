// A set of files written as one (system/output_set.hpp), through the tests' set writer: every file
// new or every file old, whatever fails or comes in the naming step, on every file system a set is
// kept on; nothing written in place, no two outputs one file, no temporary file left.
#include "end_to_end/output_set_fixture.hpp"

#include <cstdio>
#include <functional>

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

namespace {

using namespace quarlow_test;

// The set written with --keep over old files of which those named hold the new bytes already.
class KeptSets : public Sets {
protected:
    void lay_out_equal(const std::vector<std::size_t>& equal) {
        lay_out(scratch.path());
        for (const std::size_t i : equal) {
            write_file(scratch / outputs[i], source_bytes(i));
        }
        for (const auto& output : outputs) {
            age(scratch / output);
        }
    }

    static std::vector<std::string> keeping_arguments() {
        auto words = arguments();
        words.insert(words.begin(), "--keep");
        return words;
    }

    std::vector<Stamp> stamps() const {
        std::vector<Stamp> found;
        for (const auto& output : outputs) {
            found.push_back(stamp_of(scratch / output));
        }
        return found;
    }
};

TEST_F(KeptSets, AFileWhoseBytesAreTheOldOnesStaysAsItIsAndTheLastWhereAllDo) {
    struct Case {
        std::vector<std::size_t> equal; // the outputs whose old files hold the new bytes
        std::vector<bool> kept;         // each output's old file kept
        bool first_new = false;         // one.bin not there before
    };
    const Case cases[] = {
        {{0, 1, 2}, {true, true, true}},
        {{0}, {true, false, false}},
        // The last, named last, is named anew where another takes an old file's place.
        {{0, 2}, {true, false, false}},
        {{0, 1}, {true, true, false}},
        {{}, {false, false, false}},
        // A file new at its name leaves the older set whole: the last stays.
        {{1, 2}, {false, true, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.equal) + (c.first_new ? ", one.bin new" : ""));
        lay_out_equal(c.equal);
        if (c.first_new) {
            fs::remove(scratch / "one.bin");
        }
        const auto before = stamps();
        // Where every file is kept, no name changes at all: every rename would fail.
        const bool all = c.equal.size() == outputs.size() && !c.first_new;
        const auto result = run_set_writer(
            scratch.path(), keeping_arguments(),
            {.environment = all ? shim_settings({"renameat:5", "linkat:5"}) : shim_settings({})});
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        expect_whole(scratch.path(), true);
        const auto after = stamps();
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            EXPECT_EQ(before[i] == after[i], c.kept[i]) << outputs[i];
        }
    }
}

TEST_F(KeptSets, AnOldFileThatDiffersAnywhereOrEndsElsewhereIsWrittenAgain) {
    // The comparison reads 128 KiB at a time, the set writer writes 1 MiB at a time.
    const std::string source = source_bytes(0);
    const auto changed = [&](std::size_t at) {
        std::string bytes = source;
        bytes[at] = static_cast<char>(bytes[at] ^ 1);
        return bytes;
    };
    const std::pair<const char*, std::string> olds[] = {
        {"the first byte", changed(0)},
        {"the last byte", changed(source.size() - 1)},
        {"a byte after a piece compared", changed(128 << 10)},
        {"a byte more", source + "x"},
        {"a piece more", source + std::string(200 << 10, 'x')},
        {"a byte fewer", source.substr(0, source.size() - 1)},
        {"nothing", ""},
    };
    // The bytes before the first that differs come from the old file by the system's copy, or,
    // where there is none, read and written.
    for (const bool copied : {true, false}) {
        for (const auto& [what, old] : olds) {
            SCOPED_TRACE(std::string(what) + (copied ? "" : ", without the system's copy"));
            lay_out_equal({1, 2});
            write_file(scratch / "one.bin", old);
            const auto before = stamps();
            const auto result =
                run_set_writer(scratch.path(), keeping_arguments(),
                               {.environment = shim_settings(
                                    copied ? std::vector<std::string>{}
                                           : std::vector<std::string>{"copy_file_range:38"})});
            EXPECT_EQ(result.status, 0) << result.output << result.errors;
            expect_whole(scratch.path(), true);
            const auto after = stamps();
            EXPECT_NE(before[0], after[0]);
            EXPECT_EQ(before[1], after[1]);
        }
    }
}

TEST_F(KeptSets, AnOldFileThatChangesWhileItIsComparedIsNeverKept) {
    // two.bin's old file holds the new bytes, one.bin's does not: held in the first read of an old
    // file (one.bin's), or in the first name's change (one.bin's, before two.bin is looked at
    // again), the test changes two.bin: it is neither kept nor taken, and nothing is named.
    fs::create_directory(scratch / "shim");
    struct Case {
        const char* what;
        const char* wait;
        std::function<void(const fs::path&)> change;
    };
    const auto other_bytes = [](const fs::path& path) {
        std::string bytes = read_file(path);
        bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 1);
        // In place, as another program would: the same inode.
        std::FILE* file = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        std::fclose(file);
    };
    const auto another_file = [](const fs::path& path) {
        const fs::path other = path.parent_path() / "another";
        write_file(other, read_file(path));
        fs::rename(other, path);
    };
    const Case cases[] = {
        {"its bytes changed before they are read", "pread", other_bytes},
        {"its bytes changed once they are read", "renameat", other_bytes},
        {"another file at its name, of the same bytes", "renameat", another_file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lay_out_equal({1, 2});
        fs::remove(scratch / "shim" / "waiting");
        fs::remove(scratch / "shim" / "go");
        auto writer =
            start_set_writer(scratch.path(), keeping_arguments(),
                             {.environment = shim_settings(
                                  {}, {std::string("QUARLOW_SHIM_WAIT=") + c.wait,
                                       "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
        ASSERT_TRUE(wait_for_shim(scratch / "shim"));
        c.change(scratch / "two.bin");
        const std::string changed = read_file(scratch / "two.bin");
        write_file(scratch / "shim" / "go", "");
        const auto result = wait_for_tool(writer);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't write two.bin\n");
        EXPECT_EQ(result.errors,
                  "set_writer: two.bin: it changed while it was compared with the new bytes\n");
        EXPECT_EQ(read_file(scratch / "one.bin"), old_bytes(0));
        EXPECT_EQ(read_file(scratch / "two.bin"), changed);
        EXPECT_EQ(read_file(scratch / "three.bin"), source_bytes(2));
        auto names = list_folder(scratch.path());
        names.erase(std::remove(names.begin(), names.end(), "shim"), names.end());
        EXPECT_EQ(names.size(), 6u) << "no temporary file left";
    }
}

TEST_F(KeptSets, ASignalOrAFailedNamingLeavesTheKeptFilesAsTheyWere) {
    fs::create_directory(scratch / "shim");
    // An ending signal while the bytes are compared.
    lay_out_equal({1});
    const auto before = stamps();
    auto writer = start_set_writer(
        scratch.path(), keeping_arguments(),
        {.environment = shim_settings(
             {}, {"QUARLOW_SHIM_WAIT=pread", "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
    ASSERT_TRUE(wait_for_shim(scratch / "shim"));
    signal_tool(writer, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    write_file(scratch / "shim" / "go", "");
    const auto signalled = wait_for_tool(writer);
    EXPECT_EQ(signalled.signal, SIGTERM) << signalled.output << signalled.errors;
    EXPECT_EQ(stamps(), before);
    fs::remove_all(scratch / "shim");
    EXPECT_EQ(list_folder(scratch.path()).size(), 6u);
    // A failure of the last name, in each way the old files are kept: the first is back.
    for (const Keeping& keeping : keepings) {
        SCOPED_TRACE(keeping.what);
        lay_out_equal({1});
        const auto old = stamps();
        auto failures = keeping.shim;
        failures.push_back(keeping.shim.size() == 3 ? "renameat:5#4" : "renameat:5#2");
        const auto result = run_set_writer(scratch.path(), keeping_arguments(),
                                           {.environment = shim_settings(failures)});
        EXPECT_EQ(result.status, 1) << result.output << result.errors;
        EXPECT_EQ(result.output, "can't write three.bin\n");
        EXPECT_EQ(stamps(), old);
        EXPECT_EQ(read_file(scratch / "one.bin"), old_bytes(0));
        EXPECT_EQ(read_file(scratch / "two.bin"), source_bytes(1));
        EXPECT_EQ(list_folder(scratch.path()).size(), 6u);
    }
}

} // namespace
