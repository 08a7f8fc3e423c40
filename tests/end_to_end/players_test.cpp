// quarlow-info --for PLAYER on discs of every kind: those quarlow-disc writes in each layout, and
// sheets and TOCs as other tools write them, each thing a player does not take named by its line,
// in lines and in JSON; and quarlow-disc --for PLAYER, what it writes and what it refuses.
#include "disc/players.hpp"
#include "disc_reading/layout_table.hpp"
#include "support/disc_inputs.hpp"
#include "support/json.hpp"
#include "support/programs.hpp"
#include "support/tool_test.hpp"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace quarlow_test;
namespace fs = std::filesystem;

// Runs quarlow-info and quarlow-disc in a scratch folder and compares their output, exit status
// and the files they leave with exact expected values. The fixture first makes a data image and a
// file of samples. A test then has quarlow-disc turn them into a disc, or writes a sheet or TOC by
// hand around such a disc's track files, and asks quarlow-info what a player makes of it. Files
// stay in the folder from step to step, and a second sheet there is itself a finding for the Duo,
// so the order of writes and removals matters. The last test runs no program: it holds the
// documentation to the rules in the code.
constexpr std::size_t frame = 2352;

// A WAV file of 16-bit samples whose format chunk holds extra bytes more than the 16 of a plain
// one, as some tools write it (extra 2: the 46-byte header of a WAVEFORMATEX).
std::string wav_with(const std::string& samples, std::uint32_t rate, std::uint16_t channels,
                     std::size_t extra) {
    // Writes the low byte first, as RIFF wants it. The braces make a string of these two
    // characters; parentheses would pick the constructor that takes a count and a character.
    const auto le16 = [](unsigned value) {
        return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    };
    // Bytes of one sample across all channels: 4 for stereo, 2 for mono. The byte rate follows
    // from it, so 44,100 Hz stereo gives 176,400 and 22,050 Hz mono gives 44,100.
    const std::uint32_t block = 2u * channels;
    // The format tag 1 is plain PCM and the last 16 is the bits of a sample. The extra bytes are
    // zeros, and they count in the chunk's size below, so a reader that goes by the sizes still
    // finds the samples.
    std::string format = le16(1) + le16(channels) + le32(rate) + le32(rate * block) + le16(block) +
                         le16(16) + std::string(extra, '\0');
    // Before the samples the body holds 36 bytes and the extra ones; with the 8 of the RIFF tag
    // and size that is a header of 44 bytes, or 46 with extra 2. A chunk of odd length would need
    // a pad byte, which is not written here: pass an even number of sample bytes and an even
    // extra.
    std::string body = "WAVEfmt " + le32(static_cast<std::uint32_t>(format.size())) + format +
                       "data" + le32(static_cast<std::uint32_t>(samples.size())) + samples;
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// A folder with a data image of 152 blocks, and 5 seconds of audio.
class Players : public ToolTest {
protected:
    // The two inputs are 4096 bytes and 300 KB, which are 2 and 150 blocks of 2048 bytes: the 152
    // blocks that the sector counts in the tests rest on. A constructor can't hold GoogleTest's
    // ASSERT macros, which return from the function, so the run is checked with EXPECT and a
    // failure here does not stop the test that follows.
    Players() : ToolTest(test_bytes(4096, 41), test_bytes(300 << 10, 42)) {
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
        write_file(scratch / "t3.pcm", ramp(5 * 44100));
    }

    ToolRun info(const std::vector<std::string>& arguments) {
        return run_info_tool(scratch.path(), arguments);
    }

    // What quarlow-info --json --for player finds: "LINE RULE VERDICT" each, the line "-" for
    // none; the status must be 1 where it finds anything and 0 where it finds nothing.
    std::vector<std::string> found(const std::string& player, const std::string& disc) {
        const ToolRun run = info({"--json", "--for", player, disc});
        Json report;
        // Output that does not parse is a failure of its own. Without it the empty list returned
        // here would pass for a player that takes the whole disc, which is what many of the cases
        // expect.
        if (!parse_json(run.output, report)) {
            ADD_FAILURE() << player << " " << disc << ": " << run.output << run.errors;
            return {};
        }
        std::vector<std::string> findings;
        for (const Json& finding : report["findings"].array) {
            // A finding about the whole disc has a null line: a second sheet in the folder, say,
            // or a sheet that is too long. It becomes "-", so an expected finding reads "-
            // sheet_bytes refuses" where one of a line reads "6 pregap_line refuses". The findings
            // keep the order of the report, and the cases compare that order too.
            const Json& line = finding["line"];
            findings.push_back((line.kind == Json::Kind::null
                                    ? std::string("-")
                                    : std::to_string(static_cast<int>(line.number))) +
                               " " + finding["rule"].string + " " + finding["verdict"].string);
        }
        // A verdict of "not known" is a finding as well, so it asks for status 1 just as "refuses"
        // and "misreads" do.
        EXPECT_EQ(run.status, findings.empty() ? 0 : 1) << player << " " << disc;
        EXPECT_EQ(run.errors, "");
        return findings;
    }

    // A disc of quarlow-disc's, its track files kept for sheets made by hand of them.
    void make_disc(const std::vector<std::string>& arguments) {
        const ToolRun run = run_disc_tool(scratch.path(), arguments);
        // ASSERT leaves this helper alone, not the test that called it. After a failure here the
        // test goes on without its disc, so the first failure in the log is the one to look at.
        ASSERT_EQ(run.status, 0) << run.output << run.errors;
    }
};

// The lines of a sheet of split files, track 1 audio, track 2 data, as quarlow-disc writes them
// for a disc named d: what a tool's sheet is made of, with the lines the cases change.
const std::string track1 = "FILE \"d (Track 01).bin\" BINARY\n"
                           "  TRACK 01 AUDIO\n"
                           "    INDEX 01 00:00:00\n";
const std::string track2 = "FILE \"d (Track 02).bin\" BINARY\n"
                           "  TRACK 02 MODE1/2352\n"
                           "    INDEX 00 00:00:00\n"
                           "    INDEX 01 00:03:00\n";

TEST_F(Players, TheLayoutsOfQuarlowDiscAsEachPlayerTakesThem) {
    fs::create_directory(scratch / "split");
    fs::create_directory(scratch / "single");
    fs::create_directory(scratch / "cooked");
    fs::copy_file(scratch / "game.iso", scratch / "cooked" / "game.iso");
    // Three runs make the five discs of the table, since --toc writes g.toc beside g.cue. Each run
    // has a folder of its own: the names would clash otherwise, and two sheets in one folder would
    // turn the Duo's rows into refusals.
    make_disc({"--toc", "split/g.cue", "game.iso", "t3.pcm"});
    make_disc({"--single", "single/g.cue", "game.iso", "t3.pcm"});
    make_disc({"--cooked", "--toc", "cooked/g.cue", "cooked/game.iso", "t3.pcm"});
    const std::string head = "player     verdict    the first thing of that verdict\n";
    const std::string tail = "quarlow-info --for PLAYER tells why, and what to do\n";
    struct Case {
        const char* disc;
        std::string table;
    };
    const Case cases[] = {
        {"split/g.cue",
         "mednafen   takes it\n"
         "beetle     takes it\n"
         "geargrafx  takes it\n"
         "mister     takes it\n"
         "mist       refuses    line 4: 3 FILE lines\n"
         "pocket     takes it\n"
         "duo        takes it\n"
         "mame       takes it\n"
         "cdrdao     misreads   line 1: FILE \"g (Track 01).bin\" BINARY, and 1 more\n"
         "chdman     takes it\n"
         "cd-info    refuses    line 4: 3 FILE lines\n"
         "bchunk     refuses    line 4: 3 FILE lines\n"
         "imgburn    not known  the disc: a CUE sheet\n"},
        {"single/g.cue", "mednafen   takes it\n"
                         "beetle     takes it\n"
                         "geargrafx  takes it\n"
                         "mister     takes it\n"
                         "mist       takes it\n"
                         "pocket     takes it\n"
                         "duo        takes it\n"
                         "mame       takes it\n"
                         "cdrdao     misreads   line 1: FILE \"g.bin\" BINARY\n"
                         "chdman     takes it\n"
                         "cd-info    takes it\n"
                         "bchunk     takes it\n"
                         "imgburn    not known  the disc: a CUE sheet\n"},
        {"cooked/g.cue",
         "mednafen   takes it\n"
         "beetle     not known  line 5: TRACK 02 MODE1/2048, and 2 more\n"
         "geargrafx  not known  line 8: POSTGAP 00:03:73\n"
         "mister     not known  line 6: PREGAP 00:03:00, and 1 more\n"
         "mist       refuses    line 4: 3 FILE lines, and 3 more\n"
         "pocket     refuses    line 6: PREGAP 00:03:00, and 2 more\n"
         "duo        not known  line 5: TRACK 02 MODE1/2048, and 2 more\n"
         "mame       not known  line 5: TRACK 02 MODE1/2048, and 2 more\n"
         "cdrdao     misreads   line 1: FILE \"g (Track 01).bin\" BINARY, and 1 more\n"
         "chdman     misreads   line 6: PREGAP 00:03:00, and 1 more\n"
         "cd-info    refuses    line 4: 3 FILE lines, and 3 more\n"
         "bchunk     refuses    line 4: 3 FILE lines, and 3 more\n"
         "imgburn    not known  the disc: a CUE sheet\n"},
        {"split/g.toc",
         "mednafen   takes it\n"
         "beetle     not known  line 10: a pregap of 3 seconds (225 frames) that no file holds, "
         "and 1 more\n"
         "geargrafx  refuses    the disc: a TOC\n"
         "mister     refuses    the disc: a TOC\n"
         "mist       refuses    the disc: a TOC\n"
         "pocket     refuses    the disc: a TOC\n"
         "duo        not known  the disc: a TOC\n"
         "mame       not known  line 10: a pregap of 3 seconds (225 frames) that no file holds, "
         "and 1 more\n"
         "cdrdao     takes it\n"
         "chdman     misreads   line 10: a pregap of 3 seconds (225 frames) that no file holds, "
         "and 1 more\n"
         "cd-info    misreads   line 10: a pregap of 3 seconds (225 frames) that no file holds, "
         "and 1 more\n"
         "bchunk     refuses    the disc: a TOC\n"
         "imgburn    not known  the disc: a TOC\n"},
        {"cooked/g.toc",
         "mednafen   misreads   line 12: SILENCE or ZERO 00:03:73 after START\n"
         "beetle     not known  line 8: TRACK MODE1, and 3 more\n"
         "geargrafx  refuses    the disc: a TOC\n"
         "mister     refuses    the disc: a TOC\n"
         "mist       refuses    the disc: a TOC\n"
         "pocket     refuses    the disc: a TOC\n"
         "duo        not known  the disc: a TOC\n"
         "mame       not known  line 8: TRACK MODE1, and 3 more\n"
         "cdrdao     takes it\n"
         "chdman     misreads   line 10: a pregap of 3 seconds (225 frames) that no file holds, "
         "and 2 more\n"
         "cd-info    misreads   line 10: a pregap of 3 seconds (225 frames) that no file holds, "
         "and 3 more\n"
         "bchunk     refuses    the disc: a TOC\n"
         "imgburn    not known  the disc: a TOC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disc);
        const ToolRun run = info({"--for", "all", c.disc});
        // The whole output is compared, so a new player, a changed wording or another width of
        // column has to be carried into all five tables.
        EXPECT_EQ(run.output,
                  "image         " + std::string(c.disc) + "\n" + head + c.table + tail);
        EXPECT_EQ(run.errors, "");
        // Status 1 holds even for the layouts most players take, because nothing is known of
        // ImgBurn and its row is a finding in all five tables.
        EXPECT_EQ(run.status, 1);
    }
    // One player that takes it all: nothing listed, status 0.
    const ToolRun taken = info({"--for", "mednafen", "split/g.cue"});
    EXPECT_EQ(taken.output, "image         split/g.cue\n"
                            "player        mednafen, Mednafen\n"
                            "found         nothing it refuses or misreads, or that nothing is "
                            "known of\n");
    EXPECT_EQ(taken.status, 0);
}

TEST_F(Players, NameEachLineOfASheetThatAnotherToolWroteAndThatAPlayerDoesNotTake) {
    // The sheet this writes is removed again before the cases run: left beside hand.cue it would
    // be a second sheet in the folder, and the Duo's cases, one of which expects no finding, would
    // get sheets_in_folder as well. The track files stay, for the sheets written by hand.
    make_disc({"d.cue", "game.iso", "t3.pcm"});
    // Its tracks, for the sheets of the cases, each alone in the folder.
    fs::remove(scratch / "d.cue");
    // Track 3 as other tools keep audio.
    // Track 3 from its INDEX 00: 2 seconds of silence, then the samples.
    const std::string samples = read_file(scratch / "d (Track 03).bin");
    write_file(scratch / "t3-44.wav", wav(samples));
    // Two extra bytes, both zero, make the header 46 bytes long. The samples are the same as in
    // the 44-byte file, so a different verdict can come from the header alone.
    write_file(scratch / "t3-46.wav", wav_with(samples, 44100, 2, 2));
    // Four bytes, one stereo sample, are cut from the end, so the length is no longer a multiple
    // of the 2352 bytes of a sector while the header stays a plain one of 44 bytes.
    write_file(scratch / "t3-odd.wav", wav(samples.substr(0, samples.size() - 4)));
    // The same kind of bytes under another format: 150 sectors are 352,800 bytes, which at 22,050
    // Hz mono last 8 seconds. The header is again 44 bytes, so that the format is what gets
    // refused.
    write_file(scratch / "t3-mono.wav", wav_with(samples.substr(0, 150 * frame), 22050, 1, 0));
    // Two seconds of silence for the part before INDEX 01, then 3 seconds of sound. The file lasts
    // 5 seconds, yet the track counts from INDEX 01 and so is too short for a rule that wants more
    // than 3.
    write_file(scratch / "short.bin", std::string(150 * frame, '\0') + ramp(3 * 44100));
    std::string swapped = samples;
    // Swaps the two bytes of each 16-bit sample, which gives the big-endian order that MOTOROLA
    // stands for in a sheet. The bound i + 1 keeps the swap inside the string should its length be
    // odd.
    for (std::size_t i = 0; i + 1 < swapped.size(); i += 2) {
        std::swap(swapped[i], swapped[i + 1]);
    }
    write_file(scratch / "t3.mot", swapped);
    const auto audio3 = [](const std::string& file, const std::string& type,
                           const std::string& more = {}) {
        return "FILE \"" + file + "\" " + type +
               "\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:02:00\n" + more;
    };
    // Tracks 3 to 100 in the file of track 3, 3 frames apart.
    std::string hundred = track1 + track2 + "FILE \"d (Track 03).bin\" BINARY\n";
    for (int track = 3; track <= 100; ++track) {
        // Track 3 starts after the 2 seconds of silence, at frame 150. Track 28 is at 225, written
        // 00:03:00, and track 100 at 441, written 00:05:66, which is still inside the 7 seconds of
        // the file. The text has room for one digit of seconds, so the times must stay below 10
        // seconds.
        const int frames = 150 + (track - 3) * 3;
        hundred += "  TRACK " + std::to_string(track) + " AUDIO\n    INDEX 01 00:0" +
                   std::to_string(frames / 75) + ":" + (frames % 75 < 10 ? "0" : "") +
                   std::to_string(frames % 75) + "\n";
    }
    const std::string out_of_order = track1 + "FILE \"d (Track 02).bin\" BINARY\n"
                                              "  TRACK 03 MODE1/2352\n"
                                              "    INDEX 00 00:00:00\n"
                                              "    INDEX 01 00:03:00\n"
                                              "FILE \"d (Track 03).bin\" BINARY\n"
                                              "  TRACK 02 AUDIO\n"
                                              "    INDEX 00 00:00:00\n"
                                              "    INDEX 01 00:02:00\n";
    std::string many_files = track1 + track2;
    for (int track = 3; track <= 28; ++track) {
        // 28 files, the 28th at line 83.
        many_files += "FILE \"d (Track 03).bin\" BINARY\n  TRACK " + std::to_string(track) +
                      " AUDIO\n    INDEX 01 00:00:00\n";
    }
    struct Case {
        const char* what;
        std::string sheet;
        const char* player;
        std::vector<std::string> findings;
    };
    // Several sheets come back for another player, so that the verdict is seen to hang on the
    // player and not on the sheet: the 46-byte header is misread by MiSTer, refused by the Duo and
    // taken by Mednafen. An empty list is a claim as well, that the player takes the sheet whole.
    const Case cases[] = {
        {"a PREGAP line",
         track1 + "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                  "    PREGAP 00:03:00\n    INDEX 01 00:03:00\n",
         "pocket",
         {"6 pregap_line refuses"}},
        {"INDEX 00 with PREGAP in one track",
         track1 + "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                  "    PREGAP 00:01:00\n    INDEX 00 00:00:00\n    INDEX 01 00:03:00\n",
         "geargrafx",
         {"6 pregap_and_index0 refuses"}},
        {"the same, burnt",
         track1 + "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n"
                  "    PREGAP 00:01:00\n    INDEX 00 00:00:00\n"
                  "    INDEX 01 00:03:00\n",
         "cdrdao",
         {"1 binary_audio misreads", "6 pregap_and_index0 refuses", "6 long_pregap refuses"}},
        {"several FILE lines, for one", track1 + track2, "mist", {"4 several_files refuses"}},
        {"28 FILE lines: the line of the 28th", many_files, "pocket", {"83 several_files refuses"}},
        {"a WAVE file of 44 bytes of header, of whole sectors",
         track1 + track2 + audio3("t3-44.wav", "WAVE"),
         "duo",
         {}},
        {"a 46-byte WAV header",
         track1 + track2 + audio3("t3-46.wav", "WAVE"),
         "mister",
         {"8 wave_header misreads"}},
        {"the same, for the Duo",
         track1 + track2 + audio3("t3-46.wav", "WAVE"),
         "duo",
         {"8 wave_header refuses"}},
        {"the same, for Mednafen, which parses it",
         track1 + track2 + audio3("t3-46.wav", "WAVE"),
         "mednafen",
         {}},
        {"samples of no whole sectors",
         track1 + track2 + audio3("t3-odd.wav", "WAVE"),
         "duo",
         {"8 wave_sectors refuses"}},
        {"a WAV at 22,050 Hz, mono",
         track1 + track2 + audio3("t3-mono.wav", "WAVE"),
         "geargrafx",
         {"8 wave_format refuses"}},
        {"MOTOROLA audio",
         track1 + track2 + audio3("t3.mot", "MOTOROLA"),
         "mednafen",
         {"8 file_type refuses"}},
        {"MOTOROLA audio, for MiSTer",
         track1 + track2 + audio3("t3.mot", "MOTOROLA"),
         "mister",
         {}},
        {"a track of 3 seconds",
         track1 + track2 + audio3("short.bin", "BINARY"),
         "cdrdao",
         {"1 binary_audio misreads", "8 binary_audio misreads", "9 short_track refuses"}},
        {"100 tracks", hundred, "mednafen", {"203 too_many_tracks refuses"}},
        {"tracks out of order",
         out_of_order,
         "mister",
         {"5 track_number_gap refuses", "9 track_order refuses"}},
        {"the same, for Mednafen",
         out_of_order,
         "mednafen",
         {"5 track_number_gap refuses", "9 track_order misreads"}},
        {"a file that is not there",
         track1 + track2 + audio3("gone.bin", "BINARY"),
         "mister",
         {"8 missing_file refuses"}},
        {"a name with a folder",
         track1 + track2 + audio3("./d (Track 03).bin", "BINARY"),
         "mednafen",
         {"8 folder_in_name refuses"}},
        {"INDEX 02",
         track1 + track2 + audio3("d (Track 03).bin", "BINARY", "    INDEX 02 00:03:00\n"),
         "mame",
         {"12 later_index misreads"}},
        {"a sheet past 16 KB",
         track1 + track2 + std::string(16384, '\n') + audio3("d (Track 03).bin", "BINARY"),
         "pocket",
         {"- sheet_bytes refuses"}},
        {"nothing known of the player", track1 + track2, "imgburn", {"- cue_sheet not known"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes over the same hand.cue, so the folder holds one sheet throughout. A
        // name of its own for each case would set off the Duo's rule about sheets in a folder.
        write_file(scratch / "hand.cue", c.sheet);
        EXPECT_EQ(found(c.player, "hand.cue"), c.findings);
    }
    // The Duo takes one sheet a folder: another beside it is told of, with its name.
    write_file(scratch / "hand.cue", track1 + track2);
    // The extension is in capitals to show that case does not matter when the sheets are counted.
    // Its name also comes first in the message, as capitals sort before small letters.
    write_file(scratch / "Other.CUE", track1);
    EXPECT_EQ(found("duo", "hand.cue"), std::vector<std::string>{"- sheets_in_folder refuses"});
    const ToolRun two = info({"--for", "duo", "hand.cue"});
    EXPECT_EQ(two.output, "image         hand.cue\n"
                          "player        duo, the Analogue Duo\n"
                          "the disc      refused: 2 CUE sheets in its folder: Other.CUE, hand.cue\n"
                          "  why         the Analogue Duo takes one CUE sheet a folder (its users' "
                          "notes)\n"
                          "  to do       give each disc a folder of its own\n");
}

TEST_F(Players, NameEachStatementOfATocByHandAndTakeTheFilesAlone) {
    make_disc({"--toc", "d.cue", "game.iso", "t3.pcm"});
    const std::string track1 = "CD_ROM\n"
                               "TRACK AUDIO\n"
                               "FILE \"d (Track 01).bin\" 00:00:00 00:04:00\n";
    const std::string track3 = "TRACK AUDIO\n"
                               "SILENCE 00:02:00\n"
                               "START 00:02:00\n"
                               "FILE \"d (Track 03).cdr\" 00:00:00 00:05:00\n";
    // The pregap is declared with ZERO and left out of what is read: #529200 is a byte offset, 225
    // sectors of 2352 bytes, which skips the 3 seconds of pregap at the head of the file. The
    // 00:06:00 after it are the 450 sectors that remain of the file's 675.
    const std::string data = "TRACK MODE1_RAW\n"
                             "ZERO MODE1 00:03:00\n"
                             "START 00:03:00\n"
                             "DATAFILE \"d (Track 02).bin\" #529200 00:06:00\n";
    struct Case {
        const char* what;
        std::string toc;
        const char* player;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"quarlow-disc's, for Mednafen", track1 + data + track3, "mednafen", {}},
        {"a START without a time, after the pregap's part of the file",
         track1 +
             "TRACK MODE1_RAW\nDATAFILE \"d (Track 02).bin\" 00:03:00\nSTART\n"
             "DATAFILE \"d (Track 02).bin\" #529200 00:06:00\n" +
             track3,
         "mednafen",
         {"6 toc_start_without_time refuses"}},
        {"the same, for chdman",
         track1 +
             "TRACK MODE1_RAW\nDATAFILE \"d (Track 02).bin\" 00:03:00\nSTART\n"
             "DATAFILE \"d (Track 02).bin\" #529200 00:06:00\n" +
             track3,
         "chdman",
         {"6 toc_start_without_time misreads", "10 toc_zero_pregap misreads"}},
        {"a START with a time after the file's pregap",
         track1 + "TRACK MODE1_RAW\nDATAFILE \"d (Track 02).bin\" 00:09:00\nSTART 00:03:00\n" +
             track3,
         "mednafen",
         {"6 toc_pregap_in_file misreads"}},
        {"a FILE without a length",
         track1 + data +
             "TRACK AUDIO\nSILENCE 00:02:00\nSTART 00:02:00\n"
             "FILE \"d (Track 03).cdr\" 0\n",
         "chdman",
         {"6 toc_zero_pregap misreads", "10 toc_zero_pregap misreads",
          "11 toc_file_without_length misreads"}},
        {"a track of SILENCE alone",
         track1 + data + "TRACK AUDIO\nSILENCE 00:05:00\n",
         "mednafen",
         {"8 toc_track_without_file refuses"}},
        {"a file that is not there",
         track1 + data + "TRACK AUDIO\nFILE \"gone.cdr\" 0 00:05:00\n",
         "cdrdao",
         {"9 missing_file refuses"}},
        {"3 seconds of audio, burnt",
         track1 + data +
             "TRACK AUDIO\nSILENCE 00:02:00\nSTART 00:02:00\n"
             "FILE \"d (Track 03).cdr\" 00:00:00 00:03:00\n",
         "cdrdao",
         {"8 short_track refuses"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(scratch / "hand.toc", c.toc);
        // The name ends in .toc and the cases expect rules of TOCs for it. The d.cue and d.toc of
        // the first step stay in the folder, which does no harm as none of these cases asks for
        // the Duo.
        EXPECT_EQ(found(c.player, "hand.toc"), c.findings);
    }
    // The image and a track file alone, with no sheet.
    EXPECT_EQ(found("mednafen", "game.iso"), std::vector<std::string>{"- data_image refuses"});
    // The same image that Mednafen refuses gives no finding here: a data image alone is judged by
    // player, as a sheet is.
    EXPECT_EQ(found("mame", "game.iso"), std::vector<std::string>{});
    EXPECT_EQ(found("chdman", "d (Track 02).bin"),
              std::vector<std::string>{"- raw_track misreads"});
    EXPECT_EQ(found("duo", "d (Track 02).bin"), std::vector<std::string>{"- raw_track not known"});
}

TEST_F(Players, SayWhyAndWhatToDoInLinesAndInJson) {
    make_disc({"--cooked", "d.cue", "game.iso", "t3.pcm"});
    const ToolRun text = info({"--for", "pocket", "d.cue"});
    // The full text for one player, in the order of the sheet's lines whatever the verdict, where
    // the table for all players leads with the gravest. The remedies name quarlow-disc --for
    // pocket, and a later test checks that the disc it then writes has no findings.
    EXPECT_EQ(text.output,
              "image         d.cue\n"
              "player        pocket, the Analogue Pocket's openFPGA core\n"
              "line 5        not known: TRACK 02 MODE1/2048\n"
              "  why         nothing is known of whether the Analogue Pocket's openFPGA core takes "
              "MODE1/2048 tracks\n"
              "  to do       write the data track as MODE1/2352 sectors: quarlow-disc --for pocket "
              "writes them so\n"
              "line 6        refused: PREGAP 00:03:00, track 2\n"
              "  why         the Analogue Pocket's openFPGA core gives LOAD ERROR on a PREGAP line "
              "(its issue 59)\n"
              "  to do       store the pregap in the track's file, after INDEX 00: quarlow-disc "
              "--for pocket writes it so\n"
              "line 8        not known: POSTGAP 00:03:73, track 2\n"
              "  why         nothing is known of whether the Analogue Pocket's openFPGA core takes "
              "POSTGAP lines\n"
              "  to do       store the post-gap at the end of the track's file: quarlow-disc --for "
              "pocket writes it so\n");
    EXPECT_EQ(text.errors, "");
    EXPECT_EQ(text.status, 1);

    // The data track's file not there to read, or no regular file: the player is told why, and
    // the reader's file that never opened is none to close.
    fs::create_directory(scratch / "folder.bin");
    const struct {
        const char* file;
        const char* why;
    } missing[] = {
        {"gone.bin", "it is not there"},
#if !defined(_WIN32)
        // Windows opens no folder by a file's name, and tells of none there.
        {"folder.bin", "it is a folder, and a disc's tracks are read from regular files"},
#endif
    };
    for (const auto& file : missing) {
        SCOPED_TRACE(file.file);
        write_file(scratch / "missing.cue", "FILE \"" + std::string(file.file) +
                                                "\" BINARY\n  TRACK 01 MODE1/2048\n"
                                                "    INDEX 01 00:00:00\n");
        const ToolRun told = info({"--for", "mister", "missing.cue"});
        EXPECT_EQ(told.output, "image         missing.cue\n"
                               "player        mister, MiSTer's PC Engine core\n"
                               "line 1        refused: FILE \"" +
                                   std::string(file.file) +
                                   "\" BINARY, track 1\n"
                                   "  why         " +
                                   file.why +
                                   "\n"
                                   "  to do       put the file where the sheet names it\n");
        EXPECT_EQ(told.errors, "");
        EXPECT_EQ(told.status, 1);
    }

    const ToolRun json = info({"--json", "--for", "cdrdao", "d.cue"});
    Json report;
    ASSERT_TRUE(parse_json(json.output, report)) << json.output;
    Json expected;
    // The expected report is parsed too, so its spacing and line breaks need not match the
    // program's. The raw string has the delimiter json because the reasons hold a parenthesis
    // followed by a quote, which would end a plain raw string early.
    ASSERT_TRUE(parse_json(R"json({
  "image": "d.cue",
  "player": "cdrdao",
  "name": "cdrdao",
  "verdict": "misreads",
  "findings": [
    {
      "line": 1,
      "track": 1,
      "rule": "binary_audio",
      "verdict": "misreads",
      "what": "FILE \"d (Track 01).bin\" BINARY",
      "why": "cdrdao reads a sheet's BINARY audio as big-endian samples, and would burn noise (tested: Debian's cdrdao 1.2.4)",
      "what_to_do": "burn the TOC (quarlow-disc --for cdrdao writes one), or the sheet with cdrdao write --swap"
},
    {
      "line": 9,
      "track": 3,
      "rule": "binary_audio",
      "verdict": "misreads",
      "what": "FILE \"d (Track 03).bin\" BINARY",
      "why": "cdrdao reads a sheet's BINARY audio as big-endian samples, and would burn noise (tested: Debian's cdrdao 1.2.4)",
      "what_to_do": "burn the TOC (quarlow-disc --for cdrdao writes one), or the sheet with cdrdao write --swap"
    }
  ]
})json",
                           expected));
    EXPECT_EQ(report, expected);
    EXPECT_EQ(json.status, 1);

    // Every player at once: a list of them, each with its findings.
    const ToolRun all = info({"--json", "--for", "all", "d.cue"});
    Json every;
    ASSERT_TRUE(parse_json(all.output, every)) << all.output;
    // Must stop the test when the count is off, since the entries 0 and 8 are read below. A player
    // added to the list changes this number, and one put in before cdrdao changes its index as
    // well.
    ASSERT_EQ(every["players"].array.size(), 13u);
    EXPECT_EQ(every["players"].array[0]["player"].string, "mednafen");
    EXPECT_EQ(every["players"].array[0]["findings"].array.size(), 0u);
    EXPECT_EQ(every["players"].array[8],
              report["findings"].kind == Json::Kind::array ? every["players"].array[8] : Json{});
    // Entry 8 is cdrdao, counted from 0 in the order of the usage text. Its findings in the list
    // must equal those of the report for cdrdao alone, so the two ways of asking can't drift
    // apart.
    EXPECT_EQ(every["players"].array[8]["findings"], report["findings"]);
    EXPECT_EQ(all.status, 1);
}

TEST_F(Players, AreNamedOneByOneOrAllTogether) {
    const ToolRun nobody = info({"--for", "psp", "game.iso"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.errors, "quarlow-info: psp: --for takes a player: mednafen, beetle, "
                             "geargrafx, mister, mist, pocket, duo, mame, cdrdao, chdman, cd-info, "
                             "bchunk or imgburn, or all\n");
    // Finding the usage at position 0, with the search held to that position, means that the
    // output starts with it. The rest of the usage is left unchecked, so its wording can change
    // without touching this test.
    EXPECT_EQ(nobody.output.rfind("usage: quarlow-info", 0), 0u);
    const ToolRun none = info({"game.iso", "--for"});
    EXPECT_EQ(none.status, 1);
    const ToolRun missing = info({"--for", "mednafen", "gone.cue"});
    EXPECT_EQ(missing.status, 1);
    // A disc that is not there is told of on the standard output, unlike the unknown player above,
    // whose message goes to the errors.
    EXPECT_EQ(missing.output, "gone.cue not found\n");
}

TEST_F(Players, ReadTheSectorsForThoseThatCheckThemAndTheNoticeForMednafen) {
    make_disc({"d.cue", "game.iso", "t3.pcm"});
    EXPECT_EQ(found("mednafen", "d.cue"), std::vector<std::string>{});
    // One byte flipped in a sector of the data track: Mednafen, which checks every sector, is
    // told of it; a player that does not check is not, unless --verify asks.
    const fs::path track = scratch / "d (Track 02).bin";
    // The intact file is kept, because each case further down flips its byte in a fresh copy.
    // Flipping on top of the last case would leave two bad sectors or more, and the message counts
    // them.
    const std::string good = read_file(track);
    std::string bytes = good;
    // Byte 100 lies in the user data of a MODE1 sector, past its 12 bytes of sync and 4 of header,
    // so the sector no longer agrees with its own check code. XOR with a value other than zero
    // changes the byte whatever it held.
    bytes[200 * frame + 100] ^= 0x55;
    write_file(track, bytes);
    EXPECT_EQ(found("mednafen", "d.cue"), std::vector<std::string>{"- bad_sectors refuses"});
    EXPECT_EQ(found("mister", "d.cue"), std::vector<std::string>{});
    // The first bad sector is named by its block, those before INDEX 01 as in the pregap.
    const struct {
        std::size_t sector; // in the track's file, whose pregap of 225 sectors comes first
        const char* where;
    } bad_sectors[] = {{200, "block -25, in the pregap, at 00:08:50"},
                       {224, "block -1, in the pregap, at 00:08:74"},
                       {225, "block 0 at 00:09:00"}};
    for (const auto& bad : bad_sectors) {
        SCOPED_TRACE(bad.where);
        std::string flipped = good;
        flipped[bad.sector * frame + 100] ^= 0x55;
        write_file(track, flipped);
        const ToolRun told = info({"--for", "mednafen", "d.cue"});
        EXPECT_NE(told.output.find("track 2       refused: 1 of the 675 sectors of d (Track "
                                   "02).bin, the first " +
                                   std::string(bad.where) + "\n"),
                  std::string::npos)
            << told.output;
    }
    // Puts back the file with sector 200 damaged, for the run with --verify that follows.
    write_file(track, bytes);
    // With --verify, every player is told of them: the Pocket, of which nothing is known there.
    const ToolRun verified = info({"--verify", "--json", "--for", "pocket", "d.cue"});
    EXPECT_EQ(verified.status, 1);
    // Searches the text and not the parsed report, so the indent of six spaces and the order of
    // the two keys are part of what is expected here.
    EXPECT_NE(verified.output.find("\"rule\": \"bad_sectors\",\n      \"verdict\": \"not known\""),
              std::string::npos)
        << verified.output;
    // A boot area without the notice Mednafen picks its module by.
    std::string without = ipl;
    // Overwrites the first 32 bytes of the boot area and leaves its length as it was, so that the
    // image built from it differs from the usual one in this notice and not in its layout.
    without.replace(0, 32, std::string(32, 'x'));
    write_file(scratch / "without.bin", without);
    auto arguments = with_paths("rom.raw", "bare.iso");
    arguments.insert(arguments.begin(), {"--quiet", "--ipl", "without.bin"});
    ASSERT_EQ(run_tool(scratch.path(), arguments).status, 0);
    make_disc({"--quiet", "bare.cue", "bare.iso"});
    EXPECT_EQ(found("mednafen", "bare.cue"), std::vector<std::string>{"- no_notice misreads"});
    const ToolRun bare = info({"--json", "--for", "mednafen", "bare.cue"});
    EXPECT_NE(bare.output.find("\"what\": \"the first sector of track 2, without the notice\""),
              std::string::npos)
        << bare.output;
    // The image alone is refused for being an image, and the absent notice is not added to that.
    EXPECT_EQ(found("mednafen", "bare.iso"), (std::vector<std::string>{"- data_image refuses"}));
    EXPECT_EQ(found("pocket", "bare.cue"), std::vector<std::string>{});
}

TEST_F(Players, QuarlowDiscWarnsOfWhatTheSheetsFolderHoldsThatThePlayerDoesNotTake) {
    // A sheet that names a file which does not exist is enough, as it is the number of sheets in
    // the folder that counts here.
    write_file(scratch / "other.cue", "FILE \"x.bin\" BINARY\n");
    const ToolRun made =
        run_disc_tool(scratch.path(), {"--quiet", "--for", "duo", "d.cue", "game.iso", "t3.pcm"});
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.errors, "quarlow-disc: warning: 2 CUE sheets in its folder: d.cue, other.cue, "
                           "and the Analogue Duo takes one CUE sheet a folder (its users' notes): "
                           "give each disc a folder of its own\n");
    EXPECT_EQ(found("duo", "d.cue"), std::vector<std::string>{"- sheets_in_folder refuses"});
    // With --strict the same warning turns into a failure, and the sheet asked for must not be
    // left behind. The new name e.cue is what makes that visible, because d.cue is there from the
    // run before.
    const ToolRun strict = run_disc_tool(
        scratch.path(), {"--quiet", "--strict", "--for", "duo", "e.cue", "game.iso", "t3.pcm"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_FALSE(fs::exists(scratch / "e.cue"));
    // Alone in its folder, nothing is said.
    fs::remove(scratch / "other.cue");
    // Writes d.cue over the one from the first run. That sheet must not be counted as another one
    // beside itself, or the run would warn again.
    EXPECT_EQ(
        run_disc_tool(scratch.path(), {"--quiet", "--for", "duo", "d.cue", "game.iso", "t3.pcm"})
            .errors,
        "");
}

TEST_F(Players, ReadACHDAsTheSheetChdmanWritesOfIt) {
    // The test needs the real chdman, both for --chd and for the shell command below, so it is
    // skipped with the reason where that program is not installed.
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    make_disc({"--chd", "d.chd", "d.cue", "game.iso", "t3.pcm"});
    EXPECT_EQ(found("mister", "d.chd"), std::vector<std::string>{});
    EXPECT_EQ(found("chdman", "d.chd"), std::vector<std::string>{});
    EXPECT_EQ(found("mednafen", "d.chd"), std::vector<std::string>{"- chd refuses"});
    EXPECT_EQ(found("pocket", "d.chd"), std::vector<std::string>{"- chd not known"});
    // A last track of 3 seconds: its length is what is left of the one file chdman writes out.
    write_file(scratch / "short.bin", ramp(3 * 44100));
    // Uses the track files that the first step left in the folder. There is no INDEX 00 for track
    // 3, so the 3 seconds of samples are the whole track.
    write_file(scratch / "short.cue",
               track1 + track2 +
                   "FILE \"short.bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n");
    ASSERT_EQ(
        run_shell(scratch.path(), "chdman createcd -i short.cue -o short.chd >/dev/null 2>&1"), 0);
    // The finding has no line number, as the player is given the CHD and not a sheet whose lines
    // it could look up.
    EXPECT_EQ(found("mister", "short.chd"), std::vector<std::string>{"- short_track not known"});
}

TEST_F(Players, QuarlowDiscWritesTheLayoutEachTakesAndItsCheckFindsNothing) {
    const bool with_chdman = missing({debian::chdman}).empty();
    struct Case {
        const char* player;
        std::vector<std::string> files; // in the disc's folder
        const char* given;              // what quarlow-info checks
    };
    const std::vector<std::string> split = {"g (Track 01).bin", "g (Track 02).bin",
                                            "g (Track 03).bin", "g.cue"};
    const std::vector<std::string> single = {"g.bin", "g.cue"};
    std::vector<std::string> with_chd = split;
    // Puts the CHD before the sheet, as the expected lists must be in sorted order: a space sorts
    // before a dot, so the track files come first, and g.chd comes before g.cue.
    with_chd.insert(with_chd.end() - 1, "g.chd");
    std::vector<std::string> with_toc = split;
    with_toc.insert(with_toc.end(), {"g (Track 03).cdr", "g.toc"});
    std::sort(with_toc.begin(), with_toc.end());
    // The layouts that the check must find nothing against: split files for most, one file for
    // mist, cd-info and bchunk, and the TOC with its .cdr file for cdrdao, where the TOC is what
    // gets checked. MiSTer and MAME get a CHD besides when chdman is there. ImgBurn has no row,
    // because quarlow-disc refuses to write a disc for it.
    std::vector<Case> cases = {
        {"mednafen", split, "g.cue"},  {"beetle", split, "g.cue"},
        {"geargrafx", split, "g.cue"}, {"mister", with_chdman ? with_chd : split, "g.cue"},
        {"mist", single, "g.cue"},     {"pocket", split, "g.cue"},
        {"duo", split, "g.cue"},       {"mame", with_chdman ? with_chd : split, "g.cue"},
        {"cdrdao", with_toc, "g.toc"}, {"cd-info", single, "g.cue"},
        {"bchunk", single, "g.cue"},
    };
    if (with_chdman) {
        cases.push_back({"chdman", with_chd, "g.cue"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player);
        // The folder is emptied for each player, since the comparison is with all that it holds
        // and files left by the last player would count against this one.
        fs::remove_all(scratch / "out");
        fs::create_directory(scratch / "out");
        const ToolRun made = run_disc_tool(
            scratch.path(), {"--quiet", "--for", c.player, "out/g.cue", "game.iso", "t3.pcm"});
        EXPECT_EQ(made.status, 0) << made.errors;
        // The warning is expected for mister and mame alone, and just where chdman is absent, so
        // the test holds on machines with and without it.
        EXPECT_EQ(made.errors,
                  (std::string(c.player) == "mister" || std::string(c.player) == "mame") &&
                          !with_chdman
                      ? "quarlow-disc: warning: chdman is not on the PATH (Debian's "
                        "mame-tools): the disc for " +
                            std::string(c.player) +
                            " is its sheet and tracks, which it takes too, without "
                            "a CHD\n"
                      : "");
        EXPECT_EQ(list_folder(scratch / "out"), c.files);
        // Closes the circle: what quarlow-disc writes for a player is given to quarlow-info for
        // that same player. A rule added to the check and not followed by the writer fails here.
        EXPECT_EQ(found(c.player, std::string("out/") + c.given), std::vector<std::string>{});
    }
    // Without chdman, MiSTer is given the sheet, which it takes too.
    fs::create_directory(scratch / "bin");
    fs::remove_all(scratch / "out");
    fs::create_directory(scratch / "out");
    // The PATH is an empty folder, so chdman can't be found even where it is installed. With the
    // image as the one input the disc has two tracks, the audio track quarlow-disc puts first and
    // the data.
    const ToolRun sheet_alone =
        run_disc_tool(scratch.path(), {"--quiet", "--for", "mister", "out/g.cue", "game.iso"},
                      {.environment = {"PATH=" + (scratch / "bin").string()}});
    EXPECT_EQ(sheet_alone.status, 0);
    EXPECT_EQ(sheet_alone.errors,
              "quarlow-disc: warning: chdman is not on the PATH (Debian's mame-tools): the disc "
              "for mister is its sheet and tracks, which it takes too, without a CHD\n");
    // The parentheses around the vector are needed: without them the preprocessor would take the
    // commas between the names as separating arguments of the macro.
    EXPECT_EQ(list_folder(scratch / "out"),
              (std::vector<std::string>{"g (Track 01).bin", "g (Track 02).bin", "g.cue"}));
    // The Pocket takes 27 files at most: past them, one file.
    std::vector<std::string> arguments = {"--quiet", "--for", "pocket", "many/g.cue", "game.iso"};
    // Makes 28 tracks, the 26 given here after track 1 and the data track. As split files that is
    // one past the limit of 27, so one file is expected instead.
    arguments.insert(arguments.end(), 26, "t3.pcm");
    fs::create_directory(scratch / "many");
    ASSERT_EQ(run_disc_tool(scratch.path(), arguments).status, 0);
    EXPECT_EQ(list_folder(scratch / "many"), single);
    // One track fewer is exactly 27 files, which must still be split: with the sheet the folder
    // holds 28 entries.
    arguments.pop_back();
    fs::remove_all(scratch / "many");
    fs::create_directory(scratch / "many");
    ASSERT_EQ(run_disc_tool(scratch.path(), arguments).status, 0);
    EXPECT_EQ(list_folder(scratch / "many").size(), 28u) << "27 track files and the sheet";
}

TEST_F(Players, QuarlowDiscRefusesALayoutAPlayerDoesNotTakeAndWritesNothing) {
    fs::create_directory(scratch / "bin");
    // The refusal for mister comes after a warning that chdman is absent. The empty PATH makes
    // that warning certain, so the expected errors don't depend on the machine.
    const ToolLimits no_chdman = {.environment = {"PATH=" + (scratch / "bin").string()}};
    struct Case {
        std::vector<std::string> options;
        std::string reason;
        ToolLimits limits;
    };
    // The middle of each reason about --cooked. Only the last reason, ImgBurn's, does without it:
    // there no layout is at fault, as nothing is known of what that player takes.
    const std::string leave = ": leave --cooked out, and --for ";
    const Case cases[] = {
        {{"--cooked", "--for", "pocket"},
         "--cooked gives pocket a sheet with PREGAP 00:03:00 (line 6), and the Analogue Pocket's "
         "openFPGA core gives LOAD ERROR on a PREGAP line (its issue 59)" +
             leave + "pocket writes the layout it takes",
         {}},
        {{"--cooked", "--for", "mist"},
         "--cooked gives mist a sheet with 3 FILE lines (line 4), and MiST's PC Engine core "
         "reads sheets of one FILE line only (mist-binaries issue 107)" +
             leave + "mist writes the layout it takes",
         {}},
        {{"--cooked", "--for", "chdman"},
         "--cooked gives chdman a sheet with PREGAP 00:03:00 (line 6), and chdman stores no "
         "sector of a PREGAP line (tested: Debian's chdman 0.251; flycast issue 2481)" +
             leave + "chdman writes the layout it takes",
         no_chdman},
        {{"--cooked", "--for", "mister"},
         "--cooked gives mister a sheet with PREGAP 00:03:00 (line 6), and MiSTer's PC Engine "
         "core may not place a pregap that a sheet declares and no file holds (readers differ "
         "on them: Main_MiSTer pull request 318)" +
             leave + "mister writes the layout it takes",
         no_chdman},
        {{"--for", "imgburn"},
         "nothing is known of what ImgBurn takes, to write a disc for it by",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"g.cue", "game.iso", "t3.pcm"});
        // The listing is taken before the run and compared after it, so a track file or a
        // temporary one left by a refused run fails the test, and not just a sheet.
        const auto before = list_folder(scratch.path());
        const ToolRun run = run_disc_tool(scratch.path(), arguments, c.limits);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.output, "can't make g.cue\n");
        // The last option is the player's name. The chdman case has the same empty PATH and yet
        // expects no warning.
        const std::string warning =
            std::string(c.options.back()) == "mister"
                ? "quarlow-disc: warning: chdman is not on the PATH (Debian's mame-tools): the "
                  "disc for mister is its sheet and tracks, which it takes too, without a CHD\n"
                : "";
        EXPECT_EQ(run.errors, warning + "quarlow-disc: g.cue: " + c.reason + "\n");
        EXPECT_EQ(list_folder(scratch.path()), before) << "nothing is written";
    }
    // A layout the player takes is written, though chdman would not take it: no CHD is asked.
    const ToolRun cooked =
        run_disc_tool(scratch.path(), {"--cooked", "--for", "mednafen", "c.cue", "game.iso"});
    EXPECT_EQ(cooked.status, 0) << cooked.errors;
    EXPECT_EQ(cooked.errors, "");
    // A word that is no player, and all of them, are refused with the usage.
    const ToolRun all = run_disc_tool(scratch.path(), {"--for", "all", "g.cue", "game.iso"});
    EXPECT_EQ(all.status, 1);
    EXPECT_EQ(all.errors, "quarlow-disc: all: a disc is written for one player at a time; "
                          "quarlow-info --for all checks one against each\n");
    // This list of players ends without "or all", unlike that of quarlow-info, because all is
    // refused above with a message of its own. ImgBurn is in it although no disc is written for
    // it: the name is known, its rules are not.
    const ToolRun nobody = run_disc_tool(scratch.path(), {"--for", "psp", "g.cue", "game.iso"});
    EXPECT_EQ(nobody.status, 1);
    EXPECT_EQ(nobody.errors, "quarlow-disc: psp: --for takes a player: mednafen, beetle, "
                             "geargrafx, mister, mist, pocket, duo, mame, cdrdao, chdman, cd-info, "
                             "bchunk or imgburn\n");
    // Covers all the refusals above at once, since each of them asked for g.cue.
    EXPECT_FALSE(fs::exists(scratch / "g.cue"));
}

// The README's table of layouts and software, and the manual page's, are the players' rules as
// the check applies them to each layout, and the manual page names the source of every rule.
TEST(PlayersRules, AreTheReadmesTableAndTheManualPagesSources) {
    // The documents are read from the source tree whose path is built in, so this test needs the
    // sources at hand and not just the programs.
    const fs::path source = QUARLOW_SOURCE_DIR;
    const std::string readme = read_file(source / "README.md");
    const std::string table = quarlow::disc_reading::layout_table_markdown();
    // The line breaks on both ends make the table match whole lines. When a rule changes a
    // verdict, the table printed by this failure is the text to put into the README.
    EXPECT_NE(readme.find("\n" + table + "\n"), std::string::npos) << "README.md's table is not:\n"
                                                                   << table;
    const std::string page = read_file(source / "man" / "quarlow-disc.1");
    const std::string rows = quarlow::disc_reading::layout_table_roff();
    // The .TE that ends a table in roff must follow the rows directly, so a row added by hand
    // after them fails as well.
    EXPECT_NE(page.find("\n" + rows + ".TE\n"), std::string::npos)
        << "man/quarlow-disc.1's table is not:\n"
        << rows;
    const std::string info_page = read_file(source / "man" / "quarlow-info.1");
    for (const auto& player : quarlow::disc::players()) {
        for (const auto& rule : player.rules) {
            // The source must be in the page word for word and on one line, as a line break within
            // it would keep it from being found. A new rule therefore needs its source added to
            // the manual page in the same change.
            EXPECT_NE(info_page.find(std::string(rule.source)), std::string::npos)
                << player.word << ": man/quarlow-info.1 does not name the source " << rule.source;
        }
    }
}

} // namespace
