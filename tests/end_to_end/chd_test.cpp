// quarlow-info reads a CHD through Debian's chdman: the same report as the sheet of the same disc,
// the check of every sector included; the disc written out into a folder of the run's own that no
// other user can open, gone on every ending, a signal's among them; a CHD folder that takes no new
// file; a disc longer than any stopped and refused; chdman missing, and the package named.
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;
using Json = nlohmann::json;

// A disc of a data image of 150 blocks, 5 seconds of audio and a second data track, with its CHD,
// in both layouts that a CHD is made of.
class Chds : public ToolTest {
protected:
    Chds() : ToolTest(test_bytes(4096, 111), test_bytes(300 << 10, 112)) {
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
        write_file(scratch / "t3.pcm", test_bytes(375 * 2352, 113));
        fs::create_directory(scratch / "scratch");
        fs::create_directory(scratch / "empty");
    }

    // The disc in a layout, with its CHD, where chdman is there.
    void make(const std::string& layout) {
        fs::create_directory(scratch / layout);
        std::vector<std::string> arguments = {"--chd", layout + "/g.chd", "--second-data-track"};
        if (layout == "single") {
            arguments.push_back("--single");
        }
        arguments.insert(arguments.end(), {layout + "/g.cue", "game.iso", "t3.pcm"});
        const auto made = run_disc_tool(scratch.path(), arguments);
        ASSERT_EQ(made.status, 0) << made.errors;
    }

    // quarlow-info, its scratch files in a folder of the test's, which holds nothing after it.
    ToolRun info(const std::vector<std::string>& arguments, ToolLimits limits = {}) {
        limits.environment.push_back("TMPDIR=" + (scratch / "scratch").string());
        const ToolRun run = run_info_tool(scratch.path(), arguments, limits);
        EXPECT_EQ(list_folder(scratch / "scratch"), std::vector<std::string>{})
            << "the run's scratch files stay";
        return run;
    }
};

// The report's lines but those that name the container: the image, and where its data track is.
std::string without_container(const std::string& report) {
    std::string kept;
    for (std::size_t at = 0; at < report.size();) {
        const auto end = report.find('\n', at) + 1;
        const std::string line = report.substr(at, end - at);
        if (!line.starts_with("image ") && !line.starts_with("data track ")) {
            kept += line;
        }
        at = end;
    }
    return kept;
}

TEST_F(Chds, ReadAsTheSheetOfTheSameDiscInEachLayout) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const std::string layout : {"split", "single"}) {
        SCOPED_TRACE(layout);
        make(layout);
        const std::string chd = layout + "/g.chd";
        const std::string sheet = layout + "/g.cue";
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{}, std::vector<std::string>{"--verify"}}) {
            SCOPED_TRACE(testing::PrintToString(options));
            auto with = [&](const std::string& path) {
                auto arguments = options;
                arguments.push_back(path);
                return arguments;
            };
            const auto from_chd = info(with(chd));
            const auto from_sheet = info(with(sheet));
            EXPECT_EQ(from_chd.status, 0) << from_chd.errors;
            EXPECT_EQ(from_chd.errors, "");
            EXPECT_EQ(without_container(from_chd.output), without_container(from_sheet.output));
            EXPECT_EQ(from_chd.output.substr(0, from_chd.output.find("size ")),
                      "image         " + chd +
                          "\ndata track    2, MODE1/2352, in the CHD, from byte " +
                          std::to_string(525 * 2352) +
                          " of its tracks as chdman extractcd writes them\n");

            auto json = with(chd);
            json.insert(json.begin(), "--json");
            Json a = Json::parse(info(json).output);
            json.back() = sheet;
            Json b = Json::parse(info(json).output);
            EXPECT_EQ(a["image"], chd);
            EXPECT_EQ(a["track"]["file"], chd);
            EXPECT_EQ(a["track"]["offset"], 525 * 2352);
            for (Json* report : {&a, &b}) {
                (*report).erase("image");
                (*report)["track"].erase("file");
                (*report)["track"].erase("offset");
                for (Json& track : (*report)["verified"]) {
                    track.erase("file");
                }
            }
            EXPECT_EQ(a, b);
        }
    }
}

TEST_F(Chds, NeedChdmanAndSayWhichPackageHasIt) {
#if defined(_WIN32)
    GTEST_SKIP() << "the tests set no PATH for the programs on Windows";
#else
    write_file(scratch / "game.chd", "MComprHD" + std::string(8000, '\0'));
    const auto run = info({"game.chd"}, {.environment = {"PATH=" + (scratch / "empty").string()}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "can't read game.chd\n");
    EXPECT_EQ(run.errors, "quarlow-info: game.chd: chdman, which reads a CHD, is not on the PATH: "
                          "it is in Debian's and Ubuntu's mame-tools (apt-get install "
                          "mame-tools), and comes with MAME elsewhere\n");
#endif
}

TEST_F(Chds, ThatChdmanCannotReadIsTheFailureItSays) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    write_file(scratch / "game.chd", "MComprHD" + std::string(8000, '\0'));
    const auto run = info({"game.chd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "can't read game.chd\n");
    // chdman's own words, the path it was given put back as the user gave it.
    EXPECT_EQ(run.errors.rfind("quarlow-info: game.chd: chdman extractcd failed: ", 0), 0u)
        << run.errors;
    EXPECT_EQ(run.errors.find("/proc/"), std::string::npos) << run.errors;
    // A scratch folder that cannot be made is said to be the reason, not the CHD.
    const fs::path gone = scratch / "gone";
    const auto nowhere =
        run_info_tool(scratch.path(), {"game.chd"}, {.environment = {"TMPDIR=" + gone.string()}});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.errors, "quarlow-info: game.chd: chdman writes its tracks out into a folder "
                              "made in " +
                                  gone.string() +
                                  " (TMPDIR), which cannot be made: No such file or directory\n");
}

#if !defined(_WIN32)

TEST_F(Chds, AreReadWhereTheirFolderTakesNoNewFile) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    make("split");
    fs::create_directory(scratch / "shelf");
    fs::copy_file(scratch / "split" / "g.chd", scratch / "shelf" / "g.chd");
    fs::permissions(scratch / "shelf" / "g.chd", fs::perms(0444));
    fs::permissions(scratch / "shelf", fs::perms(0555));
    give_to_tool_user(scratch / "scratch");
    const auto run = info({"--verify", "shelf/g.chd"}, {.unprivileged = true});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.output.find("\nverified      track 4, MODE1/2352: 525 sectors, all sound\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(list_folder(scratch / "shelf"), std::vector<std::string>{"g.chd"});
    fs::permissions(scratch / "shelf", fs::perms(0755));
}

// A CHD damaged so that chdman loops without end, writing nothing: it is ended, and the run
// fails saying so, its scratch files gone.
TEST_F(Chds, ThatChdmanLoopsOnIsEndedAndRefused) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // A disc of a tone, whose audio chdman compresses.
    std::string tone;
    for (int i = 0; i < 5 * 44100; ++i) {
        const auto sample = static_cast<std::int16_t>(8000 * std::sin(i * 0.0627));
        for (int channel = 0; channel < 2; ++channel) {
            tone += static_cast<char>(sample & 0xFF);
            tone += static_cast<char>((sample >> 8) & 0xFF);
        }
    }
    write_file(scratch / "tone.pcm", tone);
    const auto made = run_disc_tool(scratch.path(),
                                    {"--quiet", "--chd", "g.chd", "g.cue", "game.iso", "tone.pcm"});
    ASSERT_EQ(made.status, 0) << made.errors;
    const std::string chd = read_file(scratch / "g.chd");
    // A byte of the compressed audio flipped; which byte makes chdman loop is chdman's own.
    bool looping = false;
    for (std::size_t at = chd.size() / 4; at < chd.size(); at += chd.size() / 8) {
        std::string damaged = chd;
        damaged[at] = static_cast<char>(0xFF);
        write_file(scratch / "bad.chd", damaged);
        const int status = run_shell(scratch.path(), "timeout 3 chdman extractcd -i bad.chd -o "
                                                     "empty/o.cue -ob empty/o.bin >/dev/null 2>&1");
        fs::remove_all(scratch / "empty");
        fs::create_directory(scratch / "empty");
        if (status == 124) {
            looping = true;
            break;
        }
    }
    if (!looping) {
        GTEST_SKIP() << "this chdman reads every damaged CHD tried to an end";
    }
    const auto run = info({"bad.chd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "can't read bad.chd\n");
    EXPECT_EQ(run.errors, "quarlow-info: bad.chd: chdman extractcd wrote nothing more for 30 "
                          "seconds and was ended: the CHD may be damaged, which chdman can loop "
                          "on without end\n");
}

// A CHD of one track of zeros, by default a sector longer than the largest disc: chdman stores
// it in a few hundred kilobytes, and writes it out as long as it is.
void make_longest(const fs::path& folder, std::uintmax_t sectors = 450000 + 1) {
    const fs::path bin = folder / "long.bin";
    { std::ofstream out(bin, std::ios::binary); }
    fs::resize_file(bin, sectors * std::uintmax_t{2352});
    write_file(folder / "long.cue",
               "FILE \"long.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    ASSERT_EQ(run_shell(folder, "chdman createcd -c none -i long.cue -o long.chd >/dev/null 2>&1"),
              0);
    fs::remove(bin);
}

TEST_F(Chds, ADiscLongerThanAnyIsStoppedAndRefused) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_longest(scratch.path());
    const auto run = info({"long.chd"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "long.chd is longer than any disc (921600000 bytes)\n");
    EXPECT_EQ(run.errors,
              "quarlow-info: long.chd: it goes on past the 450000 blocks of the largest disc\n");
    // One of the largest disc's length is read to its end: of a track of audio alone.
    fs::remove(scratch / "long.chd");
    make_longest(scratch.path(), 450000);
    const auto largest = info({"long.chd"});
    EXPECT_EQ(largest.status, 1);
    EXPECT_EQ(largest.output, "can't read long.chd\n");
    EXPECT_EQ(largest.errors, "quarlow-info: long.chd: it has no data track\n");
}

// The processes a process started, by their IDs.
std::vector<int> children_of(int pid) {
    std::vector<int> children;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(task.path() / "children");
        for (int child = 0; in >> child;) {
            children.push_back(child);
        }
    }
    return children;
}

TEST_F(Chds, AreWrittenOutWhereNoOtherUserCanReadAndGoWithASignal) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_longest(scratch.path());
    StartedTool tool =
        start_info_tool(scratch.path(), {"long.chd"},
                        {.environment = {"TMPDIR=" + (scratch / "scratch").string()}});
    // Until chdman has written some of the disc out.
    fs::path folder;
    std::vector<int> chdman;
    for (int tries = 0; tries < 1000 && chdman.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (const auto& entry : fs::directory_iterator(scratch / "scratch")) {
            folder = entry.path();
        }
        if (!folder.empty() && fs::exists(folder / "disc.bin") &&
            fs::file_size(folder / "disc.bin") > 0) {
            chdman = children_of(tool.pid);
        }
    }
    ASSERT_EQ(chdman.size(), 1u) << "chdman was not seen writing";
    EXPECT_EQ(folder.filename().string().rfind(".quarlow-", 0), 0u) << folder;
    struct stat status {};
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u) << "no other user opens the folder";
    EXPECT_EQ(status.st_uid, getuid());
    signal_tool(tool, SIGTERM);
    const ToolRun run = wait_for_tool(tool);
    EXPECT_EQ(run.signal, SIGTERM);
    EXPECT_EQ(list_folder(scratch / "scratch"), std::vector<std::string>{});
    // chdman was ended and waited for: its ID is no process's now, or another's.
    std::ifstream command("/proc/" + std::to_string(chdman.front()) + "/comm");
    std::string name;
    command >> name;
    EXPECT_NE(name, "chdman");
}

#endif

} // namespace
