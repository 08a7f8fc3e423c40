// Every layout of a disc, its TOC and its CHD, fed to each reader of CD images that Debian has:
// where each puts the tracks and what bytes it finds there, cell by cell. The rows are those of
// the README's table of which layout goes to which software.
#include "disc/cue_sheet.hpp"
#include "disc/players.hpp"
#include "support/disc_inputs.hpp"
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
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

// Where quarlow-disc puts the tracks of a data image and 5 seconds of audio: track 1 at 0, track
// 2's pregap at 300 and its first block at 525, track 3 at 1125, the end at 1500.
const Places places_of_split{{0, 525, 1125}, 1500};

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
    const Places places = places_of_split;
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

// What a program makes of a disc that has one thing of disc/players.hpp's, as a rule says it:
// whether it reads the disc at all, and where it is read, whether every track is where the disc
// has it, with the numbers it has, the bytes in their order, the gaps stored and the indexes.
class Rules : public Readers {
protected:
    using Verdict = quarlow::disc::Verdict;

    // Where the disc has its tracks, and their numbers in the sheet's order; none for a probe of
    // whether the program reads the container at all.
    struct Expected {
        Places places;
        std::vector<unsigned> numbers = {1, 2, 3};
    };

    // What a reading found against what was expected: nothing read, or something misplaced.
    static Verdict judged(bool read, bool right) {
        return !read ? Verdict::refuses : right ? Verdict::takes : Verdict::misreads;
    }

    Verdict mednafen_of(const fs::path& folder, const std::string& file,
                        const std::optional<Expected>& expected) {
        const auto listing = output_in(
            folder, "HOME=" + shell_quoted((scratch / "home").string()) +
                        " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 3 " +
                        shell_quoted(find_program("mednafen")) + " " +
                        (ends_with(file, ".chd") ? "" : "-force_module pce ") + shell_quoted(file));
        const auto starts = numbers(listing, R"(Track +[0-9]+, MSF: [0-9:]+, LBA: +([0-9]+))");
        if (!expected || starts.empty()) {
            return judged(!starts.empty(), true);
        }
        const auto numbered = numbers(listing, R"(Track +([0-9]+), MSF)");
        const auto end = numbers(listing, R"(Leadout: +([0-9]+))");
        return judged(true, starts == expected->places.starts && numbered == expected->numbers &&
                                !end.empty() && end.back() == expected->places.end);
    }

    // cdrdao: the tracks it lists, their numbers and indexes, and where asked the first sample of
    // track 3 at its INDEX 01, the ramp's 1 and -1 unless its bytes are swapped.
    Verdict cdrdao_of(const fs::path& folder, const std::string& file,
                      const std::optional<Expected>& expected, bool byte_order, bool later_index) {
        int status = 0;
        const auto toc = output_in(folder, "cdrdao show-toc " + shell_quoted(file), status);
        const auto starts = numbers(toc, R"(START +[0-9:]+\( *([0-9]+)\))");
        if (!expected || status != 0 || starts.empty()) {
            return judged(status == 0 && !starts.empty(), true);
        }
        const auto numbered = numbers(toc, R"(TRACK +([0-9]+) +Mode)");
        const auto ends = numbers(toc, R"(END +[0-9:]+\( *([0-9]+)\))");
        bool right = starts == expected->places.starts && numbered == expected->numbers &&
                     !ends.empty() && ends.back() == expected->places.end;
        if (right && byte_order) {
            const auto sample = std::to_string(expected->places.starts[2] * samples_per_frame);
            const auto line = output_in(folder, "cdrdao show-data " + shell_quoted(file) +
                                                    " 2>/dev/null | grep -m1 '^ *" + sample + ":'");
            right = integers(line, R"(\s(-?[0-9]+)(?=\s))") == std::vector<int>{1, -1};
        }
        if (later_index) {
            right = right && toc.find("INDEX  2") != std::string::npos;
        }
        return judged(true, right);
    }

    // chdman: a CHD of the disc (or the CHD itself) written back out as a sheet and one file,
    // which must place the tracks with their numbers, and where asked store each gap and keep
    // INDEX 02. A run that does not end is a misreading.
    Verdict chdman_of(const fs::path& folder, const std::string& file,
                      const std::optional<Expected>& expected, bool gaps, bool later_index) {
        const fs::path work = scratch / "work";
        std::string chd = (folder / file).string();
        int status = 0;
        if (!ends_with(file, ".chd")) {
            chd = (work / "probe.chd").string();
            output_in(folder,
                      "timeout 5 chdman createcd -f -i " + shell_quoted(file) + " -o " +
                          shell_quoted(chd),
                      status);
            if (status == 124) {
                return Verdict::misreads;
            }
            if (status != 0) {
                return Verdict::refuses;
            }
        }
        output_in(work, "chdman extractcd -f -i " + shell_quoted(chd) + " -o back.cue -ob back.bin",
                  status);
        const std::string text = read_if_there(work / "back.cue");
        const auto sheet = quarlow::disc::read_cue_sheet(text);
        if (status != 0 || !sheet.sheet) {
            return Verdict::refuses;
        }
        if (!expected) {
            return Verdict::takes;
        }
        std::vector<unsigned> numbered;
        for (const auto& track : sheet.sheet->tracks) {
            numbered.push_back(track.number);
        }
        const bool gaps_stored = !gaps || (text.find("PREGAP") == std::string::npos &&
                                           text.find("POSTGAP") == std::string::npos);
        return judged(true, places_of(*sheet.sheet, read_if_there(work / "back.bin").size()) ==
                                    expected->places &&
                                numbered == expected->numbers && gaps_stored &&
                                (!later_index || text.find("INDEX 02") != std::string::npos));
    }

    Verdict cd_info_of(const fs::path& folder, const std::string& file,
                       const std::optional<Expected>& expected) {
        const char* as = ends_with(file, ".cue")   ? "--cue-file "
                         : ends_with(file, ".toc") ? "--toc-file "
                                                   : "-i ";
        const auto listing = output_in(folder, "cd-info --no-device-info --no-cddb " +
                                                   std::string(as) + shell_quoted(file));
        const auto starts = numbers(listing, R"(\n +[0-9]+: [0-9:]+ +([0-9]+) (?:audio|data))");
        if (!expected || starts.empty()) {
            return judged(!starts.empty(), true);
        }
        const auto numbered = numbers(listing, R"(\n +([0-9]+): [0-9:]+ +[0-9]+ (?:audio|data))");
        const auto end = numbers(listing, R"(\n170: [0-9:]+ +([0-9]+) leadout)");
        return judged(true, starts == expected->places.starts && numbered == expected->numbers &&
                                !end.empty() && end.back() == expected->places.end);
    }

    // bchunk: the sheet's first file cut into its tracks; nothing cut is nothing read.
    Verdict bchunk_of(const fs::path& folder, const std::string& file) {
        const std::string cut = bchunk(folder, file);
        if (cut == "yes") {
            return Verdict::takes;
        }
        return fs::exists(scratch / "work" / "piece01.wav") ? Verdict::misreads : Verdict::refuses;
    }
};

// g++ 12 takes the optional places of the table's rows for ones read before they are made.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
TEST_F(Rules, EachThatIsTestedIsWhatTheProgramInDebianDoes) {
    if (const auto why = missing(
            {debian::cdrdao, debian::chdman, debian::cd_info, debian::bchunk, debian::mednafen});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    using enum quarlow::disc::Subject;
    const fs::path probe = scratch / "probe";
    fs::create_directory(probe);
    fs::create_directory(probe / "single");
    fs::create_directory(probe / "cooked");
    fs::copy_file(scratch / "game.iso", probe / "game.iso");
    fs::copy_file(scratch / "game.iso", probe / "cooked" / "game.iso");
    ASSERT_EQ(run_disc_tool(scratch.path(),
                            {"--toc", "--chd", "probe/d.chd", "probe/d.cue", "game.iso", "t3.pcm"})
                  .status,
              0);
    ASSERT_EQ(
        run_disc_tool(scratch.path(), {"--single", "probe/single/d.cue", "game.iso", "t3.pcm"})
            .status,
        0);
    ASSERT_EQ(run_disc_tool(scratch.path(), {"--cooked", "--toc", "probe/cooked/d.cue",
                                             "probe/cooked/game.iso", "t3.pcm"})
                  .status,
              0);
    // The files of hand-made sheets, of the split files' bytes.
    const std::string data = read_file(probe / "d (Track 02).bin");
    const std::string audio = read_file(probe / "d (Track 03).bin");
    std::string swapped = audio;
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    write_file(probe / "t3.mot", swapped);
    write_file(probe / "t3-44.wav", wav(audio));
    std::string wav46 = wav(audio);
    wav46.replace(16, 4, le32(18)).insert(36, 2, '\0');
    wav46.replace(4, 4, le32(static_cast<std::uint32_t>(wav46.size() - 8)));
    write_file(probe / "t3-46.wav", wav46);
    write_file(probe / "no-pregap.bin", data.substr(225 * frame));
    write_file(probe / "no-postgap.bin", data.substr(0, data.size() - 150 * frame));
    write_file(probe / "short.bin", std::string(150 * frame, '\0') + ramp(3 * 44100));
    std::string blocks(225 * 2048, '\0');
    blocks += image + std::string(450 * 2048 - image.size(), '\0');
    write_file(probe / "blocks.iso", blocks);
    fs::create_directory(probe / "sub");
    fs::copy_file(probe / "d (Track 03).bin", probe / "sub" / "t3.bin");
    fs::copy_file(probe / "d (Track 03).bin", probe / "we\\ird.bin");
    const std::string t1 = "FILE \"d (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n"
                           "    INDEX 01 00:00:00\n";
    const std::string t2 = "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                           "    INDEX 00 00:00:00\n    INDEX 01 00:03:00\n";
    const auto t3 = [](const std::string& file, const std::string& type,
                       const std::string& number = "03", const std::string& more = {}) {
        return "FILE \"" + file + "\" " + type + "\n  TRACK " + number +
               " AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n" + more;
    };
    const std::string split3 = t3("d (Track 03).bin", "BINARY");
    const auto sheet = [&](const std::string& name, const std::string& text) {
        write_file(probe / name, text);
        return name;
    };
    const std::string toc1 = "CD_ROM\nTRACK AUDIO\nFILE \"d (Track 01).bin\" 00:00:00 00:04:00\n";
    const std::string toc2 = "TRACK MODE1_RAW\nZERO MODE1 00:03:00\nSTART 00:03:00\n"
                             "DATAFILE \"d (Track 02).bin\" #529200 00:06:00\n";
    const std::string toc3 = "TRACK AUDIO\nSILENCE 00:02:00\nSTART 00:02:00\n"
                             "FILE \"d (Track 03).cdr\" 00:00:00 00:05:00\n";
    ASSERT_EQ(output_in(probe, "chdman createcd -f -i d.toc -o toc.chd >/dev/null 2>&1; echo $?"),
              "0\n");

    const Expected usual{places_of_split, {1, 2, 3}};
    struct Probe {
        quarlow::disc::Subject subject;
        std::string what; // the FILE type or the mode
        std::string file; // in the probe's folder
        std::optional<Expected> expected;
    };
    const Probe probes[] = {
        {cue_sheet, {}, "single/d.cue", usual},
        {toc, {}, "d.toc", std::nullopt},
        {chd, {}, "d.chd", std::nullopt},
        {data_image, {}, "game.iso", std::nullopt},
        {raw_track, {}, "d (Track 02).bin", std::nullopt},
        {several_files, {}, "d.cue", usual},
        {binary_audio, {}, "d.cue", usual},
        {file_type, "MOTOROLA", sheet("mot.cue", t1 + t2 + t3("t3.mot", "MOTOROLA")), usual},
        {file_type, "WAVE", sheet("wav.cue", t1 + t2 + t3("t3-44.wav", "WAVE")), usual},
        {wave_header, {}, sheet("wav46.cue", t1 + t2 + t3("t3-46.wav", "WAVE")), usual},
        {track_mode, "MODE1/2048",
         sheet("blocks.cue", t1 +
                                 "FILE \"blocks.iso\" BINARY\n  TRACK 02 MODE1/2048\n"
                                 "    INDEX 00 00:00:00\n    INDEX 01 00:03:00\n" +
                                 split3),
         usual},
        {pregap_line,
         {},
         sheet("pregap.cue", t1 +
                                 "FILE \"no-pregap.bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                                 "    PREGAP 00:03:00\n    INDEX 01 00:00:00\n" +
                                 split3),
         usual},
        {postgap_line,
         {},
         sheet("postgap.cue", t1 +
                                  "FILE \"no-postgap.bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                                  "    INDEX 00 00:00:00\n    INDEX 01 00:03:00\n"
                                  "    POSTGAP 00:02:00\n" +
                                  split3),
         usual},
        {pregap_and_index0,
         {},
         sheet("both.cue", t1 +
                               "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                               "    PREGAP 00:01:00\n    INDEX 00 00:00:00\n"
                               "    INDEX 01 00:03:00\n" +
                               split3),
         Expected{{{0, 600, 1200}, 1575}}},
        {later_index,
         {},
         sheet("index2.cue",
               t1 + t2 + t3("d (Track 03).bin", "BINARY", "03", "    INDEX 02 00:03:00\n")),
         usual},
        {folder_in_name, {}, sheet("sub.cue", t1 + t2 + t3("sub/t3.bin", "BINARY")), usual},
        {backslash_in_name,
         {},
         sheet("backslash.cue", t1 + t2 + t3("we\\ird.bin", "BINARY")),
         usual},
        {track_number_gap,
         {},
         sheet("gap.cue", t1 + t2 + t3("d (Track 03).bin", "BINARY", "04")),
         Expected{places_of_split, {1, 2, 4}}},
        {track_order,
         {},
         sheet("order.cue", "FILE \"d (Track 01).bin\" BINARY\n  TRACK 02 AUDIO\n"
                            "    INDEX 01 00:00:00\n"
                            "FILE \"d (Track 02).bin\" BINARY\n  TRACK 01 MODE1/2352\n"
                            "    INDEX 00 00:00:00\n    INDEX 01 00:03:00\n" +
                                split3),
         Expected{places_of_split, {2, 1, 3}}},
        {short_track,
         {},
         sheet("short.cue", t1 + t2 + t3("short.bin", "BINARY")),
         Expected{{{0, 525, 1125}, 1350}}},
        {toc_zero_pregap, {}, "d.toc", usual},
        {toc_start_without_time,
         {},
         sheet("start.toc", toc1 +
                                "TRACK MODE1_RAW\nDATAFILE \"d (Track 02).bin\" 00:03:00\n"
                                "START\nDATAFILE \"d (Track 02).bin\" #529200 00:06:00\n" +
                                toc3),
         usual},
        {toc_pregap_in_file,
         {},
         sheet("in-file.toc",
               toc1 + "TRACK MODE1_RAW\nDATAFILE \"d (Track 02).bin\" 00:09:00\nSTART 00:03:00\n" +
                   toc3),
         usual},
        {toc_zeros_after_start, {}, "cooked/d.toc", usual},
        {toc_file_without_length,
         {},
         sheet("open.toc", toc1 + toc2 +
                               "TRACK AUDIO\nSILENCE 00:02:00\nSTART 00:02:00\n"
                               "FILE \"d (Track 03).cdr\" 0\n"),
         usual},
        {toc_track_without_file,
         {},
         sheet("silence.toc", toc1 + toc2 + "TRACK AUDIO\nSILENCE 00:05:00\n"),
         Expected{{{0, 525, 975}, 1350}}},
        {chd_unstored_pregap, {}, "toc.chd", std::nullopt},
    };
    // Each probe, for each program with a tested rule of its thing; and every such rule probed.
    std::vector<const quarlow::disc::Rule*> probed;
    for (const Probe& p : probes) {
        for (const char* word : {"mednafen", "cdrdao", "chdman", "cd-info", "bchunk"}) {
            const auto* player = quarlow::disc::player_named(word);
            const auto judgement = quarlow::disc::judge(*player, p.subject, p.what);
            if (judgement.rule == nullptr || !judgement.rule->source.starts_with("tested")) {
                continue;
            }
            SCOPED_TRACE(std::string(word) + " on " + p.file + ": " +
                         std::string(quarlow::disc::facts_of(p.subject).word) + " " + p.what);
            probed.push_back(judgement.rule);
            // What the probe looks at besides the places: the samples' order, the gaps, INDEX 02.
            const bool order = p.subject == binary_audio || p.subject == file_type;
            const bool gaps = p.subject == pregap_line || p.subject == postgap_line ||
                              p.subject == toc_zero_pregap;
            const bool index = p.subject == later_index;
            // Each program is run in the folder of the file, as cdrdao finds files from there.
            const fs::path folder = (probe / p.file).parent_path();
            const std::string file = fs::path(p.file).filename().string();
            const std::string_view program = word;
            const Verdict seen =
                program == "mednafen"  ? mednafen_of(folder, file, p.expected)
                : program == "cdrdao"  ? cdrdao_of(folder, file, p.expected, order, index)
                : program == "chdman"  ? chdman_of(folder, file, p.expected, gaps, index)
                : program == "cd-info" ? cd_info_of(folder, file, p.expected)
                                       : bchunk_of(folder, file);
            EXPECT_EQ(quarlow::disc::verdict_word(seen),
                      quarlow::disc::verdict_word(judgement.verdict));
        }
    }
    // Mednafen's notice is held by the test that runs it with and without it.
    for (const auto& player : quarlow::disc::players()) {
        for (const auto& rule : player.rules) {
            if (rule.source.starts_with("tested") && rule.subject != no_notice) {
                EXPECT_NE(std::ranges::find(probed, &rule), probed.end())
                    << player.word << ": no probe holds its rule of "
                    << quarlow::disc::facts_of(rule.subject).word << " " << rule.what;
            }
        }
    }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

} // namespace
