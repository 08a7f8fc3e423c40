// Real faults of the files the tool is handed: full devices, size limits, folders and FIFOs
// where files belong, links, modes and memory.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/fault_fixture.hpp"

namespace {

using namespace quarlow_test;

TEST_F(Faults, AFullDiskStopsAWriteInPlaceBeforeItStarts) {
    NEEDS_POSIX("tmpfs");
    // A small file system whose folder takes no new file, holding a short old image.
    fs::create_directory(scratch / "small");
    const Mount small(scratch / "small", {"mount", "-t", "tmpfs", "-o", "size=2m", "quarlow-test",
                                          (scratch / "small").string()});
    if (!small.unavailable().empty()) {
        GTEST_SKIP() << small.unavailable();
    }
    write_file(scratch / "small" / "old.iso", "old image");
    // Leaves less room than the image needs.
    write_file(scratch / "small" / "filler", std::string(1 << 20, 'f'));
    give_to_tool_user(scratch / "small" / "old.iso");
    fs::permissions(scratch / "small", static_cast<fs::perms>(0555));
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto arguments = with_paths("rom.raw", "small/old.iso");
    expect_failure(run(arguments, {.unprivileged = true}), "can't write small/old.iso\n",
                   "quarlow: small/old.iso: No space left on device\n");
    EXPECT_TRUE(same_bytes(read_file(scratch / "small" / "old.iso"), "old image"));

    fs::remove(scratch / "small" / "filler");
    EXPECT_EQ(run(arguments, {.unprivileged = true}).status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "small" / "old.iso"), example_image()));
    EXPECT_EQ(list_folder(scratch / "small"), (std::vector<std::string>{"old.iso"}));
}

TEST_F(Faults, AFolderWithoutRoomForANewFileKeepsTheOldImage) {
    NEEDS_POSIX("loop mounts");
    fs::create_directory(scratch / "full");
    // Room for a few files and no more, and blocks to spare.
    const LoopMount full(scratch / "full", "ext4", 8, {"-N", "16", "-m", "0"});
    if (!full.unavailable().empty()) {
        GTEST_SKIP() << full.unavailable();
    }
    write_file(scratch / "full" / "old.iso", "old image");
    for (int i = 0; std::ofstream(scratch / "full" / std::to_string(i)); ++i) {
    }
    const auto before = list_folder(scratch / "full");
    expect_failure(run(with_paths("rom.raw", "full/old.iso")), "can't create full/old.iso\n",
                   "quarlow: full/old.iso: No space left on device\n");
    EXPECT_EQ(read_file(scratch / "full" / "old.iso"), "old image") << "not written in place";
    EXPECT_EQ(list_folder(scratch / "full"), before);
}

TEST_F(Faults, AStreamsScratchFileOnAFullDiskFailsAndLeavesNothing) {
    NEEDS_POSIX("loop mounts");
    // TMPDIR on a file system of 8 MiB, for a stream that goes on past the 64 MiB kept in memory.
    fs::create_directory(scratch / "small");
    const LoopMount small(scratch / "small", "ext4", 8, {"-m", "0"});
    if (!small.unavailable().empty()) {
        GTEST_SKIP() << small.unavailable();
    }
    const auto before = list_folder(scratch / "small");
    const auto all = list_folder(scratch.path());
    const std::string tmp = (scratch / "small").string();
    expect_failure(run(with_paths("/dev/zero", "out.iso"), {.environment = {"TMPDIR=" + tmp}}),
                   "can't read /dev/zero\n",
                   "quarlow: /dev/zero: its bytes past 64 MiB are kept in a scratch file in " +
                       tmp +
                       ", which failed: No space left on device (TMPDIR chooses the folder)\n");
    EXPECT_EQ(list_folder(scratch / "small"), before);
    EXPECT_EQ(list_folder(scratch.path()), all);
}

TEST_F(Faults, AFileTheUserMayNotWriteIsNotReplaced) {
    // A folder anyone may add files to and rename files in.
    fs::permissions(scratch.path(), static_cast<fs::perms>(0777));
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    write_file(scratch / "read-only.iso", "old image");
    give_to_tool_user(scratch / "read-only.iso");
    fs::permissions(scratch / "read-only.iso", static_cast<fs::perms>(0444));
    std::vector<std::string> destinations{"read-only.iso"};
    if (tests_run_as_root()) {
        // The tests' own file is another user's to the tool.
        write_file(scratch / "root.iso", "old image");
        fs::permissions(scratch / "root.iso", static_cast<fs::perms>(0644));
        destinations.push_back("root.iso");
    }
    const auto before = list_folder(scratch.path());
    for (const auto& destination : destinations) {
        SCOPED_TRACE(destination);
        const auto mode = mode_of(scratch / destination);
        expect_failure(run(with_paths("rom.raw", destination), {.unprivileged = true}),
                       "can't create " + destination + "\n",
                       "quarlow: " + destination + ": Permission denied\n");
        EXPECT_TRUE(same_bytes(read_file(scratch / destination), "old image"));
        EXPECT_EQ(mode_of(scratch / destination), mode);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    if (!tests_run_as_root()) {
        GTEST_SKIP() << "another user's file needs the tests to run as root";
    }
}

} // namespace
