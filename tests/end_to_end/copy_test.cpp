// The ROM copied by the system into a new image: the same bytes where the system refuses to
// copy, nothing left where the ROM fails, and shared blocks where the file system shares them.
#include "end_to_end/copy_fixture.hpp"

namespace {

using namespace quarlow_test;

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

} // namespace
