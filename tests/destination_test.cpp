// Where a destination leads and what it may be, judged as the kernel judges a shell's `>`:
// planted links and files, standard output and files without a name, the inputs by any name,
// folders that refuse to let a file go, and what a replace keeps.
#include "support/kernel_setting.hpp"
#include "support/mount.hpp"
#include "support/special_file.hpp"
#include "support/tool_test.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

// A folder with a template of exactly the boot area and a 200 KiB ROM.
class Destinations : public ToolTest {
protected:
    Destinations() : ToolTest(test_bytes(4096, 21), test_bytes(200 << 10, 22)) {}

    // The whole run of a tool that succeeds: status 0 and nothing more than the title.
    static void expect_written(const ToolRun& result) {
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(after_title(result.output), "");
        EXPECT_EQ(result.errors, "");
    }
};

struct stat status_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// The access control list of a file as the kernel keeps it; empty for none.
std::string access_list(const fs::path& path) {
    std::string list(1 << 16, '\0');
    const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size());
    list.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return list;
}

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

TEST_F(Destinations, StandardOutputAndAFileWithoutANameAreWrittenDirectly) {
    const std::string command = "quarlow rom.raw /dev/stdout 5 4000 4070 0 1 2 3 4 HELLO";
    const std::string fd3 = "quarlow rom.raw /dev/fd/3 5 4000 4070 0 1 2 3 4 HELLO";
    const std::string runs[] = {
        command + " 2>messages | cat > image.iso",
        command + " > image.iso 2>messages",
        // A file that lost its name, reached only through the descriptor that holds it.
        "exec 3<>gone.iso && rm gone.iso && " + fd3 + " >messages && cat /dev/fd/3 > image.iso",
    };
    for (const auto& line : runs) {
        SCOPED_TRACE(line);
        EXPECT_EQ(run_shell(scratch.path(), line), 0);
        EXPECT_TRUE(same_bytes(read_file(scratch / "image.iso"), example_image()))
            << "the image and nothing else";
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"image.iso", "ipl.bin", "messages", "rom.raw"}));
        const auto messages = read_file(scratch / "messages");
        EXPECT_EQ(messages.rfind("Quarlow ", 0), 0u) << messages;
        fs::remove(scratch / "image.iso");
        fs::remove(scratch / "messages");
    }
}

// What a folder holds: each name and its bytes, or what it is where it is no regular file.
std::map<std::string, std::string> files_in(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& name : list_folder(folder)) {
        const auto path = folder / name;
        files[name] = fs::is_symlink(path)        ? "a link to " + fs::read_symlink(path).string()
                      : fs::is_regular_file(path) ? read_file(path)
                                                  : "no regular file";
    }
    return files;
}

TEST_F(Destinations, AnImageWithTablesGoesIntoNoFifoNorDeviceAsAnImageAloneDoes) {
    // The image and its tables are written whole beside their names and named together: a FIFO,
    // a device or a link to one at any of their names would take its bytes before the others
    // are whole, and the open of a FIFO would wait for its reader. Each is refused.
    write_file(scratch / "out.iso", "old image");
    write_file(scratch / "t.inc", "old table");
    auto call = with_paths("rom.raw", "out.iso");
    call.insert(call.begin(), {"--table", "t.inc"});
    for (const std::string output : {"out.iso", "t.inc"}) {
        for (const Special special : specials) {
            SCOPED_TRACE(output + ", " + special_case(special));
            const std::string older = read_file(scratch / output);
            fs::remove(scratch / output);
            const fs::path fifo =
                special == Special::link_to_fifo ? scratch / "target.fifo" : scratch / output;
            if (make_special(special, scratch / output, fifo)) {
                const auto before = files_in(scratch.path());
                std::optional<FifoReader> reader;
                if (has_fifo(special)) {
                    reader.emplace(fifo, has_reader(special) ? FifoReader::Opens::at_once
                                                             : FifoReader::Opens::late);
                }
                const auto result = run_tool(scratch.path(), call);
                EXPECT_EQ(reader ? reader->finish().size() : 0, 0u) << "bytes the reader got";
                EXPECT_FALSE(reader && reader->came()) << "it waited for a reader";
                expect_failure(result, "can't create " + output + "\n",
                               "quarlow: " + output + ": it is " + special_what(special) +
                                   ", not a regular file: files written together are made whole "
                                   "beside their names and named together, never written into "
                                   "what is there\n");
                EXPECT_TRUE(files_in(scratch.path()) == before);
            }
            fs::remove(scratch / output);
            fs::remove(scratch / "target.fifo");
            write_file(scratch / output, older);
        }
    }
    // Standard output as the image, with a table: refused the same.
    EXPECT_EQ(run_shell(scratch.path(), "quarlow --table t.inc rom.raw /dev/stdout 5 4000 4070 0 1 "
                                        "2 3 4 HELLO 2>messages | cat > piped.iso"),
              0);
    EXPECT_EQ(read_file(scratch / "piped.iso"), "");
    EXPECT_NE(read_file(scratch / "messages")
                  .find("\ncan't create /dev/stdout\nquarlow: /dev/stdout: it is a FIFO, not a "
                        "regular file: "),
              std::string::npos)
        << read_file(scratch / "messages");
    EXPECT_EQ(read_file(scratch / "t.inc"), "old table");
    // Alone, the image and a table go into what is there as they come, which is the job there.
    ASSERT_EQ(run(with_paths("rom.raw", "image.iso")).status, 0);
    ASSERT_EQ(run({"--reserve", "5", "--table", "table.inc"}).status, 0);
    for (const std::string alone : {"alone.iso", "alone.inc"}) {
        SCOPED_TRACE(alone);
        ASSERT_EQ(mkfifo((scratch / alone).c_str(), 0600), 0);
        FifoReader reader(scratch / alone, FifoReader::Opens::at_once);
        const bool image = alone == "alone.iso";
        EXPECT_EQ(run(image ? with_paths("rom.raw", alone)
                            : std::vector<std::string>{"--reserve", "5", "--table", alone})
                      .status,
                  0);
        EXPECT_TRUE(
            same_bytes(reader.finish(), read_file(scratch / (image ? "image.iso" : "table.inc"))));
    }
}

TEST_F(Destinations, TheTitleComesBeforeTheWork) {
    // The ROM is a FIFO nobody writes to yet: the tool waits in its open.
    ASSERT_EQ(mkfifo((scratch / "rom.fifo").c_str(), 0600), 0);
    auto tool = start_tool(scratch.path(), with_paths("rom.fifo", "out.iso"));
    pollfd output{tool.out, POLLIN, 0};
    ASSERT_EQ(poll(&output, 1, 10000), 1) << "nothing printed while the tool waits";
    char first[8] = {};
    ASSERT_EQ(read(tool.out, first, sizeof first), ssize_t{sizeof first});
    EXPECT_EQ(std::string(first, sizeof first), "Quarlow ");
    write_file(scratch / "rom.fifo", rom);
    const auto result = wait_for_tool(tool);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));
}

TEST_F(Destinations, AClosedStandardOutputDoesNotEndTheRun) {
    const auto result = run(with_paths("rom.raw", "out.iso"), {.closed_output = true});
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));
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

TEST_F(Destinations, AFifoMadeAtTheNameMeanwhileIsRefusedWithoutWaitingForItsReader) {
    // While the new image takes its name the ending signals wait, so no open may wait then.
    fs::create_directory(scratch / "shim");
    auto tool = start_tool(
        scratch.path(), with_paths("rom.raw", "out.iso"),
        {.environment = shim_environment({"QUARLOW_SHIM_WAIT=copy_file_range",
                                          "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
    ASSERT_TRUE(wait_for_shim(scratch / "shim"));
    ASSERT_EQ(mkfifo((scratch / "out.iso").c_str(), 0600), 0);
    write_file(scratch / "shim" / "go", "");
    expect_failure(wait_for_tool(tool), "can't create out.iso\n",
                   "quarlow: out.iso: a file was made there while the image was written\n");
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"ipl.bin", "out.iso", "rom.raw", "shim"}));
}

TEST_F(Destinations, AnOpenThatFindsTheNameGoneLeavesNoFile) {
    write_file(scratch / "out.iso", "old image");
    fs::create_directory(scratch / "shim");
    auto tool = start_tool(
        scratch.path(), with_paths("rom.raw", "out.iso"),
        {.environment = shim_environment(
             {"QUARLOW_SHIM_WAIT=openat", "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
    ASSERT_TRUE(wait_for_shim(scratch / "shim"));
    fs::remove(scratch / "out.iso");
    write_file(scratch / "shim" / "go", "");
    expect_failure(wait_for_tool(tool), "can't create out.iso\n",
                   "quarlow: out.iso: it changed while it was being opened\n");
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"ipl.bin", "rom.raw", "shim"}));
}

TEST_F(Destinations, ANamedNewFileIsTheUsersAloneUntilItIsComplete) {
    // Without unnamed files, as through FUSE, the new file has a name while it is written.
    write_file(scratch / "kept.iso", "old image");
    fs::permissions(scratch / "kept.iso", fs::perms(0640));
    fs::create_directory(scratch / "shim");
    for (const char* destination : {"kept.iso", "new.iso"}) {
        SCOPED_TRACE(destination);
        fs::remove(scratch / "shim" / "waiting");
        fs::remove(scratch / "shim" / "go");
        auto tool = start_tool(
            scratch.path(), with_paths("rom.raw", destination),
            {.umask = 022,
             .environment = shim_environment({"QUARLOW_SHIM_FAIL=tmpfile:95,copy_file_range:38",
                                              "QUARLOW_SHIM_WAIT=write",
                                              "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
        ASSERT_TRUE(wait_for_shim(scratch / "shim"));
        int temporary = 0;
        for (const auto& name : list_folder(scratch.path())) {
            if (name.rfind(".quarlow-", 0) == 0) {
                ++temporary;
                EXPECT_EQ(status_of(scratch / name).st_mode & 07777, 0600u) << name;
            }
        }
        EXPECT_EQ(temporary, 1);
        write_file(scratch / "shim" / "go", "");
        expect_written(wait_for_tool(tool));
        EXPECT_TRUE(same_bytes(read_file(scratch / destination), example_image()));
    }
    EXPECT_EQ(status_of(scratch / "kept.iso").st_mode & 07777, 0640u);
    EXPECT_EQ(status_of(scratch / "new.iso").st_mode & 07777, 0644u);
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

TEST_F(Destinations, AFolderPathNearTheLimitAndAFolderSwappedMidwayChangeNothing) {
    // A path of 4088 bytes, less than PATH_MAX, beside which no longer name would fit. Only
    // the shell reaches it: from the test's folder on, it is longer than PATH_MAX.
    std::string folder;
    while (folder.size() + 200 < 4080) {
        folder += std::string(199, 'd') + "/";
    }
    folder += std::string(4080 - folder.size() - 1, 'e') + "/";
    const std::string deep = folder + "old.iso";
    ASSERT_LT(deep.size(), 4096u);
    ASSERT_EQ(run_shell(scratch.path(), "mkdir -p " + folder + " && echo old > " + deep), 0);
    expect_written(run(with_paths("rom.raw", deep)));
    ASSERT_EQ(run_shell(scratch.path(), "cp " + deep + " deep.iso && ls -A " + folder +
                                            " > listing && rm -r " + folder.substr(0, 199)),
              0);
    EXPECT_TRUE(same_bytes(read_file(scratch / "deep.iso"), example_image()));
    EXPECT_EQ(read_file(scratch / "listing"), "old.iso\n");

    // The folder link that named the destination points elsewhere before the replace.
    for (const char* name : {"a", "b"}) {
        fs::create_directory(scratch / name);
        write_file(scratch / name / "out.iso", "old image");
    }
    fs::create_directory_symlink("a", scratch / "current");
    fs::create_directory(scratch / "shim");
    auto tool = start_tool(
        scratch.path(), with_paths("rom.raw", "current/out.iso"),
        {.environment = shim_environment(
             {"QUARLOW_SHIM_WAIT=renameat", "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
    ASSERT_TRUE(wait_for_shim(scratch / "shim"));
    fs::create_directory_symlink("b", scratch / "next");
    fs::rename(scratch / "next", scratch / "current");
    write_file(scratch / "shim" / "go", "");
    expect_written(wait_for_tool(tool));
    EXPECT_TRUE(same_bytes(read_file(scratch / "a" / "out.iso"), example_image()));
    EXPECT_EQ(read_file(scratch / "b" / "out.iso"), "old image");
    EXPECT_EQ(list_folder(scratch / "a"), (std::vector<std::string>{"out.iso"}));
    EXPECT_EQ(list_folder(scratch / "b"), (std::vector<std::string>{"out.iso"}));
}

TEST_F(Destinations, ARegularFileIsReadToItsEndWhateverItsSizeSays) {
    // Its size reads as 0, yet it has bytes.
    std::ifstream version("/proc/version", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(version), {}};
    ASSERT_FALSE(bytes.empty());
    const auto result = run_tool(scratch.path(), with_paths("/proc/version", "out.iso"));
    EXPECT_EQ(result.status, 0);
    // Read whole first, its true size is what the warnings know.
    EXPECT_EQ(result.errors, "quarlow: warning: the blocks to load end at byte 14336, past the "
                             "end of the image, which holds 1 block after block 2\n");
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"),
                           expected_image(ipl, bytes, example_block, hello_field)));
}

TEST_F(Destinations, AFolderThatLetsNoNameGoIsWrittenInPlace) {
    // An append-only folder takes new names, but lets none be removed or renamed over.
    fs::create_directory(scratch / "log");
    write_file(scratch / "log" / "old.iso", "old image");
    if (run_program({"chattr", "+a", (scratch / "log").string()}) != 0) {
        GTEST_SKIP() << "chattr +a needs root and a file system with the flag (ext4, XFS)";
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
