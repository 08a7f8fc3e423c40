// A set of files written as one (system/output_set.hpp), through the tests' set writer: every file
// new or every file old, whatever fails or comes in the naming step, on every file system a set is
// kept on; nothing written in place, no two outputs one file, no temporary file left.
#include "support/mount.hpp"
#include "support/tool_test.hpp"

#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

// The outputs' names, in the order the set names them, and their sources' and old files' bytes.
const std::vector<std::string> outputs = {"one.bin", "two.bin", "three.bin"};

std::string source_bytes(std::size_t i) {
    return test_bytes((256 << 10) + i * 1000, 60 + static_cast<unsigned>(i));
}

std::string old_bytes(std::size_t i) {
    return "old " + outputs[i];
}

// How the set's old files are kept until the last is named, forced where the file system here
// has the better ways.
struct Keeping {
    const char* what;
    std::vector<std::string> shim; // the shim's failures, empty for none
};

const Keeping keepings[] = {
    {"an exchange of names", {}},
    {"a second name for the old file", {"tmpfile:95", "exchange:22"}},
    {"the old file moved aside", {"tmpfile:95", "exchange:22", "linkat:1"}},
};

std::vector<std::string> shim_settings(const std::vector<std::string>& failures,
                                       std::vector<std::string> more = {}) {
    if (!failures.empty() || !more.empty()) {
        std::string list;
        for (const auto& failure : failures) {
            list += (list.empty() ? "" : ",") + failure;
        }
        if (!list.empty()) {
            more.push_back("QUARLOW_SHIM_FAIL=" + list);
        }
    }
    return more.empty() ? more : shim_environment(more);
}

class Sets : public ::testing::Test {
protected:
    // The sources, and the older set, in folder.
    void lay_out(const fs::path& folder) {
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            write_file(folder / ("source" + std::to_string(i)), source_bytes(i));
            write_file(folder / outputs[i], old_bytes(i));
        }
    }

    static std::vector<std::string> arguments() {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            words.push_back(outputs[i]);
            words.push_back("source" + std::to_string(i));
        }
        return words;
    }

    // Every output holds the new bytes, or every one the old, and nothing else is there.
    static void expect_whole(const fs::path& folder, bool replaced) {
        std::vector<std::string> names = outputs;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            names.push_back("source" + std::to_string(i));
            EXPECT_TRUE(same_bytes(read_file(folder / outputs[i]),
                                   replaced ? source_bytes(i) : old_bytes(i)))
                << outputs[i] << (replaced ? " is not new" : " is not old");
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(list_folder(folder), names);
    }

    Scratch scratch;
};

// The folders a set is kept in here: the test's own, and the FUSE ones where they can be mounted.
struct Place {
    const char* what;
    fs::path folder;
};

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
