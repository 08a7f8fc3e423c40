// Where a destination leads and what it may be, judged as the kernel judges a shell's `>`:
// planted links and files, standard output and files without a name, the inputs by any name,
// folders that refuse to let a file go, and what a replace keeps.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/destination_fixture.hpp"
#include "support/programs.hpp"

namespace {

using namespace quarlow_test;

TEST_F(Destinations, APlantedLinkOrFileIsRefusedAsAShellRefusesIt) {
    const KernelSetting links("fs/protected_symlinks", "1");
    const KernelSetting files("fs/protected_regular", "1");
    if (!tests_run_as_root() || !links.unavailable().empty() || !files.unavailable().empty()) {
        GTEST_SKIP() << "needs root, to set fs.protected_symlinks and fs.protected_regular and "
                        "to own what another user plants";
    }
    // A folder anyone may add to, as /tmp, and one only root may enter.
    fs::create_directory(scratch / "shared");
    fs::permissions(scratch / "shared", fs::perms(01777));
    fs::create_directory(scratch / "private");
    fs::permissions(scratch / "private", fs::perms(0700));
    write_file(scratch / "private" / "secret", "root's own");
    fs::permissions(scratch / "private" / "secret", fs::perms(0600));
    // What another user left there: a link to root's file, a file of their own anyone may
    // write, and a link to a name in root's folder.
    fs::create_symlink("../private/secret", scratch / "shared" / "link.iso");
    write_file(scratch / "shared" / "theirs.iso", "theirs");
    fs::permissions(scratch / "shared" / "theirs.iso", fs::perms(0666));
    fs::create_symlink("../private/new.iso", scratch / "shared" / "dangling.iso");
    for (const char* name : {"link.iso", "theirs.iso", "dangling.iso"}) {
        ASSERT_EQ(lchown((scratch / "shared" / name).c_str(), tool_user, tool_user), 0);
    }
    const auto shared_before = list_folder(scratch / "shared");
    for (const std::string name : {"shared/link.iso", "shared/theirs.iso", "shared/dangling.iso"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(run_shell(scratch.path(), ": > " + name), 0) << "a shell refuses it too";
        expect_failure(run(with_paths("rom.raw", name)), "can't create " + name + "\n",
                       "quarlow: " + name + ": Permission denied\n");
        EXPECT_EQ(read_file(scratch / "private" / "secret"), "root's own");
        EXPECT_EQ(read_file(scratch / "shared" / "theirs.iso"), "theirs");
        EXPECT_EQ(list_folder(scratch / "private"), (std::vector<std::string>{"secret"}));
        EXPECT_EQ(list_folder(scratch / "shared"), shared_before);
    }
}

TEST_F(Destinations, ADeviceThatIsTheRomIsNotWrittenInto) {
    if (!tests_run_as_root()) {
        GTEST_SKIP() << "only root may set up a loop device";
    }
    const std::string bytes = test_bytes(1 << 20, 23);
    write_file(scratch / "disk.img", bytes);
    const auto attached = scratch / "device";
    if (run_shell(scratch.path(), "losetup -f --show disk.img > device") != 0) {
        GTEST_SKIP() << "no loop device could be set up (losetup, from util-linux)";
    }
    std::string device = read_file(attached);
    device.erase(device.find_last_not_of('\n') + 1);
    expect_failure(run(with_paths(device, device)), "can't create " + device + "\n",
                   "quarlow: " + device + ": the image would go into its own ROM\n");
    // The device over the ROM's own file is that file by another name.
    expect_failure(run(with_paths("disk.img", device)), "can't create " + device + "\n",
                   "quarlow: " + device + ": the image would go into its own ROM\n");
    run_program({"losetup", "-d", device});
    EXPECT_TRUE(same_bytes(read_file(scratch / "disk.img"), bytes));
}

// A name that another user makes while the tool runs, and when.
struct Appearing {
    const char* what;
    const char* call;   // the call the tool is held in meanwhile
    bool sticky;        // in a folder anyone may add to, as /tmp, else in one of mode 0777
    bool link;          // a link to a file of their own to be, else a file
    unsigned mode;      // the file's
    unsigned owner;     // the link's or the file's
    std::string reason; // why it is refused; empty where the image replaces it
};

TEST_F(Destinations, ANameThatAppearsMidwayIsJudgedAsAShellWouldJudgeIt) {
    const KernelSetting links("fs/protected_symlinks", "1");
    if (!tests_run_as_root() || !links.unavailable().empty()) {
        GTEST_SKIP() << "needs root, to set fs.protected_symlinks and to be a third user";
    }
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    constexpr unsigned third_user = tool_user - 1;
    const Appearing cases[] = {
        {"a link, while the tool looks at the free name", "fstatat", true, true, 0, third_user,
         "Permission denied"},
        {"a link, while the new image takes the name", "linkat", true, true, 0, third_user,
         "Permission denied"},
        {"a file the tool may not write", "copy_file_range", false, false, 0444, third_user,
         "Permission denied"},
        {"a file the tool may write", "copy_file_range", false, false, 0666, tool_user, ""},
    };
    for (const char* name : {"ipl.bin", "rom.raw"}) {
        give_to_tool_user(scratch / name);
    }
    fs::create_directory(scratch / "theirs");
    fs::permissions(scratch / "theirs", fs::perms(0777));
    ASSERT_EQ(chown((scratch / "theirs").c_str(), third_user, third_user), 0);
    fs::create_directory(scratch / "shim");
    fs::permissions(scratch / "shim", fs::perms(0777));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = scratch / "folder";
        fs::remove_all(folder);
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms(c.sticky ? 01777 : 0777));
        fs::remove(scratch / "shim" / "waiting");
        fs::remove(scratch / "shim" / "go");
        auto tool = start_tool(
            scratch.path(), with_paths("rom.raw", "folder/x.iso"),
            {.unprivileged = true,
             .environment = shim_environment({std::string("QUARLOW_SHIM_WAIT=") + c.call,
                                              "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
        ASSERT_TRUE(wait_for_shim(scratch / "shim"));
        const fs::path made = folder / "x.iso";
        if (c.link) {
            fs::create_symlink(scratch / "theirs" / "chosen", made);
        } else {
            write_file(made, "theirs");
            fs::permissions(made, fs::perms(c.mode));
        }
        ASSERT_EQ(lchown(made.c_str(), c.owner, c.owner), 0);
        write_file(scratch / "shim" / "go", "");
        const auto result = wait_for_tool(tool);
        EXPECT_EQ(list_folder(scratch / "theirs"), std::vector<std::string>{}) << "nothing made";
        EXPECT_EQ(list_folder(folder), std::vector<std::string>{"x.iso"});
        if (c.reason.empty()) {
            expect_written(result);
            EXPECT_TRUE(same_bytes(read_file(made), example_image()));
            EXPECT_EQ(status_of(made).st_mode & 07777, c.mode);
        } else {
            expect_failure(result, "can't create folder/x.iso\n",
                           "quarlow: folder/x.iso: " + c.reason + "\n");
            if (!c.link) {
                EXPECT_EQ(read_file(made), "theirs");
            }
        }
    }
}

TEST_F(Destinations, AFileMountedOnItsNameIsWrittenInPlace) {
    // As a container is handed a single file: another file is mounted on the destination.
    write_file(scratch / "out.iso", "under the mount");
    write_file(scratch / "other.iso", "old image");
    const Mount bound(scratch / "out.iso", {"mount", "--bind", (scratch / "other.iso").string(),
                                            (scratch / "out.iso").string()});
    if (!bound.unavailable().empty()) {
        GTEST_SKIP() << bound.unavailable() << " (a bind mount needs root)";
    }
    EXPECT_EQ(run_shell(scratch.path(), ": > out.iso"), 0) << "a shell writes it";
    expect_written(run(with_paths("rom.raw", "out.iso")));
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));
    EXPECT_TRUE(same_bytes(read_file(scratch / "other.iso"), example_image()));
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"ipl.bin", "other.iso", "out.iso", "rom.raw"}));
}

TEST_F(Destinations, AnAccessListOfAnySizeIsKept) {
    fs::create_directory(scratch / "xfs");
    // XFS keeps lists larger than a block; it needs 300 MiB at least, in a sparse file.
    const LoopMount xfs(scratch / "xfs", "xfs", 320);
    if (!xfs.unavailable().empty()) {
        GTEST_SKIP() << xfs.unavailable() << " (XFS, from Debian's xfsprogs)";
    }
    write_file(scratch / "xfs" / "kept.iso", "old image");
    std::string entries = "u:10000:r";
    for (unsigned user = 10001; user < 10600; ++user) {
        entries += ",u:" + std::to_string(user) + ":r";
    }
    if (run_program({"setfacl", "-m", entries, (scratch / "xfs" / "kept.iso").string()}) != 0) {
        GTEST_SKIP() << "setfacl (Debian's acl) is needed";
    }
    const auto list = access_list(scratch / "xfs" / "kept.iso");
    ASSERT_GT(list.size(), 4096u);
    write_file(scratch / "xfs" / "ipl.bin", ipl);
    expect_written(run_tool(scratch / "xfs", with_paths("../rom.raw", "kept.iso")));
    EXPECT_EQ(access_list(scratch / "xfs" / "kept.iso"), list);
    EXPECT_TRUE(same_bytes(read_file(scratch / "xfs" / "kept.iso"), example_image()));
}

TEST_F(Destinations, AFolderThatLetsNoNameGoIsWrittenInPlace) {
    // An append-only folder takes new names, but lets none be removed or renamed over.
    fs::create_directory(scratch / "log");
    write_file(scratch / "log" / "old.iso", "old image");
    if (const auto why = missing({debian::chattr}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    if (run_program({"chattr", "+a", (scratch / "log").string()}) != 0) {
        GTEST_SKIP() << "chattr +a (Debian's e2fsprogs) needs root and a file system with the "
                        "flag (ext4, XFS)";
    }
    const auto inode = status_of(scratch / "log" / "old.iso").st_ino;
    const auto replaced = run(with_paths("rom.raw", "log/old.iso"));
    const auto added = run(with_paths("rom.raw", "log/new.iso"));
    const auto listing = list_folder(scratch / "log");
    run_program({"chattr", "-a", (scratch / "log").string()});
    expect_written(replaced);
    expect_written(added);
    EXPECT_EQ(listing, (std::vector<std::string>{"new.iso", "old.iso"}));
    EXPECT_EQ(status_of(scratch / "log" / "old.iso").st_ino, inode) << "written in place";
    EXPECT_TRUE(same_bytes(read_file(scratch / "log" / "old.iso"), example_image()));
    EXPECT_TRUE(same_bytes(read_file(scratch / "log" / "new.iso"), example_image()));
}

TEST_F(Destinations, AnotherUsersFileInAStickyFolderIsWrittenInPlace) {
    const KernelSetting files("fs/protected_regular", "0");
    fs::create_directory(scratch / "shared");
    fs::permissions(scratch / "shared", fs::perms(01777));
    write_file(scratch / "shared" / "theirs.iso", "old image");
    fs::permissions(scratch / "shared" / "theirs.iso", fs::perms(0666));
    if (!tests_run_as_root() || !files.unavailable().empty()) {
        GTEST_SKIP() << "needs root, for a file of another user than the tool's";
    }
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto inode = status_of(scratch / "shared" / "theirs.iso").st_ino;
    expect_written(run(with_paths("rom.raw", "shared/theirs.iso"), {.unprivileged = true}));
    EXPECT_EQ(status_of(scratch / "shared" / "theirs.iso").st_ino, inode);
    EXPECT_EQ(status_of(scratch / "shared" / "theirs.iso").st_uid, 0u);
    EXPECT_TRUE(same_bytes(read_file(scratch / "shared" / "theirs.iso"), example_image()));
    EXPECT_EQ(list_folder(scratch / "shared"), (std::vector<std::string>{"theirs.iso"}));
}

TEST_F(Destinations, AReplaceKeepsTheGroupAndTheAccessListOrGivesTheGroupNothing) {
    constexpr unsigned members = 1234; // a group the tool's user is in
    constexpr unsigned others = 5678;  // and one it is not in
    fs::permissions(scratch.path(), fs::perms(0777));
    if (!tests_run_as_root()) {
        GTEST_SKIP() << "needs root, for files of other users and groups";
    }
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // Group members may write it; everybody may read it but one user, whom a list entry denies.
    write_file(scratch / "kept.iso", "old image");
    ASSERT_EQ(chown((scratch / "kept.iso").c_str(), 0, members), 0);
    fs::permissions(scratch / "kept.iso", fs::perms(0664));
    if (run_program({"setfacl", "-m", "u:65533:---", (scratch / "kept.iso").string()}) != 0) {
        GTEST_SKIP() << "setfacl (Debian's acl) and a file system with access lists are needed";
    }
    const auto list = access_list(scratch / "kept.iso");
    ASSERT_FALSE(list.empty());
    expect_written(
        run(with_paths("rom.raw", "kept.iso"), {.unprivileged = true, .extra_group = members}));
    const auto kept = status_of(scratch / "kept.iso");
    EXPECT_EQ(kept.st_gid, members);
    EXPECT_EQ(access_list(scratch / "kept.iso"), list) << "the entry that denies stays";
    EXPECT_TRUE(same_bytes(read_file(scratch / "kept.iso"), example_image()));

    // A group the user may not give: the new file's own group gets no rights.
    write_file(scratch / "foreign.iso", "old image");
    ASSERT_EQ(chown((scratch / "foreign.iso").c_str(), 0, others), 0);
    fs::permissions(scratch / "foreign.iso", fs::perms(0666));
    expect_written(run(with_paths("rom.raw", "foreign.iso"), {.unprivileged = true}));
    const auto foreign = status_of(scratch / "foreign.iso");
    EXPECT_EQ(foreign.st_uid, tool_user);
    EXPECT_EQ(foreign.st_gid, tool_user);
    EXPECT_EQ(foreign.st_mode & 07777, 0606u);
    EXPECT_TRUE(same_bytes(read_file(scratch / "foreign.iso"), example_image()));
}

TEST_F(Destinations, AFailedReservationGivesTheSpaceBack) {
    fs::create_directory(scratch / "small");
    const LoopMount small(scratch / "small", "ext4", 8, {"-m", "0"});
    if (!small.unavailable().empty()) {
        GTEST_SKIP() << small.unavailable();
    }
    // A folder that takes no new file, on a disk with less room than the image needs; the old
    // images a short one, and one larger than the disk with holes where it holds nothing.
    write_file(scratch / "small" / "old.iso", "old image");
    write_file(scratch / "small" / "sparse.iso", "old image");
    run_program({"truncate", "-s", "30M", (scratch / "small" / "sparse.iso").string()});
    EXPECT_NE(run_shell(scratch / "small", "cat /dev/zero > filler 2>/dev/null"), 0);
    run_program({"truncate", "-s", "-64K", (scratch / "small" / "filler").string()});
    fs::permissions(scratch / "small", fs::perms(0555));
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const std::string name : {"old.iso", "sparse.iso"}) {
        SCOPED_TRACE(name);
        const fs::path old = scratch / "small" / name;
        give_to_tool_user(old);
        const std::string bytes = read_file(old);
        const auto blocks = status_of(old).st_blocks;
        expect_failure(run(with_paths("rom.raw", "small/" + name), {.unprivileged = true}),
                       "can't write small/" + name + "\n",
                       "quarlow: small/" + name + ": No space left on device\n");
        EXPECT_EQ(status_of(old).st_blocks, blocks);
        EXPECT_TRUE(same_bytes(read_file(old), bytes));
    }
    fs::permissions(scratch / "small", fs::perms(0755));
}

TEST_F(Destinations, AnExfatCardTakesANewImageAReplacedOneAndNoneOverItsRom) {
    // The SD card of an FPGA console: exFAT through FUSE, with no second names, no renames that
    // refuse to replace, and names that are one whatever their case.
    fs::create_directory(scratch / "card");
    const LoopMount card(scratch / "card", "exfat", 16);
    if (!card.unavailable().empty()) {
        GTEST_SKIP() << card.unavailable() << " (Debian's exfat-fuse and exfatprogs)";
    }
    const fs::path folder = scratch / "card";
    write_file(folder / "ipl.bin", ipl);
    write_file(folder / "Rom.raw", rom);
    expect_written(run_tool(folder, with_paths("Rom.raw", "new.iso")));
    EXPECT_TRUE(same_bytes(read_file(folder / "new.iso"), example_image()));
    write_file(folder / "old.iso", "old image");
    expect_written(run_tool(folder, with_paths("Rom.raw", "old.iso")));
    EXPECT_TRUE(same_bytes(read_file(folder / "old.iso"), example_image()));
    EXPECT_EQ(list_folder(folder),
              (std::vector<std::string>{"Rom.raw", "ipl.bin", "new.iso", "old.iso"}));

    // A name that appears while the new image takes its own: judged as any destination.
    fs::create_directory(scratch / "shim");
    auto tool = start_tool(
        folder, with_paths("Rom.raw", "late.iso"),
        {.environment = shim_environment(
             {"QUARLOW_SHIM_WAIT=linkat", "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
    ASSERT_TRUE(wait_for_shim(scratch / "shim"));
    write_file(folder / "late.iso", "made meanwhile");
    write_file(scratch / "shim" / "go", "");
    expect_written(wait_for_tool(tool));
    EXPECT_TRUE(same_bytes(read_file(folder / "late.iso"), example_image()));

    // The ROM and the template by their names in another case are the ROM and the template.
    const std::pair<std::string, std::string> cases[] = {
        {"rom.raw", "the image would go into its own ROM"},
        {"IPL.BIN", "the image would go into ipl.bin, which it is made from"},
    };
    const auto before = list_folder(folder);
    for (const auto& [destination, reason] : cases) {
        SCOPED_TRACE(destination);
        expect_failure(run_tool(folder, with_paths("Rom.raw", destination)),
                       "can't create " + destination + "\n",
                       "quarlow: " + destination + ": " + reason + "\n");
        EXPECT_TRUE(same_bytes(read_file(folder / "Rom.raw"), rom));
        EXPECT_TRUE(same_bytes(read_file(folder / "ipl.bin"), ipl));
        EXPECT_EQ(list_folder(folder), before);
    }
}

} // namespace
