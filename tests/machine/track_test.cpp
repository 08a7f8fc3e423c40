// A track of many files: each at its sector after the ROM, in its blocks or its reservation, and
// the tables that say where, as a build reads them (ca65, a C compiler, a JSON reader) and as the
// program carries them in its own bytes.
// Here, the cases that change the machine for their time: mounts, kernel settings, other users'
// files (ctest -LE machine leaves them out).
#include "end_to_end/track_fixture.hpp"

namespace {

using namespace quarlow_test;

TEST_F(Tracks, TakeATableFileNamedInAnotherCaseWhereTheFolderIgnoresCase) {
    // The SD card of an FPGA console: exFAT through FUSE, which gives every case of a name an
    // identity of its own.
    fs::create_directory(scratch / "card");
    const LoopMount card(scratch / "card", "exfat", 16);
    if (!card.unavailable().empty()) {
        GTEST_SKIP() << card.unavailable() << " (Debian's exfat-fuse and exfatprogs)";
    }
    const fs::path folder = scratch / "card";
    const std::string program = rom_with_area(10000, 78);
    const std::string overlay = rom_with_area(3000, 79, 100, 2);
    write_file(folder / "ipl.bin", ipl);
    write_file(folder / "rom.raw", program);
    write_file(folder / "ov.bin", overlay);
    const auto result = run_tool(
        folder, call_of({"--add", "ov.bin", "--table-in", "OV.BIN", "--table-in", "Rom.Raw"}));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_NE(result.errors.find("the QRLTABLE area in ov.bin, at byte 100, lies in block 7"),
              std::string::npos)
        << result.errors;
    // The overlay at sector 7, 2 sectors, in both tables.
    std::string expected = program;
    expected.replace(1000, 30,
                     "QRLTABLE\4\1"s + "\0\0\0\0"s + "\0\0\0\0"s + "\x07\0\0\0"s + "\x02\0\0\0"s +
                         "\0\0\0\0"s);
    const std::string image = read_file(folder / "out.iso");
    EXPECT_EQ(image.substr(4096, expected.size()), expected);
    expected = overlay;
    expected.replace(100, 20,
                     "QRLTABLE\2\1"s + "\0\0"s + "\0\0"s + "\x07\0"s + "\x02\0"s + "\0\0"s);
    EXPECT_EQ(image.substr(7 * block, expected.size()), expected);
    EXPECT_EQ(read_file(folder / "ov.bin"), overlay);

    // Where the folder tells case apart, OV.BIN is another file.
    write_file(scratch / "ov.bin", overlay);
    write_file(scratch / "OV.BIN", overlay);
    expect_failure(run_tool(scratch.path(), call_of({"--add", "ov.bin", "--table-in", "OV.BIN"})),
                   "can't fill the table in OV.BIN\n",
                   "quarlow: OV.BIN: it is neither the ROM nor a file added with --add\n");
}

} // namespace
