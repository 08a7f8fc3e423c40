// Every layout of a disc, its TOC and its CHD, fed to each reader of CD images that Debian has:
// where each puts the tracks and what bytes it finds there, cell by cell. The rows are those of
// the README's table of which layout goes to which software.
#include "disc/cue_sheet.hpp"
#include "support/disc_inputs.hpp"
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

constexpr std::size_t frame = 2352;
constexpr std::size_t samples_per_frame = frame / 4;

// Where a reader puts a disc's tracks: each INDEX 01's address, and where the disc ends.
struct Places {
    std::vector<unsigned> starts;
    unsigned end = 0;
    bool operator==(const Places&) const = default;
};

std::string shell_quoted(const std::string& word) {
    std::string text = "'";
    for (const char c : word) {
        text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return text + "'";
}

// A file's bytes, or none where it is missing.
std::string read_if_there(const fs::path& path) {
    return fs::exists(path) ? read_file(path) : std::string();
}

bool ends_with(const std::string& name, const char* ending) {
    return name.size() >= std::strlen(ending) &&
           name.compare(name.size() - std::strlen(ending), std::string::npos, ending) == 0;
}

// Where each track's INDEX 01 lies in the one file of a sheet, in bytes, the tracks before it
// each of its own sector size.
std::vector<std::uint64_t> index1_bytes(const quarlow::disc::CueSheet& sheet) {
    std::vector<std::uint64_t> offsets;
    std::uint64_t at = 0;
    std::uint32_t before = 0;
    std::uint32_t size = 0;
    for (const auto& track : sheet.tracks) {
        const std::uint32_t first = track.index0.value_or(*track.index1);
        at += std::uint64_t{first - before} * size;
        size = quarlow::disc::sector_size(track.mode);
        offsets.push_back(at + std::uint64_t{*track.index1 - first} * size);
        before = first;
    }
    return offsets;
}

// Where a sheet of one file puts its tracks: INDEX 01 in the file, and the PREGAP and POSTGAP
// lines before it, which no file holds.
Places places_of(const quarlow::disc::CueSheet& sheet, std::uint64_t file_bytes) {
    Places places;
    unsigned unstored = 0;
    std::uint64_t frames = 0;
    const auto offsets = index1_bytes(sheet);
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const auto& track = sheet.tracks[i];
        unstored += track.pregap;
        places.starts.push_back(*track.index1 + unstored);
        unstored += track.postgap;
        const std::uint64_t end = i + 1 < sheet.tracks.size()
                                      ? offsets[i + 1]
                                      : file_bytes; // the last track to the file's end
        frames = *track.index1 + (end - offsets[i]) / quarlow::disc::sector_size(track.mode);
    }
    places.end = static_cast<unsigned>(frames) + unstored;
    return places;
}

// A disc for the readers, and what each of them makes of it.
class Readers : public ToolTest {
protected:
    Readers() : ToolTest(test_bytes(4096, 41), test_bytes(300 << 10, 42)) {
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
        image = read_file(scratch / "game.iso");
        write_file(scratch / "t1.pcm", ramp(6 * 44100));
        write_file(scratch / "t3.pcm", ramp(5 * 44100));
        fs::create_directory(scratch / "home");
        fs::create_directory(scratch / "work");
    }

    // What a command prints, run through the shell in the folder, and its status.
    std::string output_in(const fs::path& folder, const std::string& command, int& status) {
        const fs::path out = scratch / "command.out";
        status = run_shell(folder, command + " > " + shell_quoted(out.string()) + " 2>&1");
        return read_file(out);
    }

    std::string output_in(const fs::path& folder, const std::string& command) {
        int status = 0;
        return output_in(folder, command, status);
    }

    // The tracks of the disc from INDEX 01 on: the data track's blocks, and each audio track's
    // samples, at its offset in a file of the tracks. Whether all are there.
    struct Content {
        std::uint64_t data = 0;                                   // the data track's INDEX 01
        std::uint32_t data_sector = frame;                        // 2048 or 2352
        std::vector<std::pair<std::uint64_t, std::string>> audio; // offset, samples
    };
    bool holds(const std::string& bytes, const Content& content) const {
        const std::size_t user = content.data_sector == frame ? 16 : 0;
        for (std::size_t block = 0; block * 2048 < image.size(); ++block) {
            const std::size_t at = content.data + block * content.data_sector + user;
            if (at + 2048 > bytes.size() ||
                bytes.compare(at, 2048, image, block * 2048, 2048) != 0) {
                return false;
            }
        }
        for (const auto& [offset, samples] : content.audio) {
            if (offset + samples.size() > bytes.size() ||
                bytes.compare(offset, samples.size(), samples) != 0) {
                return false;
            }
        }
        return true;
    }

    // cdrdao: the tracks it lists, and the first samples of each audio track from a file at its
    // INDEX 01 (the samples of the ramps: 1 and -1) as it reads them.
    std::string cdrdao(const fs::path& folder, const std::string& file, const Places& expected,
                       const std::vector<unsigned>& audio_tracks) {
        int status = 0;
        const auto toc = output_in(folder, "cdrdao show-toc " + shell_quoted(file), status);
        const auto starts = numbers(toc, R"(START +[0-9:]+\( *([0-9]+)\))");
        const auto ends = numbers(toc, R"(END +[0-9:]+\( *([0-9]+)\))");
        if (status != 0 || starts != expected.starts || ends.empty() ||
            ends.back() != expected.end) {
            return "no";
        }
        bool swapped = false;
        for (const unsigned track : audio_tracks) {
            const auto sample = std::to_string(expected.starts[track - 1] * samples_per_frame);
            const auto line = output_in(folder, "cdrdao show-data " + shell_quoted(file) +
                                                    " 2>/dev/null | grep -m1 '^ *" + sample + ":'");
            const auto values = integers(line, R"(\s(-?[0-9]+)(?=\s))");
            // The ramp's first sample, 1 and -1, or its bytes swapped.
            if (values == std::vector<int>{256, -1}) {
                swapped = true;
            } else if (values != std::vector<int>{1, -1}) {
                return "no";
            }
        }
        return swapped ? "swapped audio" : "yes";
    }

    // Mednafen: the tracks it lists before it looks for a system card. Told that a file is of
    // this system, it would run a CHD as a HuCard's ROM; left to judge, it knows no CHD.
    std::string mednafen(const fs::path& folder, const std::string& file, const Places& expected) {
        const auto listing = output_in(
            folder, "HOME=" + shell_quoted((scratch / "home").string()) +
                        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 " +
                        shell_quoted(find_program("mednafen")) + " " +
                        (ends_with(file, ".chd") ? "" : "-force_module pce ") + shell_quoted(file));
        Places places;
        places.starts = numbers(listing, R"(Track +[0-9]+, MSF: [0-9:]+, LBA: +([0-9]+))");
        const auto end = numbers(listing, R"(Leadout: +([0-9]+))");
        places.end = end.empty() ? 0 : end.back();
        return places == expected ? "yes" : "no";
    }

    // chdman: a CHD of the file (or the CHD itself), written back out as one file and its sheet,
    // which must place the tracks and hold the split files' bytes; or at least every track's own
    // from its INDEX 01, where its gaps are kept in no sector.
    std::string chdman(const fs::path& folder, const std::string& file, const Places& expected,
                       const std::string& split_files) {
        const fs::path work = scratch / "work";
        std::string chd = (folder / file).string();
        int status = 0;
        if (!ends_with(file, ".chd")) {
            chd = (work / "made.chd").string();
            output_in(folder,
                      "timeout 60 chdman createcd -f -i " + shell_quoted(file) + " -o " +
                          shell_quoted(chd),
                      status);
            if (status != 0) {
                return "no";
            }
        }
        output_in(work, "chdman extractcd -f -i " + shell_quoted(chd) + " -o back.cue -ob back.bin",
                  status);
        const auto sheet = quarlow::disc::read_cue_sheet(read_if_there(work / "back.cue"));
        if (status != 0 || !sheet.sheet) {
            return "no";
        }
        const std::string bin = read_if_there(work / "back.bin");
        if (places_of(*sheet.sheet, bin.size()) != expected) {
            return "no";
        }
        if (bin == split_files) {
            return "yes";
        }
        const auto offsets = index1_bytes(*sheet.sheet);
        Content content;
        for (std::size_t i = 0; i < sheet.sheet->tracks.size(); ++i) {
            const auto mode = sheet.sheet->tracks[i].mode;
            if (mode == quarlow::disc::TrackMode::audio) {
                if (i != 0 || first_track) {
                    content.audio.emplace_back(offsets[i], i == 0 ? track1 : track3);
                }
            } else if (content.data == 0) {
                content.data = offsets[i];
                content.data_sector = quarlow::disc::sector_size(mode);
            }
        }
        return holds(bin, content) ? "gaps unstored" : "no";
    }

    // The module Mednafen picks for a disc, as it names it ("pce", "cdplay"), forced or not.
    std::string mednafen_module(const fs::path& folder, const std::string& file, bool forced) {
        const auto line =
            output_in(folder, "HOME=" + shell_quoted((scratch / "home").string()) +
                                  " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 " +
                                  shell_quoted(find_program("mednafen")) + " " +
                                  (forced ? "-force_module pce " : "") + shell_quoted(file) +
                                  " 2>&1 | grep -m1 -o 'Using module: [a-z_]*'");
        return line.substr(0, line.find('\n'));
    }

    // libcdio's cd-info: the tracks it lists.
    std::string cd_info(const fs::path& folder, const std::string& file, const Places& expected) {
        const char* as = ends_with(file, ".cue")   ? "--cue-file "
                         : ends_with(file, ".toc") ? "--toc-file "
                                                   : "-i ";
        const auto listing = output_in(folder, "cd-info --no-device-info --no-cddb " +
                                                   std::string(as) + shell_quoted(file));
        Places places;
        places.starts = numbers(listing, R"(\n +[0-9]+: [0-9:]+ +([0-9]+) (?:audio|data))");
        const auto end = numbers(listing, R"(\n170: [0-9:]+ +([0-9]+) leadout)");
        places.end = end.empty() ? 0 : end.back();
        return places == expected ? "yes" : "no";
    }

    // bchunk: the sheet's first file cut into its tracks, the data track as 2048-byte blocks and
    // the audio as WAV files, which must hold the image and the samples.
    std::string bchunk(const fs::path& folder, const std::string& file) {
        std::string bin = file;
        if (const auto sheet = quarlow::disc::read_cue_sheet(read_if_there(folder / file));
            sheet.sheet) {
            bin = sheet.sheet->files.front().name;
        }
        const fs::path pieces = scratch / "work" / "piece";
        int status = 0;
        output_in(folder,
                  "bchunk -w " + shell_quoted(bin) + " " + shell_quoted(file) + " " +
                      shell_quoted(pieces.string()),
                  status);
        const std::string data = read_if_there(scratch / "work" / "piece02.iso");
        const std::string audio = read_if_there(scratch / "work" / "piece03.wav");
        const std::string padded = image + std::string(450 * 2048 - image.size(), '\0');
        for (const char* piece : {"piece01.wav", "piece02.iso", "piece03.wav"}) {
            fs::remove(scratch / "work" / piece);
        }
        return status == 0 && data == padded && audio.size() > 44 &&
                       audio.compare(44, std::string::npos, track3) == 0
                   ? "yes"
                   : "no";
    }

    std::string image;
    bool first_track = false;
    std::string track1 = ramp(6 * 44100);
    std::string track3 = ramp(5 * 44100);
};

// The split files of a disc one after the other, as chdman writes a disc back out.
std::string joined(const fs::path& folder, const std::vector<std::string>& names) {
    std::string bytes;
    for (const auto& name : names) {
        bytes += read_file(folder / name);
    }
    return bytes;
}

TEST_F(Readers, EachLayoutTheTocAndTheChdAsEachReaderInDebianTakesThem) {
    if (const auto why = missing(
            {debian::cdrdao, debian::chdman, debian::cd_info, debian::bchunk, debian::mednafen});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    for (const char* layout : {"split", "single", "cooked"}) {
        fs::create_directory(scratch / layout);
    }
    fs::copy_file(scratch / "game.iso", scratch / "cooked" / "game.iso");
    // The CHD as quarlow-disc makes it with the disc, of the split files.
    ASSERT_EQ(run_disc_tool(scratch.path(),
                            {"--toc", "--chd", "split/g.chd", "split/g.cue", "game.iso", "t3.pcm"})
                  .status,
              0);
    ASSERT_EQ(
        run_disc_tool(scratch.path(), {"--single", "--toc", "single/g.cue", "game.iso", "t3.pcm"})
            .status,
        0);
    ASSERT_EQ(run_disc_tool(scratch.path(),
                            {"--cooked", "--toc", "cooked/g.cue", "cooked/game.iso", "t3.pcm"})
                  .status,
              0);
    const std::string split_files =
        joined(scratch / "split", {"g (Track 01).bin", "g (Track 02).bin", "g (Track 03).bin"});

    // Track 1 at 0, track 2's pregap at 300 and its first block at 525, track 3 at 1125.
    const Places places{{0, 525, 1125}, 1500};
    struct Input {
        const char* column;
        const char* folder;
        const char* file;
    };
    const Input inputs[] = {
        {"split sheet", "split", "g.cue"},
        {"--single sheet", "single", "g.cue"},
        {"--cooked sheet", "cooked", "g.cue"},
        {"TOC", "split", "g.toc"},
        {"--single TOC", "single", "g.toc"},
        {"--cooked TOC", "cooked", "g.toc"},
        {"CHD", "split", "g.chd"},
    };
    // A row of the table: what the reader makes of each input, the TOC of one file as that of
    // split files.
    const auto row = [&](const std::string& reader, auto read) {
        std::string cells = "| " + reader + " |";
        std::string toc;
        for (const auto& input : inputs) {
            const std::string cell = read(scratch / input.folder, input.file);
            if (std::string(input.column) == "TOC") {
                toc = cell;
            }
            if (std::string(input.column) == "--single TOC") {
                EXPECT_EQ(cell, toc) << reader << ": the TOC of one file";
            } else {
                cells += " " + cell + " |";
            }
        }
        return cells + " tested here |\n";
    };
    std::string table;
    table += row("cdrdao", [&](const fs::path& folder, const std::string& file) {
        return cdrdao(folder, file, places, {3});
    });
    table += row("chdman", [&](const fs::path& folder, const std::string& file) {
        return chdman(folder, file, places, split_files);
    });
    table += row("cd-info", [&](const fs::path& folder, const std::string& file) {
        return cd_info(folder, file, places);
    });
    table += row("bchunk", [&](const fs::path& folder, const std::string& file) {
        return bchunk(folder, file);
    });
    table += row("Mednafen", [&](const fs::path& folder, const std::string& file) {
        return mednafen(folder, file, places);
    });
    const std::string expected =
        "| cdrdao | swapped audio | swapped audio | swapped audio | yes | yes | no | tested here "
        "|\n"
        "| chdman | yes | yes | gaps unstored | gaps unstored | no | yes | tested here |\n"
        "| cd-info | no | yes | no | no | no | no | tested here |\n"
        "| bchunk | no | yes | no | no | no | no | tested here |\n"
        "| Mednafen | yes | yes | yes | yes | no | no | tested here |\n";
    EXPECT_EQ(table, expected);
    // The README's table of which layout for which software has these rows as they are.
    const std::string readme = read_file(fs::path(QUARLOW_SOURCE_DIR) / "README.md");
    std::istringstream rows(table);
    for (std::string line; std::getline(rows, line);) {
        EXPECT_NE(readme.find(line + "\n"), std::string::npos) << "README.md lacks: " << line;
    }
}

TEST_F(Readers, TheTocOfEveryOptionPlacesTheTracksAsTheSheetDoes) {
    if (const auto why = missing({debian::cdrdao, debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const std::string without_mednafen = missing({debian::mednafen});
    if (!without_mednafen.empty()) {
        std::cout << without_mednafen << ": its listings are not compared\n";
    }
    const bool with_mednafen = without_mednafen.empty();
    // Track 1 of 6 seconds of its own; track 4 a second data track after the audio.
    first_track = true;
    const Places places{{0, 675, 1275, 1875}, 2175};
    for (const char* layout : {"split", "single"}) {
        SCOPED_TRACE(layout);
        fs::create_directory(scratch / layout);
        std::vector<std::string> arguments = {"--toc", "--first-track", "t1.pcm",
                                              "--second-data-track"};
        if (std::string(layout) == "single") {
            arguments.push_back("--single");
        }
        arguments.insert(arguments.end(), {std::string(layout) + "/g.cue", "game.iso", "t3.pcm"});
        const auto made = run_disc_tool(scratch.path(), arguments);
        ASSERT_EQ(made.status, 0) << made.errors;
        const fs::path folder = scratch / layout;
        const std::string files = std::string(layout) == "single"
                                      ? read_file(folder / "g.bin")
                                      : joined(folder, {"g (Track 01).bin", "g (Track 02).bin",
                                                        "g (Track 03).bin", "g (Track 04).bin"});
        EXPECT_EQ(cdrdao(folder, "g.cue", places, {1, 3}), "swapped audio");
        EXPECT_EQ(cdrdao(folder, "g.toc", places, {1, 3}), "yes");
        EXPECT_EQ(chdman(folder, "g.cue", places, files), "yes");
        EXPECT_EQ(chdman(folder, "g.toc", places, files), "gaps unstored");
        if (with_mednafen) {
            EXPECT_EQ(mednafen(folder, "g.cue", places), "yes");
            EXPECT_EQ(mednafen(folder, "g.toc", places), "yes");
        }
    }
}

TEST_F(Readers, MednafenTakesADiscForThisSystemByTheNoticeInItsFirstSector) {
    if (const auto why = missing({debian::mednafen}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // The fixture's template carries the notice; this one is the same without it.
    std::string without = ipl;
    without.replace(0, 32, std::string(32, 'x'));
    write_file(scratch / "without.bin", without);
    auto arguments = with_paths("rom.raw", "without.iso");
    arguments.insert(arguments.begin(), {"--ipl", "without.bin"});
    const std::string warning = "warning: the 32 bytes at 0 are not the notice Mednafen looks "
                                "for: it opens its CD player (man quarlow)\n";
    EXPECT_EQ(run_tool(scratch.path(), arguments).errors, "quarlow: " + warning);
    const auto made = run_disc_tool(scratch.path(), {"without.cue", "without.iso"});
    EXPECT_EQ(made.errors, "quarlow-disc: " + warning);
    ASSERT_EQ(run_disc_tool(scratch.path(), {"with.cue", "game.iso"}).status, 0);
    EXPECT_EQ(mednafen_module(scratch.path(), "with.cue", false), "Using module: pce");
    EXPECT_EQ(mednafen_module(scratch.path(), "without.cue", false), "Using module: cdplay");
    EXPECT_EQ(mednafen_module(scratch.path(), "without.cue", true), "Using module: pce");
}

} // namespace
