// Signals that end the tool in the middle of its work (Ctrl-C, kill, a closed terminal): the
// folder keeps the inputs and a destination that is either the old one or the whole image.
#include "support/mount.hpp"
#include "support/tool_test.hpp"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;
using std::chrono::microseconds;

#if !defined(_WIN32)

// A folder with a ROM large enough that a run lasts long enough to be cut at several moments.
class Signals : public ToolTest {
protected:
    Signals() : ToolTest(test_bytes(4096, 7), test_bytes(64 << 20, 8)) {}

    // Sends each signal at the moments (parts of a whole run) in folder, which holds the
    // template and the ROM, with an old image as the destination and with none.
    // Returns how long a whole run took.
    microseconds interrupt(const fs::path& folder, const std::vector<int>& signal_numbers,
                           const std::vector<double>& moments = {0.1, 0.3, 0.5, 0.7, 0.9}) {
        const std::string old_image = "old image";
        const auto arguments = with_paths("rom.raw", "out.iso");
        const std::vector<std::string> files{"ipl.bin", "out.iso", "rom.raw"};
        const std::string image =
            expected_image(ipl, read_file(folder / "rom.raw"), example_block, hello_field);

        write_file(folder / "out.iso", old_image);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(run_tool(folder, arguments).status, 0);
        const auto whole =
            std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started);
        EXPECT_TRUE(same_bytes(read_file(folder / "out.iso"), image));
        EXPECT_EQ(list_folder(folder), files);

        for (const int number : signal_numbers) {
            int ended = 0;
            for (const bool replacing : {true, false}) {
                for (const double moment : moments) {
                    SCOPED_TRACE(testing::Message() << "signal " << number << " at " << moment
                                                    << (replacing ? ", replacing" : ", new"));
                    if (replacing) {
                        write_file(folder / "out.iso", old_image);
                    } else {
                        fs::remove(folder / "out.iso");
                    }
                    const auto result = run_tool_interrupted(
                        folder, arguments, number,
                        microseconds(static_cast<long long>(moment * whole.count())));
                    if (result.signal != 0) {
                        EXPECT_EQ(result.signal, number) << "the signal ends it as any program";
                        ++ended;
                    } else {
                        EXPECT_EQ(result.status, 0) << result.output;
                    }
                    if (number == SIGKILL && replacing) {
                        forgive_the_named_new_image(folder, image);
                    }
                    if (!fs::exists(folder / "out.iso")) {
                        EXPECT_FALSE(replacing) << "the old image is gone";
                        EXPECT_EQ(list_folder(folder),
                                  (std::vector<std::string>{"ipl.bin", "rom.raw"}));
                        continue;
                    }
                    EXPECT_EQ(list_folder(folder), files);
                    const auto destination = read_file(folder / "out.iso");
                    EXPECT_TRUE(destination == image || (replacing && destination == old_image))
                        << "a destination of " << destination.size() << " bytes";
                }
            }
            EXPECT_GT(ended, 0) << "signal " << number << " never came before the end";
        }
        return whole;
    }

    // SIGKILL cannot be caught: in the instant between giving the whole new image a temporary
    // name and renaming it over the old one, it leaves that name. Any other file is a fault.
    static void forgive_the_named_new_image(const fs::path& folder, const std::string& image) {
        for (const std::string& name : list_folder(folder)) {
            if (name.starts_with(".quarlow-")) {
                EXPECT_EQ(name.size(), std::string(".quarlow-").size() + 8) << name;
                EXPECT_TRUE(same_bytes(read_file(folder / name), image)) << name;
                EXPECT_EQ(read_file(folder / "out.iso"), "old image");
                fs::remove(folder / name);
            }
        }
    }
};

TEST_F(Signals, LeaveTheOldImageOrTheNewOneAndNothingElse) {
    interrupt(scratch.path(), {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGKILL});
}

TEST_F(Signals, LeaveTheOldImageAndTablesOrTheNewOnesTogether) {
    // The table takes its name first; a signal while it is renamed waits until the image has
    // its name too.
    write_file(scratch / "rom.raw", rom.substr(0, 256 << 10));
    write_file(scratch / "overlay.bin", test_bytes(5000, 9));
    std::vector<std::string> arguments = {"--add", "overlay.bin", "--table", "game.inc"};
    const auto call = with_paths("rom.raw", "out.iso");
    arguments.insert(arguments.end(), call.begin(), call.end());
    ASSERT_EQ(run_tool(scratch.path(), arguments).status, 0);
    const std::string image = read_file(scratch / "out.iso");
    const std::string table = read_file(scratch / "game.inc");
    write_file(scratch / "out.iso", "old image");
    write_file(scratch / "game.inc", "old table");
    const Scratch held;
    auto tool =
        start_tool(scratch.path(), arguments,
                   {.environment = shim_environment({"QUARLOW_SHIM_WAIT=renameat",
                                                     "QUARLOW_SHIM_DIR=" + held.path().string()})});
    ASSERT_TRUE(wait_for_shim(held.path()));
    signal_tool(tool, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    write_file(held / "go", "");
    const auto result = wait_for_tool(tool);
    EXPECT_EQ(result.signal, SIGTERM);
    EXPECT_EQ(
        list_folder(scratch.path()),
        (std::vector<std::string>{"game.inc", "ipl.bin", "out.iso", "overlay.bin", "rom.raw"}));
    EXPECT_EQ(read_file(scratch / "game.inc"), table);
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), image));
}

// Where the tool is held when the signal comes.
struct Moment {
    const char* what;
    std::vector<std::string> shim; // the shim's settings
    bool unprivileged;             // as the tool's user, in a folder that takes no new file
    bool replaced;                 // the whole image is the destination after it
};

TEST_F(Signals, EveryEndingSignalWaitsOrRemovesWhatItWouldLeave) {
    const std::string old_image = "old image";
    const std::string image =
        expected_image(ipl, rom.substr(0, 256 << 10), example_block, hello_field);
    write_file(scratch / "rom.raw", rom.substr(0, 256 << 10));
    const Scratch held;
    fs::permissions(held.path(), fs::perms(0777));
    const std::string dir = "QUARLOW_SHIM_DIR=" + held.path().string();
    const Moment moments[] = {
        {"between the naming and the replace", {"QUARLOW_SHIM_WAIT=renameat", dir}, false, true},
        {"writing a file under a name of its own",
         {"QUARLOW_SHIM_FAIL=tmpfile:95,copy_file_range:38", "QUARLOW_SHIM_WAIT=write", dir},
         false,
         false},
        {"writing in place", {"QUARLOW_SHIM_WAIT=write", dir}, true, true},
    };
    // Every signal whose default action ends a process, the faults among them, which another
    // process may send as well.
    std::vector<int> numbers = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM,   SIGUSR1, SIGUSR2,
                                SIGALRM, SIGPIPE, SIGXCPU,   SIGVTALRM, SIGPROF, SIGIO,
                                SIGPWR,  SIGABRT, SIGBUS,    SIGFPE,    SIGILL,  SIGSEGV,
                                SIGSYS,  SIGTRAP, SIGSTKFLT, SIGRTMIN,  SIGRTMAX};
#if defined(QUARLOW_SANITIZED)
    // AddressSanitizer takes these three for itself unless told not to.
    const std::string leave_faults = "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
#endif
    for (auto moment : moments) {
#if defined(QUARLOW_SANITIZED)
        moment.shim.push_back(leave_faults);
#endif
        for (const int number : numbers) {
            SCOPED_TRACE(testing::Message() << "signal " << number << " " << moment.what);
            fs::permissions(scratch.path(), fs::perms(0755));
            write_file(scratch / "out.iso", old_image);
            for (const char* name : {"ipl.bin", "out.iso", "rom.raw"}) {
                give_to_tool_user(scratch / name);
            }
            if (moment.unprivileged) {
                fs::permissions(scratch.path(), fs::perms(0555));
                if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
                    GTEST_SKIP() << why;
                }
            }
            fs::remove(held / "waiting");
            fs::remove(held / "go");
            auto tool = start_tool(scratch.path(), with_paths("rom.raw", "out.iso"),
                                   {.unprivileged = moment.unprivileged,
                                    .environment = shim_environment(moment.shim)});
            ASSERT_TRUE(wait_for_shim(held.path()));
            signal_tool(tool, number);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            write_file(held / "go", "");
            const auto result = wait_for_tool(tool);
            EXPECT_EQ(result.signal, number) << "the signal ends it as any program";
            EXPECT_EQ(list_folder(scratch.path()),
                      (std::vector<std::string>{"ipl.bin", "out.iso", "rom.raw"}));
            EXPECT_TRUE(
                same_bytes(read_file(scratch / "out.iso"), moment.replaced ? image : old_image));
        }
    }
    fs::permissions(scratch.path(), fs::perms(0755));
}

TEST_F(Signals, AFaultOfTheToolItselfRemovesTheNamedFile) {
    // No mask holds a fault the process causes itself; its handler still cleans up.
    write_file(scratch / "rom.raw", rom.substr(0, 256 << 10));
    write_file(scratch / "out.iso", "old image");
    const auto result = run_tool(
        scratch.path(), with_paths("rom.raw", "out.iso"),
        {.environment = shim_environment(
             {"QUARLOW_SHIM_FAIL=tmpfile:95,copy_file_range:38", "QUARLOW_SHIM_CRASH=write"})});
    EXPECT_EQ(result.signal, SIGSEGV);
    EXPECT_EQ(read_file(scratch / "out.iso"), "old image");
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"ipl.bin", "out.iso", "rom.raw"}));
}

// Whether files without a name can be made in folder.
bool has_unnamed_files(const fs::path& folder) {
#if defined(O_TMPFILE)
    const int descriptor = open(folder.c_str(), O_WRONLY | O_TMPFILE, 0600);
    if (descriptor >= 0) {
        close(descriptor);
        return true;
    }
#endif
    return false;
}

TEST_F(Signals, RemoveTheNamedNewFileWhereFilesHaveNoUnnamedForm) {
    // A FUSE file system: the new image must be made under a temporary name there.
    const FuseView fuse(scratch / "real", scratch / "fuse");
    if (!fuse.unavailable().empty()) {
        GTEST_SKIP() << fuse.unavailable();
    }
    if (has_unnamed_files(scratch / "fuse")) {
        GTEST_SKIP() << "this bindfs makes unnamed files, so nothing is named to remove";
    }
    write_file(scratch / "fuse" / "ipl.bin", ipl);
    // A smaller ROM: a run through FUSE takes several times as long.
    const std::string small_rom = rom.substr(0, 16 << 20);
    write_file(scratch / "fuse" / "rom.raw", small_rom);
    // SIGKILL cannot be caught: where the new file has a name, it stays. The exact moments
    // the shim holds the tool in are the other test's; here the real file system is cut at a
    // few moments of a run.
    const auto whole = interrupt(scratch / "fuse", {SIGINT, SIGTERM, SIGHUP, SIGQUIT}, {0.3, 0.7});

    // Under nohup a closed terminal's SIGHUP is ignored, and stays so.
    const std::string image = expected_image(ipl, small_rom, example_block, hello_field);
    for (const double moment : {0.5, 0.9}) {
        SCOPED_TRACE(moment);
        fs::remove(scratch / "fuse" / "out.iso");
        const auto result = run_tool_interrupted(
            scratch / "fuse", with_paths("rom.raw", "out.iso"), SIGHUP,
            microseconds(static_cast<long long>(moment * whole.count())), true);
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.status, 0);
        EXPECT_TRUE(same_bytes(read_file(scratch / "fuse" / "out.iso"), image));
    }
}

#else

TEST(Signals, RemoveTheNamedNewFileOnAConsoleEvent) {
    GTEST_SKIP() << "console events (Ctrl-C, Ctrl-Break) reach only the processes of a console, "
                    "and the tests under Wine have none";
}

#endif

} // namespace
