// Where a destination leads and what it may be, judged as the kernel judges a shell's `>`:
// planted links and files, standard output and files without a name, the inputs by any name,
// folders that refuse to let a file go, and what a replace keeps.
#include "end_to_end/destination_fixture.hpp"

namespace {

using namespace quarlow_test;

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

TEST_F(Destinations, AStandardStreamsFileTakesTheImageWhereTheStreamStands) {
    // A shell's `>>` gives the stream a file that it appends to: the image goes through the
    // stream, after what the file held, and the file stays the one the shell opened, whatever
    // name leads there. A `>` leaves the image alone; a stream that stands past the start of the
    // file it writes takes the image there, as `cat > /dev/stdout` would.
    ASSERT_EQ(run(with_paths("rom.raw", "alone.iso")).status, 0);
    ASSERT_EQ(run({"--reserve", "5", "--table", "alone.inc"}).status, 0);
    const std::string image = example_image();
    const std::string table = read_file(scratch / "alone.inc");
    const std::string earlier = "earlier bytes\n";
    const std::string values = " 5 4000 4070 0 1 2 3 4 HELLO";
    struct Case {
        std::string command; // run with earlier bytes in out.bin
        std::string written; // what out.bin then holds
    };
    const Case cases[] = {
        {"quarlow rom.raw /dev/stdout" + values + " >out.bin 2>messages", image},
        {"quarlow rom.raw /dev/stdout" + values + " >>out.bin 2>messages", earlier + image},
        {"quarlow rom.raw /dev/fd/1" + values + " >>out.bin 2>messages", earlier + image},
        {"quarlow rom.raw /proc/self/fd/1" + values + " >>out.bin 2>messages", earlier + image},
        // The stream's file by its own name, told by its identity, not its name.
        {"quarlow rom.raw out.bin" + values + " >>out.bin 2>messages", earlier + image},
        {"{ printf head; quarlow rom.raw /dev/stdout" + values + "; } >out.bin 2>messages",
         "head" + image},
        // A table alone, through a link with its kind's ending.
        {"ln -sf /dev/stdout stream.inc && quarlow --reserve 5 --table stream.inc >>out.bin "
         "2>messages",
         earlier + table},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.command);
        write_file(scratch / "out.bin", earlier);
        const ino_t inode = status_of(scratch / "out.bin").st_ino;
        EXPECT_EQ(run_shell(scratch.path(), each.command), 0) << read_file(scratch / "messages");
        EXPECT_TRUE(same_bytes(read_file(scratch / "out.bin"), each.written));
        EXPECT_EQ(status_of(scratch / "out.bin").st_ino, inode) << "the file the shell opened";
        EXPECT_EQ(read_file(scratch / "messages").rfind("Quarlow ", 0), 0u);
        fs::remove(scratch / "stream.inc");
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"alone.inc", "alone.iso", "ipl.bin", "messages",
                                            "out.bin", "rom.raw"}));
    }
    // The standard error's file takes the warnings and the failures as they come: no image goes
    // among them. The file keeps what it held, and then the reason.
    write_file(scratch / "out.bin", earlier);
    const ino_t inode = status_of(scratch / "out.bin").st_ino;
    EXPECT_EQ(
        run_shell(scratch.path(), "quarlow rom.raw /dev/stderr" + values + " 2>>out.bin >messages"),
        1);
    EXPECT_EQ(read_file(scratch / "out.bin"),
              earlier + "quarlow: /dev/stderr: it is the file the standard error writes to, where "
                        "the warnings and the failures go among its bytes: send it to the "
                        "standard output, or name it\n");
    EXPECT_EQ(status_of(scratch / "out.bin").st_ino, inode);
    EXPECT_NE(read_file(scratch / "messages").find("can't create /dev/stderr\n"),
              std::string::npos);
    // So is the standard output's file where the standard error writes to it too.
    write_file(scratch / "out.bin", earlier);
    EXPECT_EQ(run_shell(scratch.path(), "quarlow rom.raw /dev/stdout" + values + " >>out.bin 2>&1"),
              1);
    const std::string both = read_file(scratch / "out.bin");
    EXPECT_EQ(both.rfind(earlier, 0), 0u);
    EXPECT_NE(both.find("quarlow: /dev/stdout: it is the file the standard error writes to"),
              std::string::npos)
        << both;
    EXPECT_LT(both.size(), 1000u) << "no image among the messages";
}

TEST_F(Destinations, AStandardStreamsFileIsNoneOfASet) {
    // Files written together take their names together: one named in the place of the stream's
    // file would leave the stream writing to the old one, and what the user put there lost.
    // Refused before anything is written; the stream takes only the failure's lines.
    const std::string earlier = "earlier bytes\n";
    const std::string values = " 5 4000 4070 0 1 2 3 4 HELLO";
    const std::string calls[] = {
        "quarlow --table t.inc rom.raw /dev/stdout" + values + " >>out.bin 2>messages",
        "quarlow --depfile t.d rom.raw /proc/self/fd/1" + values + " >out.bin 2>messages",
        "quarlow --table out.bin.inc rom.raw image.iso" + values + " >>out.bin.inc 2>messages",
    };
    for (const std::string& call : calls) {
        SCOPED_TRACE(call);
        const bool appends = call.find(">>") != std::string::npos;
        const fs::path stream =
            scratch / (call.find("out.bin.inc") != std::string::npos ? "out.bin.inc" : "out.bin");
        write_file(stream, earlier);
        const ino_t inode = status_of(stream).st_ino;
        EXPECT_EQ(run_shell(scratch.path(), call), 1);
        const std::string held = read_file(stream);
        EXPECT_EQ(held.rfind(appends ? earlier : "", 0), 0u) << held;
        EXPECT_EQ(status_of(stream).st_ino, inode);
        const std::string messages = read_file(scratch / "messages");
        EXPECT_NE(messages.find(": it is the file the standard output writes to, which a file "
                                "named in its place would not be: files written together are made "
                                "whole beside their names and named together, never written into "
                                "what is there\n"),
                  std::string::npos)
            << messages;
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"ipl.bin", "messages", stream.filename().string(),
                                            "rom.raw"}));
        fs::remove(stream);
    }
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
    // A table alone to the standard output: its kind is its name's ending, which /dev/stdout has
    // none of; a name with a table's ending that leads there takes it, as the manual page shows.
    EXPECT_EQ(run_shell(scratch.path(), "quarlow --reserve 5 --table /dev/stdout >out.txt "
                                        "2>messages"),
              1);
    EXPECT_NE(read_file(scratch / "messages")
                  .find("quarlow: /dev/stdout: no kind of table ends so: .inc, .s or .asm for "
                        "an assembler, .h for C, .json for a listing\n"),
              std::string::npos)
        << read_file(scratch / "messages");
    EXPECT_EQ(run_shell(scratch.path(), "ln -s /dev/stdout out.inc && quarlow --reserve 5 --table "
                                        "out.inc 2>messages | cat > piped.inc"),
              0);
    EXPECT_EQ(read_file(scratch / "piped.inc"), read_file(scratch / "table.inc"));
    EXPECT_EQ(read_file(scratch / "messages").rfind("Quarlow ", 0), 0u);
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
                             "end of the image, which holds 1 block from block 2 on\n");
    EXPECT_TRUE(same_bytes(read_file(scratch / "out.iso"),
                           expected_image(ipl, bytes, example_block, hello_field)));
}

} // namespace
