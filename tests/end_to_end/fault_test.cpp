// Real faults of the files the tool is handed: full devices, size limits, folders and FIFOs
// where files belong, links, modes and memory.
#include "end_to_end/fault_fixture.hpp"

namespace {

using namespace quarlow_test;

TEST_F(Faults, AFullDeviceIsAWriteFailure) {
    NEEDS_POSIX("/dev/full");
    expect_failure(run(with_paths("rom.raw", "/dev/full")), "can't write /dev/full\n",
                   "quarlow: /dev/full: No space left on device\n");
}

TEST_F(Faults, AFileSizeLimitFailsTheWriteAndLeavesNoFile) {
    NEEDS_POSIX("file-size limit (RLIMIT_FSIZE)");
    // The limit lets the template, the ROM and an old image stand but stops the image part of
    // the way. At its default, the file-size signal would end the tool in the middle of the
    // write.
    const std::string old_image = test_bytes(rom.size(), 9);
    write_file(scratch / "old.iso", old_image);
    for (const bool ignored : {true, false}) {
        for (const std::string destination : {"old.iso", "new.iso"}) {
            SCOPED_TRACE(destination + (ignored ? ", SIGXFSZ ignored" : ", SIGXFSZ at default"));
            const ToolLimits limits{.file_size = rom.size() + 1000,
                                    .ignore_file_size_signal = ignored};
            expect_failure(run(with_paths("rom.raw", destination), limits),
                           "can't write " + destination + "\n",
                           "quarlow: " + destination + ": File too large\n");
            EXPECT_TRUE(same_bytes(read_file(scratch / "old.iso"), old_image));
            EXPECT_EQ(list_folder(scratch.path()),
                      (std::vector<std::string>{"ipl.bin", "old.iso", "rom.raw"}));
        }
    }
}

TEST_F(Faults, AFolderCannotBeReadAsAnInput) {
#if defined(_WIN32)
    // Windows does not open a folder as a file at all.
    const std::string rom_message = "folder.raw not found\n";
    const std::string template_message = "ipl.bin not found\n";
    const std::string reason = "Permission denied\n";
#else
    const std::string rom_message = "can't read folder.raw\n";
    const std::string template_message = "can't read ipl.bin\n";
    const std::string reason = "Is a directory\n";
#endif
    fs::create_directory(scratch / "folder.raw");
    expect_failure(run(with_paths("folder.raw", "out.iso")), rom_message,
                   "quarlow: folder.raw: " + reason);

    fs::remove(scratch / "ipl.bin");
    fs::create_directory(scratch / "ipl.bin");
    expect_failure(run(with_paths("rom.raw", "out.iso")), template_message,
                   "quarlow: ipl.bin: " + reason);
    EXPECT_FALSE(fs::exists(scratch / "out.iso"));
}

TEST_F(Faults, AFolderOrNothingCannotBeCreatedAsTheOutput) {
    fs::create_directory(scratch / "folder.iso");
    const std::pair<std::string, std::string> cases[] = {
        {"folder.iso", "Is a directory"},
        {"folder.iso/", "Is a directory"},
        {"rom.raw/", "Is a directory"}, // as a shell's `>` says of a file named as a folder
#if defined(_WIN32)
        {"rom.raw/x.iso", "No such file or directory"},
#else
        {"rom.raw/x.iso", "Not a directory"},
#endif
    };
    for (const auto& [destination, reason] : cases) {
        SCOPED_TRACE(destination);
        expect_failure(run(with_paths("rom.raw", destination)),
                       "can't create " + destination + "\n",
                       "quarlow: " + destination + ": " + reason + "\n");
        EXPECT_TRUE(fs::is_empty(scratch / "folder.iso"));
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"folder.iso", "ipl.bin", "rom.raw"}));
    }
}

TEST_F(Faults, AFifoRomIsReadToItsEnd) {
    NEEDS_POSIX("FIFOs");
    // Larger than the first room for a ROM of unknown size, so the buffer has to grow.
    const std::string streamed = test_bytes((3 << 20) + 17, 5);
    ASSERT_TRUE(make_fifo(scratch / "rom.fifo"));
    std::thread writer([&] { write_file(scratch / "rom.fifo", streamed); });
    const auto result = run(with_paths("rom.fifo", "out.iso"));
    writer.join();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(after_title(result.output), "");
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"),
                           expected_image(ipl, streamed, example_block, hello_field)));
}

TEST_F(Faults, ALinkStaysALinkAndItsTargetIsReplaced) {
    NEEDS_POSIX("symbolic links without a privilege");
    fs::create_directory(scratch / "real");
    write_file(scratch / "real" / "old.iso", "old");
    fs::create_symlink("real/old.iso", scratch / "old-link.iso");
    fs::create_symlink("real/new.iso", scratch / "new-link.iso"); // points at nothing yet
    for (const std::string link : {"old-link.iso", "new-link.iso"}) {
        SCOPED_TRACE(link);
        const auto target = fs::read_symlink(scratch / link);
        EXPECT_EQ(run(with_paths("rom.raw", link)).status, 0);
        EXPECT_TRUE(fs::is_symlink(scratch / link));
        EXPECT_EQ(fs::read_symlink(scratch / link), target);
        EXPECT_TRUE(same_bytes(read_file(scratch.path() / target), example_image()));
    }
    EXPECT_EQ(list_folder(scratch / "real"), (std::vector<std::string>{"new.iso", "old.iso"}));
}

TEST_F(Faults, ModesAreThoseOfAnOrdinaryCreateOrOfTheFileReplaced) {
    NEEDS_POSIX("umask or permission bits");
    write_file(scratch / "kept.iso", "old");
    fs::permissions(scratch / "kept.iso", static_cast<fs::perms>(0604));
    const ToolLimits limits{.umask = 027};
    EXPECT_EQ(run(with_paths("rom.raw", "kept.iso"), limits).status, 0);
    EXPECT_EQ(run(with_paths("rom.raw", "new.iso"), limits).status, 0);
    EXPECT_EQ(mode_of(scratch / "kept.iso"), 0604u);
    EXPECT_EQ(mode_of(scratch / "new.iso"), 0640u);
    EXPECT_TRUE(same_bytes(read_file(scratch / "kept.iso"), example_image()));
}

TEST_F(Faults, ALongNameIsReplacedWholeToo) {
    NEEDS_POSIX("room for a 250-byte name in a 260-character path");
    // A name this long leaves no room for a longer one beside it in the same folder.
    const std::string longest(250, 'n');
    write_file(scratch / longest, "old image");
    // A second name for the old image shows whether the new one went into a file of its own.
    fs::create_hard_link(scratch / longest, scratch / "alias");
    const std::vector<std::string> files{"alias", "ipl.bin", longest, "rom.raw"};

    expect_failure(run(with_paths("rom.raw", longest), {.file_size = rom.size() + 1000}),
                   "can't write " + longest + "\n", "quarlow: " + longest + ": File too large\n");
    EXPECT_TRUE(same_bytes(read_file(scratch / longest), "old image"));
    EXPECT_EQ(list_folder(scratch.path()), files);

    EXPECT_EQ(run(with_paths("rom.raw", longest)).status, 0);
    EXPECT_TRUE(same_bytes(read_file(scratch / longest), example_image()));
    EXPECT_TRUE(same_bytes(read_file(scratch / "alias"), "old image"));
    EXPECT_EQ(list_folder(scratch.path()), files);
}

struct InPlaceCase {
    const char* what;
    std::string destination;
    std::uint64_t file_size; // the limit, 0 for none
    std::string message;     // after the title; empty for an image written
    std::string reason;      // after the program's name and the destination
};

TEST_F(Faults, AFolderThatTakesNoNewFileIsWrittenInPlaceOrNotAtAll) {
    NEEDS_POSIX("folder modes that refuse new files");
    // Longer than the new image, so that writing in place must also cut it.
    const std::string old_image = test_bytes(2 << 20, 6);
    write_file(scratch / "old.iso", old_image);
    for (const char* name : {"ipl.bin", "old.iso", "rom.raw"}) {
        give_to_tool_user(scratch / name);
    }
    fs::permissions(scratch.path(), static_cast<fs::perms>(0555));
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::uint64_t limit = rom.size() + 1000; // less than the image
    const InPlaceCase cases[] = {
        {"the ROM, which a failed write would cut short", "rom.raw", 0, "can't create rom.raw\n",
         "the image would go into its own ROM"},
        {"the ROM under a file-size limit", "rom.raw", limit, "can't create rom.raw\n",
         "the image would go into its own ROM"},
        {"the template", "ipl.bin", 0, "can't create ipl.bin\n",
         "the image would go into ipl.bin, which it is made from"},
        {"a new image", "new.iso", 0, "can't create new.iso\n", "Permission denied"},
        {"an image that would not fit under the limit", "old.iso", limit, "can't write old.iso\n",
         "File too large"},
        {"an image written in place", "old.iso", 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run(with_paths("rom.raw", c.destination),
                                {.file_size = c.file_size, .unprivileged = true});
        if (c.message.empty()) {
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(after_title(result.output), "");
        } else {
            expect_failure(result, c.message, "quarlow: " + c.destination + ": " + c.reason + "\n");
        }
        EXPECT_TRUE(same_bytes(read_file(scratch / "rom.raw"), rom));
        EXPECT_TRUE(same_bytes(read_file(scratch / "ipl.bin"), ipl));
        EXPECT_TRUE(same_bytes(read_file(scratch / "old.iso"),
                               (c.message.empty() ? example_image() : old_image)));
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"ipl.bin", "old.iso", "rom.raw"}));
    }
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

TEST_F(Faults, ARomTooLargeForMemoryIsReportedWhereItMustBeReadWhole) {
    NEEDS_POSIX("address-space limit (RLIMIT_AS)");
#if defined(QUARLOW_SANITIZED)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    // Larger than the memory the tool may have, all of it a hole.
    { std::ofstream sparse(scratch / "huge.raw", std::ios::binary); }
    const std::uint64_t rom_size = std::uint64_t{300} << 20;
    fs::resize_file(scratch / "huge.raw", rom_size);
    const ToolLimits limits{.address_space = std::uint64_t{256} << 20};
    // Into a device the image streams, in memory that does not grow with the ROM.
    const auto streamed = run_tool(scratch.path(), with_paths("huge.raw", "/dev/null"), limits);
    EXPECT_EQ(streamed.status, 0) << streamed.errors;
    EXPECT_EQ(streamed.errors, "");
    // In place, the ROM is read whole first: its first 64 MiB into memory, the rest into a
    // scratch file, so that it is made under the same limit; where not even the 64 MiB fit,
    // the failure says so, and the old image stays.
    write_file(scratch / "old.iso", "old image");
    for (const char* name : {"ipl.bin", "old.iso", "huge.raw"}) {
        give_to_tool_user(scratch / name);
    }
    fs::permissions(scratch.path(), static_cast<fs::perms>(0555));
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        GTEST_SKIP() << why;
    }
    expect_failure(run(with_paths("huge.raw", "old.iso"),
                       {.address_space = std::uint64_t{64} << 20, .unprivileged = true}),
                   "not enough memory for huge.raw\n",
                   "quarlow: huge.raw: Cannot allocate memory\n");
    EXPECT_EQ(read_file(scratch / "old.iso"), "old image");
    const auto in_place = run(with_paths("huge.raw", "old.iso"),
                              {.address_space = limits.address_space, .unprivileged = true});
    EXPECT_EQ(in_place.status, 0) << in_place.errors;
    EXPECT_EQ(fs::file_size(scratch / "old.iso"), rom_size + 4096);
    const std::string image = read_file(scratch / "old.iso");
    EXPECT_EQ(image.substr(0, 4096), example_image().substr(0, 4096));
    EXPECT_EQ(image.find_first_not_of('\0', 4096), std::string::npos);
    fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
#endif
}

} // namespace
