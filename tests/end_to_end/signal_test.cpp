// Signals that end the tool in the middle of its work (Ctrl-C, kill, a closed terminal): the
// folder keeps the inputs and a destination that is either the old one or the whole image.
#include "end_to_end/signal_fixture.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

using namespace quarlow_test;

#if !defined(_WIN32)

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

TEST_F(Signals, AStreamKeptInAScratchFileLeavesNothingOfItWhateverEndsTheRun) {
    // An added file that is a stream of more bytes than are kept in memory, which then waits for
    // more: its bytes are in a scratch file in TMPDIR with no name, or, where unnamed files fail,
    // under a name removed at once; the user's alone either way, and gone with the run.
    fs::create_directory(scratch / "tmp");
    ASSERT_EQ(mkfifo((scratch / "stream").c_str(), 0600), 0);
    const std::string tmp = (scratch / "tmp").string();
    const std::string piece = test_bytes(1 << 20, 10);
    std::vector<std::string> arguments = {"--add", "stream"};
    const auto call = with_paths("rom.raw", "out.iso");
    arguments.insert(arguments.end(), call.begin(), call.end());
    struct Way {
        const char* what;
        std::vector<std::string> environment;
    };
    const Way ways[] = {
        {"with no name", {"TMPDIR=" + tmp}},
        {"under a name removed at once",
         shim_environment({"QUARLOW_SHIM_FAIL=tmpfile:95", "TMPDIR=" + tmp})},
    };
    for (const Way& way : ways) {
        for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
            SCOPED_TRACE(testing::Message() << way.what << ", signal " << number);
            auto tool = start_tool(scratch.path(), arguments, {.environment = way.environment});
            // The stream's writer, once the tool reads it; 65 MiB, all of which it takes.
            int stream = -1;
            for (int tries = 0; stream < 0 && tries < 10000; ++tries) {
                stream = ::open((scratch / "stream").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (stream < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            ASSERT_GE(stream, 0) << "the tool never read the stream";
            ASSERT_EQ(::fcntl(stream, F_SETFL, 0), 0);
            for (int i = 0; i < 65; ++i) {
                ASSERT_EQ(::write(stream, piece.data(), piece.size()),
                          static_cast<ssize_t>(piece.size()));
            }
            // The scratch file among the tool's open files: in TMPDIR, the user's alone, and no
            // name of it there.
            std::string found;
            for (int tries = 0; found.empty() && tries < 10000; ++tries) {
                const fs::path open_files = "/proc/" + std::to_string(tool.pid) + "/fd";
                std::error_code error;
                for (const auto& entry : fs::directory_iterator(open_files, error)) {
                    const std::string target = fs::read_symlink(entry.path(), error).string();
                    if (!error && target.starts_with(tmp + "/")) {
                        found = entry.path().string();
                    }
                }
                if (found.empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            ASSERT_FALSE(found.empty()) << "no scratch file in TMPDIR";
            struct stat status {};
            ASSERT_EQ(::stat(found.c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, 0600u);
            EXPECT_EQ(status.st_nlink, 0u);
            EXPECT_EQ(list_folder(tmp), std::vector<std::string>{});
            signal_tool(tool, number);
            const auto result = wait_for_tool(tool);
            ::close(stream);
            EXPECT_EQ(result.signal, number);
            EXPECT_EQ(list_folder(tmp), std::vector<std::string>{});
            EXPECT_EQ(list_folder(scratch.path()),
                      (std::vector<std::string>{"ipl.bin", "rom.raw", "stream", "tmp"}));
        }
    }
}

#else

TEST(Signals, RemoveTheNamedNewFileOnAConsoleEvent) {
    GTEST_SKIP() << "console events (Ctrl-C, Ctrl-Break) reach only the processes of a console, "
                    "and the tests under Wine have none";
}

#endif

} // namespace
