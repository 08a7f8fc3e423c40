// The ROM copied by the system into a new image: the same bytes where the system refuses to
// copy, nothing left where the ROM fails, and shared blocks where the file system shares them.
#include "support/mount.hpp"
#include "support/tool_test.hpp"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

// A folder with a template of exactly the boot area and a ROM of more than one piece of the
// copy that is read and written, ending inside a block.
class Copies : public ToolTest {
protected:
    Copies() : ToolTest(test_bytes(4096, 31), test_bytes((300 << 10) + 1, 32)) {}
};

TEST_F(Copies, WhereTheSystemRefusesToCopyTheImageIsReadAndWritten) {
    for (const char* refusal : {"38", "18", "22", "95"}) { // ENOSYS, EXDEV, EINVAL, EOPNOTSUPP
        SCOPED_TRACE(refusal);
        fs::remove(scratch / "out.iso");
        const auto result =
            run(with_paths("rom.raw", "out.iso"),
                {.environment = shim_environment(
                     {std::string("QUARLOW_SHIM_FAIL=copy_file_range:") + refusal})});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(after_title(result.output), "");
        EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), example_image()));
    }
}

TEST_F(Copies, ARomThatFailsHalfwayLeavesTheOldImage) {
    write_file(scratch / "out.iso", "old image");
    // The system's copy fails as well, as it would on the same bad block.
    const auto result = run(
        with_paths("rom.raw", "out.iso"),
        {.environment = shim_environment({"QUARLOW_SHIM_FAIL=copy_file_range:5,read:5@100000"})});
    expect_failure(result, "can't read rom.raw\n", "quarlow: rom.raw: Input/output error\n");
    EXPECT_EQ(read_file(scratch / "out.iso"), "old image");
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"ipl.bin", "out.iso", "rom.raw"}));
}

// Whether every extent of the file from offset on is shared with another file.
bool shared_from(const fs::path& path, std::uint64_t offset, std::string& why) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        why = "cannot open " + path.string();
        return false;
    }
    constexpr unsigned most = 64;
    std::vector<unsigned char> room(sizeof(fiemap) + most * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(room.data());
    map->fm_start = offset;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = most;
    const bool mapped = ioctl(descriptor, FS_IOC_FIEMAP, map) == 0;
    close(descriptor);
    if (!mapped || map->fm_mapped_extents == 0) {
        why = "no extents mapped";
        return false;
    }
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0) {
            why = "extent " + std::to_string(i) + " at " +
                  std::to_string(map->fm_extents[i].fe_logical) + " is not shared";
            return false;
        }
    }
    return true;
}

TEST_F(Copies, OnAFileSystemThatSharesBlocksTheRomPartIsShared) {
    fs::create_directory(scratch / "xfs");
    // XFS needs 300 MiB at least; the file holding it is sparse.
    const LoopMount xfs(scratch / "xfs", "xfs", 320, {"-m", "reflink=1"});
    if (!xfs.unavailable().empty()) {
        GTEST_SKIP() << xfs.unavailable() << " (XFS with reflink, from Debian's xfsprogs)";
    }
    const std::string big_rom = test_bytes(4 << 20, 33);
    write_file(scratch / "xfs" / "ipl.bin", ipl);
    write_file(scratch / "xfs" / "rom.raw", big_rom);
    const auto result = run_tool(scratch / "xfs", with_paths("rom.raw", "out.iso"));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_TRUE(same_bytes(read_file(scratch / "xfs" / "out.iso"),
                           expected_image(ipl, big_rom, example_block, hello_field)));
    std::string why;
    EXPECT_TRUE(shared_from(scratch / "xfs" / "out.iso", 4096, why)) << why;
}

TEST_F(Copies, FilesAfterTheRomAreReadAndWrittenWhereTheSystemRefusesToCopy) {
    // The ROM's table area lies after the first pieces read; the file after it begins mid-block.
    std::string program = test_bytes(200000, 34);
    const std::string area = std::string("QRLTABLE\1") + std::string(6, '\0');
    program.replace(150001, area.size(), area);
    write_file(scratch / "game.raw", program);
    const std::string overlay = test_bytes(5000, 35);
    write_file(scratch / "overlay.bin", overlay);
    std::string expected = expected_image(ipl, program, example_block, hello_field) + overlay;
    expected.replace(4096 + 150001 + 9, 6, std::string("\1\0\0\x64\x03\0", 6));
    expected.resize(expected.size() + 2048 * 3 - overlay.size(), '\0');
    for (const char* refusal : {"", "38"}) {
        SCOPED_TRACE(refusal);
        fs::remove(scratch / "out.iso");
        auto arguments = with_paths("game.raw", "out.iso");
        arguments.insert(arguments.begin(), {"--add", "overlay.bin", "--table-in", "game.raw"});
        const auto environment =
            *refusal == '\0'
                ? std::vector<std::string>{}
                : shim_environment({std::string("QUARLOW_SHIM_FAIL=copy_file_range:") + refusal});
        const auto result = run_tool(scratch.path(), arguments, {.environment = environment});
        EXPECT_EQ(result.status, 0);
        // Past the 5 blocks loaded, as a program that reads its table itself has it.
        EXPECT_EQ(result.errors,
                  "quarlow: warning: the QRLTABLE area in game.raw, at byte 150001, lies in block "
                  "75 of the track, past the 5 blocks that the boot loader loads from block 2: "
                  "the program will not find it in memory after the boot unless it reads that "
                  "block itself\n");
        EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), expected));
    }
}

TEST_F(Copies, OnAFileSystemThatSharesBlocksEveryFileOnABlockOfItsOwnIsShared) {
    fs::create_directory(scratch / "xfs");
    const LoopMount xfs(scratch / "xfs", "xfs", 320, {"-m", "reflink=1"});
    if (!xfs.unavailable().empty()) {
        GTEST_SKIP() << xfs.unavailable() << " (XFS with reflink, from Debian's xfsprogs)";
    }
    // Files of whole blocks of the file system's 4096 bytes, each beginning on one.
    write_file(scratch / "xfs" / "ipl.bin", ipl);
    std::string expected = ipl.substr(0, 4096);
    std::vector<std::string> arguments;
    for (unsigned i = 0; i < 4; ++i) {
        const std::string name = "file" + std::to_string(i) + ".bin";
        const std::string bytes = test_bytes((1 + i) << 20, 40 + i);
        write_file(scratch / "xfs" / name, bytes);
        if (i > 0) {
            arguments.insert(arguments.end(), {"--add", name});
        }
        expected += bytes;
    }
    const auto call = with_paths("file0.bin", "out.iso");
    arguments.insert(arguments.end(), call.begin(), call.end());
    const auto result = run_tool(scratch / "xfs", arguments);
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string image = read_file(scratch / "xfs" / "out.iso");
    EXPECT_EQ(image.size(), expected.size());
    EXPECT_EQ(image.substr(4096), expected.substr(4096));
    std::string why;
    EXPECT_TRUE(shared_from(scratch / "xfs" / "out.iso", 4096, why)) << why;
}

} // namespace
