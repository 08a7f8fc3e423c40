// Signals that end the tool in the middle of its work (Ctrl-C, kill, a closed terminal): the
// folder keeps the inputs and a destination that is either the old one or the whole image.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/signal_fixture.hpp"

namespace {

using namespace quarlow_test;

#if !defined(_WIN32)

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

#endif

} // namespace
