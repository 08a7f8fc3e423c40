// Every read has a bound, met where the input stops being what it should be: a list is text of
// lines, refused at its first zero byte, at a line longer than any word and where a call's lists
// hold more than any build's; a ROM or an added file that goes on past the largest disc is
// refused there, whether it says its size, is a stream that never ends or grows while it is
// copied; quarlow-info looks through no track longer than the largest disc, and quarlow-disc
// through the first chunks of a WAV file alone. Each is shown under a memory limit, or at a size,
// that a read without its bound would not get past. POSIX alone: /dev/zero, the shell's pipes,
// sparse files and the call shim.
#include "support/tool_test.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

constexpr std::uint64_t largest_disc = 450000 * std::uint64_t{2048};
const std::string endless_line = " is longer than any disc (921600000 bytes)\n";
const std::string endless_reason = ": it goes on past the 450000 blocks of the largest disc\n";

// A limit on the memory a run may map, as `ulimit -v` sets it, in KiB for the shell; none under
// the sanitizers, which map far more for themselves.
#if defined(QUARLOW_SANITIZED)
constexpr std::uint64_t no_limit = 0;
std::uint64_t memory_limit(std::uint64_t) {
    return no_limit;
}
#else
std::uint64_t memory_limit(std::uint64_t bytes) {
    return bytes;
}
#endif

// A file of size bytes that holds none: all of it a hole.
void make_sparse(const fs::path& path, std::uint64_t size) {
    { std::ofstream file(path, std::ios::binary); }
    fs::resize_file(path, size);
}

class Bounds : public ToolTest {
protected:
    Bounds() : ToolTest(test_bytes(4096, 91), test_bytes(10000, 92)) {}

    // A command line run by the shell in the folder, its standard output and error as a tool's,
    // under the memory limit where there is one.
    ToolRun shell(const std::string& command, std::uint64_t limit) {
        const std::string ulimit =
            limit != 0 ? "ulimit -v " + std::to_string(limit >> 10) + " && " : "";
        ToolRun run;
        run.status = run_shell(scratch.path(), "(" + ulimit + command + ") >out.txt 2>err.txt");
        run.output = read_file(scratch / "out.txt");
        run.errors = read_file(scratch / "err.txt");
        fs::remove(scratch / "out.txt");
        fs::remove(scratch / "err.txt");
        return run;
    }
};

const std::string values = " 5 4000 4070 0 1 2 3 4 HELLO";

TEST_F(Bounds, AListIsRefusedWhereItStopsBeingOneAndItsMemoryStaysSmall) {
    // Three lists of 3 MiB each, only the first two of them read; and lines at a word's bound
    // and one past it.
    std::string strict;
    while (strict.size() < (std::size_t{3} << 20)) {
        strict += "--strict\n";
    }
    write_file(scratch / "strict.txt", strict);
    const std::string longest(8192 - 6, 'a');
    write_file(scratch / "longest.txt", "--add=" + longest + "\n");
    write_file(scratch / "longer.txt", "--strict\n--add=" + longest + "a\n");
    const std::vector<std::string> before = list_folder(scratch.path());
    struct Case {
        const char* what;
        std::string command;
        std::string line;
        std::string reason;
    };
    const Case cases[] = {
        {"a list of zero bytes", "quarlow @/dev/zero rom.raw x.iso" + values,
         "can't read /dev/zero\n",
         "quarlow: /dev/zero: line 1 holds a zero byte, which no word of a call can\n"},
        {"a zero byte after a line, in a stream that never ends",
         "{ printf -- '--strict\\n'; cat /dev/zero; } | quarlow @/dev/stdin rom.raw x.iso" + values,
         "can't read /dev/stdin\n",
         "quarlow: /dev/stdin: line 2 holds a zero byte, which no word of a call can\n"},
        {"lines that never end", "yes -- --add=a.bin | quarlow @/dev/stdin --table x.inc",
         "can't read /dev/stdin\n",
         "quarlow: /dev/stdin: it goes on past 4194304 bytes, the most that the lists of a call "
         "hold together\n"},
        {"a line that never ends", "yes | tr -d '\\n' | quarlow @/dev/stdin --table x.inc",
         "can't read /dev/stdin\n",
         "quarlow: /dev/stdin: line 1 has more than 8192 bytes, more than a word of a call\n"},
        {"lists that hold more together than a call's",
         "quarlow @strict.txt @strict.txt @strict.txt --table x.inc", "can't read strict.txt\n",
         "quarlow: strict.txt: it goes on past 4194304 bytes, the most that the lists of a call "
         "hold together\n"},
        {"a line one past a word's bound", "quarlow @longer.txt --table x.inc",
         "can't read longer.txt\n",
         "quarlow: longer.txt: line 2 has more than 8192 bytes, more than a word of a call\n"},
        // The longest line is a word: the file it names is what fails.
        {"a line at a word's bound", "quarlow --reserve=5 @longest.txt --table x.inc",
         longest + " not found\n", "quarlow: " + longest + ": File name too long\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = shell(c.command, memory_limit(std::uint64_t{256} << 20));
        expect_failure(result, c.line, c.reason);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
}

TEST_F(Bounds, AFilePastTheLargestDiscIsRefusedThereWhateverItIs) {
    // One byte past the largest disc, in a file that holds none of them.
    make_sparse(scratch / "huge.bin", largest_disc + 1);
    fs::create_directory(scratch / "tmp");
    const std::vector<std::string> before = list_folder(scratch.path());
    // A stream is held in memory as it is read up to 64 MiB, and past them in a scratch file in
    // TMPDIR, which leaves nothing there; a file that says its size is refused before a byte is
    // read. Either in memory that does not grow with it.
    const std::uint64_t streams = memory_limit(std::uint64_t{256} << 20);
    const std::uint64_t sized = memory_limit(std::uint64_t{256} << 20);
    struct Case {
        const char* what;
        std::string command;
        std::uint64_t limit;
        std::string file;
    };
    const Case cases[] = {
        {"a ROM of zero bytes that never ends", "quarlow /dev/zero x.iso" + values, streams,
         "/dev/zero"},
        {"an added file from a pipe that never ends",
         "yes | quarlow --add /dev/stdin rom.raw x.iso" + values, streams, "/dev/stdin"},
        {"a ROM that says its size", "quarlow huge.bin /dev/null" + values, sized, "huge.bin"},
        {"an added file that says its size", "quarlow --add huge.bin rom.raw /dev/null" + values,
         sized, "huge.bin"},
        {"an added file that says its size, for tables alone",
         "quarlow --reserve 5 --add huge.bin --table x.inc", sized, "huge.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(shell("export TMPDIR=tmp; " + c.command, c.limit), c.file + endless_line,
                       "quarlow: " + c.file + endless_reason);
        EXPECT_EQ(list_folder(scratch.path()), before);
        EXPECT_EQ(list_folder(scratch / "tmp"), std::vector<std::string>{});
    }
    // The largest disc's bytes, no more, are a file it takes; the track they are on is too long.
    fs::resize_file(scratch / "huge.bin", largest_disc);
    const auto taken = run_tool(scratch.path(), {"--add", "huge.bin", "rom.raw", "/dev/null", "5",
                                                 "4000", "4070", "0", "1", "2", "3", "4", "HELLO"});
    expect_failure(taken, "can't place huge.bin\n",
                   "quarlow: huge.bin: with it the track takes 450007 blocks, more than the "
                   "450000 of the largest disc\n");
}

TEST_F(Bounds, AStreamPastWhatMemoryKeepsMakesTheSameImageInMemoryThatDoesNotGrow) {
    // A ROM of 100 MiB with its table area past the first 64 MiB, and an overlay of 70 MiB, read
    // as streams: their bytes past 64 MiB in scratch files in TMPDIR, which leave nothing there.
    std::string program = test_bytes(std::size_t{100} << 20, 94);
    const std::string area = std::string("QRLTABLE\2") + std::string(11, '\0');
    program.replace(std::size_t{70} << 20, area.size(), area);
    write_file(scratch / "game.raw", program);
    write_file(scratch / "overlay.bin", test_bytes(std::size_t{70} << 20, 95));
    fs::create_directory(scratch / "tmp");
    const std::string call = " 5 4000 4070 0 1 2 3 4 HELLO";
    ASSERT_EQ(
        shell("quarlow --add overlay.bin --table-in game.raw game.raw whole.iso" + call, 0).status,
        0);
    const std::string image = read_file(scratch / "whole.iso");
    struct Case {
        const char* what;
        std::string command;
    };
    const Case cases[] = {
        {"a ROM from a pipe",
         "cat game.raw | quarlow --add overlay.bin --table-in /dev/stdin /dev/stdin out.iso" +
             call},
        {"an added file from a pipe, and the ROM from a FIFO",
         "mkfifo rom.fifo && { cat game.raw > rom.fifo & } && cat overlay.bin | quarlow --add "
         "/dev/stdin --table-in rom.fifo rom.fifo out.iso" +
             call + " && rm rom.fifo"},
        {"into a pipe",
         "cat game.raw | quarlow --add overlay.bin --table-in /dev/stdin /dev/stdin /dev/stdout" +
             call + " > out.iso"},
    };
    // Where no scratch file can be made, the stream is refused with where it was to be.
    expect_failure(shell("cat game.raw | TMPDIR=missing quarlow /dev/stdin out.iso" + call, 0),
                   "can't read /dev/stdin\n",
                   "quarlow: /dev/stdin: its bytes past 64 MiB are kept in a scratch file in "
                   "missing, which failed: No such file or directory (TMPDIR chooses the "
                   "folder)\n");
    EXPECT_FALSE(fs::exists(scratch / "out.iso"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto made =
            shell("export TMPDIR=tmp; " + c.command, memory_limit(std::uint64_t{256} << 20));
        EXPECT_EQ(made.status, 0) << made.errors;
        EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"), image));
        EXPECT_EQ(list_folder(scratch / "tmp"), std::vector<std::string>{});
        fs::remove(scratch / "out.iso");
    }
}

TEST_F(Bounds, ATrackPastTheLargestDiscIsRefusedAsEachFileIs) {
    // Files that no disc takes together, all of them holes: a ROM of the largest disc's blocks,
    // which the boot area's two take past it, and two added files whose sum passes it.
    make_sparse(scratch / "whole.raw", largest_disc);
    make_sparse(scratch / "first.bin", std::uint64_t{300000} * 2048);
    make_sparse(scratch / "second.bin", std::uint64_t{150000} * 2048);
    const std::vector<std::string> before = list_folder(scratch.path());
    const std::string past = ": with it the track takes ";
    const std::string largest = " blocks, more than the 450000 of the largest disc\n";
    struct Case {
        const char* what;
        std::string command;
        std::string file;
        std::string blocks;
    };
    const Case cases[] = {
        {"a ROM of the largest disc's blocks", "quarlow whole.raw x.iso" + values, "whole.raw",
         "450002"},
        {"the same into a device", "quarlow whole.raw /dev/null" + values, "whole.raw", "450002"},
        {"two added files", "quarlow --add first.bin --add second.bin rom.raw x.iso" + values,
         "second.bin", "450007"},
        {"two added files, for tables alone",
         "quarlow --reserve 5 --add first.bin --add second.bin --table x.inc", "second.bin",
         "450007"},
        {"a reservation", "quarlow --reserve 5 --add rom.raw --reserve 449994 --table x.inc",
         "rom.raw", "450001"},
        {"the ROM's reservation, for tables alone", "quarlow --reserve 449999 --table x.inc",
         "the ROM", "450001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_failure(shell(c.command, memory_limit(std::uint64_t{256} << 20)),
                       "can't place " + c.file + "\n",
                       "quarlow: " + c.file + past + c.blocks + largest);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    // A track of the largest disc's blocks, no more, is taken, with the warning of the 80-minute
    // disc.
    fs::resize_file(scratch / "second.bin", std::uint64_t{150000 - 7} * 2048);
    for (const std::string output : {"/dev/null", "x.inc"}) {
        SCOPED_TRACE(output);
        const std::vector<std::string> call =
            output == "x.inc"
                ? std::vector<std::string>{"--reserve", "5",          "--add",   "first.bin",
                                           "--add",     "second.bin", "--table", "x.inc"}
                : std::vector<std::string>{"--add", "first.bin", "--add", "second.bin", "rom.raw",
                                           output,  "5",         "4000",  "4070",       "0",
                                           "1",     "2",         "3",     "4",          "HELLO"};
        const auto taken = run_tool(scratch.path(), call);
        EXPECT_EQ(taken.status, 0) << taken.errors;
        EXPECT_EQ(taken.errors, "quarlow: warning: the image has 450000 blocks, more than the "
                                "360000 of data an 80-minute disc holds\n");
    }
}

TEST_F(Bounds, ARomThatGrowsPastTheLargestDiscWhileItIsCopiedIsRefusedThere) {
    // Grown past the largest disc, and to the largest disc's bytes, which the boot area's two
    // blocks take past it.
    struct Growth {
        std::uint64_t size;
        std::string line;
        std::string reason;
    };
    const Growth growths[] = {
        {std::uint64_t{2} << 30, "growing.raw" + endless_line,
         "quarlow: growing.raw" + endless_reason},
        {largest_disc, "can't place growing.raw\n",
         "quarlow: growing.raw: it grew while it was copied, and with it the track takes more than "
         "the 450000 blocks of the largest disc\n"},
    };
    for (const Growth& growth : growths) {
        SCOPED_TRACE(growth.size);
        write_file(scratch / "growing.raw", test_bytes(100000, 93));
        const Scratch held;
        // Held in the system's copy of the ROM, which then has grown, all of it a hole.
        auto tool = start_tool(
            scratch.path(), with_paths("growing.raw", "/dev/null"),
            {.address_space = memory_limit(std::uint64_t{256} << 20),
             .environment = shim_environment({"QUARLOW_SHIM_WAIT=copy_file_range",
                                              "QUARLOW_SHIM_DIR=" + held.path().string()})});
        ASSERT_TRUE(wait_for_shim(held.path()));
        fs::resize_file(scratch / "growing.raw", growth.size);
        write_file(held / "go", "");
        expect_failure(wait_for_tool(tool), growth.line, growth.reason);
    }
}

TEST_F(Bounds, QuarlowInfoLooksThroughNoTrackLongerThanTheLargestDisc) {
    // A data image and a track past the largest disc, all of them holes after the boot area, so
    // that a look through them for their last blocks of zeros would read gigabytes.
    ASSERT_EQ(run(with_paths("rom.raw", "game.iso")).status, 0);
    fs::copy_file(scratch / "game.iso", scratch / "huge.iso");
    fs::resize_file(scratch / "huge.iso", std::uintmax_t{2} << 30);
    write_file(scratch / "huge.cue", "FILE \"huge.iso\" BINARY\n  TRACK 01 MODE1/2048\n"
                                     "    INDEX 01 00:00:00\n");
    write_file(scratch / "huge.toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"huge.iso\"\n");
    // No track of raw sectors is as long either.
    make_sparse(scratch / "huge (Track 02).bin", 450001 * std::uint64_t{2352});
    for (const char* image : {"huge.iso", "huge.cue", "huge.toc", "huge (Track 02).bin"}) {
        SCOPED_TRACE(image);
        const auto result = run_info_tool(scratch.path(), {image});
        const std::string file = std::string(image).ends_with(".bin") ? image : "huge.iso";
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, file + endless_line);
        EXPECT_EQ(result.errors, "quarlow-info: " + file + endless_reason);
    }
    // The largest disc's blocks, no more, are read.
    fs::resize_file(scratch / "huge.iso", largest_disc);
    const auto largest = run_info_tool(scratch.path(), {"huge.iso"});
    EXPECT_EQ(largest.status, 0) << largest.errors;
    EXPECT_NE(largest.output.find("size          921600000 bytes, 450000 whole blocks"),
              std::string::npos)
        << largest.output;
}

TEST_F(Bounds, QuarlowDiscLooksThroughTheFirstChunksOfAWavFileAlone) {
    ASSERT_EQ(run(with_paths("rom.raw", "game.iso")).status, 0);
    // A WAV file's header, then 64 MiB of zeros: chunks of no bytes, 8 bytes each.
    write_file(scratch / "zeros.wav", std::string("RIFF\0\0\0\0WAVE", 12));
    fs::resize_file(scratch / "zeros.wav", std::uintmax_t{64} << 20);
    const std::vector<std::string> before = list_folder(scratch.path());
    const auto result = run_disc_tool(scratch.path(), {"d.cue", "game.iso", "zeros.wav"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "zeros.wav is no CD audio\n");
    EXPECT_EQ(result.errors,
              "quarlow-disc: zeros.wav: it is a WAV file without a format chunk in its first 1024 "
              "chunks; CD audio is 16-bit stereo PCM at 44,100 Hz, as this makes it: sox "
              "'zeros.wav' -r 44100 -b 16 -c 2 'zeros-cd.wav'\n");
    EXPECT_EQ(list_folder(scratch.path()), before);
}

} // namespace
