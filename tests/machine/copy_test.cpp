// The ROM copied by the system into a new image: the same bytes where the system refuses to
// copy, nothing left where the ROM fails, and shared blocks where the file system shares them.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/copy_fixture.hpp"

namespace {

using namespace quarlow_test;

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
