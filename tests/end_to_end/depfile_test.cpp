// The depfile of --depfile, as the build tools read it: GNU make and ninja, run here on the very
// files, find every name the tool wrote back as it is (a space, $, #, :, a backslash, a name made
// to look like make's own syntax), the targets remade when any prerequisite changes and not
// before; a name neither escape can carry to both is refused before anything is written.
#include "support/file_stamp.hpp"
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <algorithm>
#include <sstream>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

std::string shell_quoted(const std::string& word) {
    std::string text = "'";
    for (const char c : word) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

// A path in a ninja file's build line: $, a space and a colon escaped by $.
std::string ninja_path(const std::string& path) {
    std::string text;
    for (const char c : path) {
        text += c == '$' || c == ' ' || c == ':' ? std::string("$") + c : std::string(1, c);
    }
    return text;
}

// Sets a file's time an hour ahead, then back far into the past.
void touch_ahead(const fs::path& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::hours(1));
}

// The values of a ROM of 3 blocks, loaded whole.
const std::vector<std::string> values = {"3", "4000", "4070", "0", "1", "2", "3", "4", "X"};

class Depfiles : public ToolTest {
protected:
    Depfiles() : ToolTest(test_bytes(4096, 71), test_bytes(6000, 72)) {}

    // The command's standard output and error, run by the shell in the folder; status 0 asked.
    std::string output_of(const std::string& command, int status = 0) {
        const int got = run_shell(scratch.path(), command + " > command.out 2>&1");
        const std::string output = read_file(scratch / "command.out");
        fs::remove(scratch / "command.out");
        EXPECT_EQ(got, status) << command << ":\n" << output;
        return output;
    }

    // make's judgement of each target, through a makefile that holds the depfile alone and a
    // recipe for any target: up to date now; out of date while any prerequisite is newer.
    void check_make(const std::vector<std::string>& targets,
                    const std::vector<std::string>& prerequisites) {
        write_file(scratch / "check.mk", "include deps.d\n%:: ; @:\n");
        for (const auto& target : targets) {
            SCOPED_TRACE("make, " + target);
            output_of("make -q -f check.mk " + shell_quoted(target));
            for (const auto& prerequisite : prerequisites) {
                SCOPED_TRACE(prerequisite);
                touch_ahead(scratch / prerequisite);
                output_of("make -q -f check.mk " + shell_quoted(target), 1);
                age(scratch / prerequisite);
            }
        }
        fs::remove(scratch / "check.mk");
        // A prerequisite gone, as a file left out of the call is: its empty rule has make take
        // it as changed (status 1), where without one make stops at it (status 2).
        // The targets as the depfile's first line writes them, given a recipe.
        const std::string depfile = read_file(scratch / "deps.d");
        const std::string first_line = depfile.substr(0, depfile.find('\n'));
        ASSERT_TRUE(first_line.ends_with(": \\")) << first_line;
        write_file(scratch / "gone.mk",
                   "include deps.d\n" + first_line.substr(0, first_line.size() - 3) + ": ; @:\n");
        for (const auto& prerequisite : prerequisites) {
            SCOPED_TRACE("make, gone: " + prerequisite);
            const fs::path away = scratch / "away";
            fs::rename(scratch / prerequisite, away);
            output_of("make -q -f gone.mk " + shell_quoted(targets.front()), 1);
            fs::rename(away, scratch / prerequisite);
        }
        fs::remove(scratch / "gone.mk");
    }

    // ninja running the call itself, in both of its ways with a depfile: read at each start, its
    // first target the build's first output (with every target declared an output), and kept in
    // its log (deps = gcc), where `ninja -t deps` lists every prerequisite as it took it. The call
    // remade where any prerequisite is newer, and not before.
    void check_ninja(const std::vector<std::string>& call, const std::vector<std::string>& targets,
                     const std::vector<std::string>& prerequisites) {
        std::string command;
        for (const auto& word : call) {
            command.append(command.empty() ? "" : " ").append(shell_quoted(word));
        }
        std::string escaped;
        for (const char c : command) {
            escaped += c == '$' ? std::string("$$") : std::string(1, c);
        }
        std::string outputs;
        for (const auto& target : targets) {
            outputs.append(" ").append(ninja_path(target));
        }
        for (const bool logged : {false, true}) {
            SCOPED_TRACE(logged ? "ninja, deps = gcc" : "ninja, the depfile read at each start");
            fs::remove(scratch / ".ninja_log");
            fs::remove(scratch / ".ninja_deps");
            write_file(scratch / "build.ninja",
                       "rule call\n  command = " + escaped + "\n  depfile = deps.d\n" +
                           (logged ? "  deps = gcc\n" : "") + "build" + outputs + ": call\n");
            output_of("ninja");
            EXPECT_NE(output_of("ninja -n -d explain").find("no work to do"), std::string::npos);
            if (logged) {
                std::istringstream lines(output_of("ninja -t deps " + shell_quoted(targets[0])));
                std::vector<std::string> found;
                std::string line;
                std::getline(lines, line);
                while (std::getline(lines, line) && !line.empty()) {
                    found.push_back(line.substr(line.find_first_not_of(' ')));
                }
                EXPECT_EQ(found, prerequisites);
            }
            for (const auto& prerequisite : prerequisites) {
                SCOPED_TRACE(prerequisite);
                touch_ahead(scratch / prerequisite);
                EXPECT_EQ(output_of("ninja -n").find("no work to do"), std::string::npos);
                output_of("ninja");
                age(scratch / prerequisite);
            }
        }
        fs::remove(scratch / "build.ninja");
    }

    // Why make or ninja cannot be run here; empty where both can.
    static std::string without_build_tools() { return missing({debian::make, debian::ninja}); }
};

TEST_F(Depfiles, NameTheImageAndTheTablesOnEveryFileTheyAreMadeOf) {
    write_file(scratch / "overlay.bin", "overlay");
    write_file(scratch / "files.txt", "--add=overlay.bin\n");
    const std::vector<std::string> image = {
        "--table",    "t.inc",   "--table-in", "./rom.raw", "--depfile", "t.d",
        "@files.txt", "rom.raw", "t.iso",      "3",         "4000",      "4070",
        "0",          "1",       "2",          "3",         "4",         "X"};
    write_file(scratch / "rom.raw", rom + "QRLTABLE\x01" + std::string(6, '\0'));
    ASSERT_EQ(run(image).status, 0);
    EXPECT_EQ(read_file(scratch / "t.d"),
              "t.iso t.inc: \\\n rom.raw \\\n ipl.bin \\\n overlay.bin "
              "\\\n ./rom.raw \\\n files.txt\n\nrom.raw:\n\nipl.bin:\n\n"
              "overlay.bin:\n\n./rom.raw:\n\nfiles.txt:\n");
    // A call that writes the tables alone reads neither the ROM nor the template.
    ASSERT_EQ(run({"--reserve", "4", "@files.txt", "--table", "t.inc", "--table", "t.h",
                   "--depfile", "t.d"})
                  .status,
              0);
    EXPECT_EQ(read_file(scratch / "t.d"),
              "t.inc t.h: \\\n overlay.bin \\\n files.txt\n\noverlay.bin:\n\nfiles.txt:\n");
    // Another template, by --ipl, is the one named.
    fs::copy_file(scratch / "ipl.bin", scratch / "boot.bin");
    ASSERT_EQ(run({"--ipl", "boot.bin", "--depfile", "t.d", "rom.raw", "t.iso", "3", "4000", "4070",
                   "0", "1", "2", "3", "4", "X"})
                  .status,
              0);
    EXPECT_EQ(read_file(scratch / "t.d"),
              "t.iso: \\\n rom.raw \\\n boot.bin\n\nrom.raw:\n\nboot.bin:\n");
}

TEST_F(Depfiles, NameTheDiscsFilesOnTheDataImageAndEveryAudioFile) {
    ASSERT_EQ(run(with_paths("rom.raw", "game.iso", values)).status, 0);
    write_file(scratch / "intro.pcm", test_bytes(4 * 44100 * 4, 73));
    write_file(scratch / "song.pcm", test_bytes(5 * 44100 * 4, 74));
    fs::create_directory(scratch / "out");
    const auto made = run_disc_tool(scratch.path(),
                                    {"--toc", "--first-track", "intro.pcm", "--table", "t.inc",
                                     "--depfile", "out/d.d", "out/d.cue", "game.iso", "song.pcm"});
    ASSERT_EQ(made.status, 0) << made.errors;
    // The sheet first, as a rule for it names it.
    EXPECT_EQ(
        read_file(scratch / "out" / "d.d"),
        "out/d.cue out/d\\ (Track\\ 01).bin out/d\\ (Track\\ 02).bin out/d\\ (Track\\ 03).bin "
        "out/d\\ (Track\\ 01).cdr out/d\\ (Track\\ 03).cdr out/d.toc t.inc: \\\n game.iso "
        "\\\n intro.pcm \\\n song.pcm\n\ngame.iso:\n\nintro.pcm:\n\nsong.pcm:\n");
}

TEST_F(Depfiles, NameTheOpeningsFilesByTheirAddAndAgainWhereTheCallSpellsThemOtherwise) {
    // The opening sound and picture are added files, read as those: where --opening-sound and
    // --opening-picture name them as --add does, the depfile names each once; by another
    // spelling, that name too, as it names --table-in's.
    write_file(scratch / "voice.adp", test_bytes(10000, 77));
    write_file(scratch / "title.pic", test_bytes(10000, 78));
    struct Case {
        const char* what;
        const char* sound;
        const char* picture;
        bool image;
        std::string depfile;
    };
    const Case cases[] = {
        {"named as added", "voice.adp", "title.pic", true,
         "t.iso t.inc: \\\n rom.raw \\\n ipl.bin \\\n voice.adp \\\n title.pic\n\n"
         "rom.raw:\n\nipl.bin:\n\nvoice.adp:\n\ntitle.pic:\n"},
        {"spelled otherwise", "./voice.adp", "./title.pic", true,
         "t.iso t.inc: \\\n rom.raw \\\n ipl.bin \\\n voice.adp \\\n title.pic \\\n "
         "./voice.adp \\\n ./title.pic\n\nrom.raw:\n\nipl.bin:\n\nvoice.adp:\n\n"
         "title.pic:\n\n./voice.adp:\n\n./title.pic:\n"},
        {"the tables alone", "./voice.adp", "title.pic", false,
         "t.inc: \\\n voice.adp \\\n title.pic \\\n ./voice.adp\n\nvoice.adp:\n\n"
         "title.pic:\n\n./voice.adp:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> call = {"--reserve",
                                         "3",
                                         "--add",
                                         "voice.adp",
                                         "--add",
                                         "title.pic",
                                         "--opening-sound",
                                         c.sound,
                                         "--opening-picture",
                                         c.picture,
                                         "--opening-picture-address",
                                         "4000",
                                         "--table",
                                         "t.inc",
                                         "--depfile",
                                         "t.d"};
        if (c.image) {
            const auto words = with_paths("rom.raw", "t.iso", values);
            call.insert(call.end(), words.begin(), words.end());
        }
        const auto made = run(call);
        ASSERT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(read_file(scratch / "t.d"), c.depfile);
        EXPECT_NE(read_file(scratch / "t.inc").find("OPENING_PICTURE_ADDRESS = $4000"),
                  std::string::npos);
    }
}

TEST_F(Depfiles, MakeAndNinjaReadEveryNameBackAsItIs) {
    if (const auto why = without_build_tools(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // Names of every character that the depfile escapes, and others that look like make's own.
    const std::vector<std::string> added = {
        "a:b.bin",      "two  spaces.bin", "back\\slash.bin", "x\\ y.bin",   "x\\\\ z.bin",
        "cost $$5.bin", "$(HOME).bin",     "é.bin",           "(final).pal", "a,b@c!+{}.bin"};
    fs::create_directory(scratch / "my files #2");
    std::vector<std::string> call = {"--ipl", "boot $area.bin", "--depfile", "deps.d"};
    std::vector<std::string> prerequisites = {"my files #2/rom.bin", "boot $area.bin"};
    for (const auto& name : added) {
        write_file(scratch / "my files #2" / name, name);
        call.insert(call.end(), {"--add", "my files #2/" + name});
        prerequisites.push_back("my files #2/" + name);
    }
    write_file(scratch / "my files #2" / "listed.bin", "listed");
    write_file(scratch / "list #1.txt", "--add=my files #2/listed.bin\n");
    call.insert(call.end(),
                {"@list #1.txt", "--table", "t a:b.inc", "my files #2/rom.bin", "my game.iso"});
    call.insert(call.end(), values.begin(), values.end());
    prerequisites.insert(prerequisites.end(), {"my files #2/listed.bin", "list #1.txt"});
    fs::copy_file(scratch / "ipl.bin", scratch / "boot $area.bin");
    fs::copy_file(scratch / "rom.raw", scratch / "my files #2" / "rom.bin");
    const auto made = run(call);
    ASSERT_EQ(made.status, 0) << made.errors;
    for (const auto& name : list_folder(scratch.path())) {
        age(scratch / name);
    }
    for (const auto& name : added) {
        age(scratch / "my files #2" / name);
    }
    age(scratch / "my files #2" / "rom.bin");
    const std::vector<std::string> targets = {"my game.iso", "t a:b.inc"};
    touch_ahead(scratch / "my game.iso");
    touch_ahead(scratch / "t a:b.inc");
    check_make(targets, prerequisites);
    std::vector<std::string> tool_call = {QUARLOW_BINARY, "--quiet"};
    tool_call.insert(tool_call.end(), call.begin(), call.end());
    check_ninja(tool_call, targets, prerequisites);
}

TEST_F(Depfiles, MakeAndNinjaReadADiscsNamesBack) {
    if (const auto why = without_build_tools(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    ASSERT_EQ(run(with_paths("rom.raw", "game #1.iso", values)).status, 0);
    write_file(scratch / "intro\\1.pcm", test_bytes(4 * 44100 * 4, 75));
    write_file(scratch / "song $1:a.pcm", test_bytes(5 * 44100 * 4, 76));
    const std::vector<std::string> call = {
        QUARLOW_DISC_BINARY, "--quiet",      "--toc",  "--first-track",
        "intro\\1.pcm",      "--depfile",    "deps.d", "my disc (v1).cue",
        "game #1.iso",       "song $1:a.pcm"};
    const std::vector<std::string> targets = {"my disc (v1).cue",
                                              "my disc (v1) (Track 01).bin",
                                              "my disc (v1) (Track 02).bin",
                                              "my disc (v1) (Track 03).bin",
                                              "my disc (v1) (Track 01).cdr",
                                              "my disc (v1) (Track 03).cdr",
                                              "my disc (v1).toc"};
    const std::vector<std::string> prerequisites = {"game #1.iso", "intro\\1.pcm", "song $1:a.pcm"};
    std::vector<std::string> words(call.begin() + 1, call.end());
    ASSERT_EQ(run_disc_tool(scratch.path(), words).status, 0);
    for (const auto& name : list_folder(scratch.path())) {
        age(scratch / name);
    }
    for (const auto& target : targets) {
        touch_ahead(scratch / target);
    }
    check_make(targets, prerequisites);
    check_ninja(call, targets, prerequisites);
}

TEST_F(Depfiles, ANameThatMakeOrNinjaWouldReadOtherwiseIsRefusedBeforeAnyByte) {
    struct Case {
        std::string name;
        bool table; // the name a table's, else an added file's
        const char* why;
    };
    const Case cases[] = {
        {"a&b.bin", false, "it holds &, and ninja ends a name in a depfile there"},
        {"it's.bin", false, "it holds ', and ninja ends a name in a depfile there"},
        {"a*b.bin", false, "it holds *, and make reads it in a rule as a wildcard"},
        {"a[1].bin", false, "it holds [, and make reads it in a rule as a wildcard"},
        {"a;b.bin", false, "it holds ;, and make reads it in a rule as the start of the recipe"},
        {"a|b.bin", false,
         "it holds |, and make reads it in a rule as the start of the order-only prerequisites"},
        {"a=b.bin", false, "it holds =, and make reads it in a rule as a variable's assignment"},
        {"tab\tname.bin", false, "it holds a control character, which no rule of make's holds"},
        {"~user.bin", false, "it begins with ~, and make reads it as a home folder's name"},
        {"ends\\", false, "it ends in \\, and make and ninja read it otherwise"},
        {"ends:", false, "it ends in :, and make and ninja read it otherwise"},
        {"a\\#b.bin", false,
         "it holds a backslash before #, and make and ninja read the two otherwise"},
        {"lib(member)", false, "it ends in (...), and make reads it as a member of an archive"},
        {"50%.inc", true, "it holds %, and make reads a target with it as a pattern"},
        {"50%.bin", false, "it holds %, and make reads a target with it as a pattern"},
        {".IGNORE", false, "it is .IGNORE, and make reads a rule of it as its own special target"},
        {".SILENT", false, "it is .SILENT, and make reads a rule of it as its own special target"},
        {".c.o", false,
         "it is made of make's suffixes, and make reads a rule of it as a suffix rule"},
        {".s", false,
         "it is made of make's suffixes, and make reads a rule of it as a suffix rule"},
        {"./.IGNORE", false,
         "it is .IGNORE, and make reads a rule of it as its own special target"},
        {"./.c.o", false,
         "it is made of make's suffixes, and make reads a rule of it as a suffix rule"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> call = {"--depfile", "t.d"};
        if (c.table) {
            call.insert(call.end(), {"--table", c.name});
        } else {
            write_file(scratch / c.name, "added");
            call.insert(call.end(), {"--add", c.name});
        }
        const auto words = with_paths("rom.raw", "t.iso", values);
        call.insert(call.end(), words.begin(), words.end());
        const auto before = list_folder(scratch.path());
        expect_failure(run(call), "can't create t.d\n",
                       "quarlow: t.d: make and ninja cannot both read " +
                           std::string(c.name == "tab\tname.bin"
                                           ? "'tab'\"$(printf '\\011')\"'name.bin'"
                                       : c.name == "it's.bin" ? "'it'\\''s.bin'"
                                                              : "'" + c.name + "'") +
                           " back from a depfile: " + c.why + "\n");
        EXPECT_EQ(list_folder(scratch.path()), before);
        fs::remove(scratch / c.name);
    }
}

TEST_F(Depfiles, IsOneOfTheFilesWrittenTogether) {
    // An input by another name, or another output: refused before anything is written.
    fs::create_symlink("rom.raw", scratch / "link.d");
    const auto before = list_folder(scratch.path());
    auto into_input = std::vector<std::string>{"--depfile", "link.d"};
    const auto words = with_paths("rom.raw", "t.iso", values);
    into_input.insert(into_input.end(), words.begin(), words.end());
    expect_failure(run(into_input), "can't create link.d\n",
                   "quarlow: link.d: the depfile would go into rom.raw, which it is made from\n");
    auto into_table = std::vector<std::string>{"--table", "t.inc", "--depfile", "t.inc"};
    into_table.insert(into_table.end(), words.begin(), words.end());
    expect_failure(run(into_table), "can't create t.inc\n",
                   "quarlow: t.inc: the call names it twice as a file to write\n");
    // With a depfile, the image is one of two files, never written into what is at its name.
    auto to_output = std::vector<std::string>{"--depfile", "t.d"};
    const auto piped = with_paths("rom.raw", "/dev/null", values);
    to_output.insert(to_output.end(), piped.begin(), piped.end());
    expect_failure(run(to_output), "can't create /dev/null\n",
                   "quarlow: /dev/null: it is a character device, not a regular file: files "
                   "written together are made whole beside their names and named together, "
                   "never written into what is there\n");
    EXPECT_EQ(list_folder(scratch.path()), before);
    // A failure of the image leaves an older depfile as it was.
    write_file(scratch / "t.d", "older");
    auto limited = std::vector<std::string>{"--depfile", "t.d"};
    limited.insert(limited.end(), words.begin(), words.end());
    const auto failed = run(limited, {.file_size = 4096});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(read_file(scratch / "t.d"), "older");
    EXPECT_FALSE(fs::exists(scratch / "t.iso"));
}

} // namespace
