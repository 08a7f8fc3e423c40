// Real faults of the files the tool is handed: full devices, size limits, folders and FIFOs
// where files belong, links, modes and memory.
#include "support/tool_test.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

#if defined(_WIN32)
// What the test needs and Windows lacks; the test is skipped there with the reason.
#define NEEDS_POSIX(what) GTEST_SKIP() << "Windows has no " what
#else
// Expands to a statement that does nothing, so a call ends in a semicolon on either platform. On
// Windows GTEST_SKIP returns from the test body, so the call has to come before any step that
// needs the feature.
#define NEEDS_POSIX(what) static_cast<void>(0)
#endif

// Follows links and gives the bits as a plain number, to be compared with an octal literal such as
// 0640u.
unsigned mode_of(const fs::path& path) {
    return static_cast<unsigned>(fs::status(path).permissions());
}

bool make_fifo(const fs::path& path) {
#if defined(_WIN32)
    static_cast<void>(path);
    return false;
#else
    return mkfifo(path.c_str(), 0600) == 0;
#endif
}

// A folder with a template of exactly the boot area and a 1 MiB ROM.
class Faults : public ToolTest {
protected:
    Faults() : ToolTest(test_bytes(4096, 3), test_bytes(1 << 20, 4)) {}
};

TEST_F(Faults, AFullDeviceIsAWriteFailure) {
    NEEDS_POSIX("/dev/full");
    // /dev/full can be opened for writing but refuses the data with ENOSPC, so the message is
    // about writing and not about creating.
    expect_failure(run(with_paths("rom.raw", "/dev/full")), "can't write /dev/full\n");
}

TEST_F(Faults, AFailedWriteLeavesTheDestinationAsItWas) {
    NEEDS_POSIX("file-size limit (RLIMIT_FSIZE)");
    // The limit lets the template and ROM stand but stops the image part of the way.
    const ToolLimits limits{.file_size = rom.size() + 1000};
    // The boot area and ROM need 4096 + 1048576 = 1052672 bytes, and the limit is 1049576. The
    // first destination is the ROM itself, which must outlive the failure; the second does not
    // exist beforehand, so no part of it may remain.
    for (const std::string destination : {"rom.raw", "new.iso"}) {
        SCOPED_TRACE(destination);
        expect_failure(run(with_paths("rom.raw", destination), limits),
                       "can't write " + destination + "\n");
        EXPECT_TRUE(read_file(scratch / "rom.raw") == rom) << "the ROM survives";
        EXPECT_EQ(list_folder(scratch.path()), (std::vector<std::string>{"ipl.bin", "rom.raw"}));
    }
}

TEST_F(Faults, AFolderCannotBeReadAsAnInput) {
#if defined(_WIN32)
    // Windows does not open a folder as a file at all.
    const std::string rom_message = "folder.raw not found\n";
    const std::string template_message = "ipl.bin not found\n";
#else
    // POSIX lets a folder be opened for reading and fails only at the read, so the message differs
    // from that of a missing file.
    const std::string rom_message = "can't read folder.raw\n";
    const std::string template_message = "can't read ipl.bin\n";
#endif
    fs::create_directory(scratch / "folder.raw");
    expect_failure(run(with_paths("folder.raw", "out.iso")), rom_message);

    // The file has to go first, since a folder can't be created under a name that a file holds.
    fs::remove(scratch / "ipl.bin");
    fs::create_directory(scratch / "ipl.bin");
    expect_failure(run(with_paths("rom.raw", "out.iso")), template_message);
    EXPECT_FALSE(fs::exists(scratch / "out.iso"));
}

TEST_F(Faults, AFolderOrNothingCannotBeCreatedAsTheOutput) {
    fs::create_directory(scratch / "folder.iso");
    // A folder, the same folder with a trailing slash, and a path that goes through a regular file
    // as if it were a folder.
    for (const std::string destination : {"folder.iso", "folder.iso/", "rom.raw/x.iso"}) {
        SCOPED_TRACE(destination);
        expect_failure(run(with_paths("rom.raw", destination)),
                       "can't create " + destination + "\n");
        EXPECT_TRUE(fs::is_empty(scratch / "folder.iso"));
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"folder.iso", "ipl.bin", "rom.raw"}));
    }
}

TEST_F(Faults, AFifoRomIsReadToItsEnd) {
    NEEDS_POSIX("FIFOs");
    // Larger than the first room for a ROM of unknown size, so the buffer has to grow.
    const std::string streamed = test_bytes((3 << 20) + 17, 5);
    // An assertion that ends the test here: without the FIFO, the writer below would not be
    // feeding a pipe.
    ASSERT_TRUE(make_fifo(scratch / "rom.fifo"));
    // Opening a FIFO waits for its other end, so the writer needs a thread of its own, started
    // before the tool runs.
    std::thread writer([&] { write_file(scratch / "rom.fifo", streamed); });
    const auto result = run(with_paths("rom.fifo", "out.iso"));
    writer.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(after_title(result.output), "");
    EXPECT_TRUE(read_file(scratch / "out.iso") ==
                expected_image(ipl, streamed, example_block, hello_field));
}

TEST_F(Faults, ALinkStaysALinkAndItsTargetIsReplaced) {
    NEEDS_POSIX("symbolic links without a privilege");
    fs::create_directory(scratch / "real");
    write_file(scratch / "real" / "old.iso", "old");
    fs::create_symlink("real/old.iso", scratch / "old-link.iso");
    fs::create_symlink("real/new.iso", scratch / "new-link.iso"); // points at nothing yet
    for (const std::string link : {"old-link.iso", "new-link.iso"}) {
        SCOPED_TRACE(link);
        // The link's text is relative to the folder that holds it, here the scratch folder, so
        // joining the two below reaches the target without going through the link.
        const auto target = fs::read_symlink(scratch / link);
        EXPECT_EQ(run(with_paths("rom.raw", link)).status, 0);
        EXPECT_TRUE(fs::is_symlink(scratch / link));
        EXPECT_EQ(fs::read_symlink(scratch / link), target);
        EXPECT_TRUE(read_file(scratch.path() / target) == example_image());
    }
    // The dangling link had its target created, and no other file is left beside the targets.
    EXPECT_EQ(list_folder(scratch / "real"), (std::vector<std::string>{"new.iso", "old.iso"}));
}

TEST_F(Faults, ModesAreThoseOfAnOrdinaryCreateOrOfTheFileReplaced) {
    NEEDS_POSIX("umask or permission bits");
    write_file(scratch / "kept.iso", "old");
    // A mode that the umask below would change: 0604 without the bits of 027 is 0600, so finding
    // 0604 afterwards shows it was kept.
    fs::permissions(scratch / "kept.iso", static_cast<fs::perms>(0604));
    const ToolLimits limits{.umask = 027};
    EXPECT_EQ(run(with_paths("rom.raw", "kept.iso"), limits).status, 0);
    EXPECT_EQ(run(with_paths("rom.raw", "new.iso"), limits).status, 0);
    EXPECT_EQ(mode_of(scratch / "kept.iso"), 0604u);
    // An ordinary create asks for 0666, and the umask 027 leaves 0640 of it.
    EXPECT_EQ(mode_of(scratch / "new.iso"), 0640u);
    EXPECT_TRUE(read_file(scratch / "kept.iso") == example_image());
}

TEST_F(Faults, WritesIntoTheDestinationWhenNoFileCanBeMadeBesideIt) {
    NEEDS_POSIX("room for a 250-byte name in a 260-character path");
    // A name this long leaves no room for a longer one beside it in the same folder.
    const std::string longest(250, 'n');
    // File names are commonly limited to 255 bytes, so a suffix of more than five is refused.
    EXPECT_EQ(run(with_paths("rom.raw", longest)).status, 0);
    EXPECT_TRUE(read_file(scratch / longest) == example_image());
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"ipl.bin", longest, "rom.raw"}));
}

TEST_F(Faults, WritesIntoADestinationThatIsNoRegularFile) {
#if defined(_WIN32)
    const std::string null_device = "NUL";
#else
    const std::string null_device = "/dev/null";
    EXPECT_TRUE(fs::is_character_file(null_device));
#endif
    EXPECT_EQ(run(with_paths("rom.raw", null_device)).status, 0);
    EXPECT_EQ(list_folder(scratch.path()), (std::vector<std::string>{"ipl.bin", "rom.raw"}));
}

TEST_F(Faults, ARomTooLargeForMemoryIsReported) {
    NEEDS_POSIX("address-space limit (RLIMIT_AS)");
#if defined(QUARLOW_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    { std::ofstream sparse(scratch / "huge.raw", std::ios::binary); }
    // Lengthening the empty file gives it a size of 4 GiB with hardly any disk space used, four
    // times the address space allowed below. The shift is done in uintmax_t because the result
    // would overflow a 32-bit int.
    fs::resize_file(scratch / "huge.raw", std::uintmax_t{4} << 30);
    const ToolLimits limits{.address_space = std::uint64_t{1} << 30};
    expect_failure(run(with_paths("huge.raw", "out.iso"), limits),
                   "not enough memory for huge.raw\n");
    EXPECT_FALSE(fs::exists(scratch / "out.iso"));
#endif
}

} // namespace
