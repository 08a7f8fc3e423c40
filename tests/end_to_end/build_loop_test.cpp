// The builds the documents give, and the example CD program, run as an author runs them, with GNU
// make, ninja, ca65 and ld65 where they are installed: from a clean folder, then again (nothing is
// made), after an added file grows (the tables, the program and the image follow, and every
// sector the program holds is that of the file in the image), and after the program changes (the
// tables stay as they are).
#include "support/file_stamp.hpp"
#include "support/json.hpp"
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

// The first block of a Markdown document in that language that holds the text.
std::string block_of(const std::string& document, const std::string& language,
                     const std::string& holding) {
    const std::string text = read_file(fs::path(QUARLOW_SOURCE_DIR) / document);
    const std::string opening = "```" + language + "\n";
    for (std::size_t at = text.find(opening); at != std::string::npos;
         at = text.find(opening, at + 1)) {
        const std::size_t begin = at + opening.size();
        const std::size_t end = text.find("\n```", begin);
        const std::string block = text.substr(begin, end + 1 - begin);
        if (block.find(holding) != std::string::npos) {
            return block;
        }
    }
    ADD_FAILURE() << document << " has no " << language << " block with " << holding;
    return {};
}

// The words of a variable's line, name = words, in a Makefile or a ninja file.
std::vector<std::string> words_of(const std::string& file, const std::string& name) {
    std::istringstream lines(file);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(name + " = ", 0) == 0) {
            std::istringstream words(line.substr(name.size() + 3));
            std::vector<std::string> found;
            for (std::string word; words >> word;) {
                found.push_back(word);
            }
            return found;
        }
    }
    ADD_FAILURE() << "no " << name << " in\n" << file;
    return {};
}

std::uint64_t number(const Json& value) {
    return static_cast<std::uint64_t>(value.number);
}

// The build's program: it assembles the include table's places of the overlay and the title into
// its bytes, after a mark, as game.s of several-files.md does with the overlay's; more_bytes
// changes the program without changing the tables.
std::string several_files_program(bool more_bytes) {
    return std::string(".include \"game.inc\"\n"
                       ".segment \"CODE\"\n"
                       "start:  lda #^OVERLAY_SECTOR\n"
                       "        sta $2000\n"
                       "        lda #>OVERLAY_SECTOR\n"
                       "        sta $2001\n"
                       "        lda #<OVERLAY_SECTOR\n"
                       "        sta $2002\n"
                       "        lda #OVERLAY_SECTORS\n"
                       "        sta $2003\n"
                       "        bra start\n"
                       ".segment \"RODATA\"\n"
                       "        .byte \"PLACES\"\n"
                       "        .faraddr OVERLAY_SECTOR, TITLE_SECTOR\n"
                       "        .word OVERLAY_SECTORS, TITLE_SECTORS\n") +
           (more_bytes ? "        .byte \"more\"\n" : "");
}

const char* several_files_config = "MEMORY { ROM: start = $4000, size = $8000, fill = yes, "
                                   "file = %O; }\n"
                                   "SEGMENTS { CODE: load = ROM, type = ro; RODATA: load = ROM, "
                                   "type = ro; }\n";

class BuildLoops : public ToolTest {
protected:
    BuildLoops() : ToolTest(test_bytes(4096, 81), "") {}

    // The command's output; its status as asked.
    std::string output_of(const std::string& command, int status = 0) {
        const int got = run_shell(scratch.path(), command + " > command.out 2>&1");
        const std::string output = read_file(scratch / "command.out");
        fs::remove(scratch / "command.out");
        EXPECT_EQ(got, status) << command << ":\n" << output;
        return output;
    }

    std::map<std::string, Stamp> stamps(const std::vector<std::string>& names) const {
        std::map<std::string, Stamp> found;
        for (const auto& name : names) {
            found[name] = stamp_of(scratch / name);
        }
        return found;
    }

    // The names whose files are others now, or written again.
    std::vector<std::string> made_again(const std::map<std::string, Stamp>& before) const {
        std::vector<std::string> names;
        for (const auto& [name, stamp] : before) {
            if (stamp_of(scratch / name) != stamp) {
                names.push_back(name);
            }
        }
        return names;
    }

    // A file's entry in a JSON table, by its symbol.
    static const Json& entry(const Json& table, const std::string& name) {
        static const Json none;
        for (const Json& file : table["files"].array) {
            if (file["name"].string == name) {
                return file;
            }
        }
        ADD_FAILURE() << "no " << name << " in the table";
        return none;
    }

    // The places the program of several-files.md's build holds, after its mark, against a JSON
    // table of the same files made now, and the image's bytes at them.
    void expect_places_of_several_files(const std::vector<std::string>& files) {
        std::vector<std::string> call = files;
        call.insert(call.end(), {"--table", "check.json"});
        ASSERT_EQ(run_tool(scratch.path(), call).status, 0);
        Json table;
        ASSERT_TRUE(parse_json(read_file(scratch / "check.json"), table));
        fs::remove(scratch / "check.json");
        const std::string image = read_file(scratch / "game.iso");
        const std::size_t mark = image.find("PLACES", 4096);
        ASSERT_NE(mark, std::string::npos);
        const auto byte = [&](std::size_t at) {
            return std::uint64_t{static_cast<unsigned char>(image[mark + 6 + at])};
        };
        const char* names[] = {"OVERLAY", "TITLE"};
        const char* paths[] = {"overlay.bin", "title.pal"};
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(names[i]);
            const std::uint64_t sector = byte(3 * i) | byte(3 * i + 1) << 8 | byte(3 * i + 2) << 16;
            const std::uint64_t sectors = byte(6 + 2 * i) | byte(6 + 2 * i + 1) << 8;
            const Json& file = entry(table, names[i]);
            EXPECT_EQ(sector, number(file["sector"]));
            EXPECT_EQ(sectors, number(file["sectors"]));
            const std::string bytes = read_file(scratch / paths[i]);
            EXPECT_EQ(number(file["bytes"]), bytes.size());
            ASSERT_GE(image.size(), sector * 2048 + bytes.size());
            EXPECT_TRUE(same_bytes(image.substr(sector * 2048, bytes.size()), bytes));
        }
    }

    void lay_out_several_files() {
        write_file(scratch / "game.s", several_files_program(false));
        write_file(scratch / "game.cfg", several_files_config);
        write_file(scratch / "overlay.bin", test_bytes(40000, 82));
        write_file(scratch / "title.pal", test_bytes(512, 83));
    }

    static std::string skip_reason() {
        return missing({debian::ca65, debian::ld65, debian::make, debian::ninja});
    }
};

const std::vector<std::string> built = {"game.inc", "game.o", "game.rom", "game.iso"};

TEST_F(BuildLoops, TheMakefileOfSeveralFilesMakesAgainWhatChangedAndNothingElse) {
    if (const auto why = skip_reason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string makefile = block_of("doc/several-files.md", "make", "--depfile");
    write_file(scratch / "Makefile", makefile);
    lay_out_several_files();
    const auto files = words_of(makefile, "FILES");
    output_of("make");
    expect_places_of_several_files(files);
    // Again: nothing to make.
    output_of("make -q");
    auto before = stamps(built);
    output_of("make");
    EXPECT_EQ(made_again(before), std::vector<std::string>{});
    // The overlay grows by a few blocks: its entries change, and everything after them.
    write_file(scratch / "overlay.bin", test_bytes(50000, 82));
    output_of("make -q", 1);
    before = stamps(built);
    output_of("make");
    EXPECT_EQ(made_again(before),
              (std::vector<std::string>{"game.inc", "game.iso", "game.o", "game.rom"}));
    expect_places_of_several_files(files);
    output_of("make -q");
    // The program changes: it is assembled and linked again, the image made again; the tables
    // are not made at all.
    write_file(scratch / "game.s", several_files_program(true));
    before = stamps(built);
    output_of("make");
    EXPECT_EQ(made_again(before), (std::vector<std::string>{"game.iso", "game.o", "game.rom"}));
    expect_places_of_several_files(files);
    output_of("make -q");
}

TEST_F(BuildLoops, TheGuidesNinjaFileMakesAgainWhatChangedAndNothingElse) {
    if (const auto why = skip_reason(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string build = block_of("doc/guide.md", "ninja", "rule tables");
    const std::string disc = block_of("doc/guide.md", "ninja", "rule disc");
    write_file(scratch / "build.ninja", build + disc);
    lay_out_several_files();
    // Four seconds of raw CD audio as a WAV: its header, then the samples.
    std::string wav = "RIFF";
    const auto le32 = [&](std::uint32_t n) {
        for (int i = 0; i < 4; ++i) {
            wav += static_cast<char>(n >> (8 * i) & 0xFF);
        }
    };
    const std::string samples = test_bytes(4 * 44100 * 4, 84);
    le32(static_cast<std::uint32_t>(36 + samples.size()));
    wav += "WAVEfmt ";
    le32(16);
    wav += std::string("\x01\x00\x02\x00", 4);
    le32(44100);
    le32(44100 * 4);
    wav += std::string("\x04\x00\x10\x00", 4);
    wav += "data";
    le32(static_cast<std::uint32_t>(samples.size()));
    write_file(scratch / "title.wav", wav + samples);
    const auto files = words_of(build, "files");
    const std::vector<std::string> all = {"game.inc", "game.o",   "game.rom",
                                          "game.iso", "game.cue", "game (Track 03).bin"};
    output_of("ninja");
    expect_places_of_several_files(files);
    EXPECT_NE(output_of("ninja -n -d explain").find("no work to do"), std::string::npos);
    // The overlay grows: everything but the audio track's file is made again.
    write_file(scratch / "overlay.bin", test_bytes(50000, 82));
    auto before = stamps(all);
    output_of("ninja");
    EXPECT_EQ(made_again(before),
              (std::vector<std::string>{"game.cue", "game.inc", "game.iso", "game.o", "game.rom"}));
    expect_places_of_several_files(files);
    EXPECT_NE(output_of("ninja -n -d explain").find("no work to do"), std::string::npos);
    // The overlay touched, its bytes the same: the table keeps its time, and ninja takes it as
    // not made; the image is made again, and the disc, whose files all stay as they are.
    fs::last_write_time(scratch / "overlay.bin", fs::file_time_type::clock::now());
    before = stamps(all);
    output_of("ninja");
    EXPECT_EQ(made_again(before), std::vector<std::string>{"game.iso"});
    EXPECT_NE(output_of("ninja -n -d explain").find("no work to do"), std::string::npos);
    // The program changes: the tables stay.
    write_file(scratch / "game.s", several_files_program(true));
    before = stamps(all);
    output_of("ninja");
    EXPECT_EQ(made_again(before),
              (std::vector<std::string>{"game.cue", "game.iso", "game.o", "game.rom"}));
    expect_places_of_several_files(files);
    EXPECT_NE(output_of("ninja -n -d explain").find("no work to do"), std::string::npos);
}

// The example CD program, from its folder: built by its Makefile; its labels' addresses, as ld65
// lists them; the places it holds and those that quarlow filled in the image, as quarlow-info
// reads them through the disc's sheet, against the JSON table of the build.
class ExampleProgram : public BuildLoops {
protected:
    // Its sources alone, whatever a build in the source tree left beside them.
    void copy_example() {
        const fs::path example = fs::path(QUARLOW_SOURCE_DIR) / "examples" / "cd-program";
        for (const char* name :
             {"Makefile", "game.s", "game.cfg", "title.pal", "story.txt", "tone.sh"}) {
            fs::copy_file(example / name, scratch / name);
        }
    }

    std::map<std::string, std::uint64_t> labels() const {
        std::map<std::string, std::uint64_t> found;
        std::istringstream lines(read_file(scratch / "game.labels"));
        std::string al;
        std::string address;
        std::string name;
        while (lines >> al >> address >> name) {
            found[name.substr(1)] = std::stoull(address, nullptr, 16);
        }
        return found;
    }

    void expect_places() {
        Json table;
        ASSERT_TRUE(parse_json(read_file(scratch / "game.json"), table));
        Json info;
        ASSERT_TRUE(
            parse_json(output_of(std::string(QUARLOW_INFO_BINARY) + " --json game.cue"), info));
        EXPECT_EQ(info["warnings"].array.size(), 0u) << info["warnings"].array[0].string;
        const auto at = labels();
        ASSERT_TRUE(at.contains("start") && at.contains("places_hi"));
        // The program at the load address, its start where the boot parameters say.
        EXPECT_EQ(number(info["LoadAddress"]), 0x4000u);
        EXPECT_EQ(number(info["StartAddress"]), at.at("start"));
        const std::string rom = read_file(scratch / "game.rom");
        const auto byte = [&](const char* label, std::size_t i) {
            return std::uint64_t{static_cast<unsigned char>(rom.at(at.at(label) - 0x4000 + i))};
        };
        const Json& entries = info["table_area"]["entries"];
        ASSERT_EQ(entries.array.size(), 2u);
        const std::string image = read_file(scratch / "game.iso");
        const char* names[] = {"TITLE", "STORY"};
        const char* paths[] = {"title.pal", "story.txt"};
        for (std::size_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(names[i]);
            const Json& file = entry(table, names[i]);
            // The include table's symbols, assembled into the program.
            EXPECT_EQ(byte("places_hi", i) << 16 | byte("places_mid", i) << 8 |
                          byte("places_lo", i),
                      number(file["sector"]));
            EXPECT_EQ(byte("counts_hi", i) << 8 | byte("counts_lo", i), number(file["sectors"]));
            // The area quarlow filled in the image, as quarlow-info reads it.
            EXPECT_EQ(number(entries.array[i]["sector"]), number(file["sector"]));
            EXPECT_EQ(number(entries.array[i]["sectors"]), number(file["sectors"]));
            // And the file's bytes there.
            const std::string bytes = read_file(scratch / paths[i]);
            const std::uint64_t sector = number(file["sector"]);
            ASSERT_GE(image.size(), sector * 2048 + bytes.size());
            EXPECT_TRUE(same_bytes(image.substr(sector * 2048, bytes.size()), bytes));
        }
    }
};

TEST_F(ExampleProgram, BuildsWithItsMakefileAndHoldsTheSectorsOfItsFiles) {
    if (const auto why = missing({debian::ca65, debian::ld65, debian::make}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    copy_example();
    // The test's template, with the ID text, so that the build warns of nothing.
    const std::string make = "make IPL=ipl.bin";
    const std::string output = output_of(make);
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    expect_places();
    output_of(make + " -q");
    // The story grows by a sector: the tables, the program, the image and the disc follow; the
    // audio track stays as it is.
    const std::vector<std::string> all = {"game.inc",  "game.o",   "game.rom",
                                          "game.iso",  "game.cue", "game (Track 03).bin",
                                          "title.wav", "game.json"};
    write_file(scratch / "story.txt", read_file(scratch / "story.txt") + std::string(2048, '.'));
    auto before = stamps(all);
    output_of(make);
    EXPECT_EQ(made_again(before), (std::vector<std::string>{"game.cue", "game.inc", "game.iso",
                                                            "game.json", "game.o", "game.rom"}));
    expect_places();
    output_of(make + " -q");
    // Another template, named on make's command line alone: the image and the disc follow.
    std::string other = read_file(scratch / "ipl.bin");
    other[100] = static_cast<char>(other[100] ^ 1);
    write_file(scratch / "other.bin", other);
    before = stamps(all);
    output_of("make IPL=other.bin");
    EXPECT_EQ(made_again(before), (std::vector<std::string>{"game.cue", "game.iso"}));
    output_of("make IPL=other.bin -q");
}

} // namespace
