// quarlow-info --verify: every sector of every MODE1/2352 track read back and checked, whatever
// holds the disc: a single byte flipped in any field of any sector is found, with its track, its
// block and its address, in each container, a CHD among them; a pregap coded as audio passes; the
// report and its table area are what they are without the check.
#include "disc/cue_sheet.hpp"
#include "support/disc_inputs.hpp"
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace quarlow_test;
using namespace std::string_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::size_t frame = 2352;

// A disc of a data image of 150 blocks, 5 seconds of audio and a second data track after it, in
// both layouts of raw sectors, each with its TOC.
class Verify : public ToolTest {
protected:
    Verify() : ToolTest(test_bytes(4096, 81), test_bytes(300 << 10, 82)) {
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
        write_file(scratch / "t3.pcm", test_bytes(375 * frame, 83));
        for (const char* layout : {"split", "single"}) {
            fs::create_directory(scratch / layout);
            std::vector<std::string> arguments = {"--toc", "--second-data-track"};
            if (std::string(layout) == "single") {
                arguments.push_back("--single");
            }
            arguments.insert(arguments.end(),
                             {std::string(layout) + "/g.cue", "game.iso", "t3.pcm"});
            const auto made = run_disc_tool(scratch.path(), arguments);
            EXPECT_EQ(made.status, 0) << made.errors;
        }
    }

    ToolRun info(const std::vector<std::string>& arguments) {
        return run_info_tool(scratch.path(), arguments);
    }

    // The INDEX 01 frame of each track of a layout's sheet, in its file.
    std::vector<std::uint32_t> index1_frames(const std::string& layout) {
        const auto sheet = quarlow::disc::read_cue_sheet(read_file(scratch / layout / "g.cue"));
        EXPECT_TRUE(sheet.sheet) << sheet.error;
        std::vector<std::uint32_t> frames;
        for (const auto& track : sheet.sheet->tracks) {
            frames.push_back(*track.index1);
        }
        return frames;
    }
};

// The verdicts of a --json --verify report, the sectors' counts left out.
Json verdicts(const ToolRun& run) {
    Json report = Json::parse(run.output, nullptr, false);
    if (report.is_discarded()) {
        return "no JSON: " + run.output;
    }
    Json verified = report["verified"];
    for (Json& track : verified) {
        track.erase("sectors");
    }
    return verified;
}

Json verdict(Json track, const std::string& file, unsigned bad, Json first_bad = Json::array()) {
    return {{"track", std::move(track)},
            {"file", file},
            {"bad", bad},
            {"first_bad", std::move(first_bad)}};
}

std::string msf(std::uint32_t frames) {
    return quarlow::disc::msf_text(frames);
}

TEST_F(Verify, FindsOneFlippedByteInAnyFieldOfAnySectorInEachContainer) {
    // A byte of each field, and the fields it makes wrong: a byte of the header fails the EDC
    // and both parities as well, one of the sync the EDC.
    struct Field {
        std::size_t byte;
        std::vector<std::string> wrong;
    };
    const Field fields[] = {
        {5, {"sync", "EDC"}},
        {13, {"address", "EDC", "P parity", "Q parity"}},
        {15, {"mode", "EDC", "P parity", "Q parity"}},
        {1000, {"EDC", "P parity", "Q parity"}},
        {2066, {"EDC", "P parity", "Q parity"}},
        {2070, {"zero bytes", "P parity", "Q parity"}},
        {2100, {"P parity", "Q parity"}},
        {2351, {"Q parity"}},
    };
    // Where the tracks lie: INDEX 01 in the file of one file is the address; in the split files,
    // each track's file begins with its pregap.
    const auto single = index1_frames("single");
    const auto split = index1_frames("split");
    ASSERT_EQ(single.size(), 4u);
    struct Sector {
        unsigned track; // 2 or 4
        long long block;
    };
    // The first of the pregap, the boot area, one in the middle, the last of a piece of the
    // check and the first of the next, the track's last; track 4's first and last.
    const Sector sectors[] = {{2, -225}, {2, 0},   {2, 1}, {2, -98}, {2, -97},
                              {2, 100},  {2, 449}, {4, 0}, {4, 299}};
    struct Container {
        const char* what;
        std::string path;
        bool pregap;        // whether it takes the pregap's sectors that the files hold
        unsigned alone = 0; // the track, where its file is read alone
        bool chd = false;   // made of the split files by chdman, as --chd makes it
    };
    const Container containers[] = {
        {"a sheet of split files", "split/g.cue", true},
        {"a sheet of one file", "single/g.cue", true},
        {"the TOC of split files", "split/g.toc", false},
        {"the TOC of one file", "single/g.toc", false},
        {"track 2's file alone", "split/g (Track 02).bin", true, 2},
        {"track 4's file alone", "split/g (Track 04).bin", true, 4},
        {"a CHD of the split files", "split/x.chd", true, 0, true},
    };
    const std::string without_chdman = missing({debian::chdman});
    const auto make_chd = [&] {
        ASSERT_EQ(run_shell(scratch / "split", "chdman createcd -f -i g.cue -o x.chd >/dev/null"),
                  0);
    };
    for (const Container& container : containers) {
        SCOPED_TRACE(container.what);
        if (container.chd) {
            if (!without_chdman.empty()) {
                std::cout << without_chdman << ": no CHD is checked\n";
                continue;
            }
            make_chd();
        }
        const bool one_file = container.path.starts_with("single");
        const auto sound = info({"--json", "--verify", container.path});
        ASSERT_EQ(sound.status, 0) << sound.errors;
        const Json clean = verdicts(sound);
        for (const Sector& sector : sectors) {
            if (container.alone != 0 && container.alone != sector.track) {
                continue;
            }
            if (!container.pregap && sector.block < 0) {
                continue; // the TOC makes its pregap of zeros of its own
            }
            const std::size_t track = sector.track - 1;
            const std::uint32_t address =
                single[track] + static_cast<std::uint32_t>(static_cast<int>(sector.block));
            const fs::path file =
                one_file
                    ? scratch / "single" / "g.bin"
                    : scratch / "split" / ("g (Track 0" + std::to_string(sector.track) + ").bin");
            const std::uint64_t at =
                (one_file ? address : split[track] + sector.block) * std::uint64_t{frame};
            const std::string good = read_file(file);
            for (const Field& field : fields) {
                // The sync and mode of what a reader first takes for the data track's sectors
                // tell it where the track is: the boot area of a sheet's data track, and the
                // first sectors of a track's file read alone.
                // And a sector of the pregap whose data is not zero is where a track's file read
                // alone begins.
                const bool finds_the_track = field.byte < 12 || field.byte == 15;
                const bool data = field.byte >= 16 && field.byte < 2064;
                const bool boot_area = sector.block >= 0 && sector.block < 2;
                // Of a CHD, made again for each, a field of each sector.
                const auto nth = static_cast<std::size_t>(&sector - sectors);
                if (container.chd &&
                    static_cast<std::size_t>(&field - fields) != nth % std::size(fields)) {
                    continue;
                }
                if ((finds_the_track && sector.track == 2 && boot_area) ||
                    (finds_the_track && container.alone != 0 && sector.block < 2) ||
                    (data && container.alone != 0 && sector.block < 0)) {
                    continue;
                }
                SCOPED_TRACE(testing::Message() << "track " << sector.track << " block "
                                                << sector.block << " byte " << field.byte);
                std::string bad = good;
                bad[at + field.byte] ^= 0x10;
                write_file(file, bad);
                if (container.chd) {
                    make_chd();
                }
                const auto run = info({"--json", "--verify", container.path});
                write_file(file, good);
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.errors,
                          "quarlow-info: " + container.path + ": 1 sector is not sound\n");
                Json expected = clean;
                for (Json& verdict : expected) {
                    const bool this_one =
                        container.alone != 0 || verdict["track"] == Json(sector.track);
                    if (this_one) {
                        verdict["bad"] = 1;
                        verdict["first_bad"] = Json::array({{{"block", sector.block},
                                                             {"address", msf(address + 150)},
                                                             {"lba", address},
                                                             {"wrong", field.wrong}}});
                    }
                }
                EXPECT_EQ(verdicts(run), expected);
            }
        }
    }
}

TEST_F(Verify, TellsEachTrackInLinesAndStatusOneWhereASectorIsBad) {
    const auto sound = info({"--verify", "split/g.cue"});
    EXPECT_EQ(sound.status, 0) << sound.errors;
    EXPECT_EQ(sound.errors, "");
    // The lines of the check.
    const auto lines = [](const std::string& output) {
        std::string verified;
        for (std::size_t at = 0; at < output.size();) {
            const auto end = output.find('\n', at) + 1;
            const std::string line = output.substr(at, end - at);
            if (line.starts_with("verified ") || line.starts_with("  bad sector ")) {
                verified += line;
            }
            at = end;
        }
        return verified;
    };
    EXPECT_EQ(lines(sound.output), "verified      track 2, MODE1/2352: 675 sectors, all sound\n"
                                   "verified      track 4, MODE1/2352: 525 sectors, all sound\n");
    // Twelve bad sectors: the first ten are told, and how many more there are.
    std::string track = read_file(scratch / "split" / "g (Track 04).bin");
    for (std::size_t i = 0; i < 12; ++i) {
        track[(225 + 10 + i) * frame + 2100] ^= 1;
    }
    track[3 * frame + 12] ^= 1; // a frame of the pregap
    write_file(scratch / "split" / "g (Track 04).bin", track);
    const auto bad = info({"--verify", "split/g.cue"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.errors, "quarlow-info: split/g.cue: 13 sectors are not sound\n");
    const auto index1 = index1_frames("single")[3];
    std::string expected = "verified      track 2, MODE1/2352: 675 sectors, all sound\n"
                           "verified      track 4, MODE1/2352: 525 sectors, 13 bad\n"
                           "  bad sector  block -222, in the pregap, at " +
                           msf(index1 - 222 + 150) + ": address, EDC, P parity, Q parity\n";
    for (std::uint32_t i = 0; i < 9; ++i) {
        expected += "  bad sector  block " + std::to_string(10 + i) + " at " +
                    msf(index1 + 10 + i + 150) + ": P parity, Q parity\n";
    }
    expected += "  bad sector  and 3 more\n";
    EXPECT_EQ(lines(bad.output), expected);
    // Without --verify, nothing is checked.
    const auto plain = info({"split/g.cue"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(lines(plain.output), "");
    const auto json = info({"--json", "split/g.cue"});
    EXPECT_TRUE(Json::parse(json.output)["verified"].is_null());
}

TEST_F(Verify, TheReportIsTheSameWithTheCheckAndItsTableAreaToo) {
    // A table area whose mark two pieces of the check share: in sectors 255 and 256 of the
    // track's file, the last of the check's second piece and the first of its third, after the
    // 225 of the pregap: blocks 30 and 31 of the image.
    std::string image = read_file(scratch / "game.iso");
    const std::string area = "QRLTABLE\x02"s + std::string(11, '\0');
    image.replace(31 * 2048 - 3, area.size(), area);
    write_file(scratch / "table.iso", image);
    for (const char* layout : {"split", "single"}) {
        std::vector<std::string> arguments = {"--toc"};
        if (std::string(layout) == "single") {
            arguments.push_back("--single");
        }
        arguments.insert(arguments.end(), {std::string(layout) + "/t.cue", "table.iso"});
        ASSERT_EQ(run_disc_tool(scratch.path(), arguments).status, 0);
    }
    // The first data track of g, of no table area, the second of a disc of the table: the
    // search reads the first data track's file alone.
    ASSERT_EQ(run_disc_tool(scratch.path(),
                            {"--toc", "--second-data-track", "split/tt.cue", "table.iso", "t3.pcm"})
                  .status,
              0);
    std::string mixed = read_file(scratch / "split" / "g.cue");
    mixed.replace(mixed.find("g (Track 04).bin"), 16, "tt (Track 04).bin");
    write_file(scratch / "split" / "mixed.cue", mixed);
    for (const std::string path :
         {"split/t.cue", "single/t.cue", "split/t.toc", "split/t (Track 02).bin", "split/g.cue",
          "game.iso", "split/mixed.cue"}) {
        SCOPED_TRACE(path);
        const auto plain = info({"--json", path});
        const auto verified = info({"--json", "--verify", path});
        ASSERT_EQ(verified.status, 0) << verified.errors;
        Json report = Json::parse(verified.output);
        EXPECT_FALSE(report["verified"].is_null());
        report["verified"] = nullptr;
        EXPECT_EQ(report, Json::parse(plain.output));
        if (path.find("/t") != std::string::npos) {
            EXPECT_EQ(report["table_area"]["block"], 30);
            EXPECT_EQ(report["table_area"]["offset"], 2045);
        }
        const auto text = info({path});
        const auto checked = info({"--verify", path});
        const auto cut = checked.output.find("\nverified ");
        ASSERT_NE(cut, std::string::npos);
        const auto end = checked.output.find('\n', checked.output.rfind("\nverified ") + 1);
        std::string without = checked.output.substr(0, cut + 1) + checked.output.substr(end + 1);
        if (path == "game.iso") {
            EXPECT_EQ(checked.output.substr(cut + 1, end - cut),
                      "verified      no MODE1/2352 track: a data image holds its blocks' user "
                      "data alone\n");
        }
        EXPECT_EQ(without, text.output);
    }
}

TEST_F(Verify, APregapCodedAsAudioPassesAndAnEmptySectorElsewhereIsBad) {
    // As Redump's dumps and other tools keep a data track after audio: its pregap's first second
    // all zero, then sectors of its own mode.
    std::string track = read_file(scratch / "split" / "g (Track 02).bin");
    track.replace(0, 75 * frame, std::string(75 * frame, '\0'));
    write_file(scratch / "split" / "g (Track 02).bin", track);
    auto sound = info({"--json", "--verify", "split/g.cue"});
    EXPECT_EQ(sound.status, 0) << sound.errors;
    // A pregap of a single sector, all zero, passes as well: track 1 the longer by the other 224
    // sectors, the data track where it was.
    write_file(scratch / "split" / "one (Track 01).bin",
               read_file(scratch / "split" / "g (Track 01).bin") + std::string(224 * frame, '\0'));
    write_file(scratch / "split" / "one.bin", std::string(frame, '\0') + track.substr(225 * frame));
    write_file(scratch / "split" / "one.cue",
               "FILE \"one (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
               "FILE \"one.bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
               "    INDEX 01 00:00:01\n");
    const auto one = info({"--json", "--verify", "split/one.cue"});
    EXPECT_EQ(verdicts(one), Json::array({verdict(2, "one.bin", 0)})) << one.output << one.errors;
    // A sector of zeros after INDEX 01 is bad: its EDC and parity of zeros are zero.
    track.replace(300 * frame, frame, std::string(frame, '\0'));
    write_file(scratch / "split" / "g (Track 02).bin", track);
    const auto bad = info({"--json", "--verify", "split/g.cue"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(verdicts(bad)[0], verdict(2, "g (Track 02).bin", 1,
                                        Json::array({{{"block", 75},
                                                      {"address", msf(600 + 150)},
                                                      {"lba", 600},
                                                      {"wrong", {"sync", "address", "mode"}}}})));
}

TEST_F(Verify, ADiscOfNoRawTrackHasNothingToCheckAndAFileThatEndsEarlyIsAFailure) {
    fs::create_directory(scratch / "cooked");
    fs::copy_file(scratch / "game.iso", scratch / "cooked" / "game.iso");
    ASSERT_EQ(run_disc_tool(scratch.path(), {"--cooked", "cooked/c.cue", "cooked/game.iso"}).status,
              0);
    const auto cooked = info({"--verify", "cooked/c.cue"});
    EXPECT_EQ(cooked.status, 0) << cooked.errors;
    EXPECT_NE(cooked.output.find("\nverified      no MODE1/2352 track: the disc's data is in "
                                 "blocks of 2048 bytes, without a sector's sync, header, EDC or "
                                 "parity\n"),
              std::string::npos)
        << cooked.output;
    EXPECT_EQ(Json::parse(info({"--json", "--verify", "cooked/c.cue"}).output)["verified"],
              Json::array());
    // A TOC that takes more sectors from a file than it holds.
    std::string toc = read_file(scratch / "split" / "g.toc");
    const std::string track4 = read_file(scratch / "split" / "g (Track 04).bin");
    write_file(scratch / "split" / "g (Track 04).bin", track4.substr(0, track4.size() - 100));
    const auto cut = info({"--verify", "split/g.toc"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.output, "can't read split/g (Track 04).bin\n");
    EXPECT_EQ(cut.errors.rfind("quarlow-info: split/g (Track 04).bin: it ends after ", 0), 0u)
        << cut.errors;
    // A sheet whose audio before the data is missing: where the data lies is not known.
    write_file(scratch / "lost.cue", "FILE \"lost.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 "
                                     "00:00:00\nFILE \"split/g (Track 02).bin\" BINARY\n  TRACK "
                                     "02 MODE1/2352\n    INDEX 00 00:00:00\n    INDEX 01 "
                                     "00:03:00\n");
    const auto lost = info({"--verify", "lost.cue"});
    EXPECT_EQ(lost.status, 1);
    EXPECT_EQ(lost.output, "lost.wav not found\n");
    EXPECT_EQ(lost.errors, "quarlow-info: lost.wav: No such file or directory\n");
    EXPECT_EQ(info({"lost.cue"}).status, 0) << "the data track alone is read without it";
}

TEST_F(Verify, PlacesTheTracksAfterAWaveFileByItsSamplesInASheetAndInAToc) {
    // Four seconds of audio in a WAV file before the data: its header is no part of the disc.
    write_file(scratch / "01.wav", wav(test_bytes(300 * frame, 84)));
    write_file(scratch / "hand.toc", "CD_ROM\nTRACK AUDIO\nAUDIOFILE \"01.wav\" 0\n"
                                     "TRACK MODE1_RAW\nZERO MODE1_RAW 00:03:00\nSTART\n"
                                     "DATAFILE \"split/g (Track 02).bin\" #529200\n");
    write_file(scratch / "hand.cue", "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 "
                                     "00:00:00\nFILE \"split/g (Track 02).bin\" BINARY\n  TRACK "
                                     "02 MODE1/2352\n    INDEX 00 00:00:00\n    INDEX 01 "
                                     "00:03:00\n");
    for (const char* container : {"hand.toc", "hand.cue"}) {
        SCOPED_TRACE(container);
        const auto run = info({"--verify", container});
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_NE(run.output.find("\nverified      track 2, MODE1/2352: "), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find(" sectors, all sound\n"), std::string::npos) << run.output;
    }
}

} // namespace
