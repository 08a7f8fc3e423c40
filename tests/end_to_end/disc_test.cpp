// quarlow-disc as its users see it: a data image and audio in, a CUE sheet and its tracks out,
// every sector sound at its address, and read back the same by the CD software that takes them.
#include "disc/sector.hpp"
#include "support/disc_inputs.hpp"
#include "support/json.hpp"
#include "support/programs.hpp"
#include "support/sector_check.hpp"
#include "support/tool_test.hpp"

#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace {

using namespace std::string_literals;
using namespace quarlow_test;
namespace fs = std::filesystem;

constexpr std::size_t frame = 2352;

// A folder with a data image quarlow made of a 300 KiB ROM: 152 blocks, fewer than a track's 300.
class Discs : public ToolTest {
protected:
    Discs() : ToolTest(test_bytes(4096, 41), test_bytes(300 << 10, 42)) {
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
        image = read_file(scratch / "game.iso");
    }

    ToolRun disc(const std::vector<std::string>& arguments, const ToolLimits& limits = {}) {
        return run_disc_tool(scratch.path(), arguments, limits);
    }

    // What a command prints, run through the shell in the folder; empty where it failed.
    std::string output_of(const std::string& command) {
        if (run_shell(scratch.path(), command + " > command.out 2>&1") != 0) {
            ADD_FAILURE() << command << ":\n" << read_file(scratch / "command.out");
            return "";
        }
        return read_file(scratch / "command.out");
    }

    std::string image;
};

// Every sector of a raw data track: pregap zeros, the image's blocks, zeros after them.
void check_data_track(const std::string& bytes, std::size_t offset, std::uint32_t address,
                      std::uint32_t pregap, std::uint32_t sectors, const std::string& image) {
    ASSERT_GE(bytes.size(), offset + std::size_t{pregap + sectors} * frame);
    const std::string zero(2048, '\0');
    for (std::uint32_t i = 0; i < pregap + sectors; ++i) {
        const std::size_t block = i - pregap;
        const std::string& data =
            i >= pregap && block * 2048 < image.size() ? image.substr(block * 2048, 2048) : zero;
        const auto* sector =
            reinterpret_cast<const std::uint8_t*>(bytes.data() + offset + i * frame);
        ASSERT_EQ(
            check_sector(sector, address + i, reinterpret_cast<const std::uint8_t*>(data.data())),
            "")
            << "sector " << i << " of the track";
    }
}

TEST_F(Discs, WritesEachLayoutWithEveryGapInItsPlace) {
    write_file(scratch / "t3.wav", wav(ramp(5 * 44100)));
    struct LayoutCase {
        const char* what;
        std::vector<std::string> options;
        std::vector<std::string> files; // besides the inputs
        std::string sheet;
    };
    const std::string sector_bytes = std::to_string(frame);
    const LayoutCase cases[] = {
        {"split files",
         {},
         {"d (Track 01).bin", "d (Track 02).bin", "d (Track 03).bin", "d.cue"},
         "FILE \"d (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"d (Track 02).bin\" BINARY\n  TRACK 02 MODE1/2352\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:03:00\n"
         "FILE \"d (Track 03).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:02:00\n"},
        {"one file, and a TOC",
         {"--single", "--toc"},
         {"d (Track 03).cdr", "d.bin", "d.cue", "d.toc"},
         "FILE \"d.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 MODE1/2352\n    INDEX 00 00:04:00\n    INDEX 01 00:07:00\n"
         "  TRACK 03 AUDIO\n    INDEX 00 00:13:00\n    INDEX 01 00:15:00\n"},
        {"the image itself, and a TOC",
         {"--cooked", "--toc"},
         {"d (Track 01).bin", "d (Track 03).bin", "d (Track 03).cdr", "d.cue", "d.toc"},
         "FILE \"d (Track 01).bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"game.iso\" BINARY\n  TRACK 02 MODE1/2048\n    PREGAP 00:03:00\n"
         "    INDEX 01 00:00:00\n    POSTGAP 00:03:73\n"
         "FILE \"d (Track 03).bin\" BINARY\n  TRACK 03 AUDIO\n    INDEX 00 00:00:00\n"
         "    INDEX 01 00:02:00\n"},
    };
    const auto plain = run_info_tool(scratch.path(), {"--json", "game.iso"});
    Json expected;
    ASSERT_TRUE(parse_json(plain.output, expected));
    const std::string silence(300 * frame, '\0');
    const std::string track3 = std::string(150 * frame, '\0') + ramp(5 * 44100);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : list_folder(scratch.path())) {
            if (name.rfind("d", 0) == 0) {
                fs::remove(scratch / name);
            }
        }
        auto arguments = c.options;
        arguments.insert(arguments.end(), {"d.cue", "game.iso", "t3.wav"});
        const auto result = disc(arguments);
        EXPECT_EQ(result.status, 0) << result.output;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "");
        auto files = c.files;
        files.insert(files.end(), {"game.iso", "ipl.bin", "rom.raw", "t3.wav"});
        std::sort(files.begin(), files.end());
        EXPECT_EQ(list_folder(scratch.path()), files);
        EXPECT_EQ(read_file(scratch / "d.cue"), c.sheet);

        // The boot area that quarlow-info finds through the sheet is the image's.
        const auto json = run_info_tool(scratch.path(), {"--json", "d.cue"});
        Json report;
        ASSERT_TRUE(parse_json(json.output, report)) << json.output << json.errors;
        for (const char* key :
             {"FirstBlock", "BlockToLoad", "LoadAddress", "StartAddress", "MPR6", "ModeByte",
              "ProgramName", "NameField", "rebuild", "size", "blocks"}) {
            EXPECT_EQ(report[key].number, expected[key].number) << key;
            EXPECT_EQ(report[key].string, expected[key].string) << key;
        }
        // In every layout the image's own blocks, and beside them its pregap and the zeros
        // after them, padding and post-gap, in the file or in the sheet.
        EXPECT_EQ(report["track"]["pregap_blocks"].number, 225);
        EXPECT_EQ(report["track"]["zero_blocks_after"].number, 148 + 150);
        for (const char* read : {"d.cue", "d.toc", "d (Track 02).bin"}) {
            if (!fs::exists(scratch / read)) {
                continue;
            }
            const auto text = run_info_tool(scratch.path(), {read}).output;
            EXPECT_NE(text.find("size          311296 bytes, 152 whole blocks of 2048 bytes\n"
                                "beside them   225 blocks of pregap before, 298 blocks of zeros "
                                "after, to the track's end\n"),
                      std::string::npos)
                << read << ":\n"
                << text;
        }
        // Audio: silence, then the pregap's silence and the samples, padded to whole frames.
        const std::string& audio3 = track3; // 150 frames, then 375 of samples
        if (c.options.empty()) {
            EXPECT_EQ(read_file(scratch / "d (Track 01).bin"), silence);
            check_data_track(read_file(scratch / "d (Track 02).bin"), 0, 300, 225, 450, image);
            EXPECT_EQ(fs::file_size(scratch / "d (Track 02).bin"), 675 * frame);
            EXPECT_TRUE(same_bytes(read_file(scratch / "d (Track 03).bin"), audio3));
        } else if (c.options[0] == "--single") {
            const std::string whole = read_file(scratch / "d.bin");
            EXPECT_EQ(whole.size(), (300 + 675 + 150 + 375) * frame);
            EXPECT_EQ(whole.substr(0, 300 * frame), silence);
            check_data_track(whole, 300 * frame, 300, 225, 450, image);
            EXPECT_TRUE(same_bytes(whole.substr(975 * frame), audio3.substr(0, 525 * frame)));
        } else {
            EXPECT_TRUE(same_bytes(read_file(scratch / "d (Track 03).bin"), audio3));
        }
    }
}

TEST_F(Discs, TakesCdAudioByItsContentAndNamesWhatElseItFinds) {
    const std::string samples = ramp(6 * 44100);
    const std::string extensible_format =
        "\xfe\xff\x02\x00"s + le32(44100) + le32(44100 * 4) + "\x04\x00\x10\x00\x16\x00\x10\x00"s +
        le32(3) + "\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"s;
    const std::string extensible = "RIFF" + le32(0) + "WAVE" + "LIST" + le32(3) + "odd\0"s +
                                   "fmt " + le32(40) + extensible_format + "data" +
                                   le32(static_cast<std::uint32_t>(samples.size())) + samples;
    struct AudioCase {
        const char* name;
        std::string bytes;
        std::string refusal; // the reason after "it is "; empty where it is taken
    };
    const std::string cd = "; CD audio is 16-bit stereo PCM at 44,100 Hz, as this makes it: ";
    std::string mono = wav(samples);
    mono[22] = 1;
    const AudioCase cases[] = {
        {"a.wav", wav(samples), ""},
        {"b.WAV", extensible, ""},
        {"c.pcm", samples, ""},
        {"d.raw", samples, ""},
        {"e.cdda", samples, ""},
        {"f.bin", samples, ""},
        {"g.anything", wav(samples), ""},
        {"h.mp3", "ID3\x04" + samples,
         "an MP3 file" + cd + "ffmpeg -i 'h.mp3' -ar 44100 -ac 2 -c:a pcm_s16le 'h-cd.wav'"},
        {"i.wav", "not a riff",
         "not a WAV file" + cd + "ffmpeg -i 'i.wav' -ar 44100 -ac 2 -c:a pcm_s16le 'i-cd.wav'"},
        {"j.wav", mono,
         "a WAV file of 44100 Hz, 16 bits, 1 channel" + cd +
             "sox 'j.wav' -r 44100 -b 16 -c 2 'j-cd.wav'"},
        {"k.bin", image,
         "a data image, not audio: a disc takes its data image once, as DATA.iso, before the "
         "audio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(scratch / c.name, c.bytes);
        fs::remove(scratch / "a (Track 03).bin");
        const auto result = disc({"a.cue", "game.iso", c.name});
        if (c.refusal.empty()) {
            EXPECT_EQ(result.status, 0) << result.errors;
            EXPECT_EQ(result.errors, "");
            const std::string track = std::string(150 * frame, '\0') + samples;
            EXPECT_TRUE(same_bytes(read_file(scratch / "a (Track 03).bin"), track));
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(result.output, std::string(c.name) + " is no CD audio\n");
            EXPECT_EQ(result.errors,
                      "quarlow-disc: " + std::string(c.name) + ": it is " + c.refusal + "\n");
            EXPECT_FALSE(fs::exists(scratch / "a (Track 03).bin"));
        }
    }
    // A track under 4 seconds is padded, with a warning that no reader takes for seconds; track 1
    // may be given.
    write_file(scratch / "short.pcm", samples.substr(0, 75 * frame));
    write_file(scratch / "shorter.pcm", samples.substr(0, 2 * frame));
    const auto frames = disc({"c.cue", "game.iso", "shorter.pcm"});
    EXPECT_EQ(frames.errors,
              "quarlow-disc: warning: track 3 lasts 0.03 seconds (2 frames), less than the 4 "
              "seconds a track needs: it is padded with silence to 4 seconds (300 frames)\n");
    const auto result = disc({"--first-track", "short.pcm", "b.cue", "game.iso", "short.pcm"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "quarlow-disc: warning: track 1 lasts 1 second (75 frames), less than "
                             "the 4 seconds a track "
                             "needs: it is padded with silence to 4 seconds (300 frames)\n"
                             "quarlow-disc: warning: track 3 lasts 1 second (75 frames), less than "
                             "the 4 seconds a track "
                             "needs: it is padded with silence to 4 seconds (300 frames)\n");
    EXPECT_TRUE(same_bytes(read_file(scratch / "b (Track 01).bin"),
                           samples.substr(0, 75 * frame) + std::string(225 * frame, '\0')));
}

TEST_F(Discs, RawAudioOfNoWholeSamplesIsRefusedAndAProgramIsToldSo) {
    // A program of 33,259 bytes made into its image, then given as audio too by a name that
    // raw audio has; a ROM whose first block is zeros, as silence is.
    const std::string program = test_bytes(33259, 43);
    write_file(scratch / "game.raw", program);
    ASSERT_EQ(run_tool(scratch.path(), with_paths("game.raw", "p.iso")).status, 0);
    write_file(scratch / "zeros.rom", std::string(2048, '\0') + test_bytes(10000, 44));
    ASSERT_EQ(run_tool(scratch.path(), with_paths("zeros.rom", "z.iso")).status, 0);
    write_file(scratch / "zeros.pcm", std::string(2049, '\0'));
    write_file(scratch / "cut.cdda", ramp(44100) + "xyz");
    const std::string samples = "-byte samples (16-bit stereo) that raw CD audio is made of; ";
    const std::string elsewhere = "where it is a program or other data, it goes on the disc "
                                  "inside the data image, by quarlow (as the ROM, or with --add)";
    struct PartCase {
        std::string image;
        std::string audio;
        std::string reason;
    };
    const PartCase cases[] = {
        {"p.iso", "game.raw",
         "it has 33259 bytes, no whole number of the 4" + samples +
             "it is the program that p.iso holds from block 2, which its data track carries "
             "already"},
        {"game.iso", "game.raw",
         "it has 33259 bytes, no whole number of the 4" + samples + elsewhere},
        {"p.iso", "cut.cdda",
         "it has 176403 bytes, no whole number of the 4" + samples + elsewhere},
        {"z.iso", "zeros.pcm", "it has 2049 bytes, no whole number of the 4" + samples + elsewhere},
    };
    const auto before = list_folder(scratch.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image + " " + c.audio);
        const auto result = disc({"t.cue", c.image, c.audio});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.audio + " is no CD audio\n");
        EXPECT_EQ(result.errors, "quarlow-disc: " + c.audio + ": " + c.reason + "\n");
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    // One byte more, and the samples are whole: raw audio, whatever it holds.
    write_file(scratch / "cut.cdda", ramp(44100) + "xyzw");
    const auto whole = disc({"t.cue", "p.iso", "cut.cdda"});
    EXPECT_EQ(whole.status, 0) << whole.errors;
}

TEST_F(Discs, AProgramOrARawDataTrackGivenAsAudioIsRefusedWhateverItsLength) {
    // Programs of whole samples, as raw audio would be, each made into its image: one of 32768
    // bytes, and one of 28 as the example's; a disc's data track file, and a disc in one file,
    // given as audio by any name.
    const std::string program = test_bytes(32768, 45);
    write_file(scratch / "game.raw", program);
    ASSERT_EQ(run_tool(scratch.path(), with_paths("game.raw", "p.iso")).status, 0);
    write_file(scratch / "hello.raw", test_bytes(28, 46));
    ASSERT_EQ(run_tool(scratch.path(),
                       with_paths("hello.raw", "h.iso",
                                  {"1", "4000", "4000", "0", "1", "2", "3", "4", "HELLO"}))
                  .status,
              0);
    ASSERT_EQ(disc({"d.cue", "game.iso"}).status, 0);
    ASSERT_EQ(disc({"--single", "s.cue", "game.iso"}).status, 0);
    fs::copy_file(scratch / "d (Track 02).bin", scratch / "track.pcm");
    fs::copy_file(scratch / "d (Track 02).bin", scratch / "track.cdda.x");
    const std::string track = "it is a data track of raw 2352-byte sectors, not audio: a disc "
                              "takes its data image once, as DATA.iso, before the audio";
    const std::string carried = " holds from block 2, which its data track carries already, "
                                "not raw CD audio";
    struct ProgramCase {
        std::string image;
        std::string audio;
        std::string reason;
    };
    const ProgramCase cases[] = {
        {"p.iso", "game.raw", "it is the program that p.iso" + carried},
        {"h.iso", "hello.raw", "it is the program that h.iso" + carried},
        {"game.iso", "d (Track 02).bin", track},
        {"game.iso", "track.pcm", track},
        {"game.iso", "track.cdda.x", track},
        {"game.iso", "s.bin", track},
    };
    const auto before = list_folder(scratch.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image + " " + c.audio);
        const auto result = disc({"t.cue", c.image, c.audio});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.audio + " is no CD audio\n");
        EXPECT_EQ(result.errors, "quarlow-disc: " + c.audio + ": " + c.reason + "\n");
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    // Raw audio is what it is by its name alone: the program beside another image, and audio
    // that begins with ten seconds of silence, are taken.
    write_file(scratch / "quiet.raw", std::string(750 * frame, '\0') + ramp(44100));
    for (const auto& [image, audio] : {std::pair{"game.iso", "game.raw"}, {"p.iso", "quiet.raw"}}) {
        SCOPED_TRACE(audio);
        const auto taken = disc({"u.cue", image, audio});
        EXPECT_EQ(taken.status, 0) << taken.errors;
    }
}

TEST_F(Discs, TheCommandForAudioItCannotTakeMakesCdAudioOfIt) {
    if (const auto why = missing({debian::ffmpeg, debian::sox}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // Music as users have it, made by ffmpeg: each refused with a command that, run as it is
    // printed, makes a WAV that is taken; a FLAC and an MP3 of one name get WAVs of their own.
    const std::string make = "ffmpeg -v error -f lavfi -i sine=frequency=440:duration=5 ";
    ASSERT_EQ(run_shell(scratch.path(), make + "-ar 48000 -ac 1 song.flac"), 0);
    ASSERT_EQ(run_shell(scratch.path(), make + "-ar 44100 -ac 2 -b:a 128k song.mp3"), 0);
    ASSERT_EQ(run_shell(scratch.path(), make + "-ar 22050 -ac 1 -c:a libvorbis title.ogg"), 0);
    ASSERT_EQ(run_shell(scratch.path(), make + "-ar 44100 -ac 2 -c:a pcm_s24le loud.wav"), 0);
    const std::vector<std::string> inputs = {"song.flac", "song.mp3", "title.ogg", "loud.wav"};
    std::vector<std::string> made;
    for (const auto& input : inputs) {
        SCOPED_TRACE(input);
        // The input that fails first is the one asked about: those before it are taken.
        std::vector<std::string> call = {"d.cue", "game.iso"};
        call.insert(call.end(), made.begin(), made.end());
        call.insert(call.end(), inputs.begin() + static_cast<std::ptrdiff_t>(made.size()),
                    inputs.end());
        const auto refused = disc(call);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, input + " is no CD audio\n");
        const auto at = refused.errors.find("as this makes it: ");
        ASSERT_NE(at, std::string::npos) << refused.errors;
        const std::string command = refused.errors.substr(at + 18, refused.errors.size() - at - 19);
        ASSERT_EQ(run_shell(scratch.path(), command + " > /dev/null 2>&1"), 0) << command;
        const auto name = command.substr(command.rfind(' ') + 2, std::string::npos);
        made.push_back(name.substr(0, name.size() - 1));
        EXPECT_TRUE(fs::exists(scratch / made.back())) << command;
    }
    // Once the FLAC is converted, the MP3's stem is its own.
    EXPECT_EQ(made, (std::vector<std::string>{"song-flac-cd.wav", "song-cd.wav", "title-cd.wav",
                                              "loud-cd.wav"}));
    const auto mp3_first = disc({"e.cue", "game.iso", "song.mp3", "song.flac"});
    EXPECT_NE(mp3_first.errors.find("ffmpeg -i 'song.mp3' -ar 44100 -ac 2 -c:a pcm_s16le "
                                    "'song-mp3-cd.wav'\n"),
              std::string::npos)
        << mp3_first.errors;
    std::vector<std::string> call = {"d.cue", "game.iso"};
    call.insert(call.end(), made.begin(), made.end());
    const auto taken = disc(call);
    EXPECT_EQ(taken.status, 0) << taken.errors;
    EXPECT_EQ(taken.errors, "");
    // Names that begin with '-', which neither program may take for options.
    fs::copy_file(scratch / "song.flac", scratch / "-y.flac");
    fs::copy_file(scratch / "song.mp3", scratch / "-x.mp3");
    for (const std::string input : {"-y.flac", "-x.mp3"}) {
        SCOPED_TRACE(input);
        const auto refused = disc({"--", "f.cue", "game.iso", input});
        const auto at = refused.errors.find("as this makes it: ");
        ASSERT_NE(at, std::string::npos) << refused.errors;
        const std::string command = refused.errors.substr(at + 18, refused.errors.size() - at - 19);
        EXPECT_EQ(run_shell(scratch.path(), command + " > /dev/null 2>&1"), 0) << command;
        const std::string wav = input.substr(0, 2) + "-cd.wav";
        ASSERT_TRUE(fs::exists(scratch / wav)) << command;
        const auto converted = disc({"--", "f.cue", "game.iso", wav});
        EXPECT_EQ(converted.status, 0) << converted.errors;
    }
}

TEST_F(Discs, TheCommandForAudioItCannotTakeNamesNoFileThatExists) {
    // Two songs of one name, converted one after the other as told: the second command writes a
    // WAV of its own, not over the first's.
    write_file(scratch / "song.mp3", "ID3\x04" + ramp(44100));
    write_file(scratch / "song.flac", "fLaC" + ramp(44100));
    const auto first = disc({"d.cue", "game.iso", "song.mp3"});
    EXPECT_EQ(first.errors, "quarlow-disc: song.mp3: it is an MP3 file; CD audio is 16-bit stereo "
                            "PCM at 44,100 Hz, as this makes it: ffmpeg -i 'song.mp3' -ar 44100 "
                            "-ac 2 -c:a pcm_s16le 'song-cd.wav'\n");
    write_file(scratch / "song-cd.wav", "the first song, converted");
    const auto second = disc({"d.cue", "game.iso", "song.flac"});
    EXPECT_EQ(second.errors, "quarlow-disc: song.flac: it is a FLAC file; CD audio is 16-bit "
                             "stereo PCM at 44,100 Hz, as this makes it: sox 'song.flac' -r 44100 "
                             "-b 16 -c 2 'song-cd-2.wav'\n");
#if !defined(_WIN32)
    // A link to nothing is taken too: the command would write where it leads.
    fs::create_symlink("elsewhere.wav", scratch / "song-cd-2.wav");
    const auto linked = disc({"d.cue", "game.iso", "song.flac"});
    EXPECT_NE(linked.errors.find(" 'song-cd-3.wav'\n"), std::string::npos) << linked.errors;
#endif
    EXPECT_EQ(read_file(scratch / "song-cd.wav"), "the first song, converted");
    EXPECT_FALSE(fs::exists(scratch / "d.cue"));
    // A name that begins with '-' is written from its folder, for both programs.
    write_file(scratch / "-x.mp3", "ID3\x04" + ramp(44100));
    write_file(scratch / "-y.flac", "fLaC" + ramp(44100));
    const auto dashed = disc({"--", "d.cue", "game.iso", "-x.mp3", "-y.flac"});
    EXPECT_EQ(dashed.errors, "quarlow-disc: -x.mp3: it is an MP3 file; CD audio is 16-bit stereo "
                             "PCM at 44,100 Hz, as this makes it: ffmpeg -i './-x.mp3' -ar 44100 "
                             "-ac 2 -c:a pcm_s16le './-x-cd.wav'\n");
    const auto flac = disc({"--", "d.cue", "game.iso", "-y.flac"});
    EXPECT_EQ(flac.errors, "quarlow-disc: -y.flac: it is a FLAC file; CD audio is 16-bit stereo "
                           "PCM at 44,100 Hz, as this makes it: sox './-y.flac' -r 44100 -b 16 -c "
                           "2 './-y-cd.wav'\n");
}

TEST_F(Discs, RefusesWhatNoDiscHoldsAndWritesNothing) {
    write_file(scratch / "odd.iso", image + "x");
    write_file(scratch / "a.pcm", std::string(frame, '\0'));
    std::vector<std::string> many{"many.cue", "game.iso"};
    many.insert(many.end(), 98, "a.pcm");
    {
        std::ofstream(scratch / "long.pcm").close();
        fs::resize_file(scratch / "long.pcm", std::uintmax_t{100} * 60 * 44100 * 4);
    }
    struct RefusalCase {
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
    };
    const RefusalCase cases[] = {
        {{"d.cue", "odd.iso"},
         "odd.iso is no data image\n",
         "quarlow-disc: odd.iso: it has 311297 bytes, no whole number of 2048-byte blocks\n"},
        {{"d.txt", "game.iso"},
         "can't make d.txt\n",
         "quarlow-disc: d.txt: a CUE sheet's name ends in .cue\n"},
        {{"say \"hi\".cue", "game.iso"},
         "can't make say \"hi\".cue\n",
         "quarlow-disc: say \"hi\".cue: its name holds a character that a CUE sheet cannot "
         "quote\n"},
        {many, "can't make many.cue\n",
         "quarlow-disc: many.cue: a disc holds 99 tracks at most, and this one would have 100\n"},
        {{"long.cue", "game.iso", "long.pcm"},
         "can't make long.cue\n",
         "quarlow-disc: long.cue: the disc would end at 100:17:00 (minutes:seconds:frames), past "
         "99:59:74, the last "
         "address a disc has\n"},
        {{"missing.cue", "missing.iso"},
         "missing.iso not found\n",
         "quarlow-disc: missing.iso: No such file or directory\n"},
        // An output in a folder that does not exist: the reason names the folder.
        {{"nowhere/d.cue", "game.iso"},
         "can't create nowhere/d (Track 01).bin\n",
         "quarlow-disc: nowhere/d (Track 01).bin: the folder nowhere does not exist\n"},
        {{"--table", "no/where/t.inc", "d.cue", "game.iso"},
         "can't create no/where/t.inc\n",
         "quarlow-disc: no/where/t.inc: the folder no/where does not exist\n"},
        {{"--chd", "discs/d.chd", "d.cue", "game.iso"},
         "can't create discs/d.chd\n",
         "quarlow-disc: discs/d.chd: the folder discs does not exist\n"},
    };
    const auto before = list_folder(scratch.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const auto result = disc(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, c.output);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    const auto both = disc({"--single", "--cooked", "d.cue", "game.iso"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.errors, "quarlow-disc: --cooked: one layout at a time: --single or --cooked\n");
    const auto unknown = disc({"--raw", "d.cue", "game.iso"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_EQ(unknown.errors, "quarlow-disc: --raw: no such option\n");
    EXPECT_EQ(unknown.output.rfind("usage: quarlow-disc ", 0), 0u);
    const auto usage = disc({"--help"});
    EXPECT_EQ(usage.status, 0);
    for (const char* option :
         {"--single", "--cooked", "--toc", "--first-track", "--second-data-track", "--version"}) {
        EXPECT_NE(usage.output.find(option), std::string::npos) << option;
    }
    EXPECT_EQ(disc({"--version"}).output,
              "quarlow-disc (Quarlow " QUARLOW_VERSION ") - writes PC Engine CD-ROM discs\n");
    EXPECT_EQ(list_folder(scratch.path()), before);
}

#if !defined(_WIN32)

TEST_F(Discs, AFailureLeavesEveryFileOfAnOlderDiscAsItWas) {
    write_file(scratch / "t3.pcm", ramp(5 * 44100));
    ASSERT_EQ(disc({"--toc", "d.cue", "game.iso", "t3.pcm"}).status, 0);
    std::vector<std::pair<std::string, std::string>> old;
    for (const auto& name : list_folder(scratch.path())) {
        old.emplace_back(name, read_file(scratch / name));
    }
    // A second data track makes every file larger; the limit stops the writing of one of them.
    const auto result = disc({"--toc", "--second-data-track", "d.cue", "game.iso", "t3.pcm"},
                             {.file_size = 1 << 20});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "can't write d (Track 02).bin\n");
    EXPECT_EQ(result.errors, "quarlow-disc: d (Track 02).bin: File too large\n");
    std::vector<std::pair<std::string, std::string>> now;
    for (const auto& name : list_folder(scratch.path())) {
        now.emplace_back(name, read_file(scratch / name));
    }
    EXPECT_TRUE(now == old) << "an older disc's files changed or others were left";
}

TEST_F(Discs, AnOutputThatIsAnInputIsRefusedWithItsReason) {
    // The data image as the one file of the disc, an audio input as a track's file, and an input
    // linked to a track's name while the disc is written: each refused, its reason whole.
    write_file(scratch / "g (Track 03).bin", ramp(5 * 44100));
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string input;
    };
    const Case cases[] = {
        {{"--single", "game.cue", "game.bin"}, "game.bin", "game.bin"},
        {{"g.cue", "game.iso", "g (Track 03).bin"}, "g (Track 03).bin", "g (Track 03).bin"},
    };
    fs::copy_file(scratch / "game.iso", scratch / "game.bin");
    const auto before = list_folder(scratch.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const auto result = disc(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, "can't create " + c.output + "\n");
        EXPECT_EQ(result.errors, "quarlow-disc: " + c.output + ": the disc would go into " +
                                     c.input + ", which it is made from\n");
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    fs::create_directory(scratch / "shim");
    auto tool = start_disc_tool(
        scratch.path(), {"n.cue", "game.iso"},
        {.environment = shim_environment(
             {"QUARLOW_SHIM_WAIT=linkat", "QUARLOW_SHIM_DIR=" + (scratch / "shim").string()})});
    ASSERT_TRUE(wait_for_shim(scratch / "shim"));
    fs::create_hard_link(scratch / "game.iso", scratch / "n (Track 01).bin");
    write_file(scratch / "shim" / "go", "");
    const auto result = wait_for_tool(tool);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "can't create n (Track 01).bin\n");
    EXPECT_EQ(result.errors, "quarlow-disc: n (Track 01).bin: the disc would go into game.iso, "
                             "which it is made from\n");
    EXPECT_EQ(read_file(scratch / "game.iso"), image);
}

TEST_F(Discs, ABackslashIsPartOfANameWhereItSeparatesNoFolders) {
    // On Linux `we\ird.iso` is one name in this folder: the sheet names it so, from its own
    // folder and from another, with a warning for Mednafen and chdman, and another where the
    // name has a folder. The TOC writes it as cdrdao reads it.
    fs::copy_file(scratch / "game.iso", scratch / "we\\ird.iso");
    fs::create_directory(scratch / "out");
    const std::string backslash =
        "quarlow-disc: warning: we\\ird.iso holds a backslash, which Mednafen refuses in a "
        "sheet's names unless told otherwise, and chdman takes for the end of a folder\n";
    const auto beside = disc({"--cooked", "--toc", "w.cue", "we\\ird.iso"});
    EXPECT_EQ(beside.status, 0) << beside.errors;
    EXPECT_EQ(beside.errors, backslash);
    EXPECT_NE(read_file(scratch / "w.cue").find("FILE \"we\\ird.iso\" BINARY\n"),
              std::string::npos);
    EXPECT_NE(read_file(scratch / "w.toc").find("DATAFILE \"we\\134ird.iso\" #0 "),
              std::string::npos);
    const auto elsewhere = disc({"--cooked", "out/w.cue", "we\\ird.iso"});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.errors;
    EXPECT_EQ(elsewhere.errors,
              "quarlow-disc: warning: ../we\\ird.iso holds a backslash, which Mednafen refuses "
              "in a sheet's names unless told otherwise, and chdman takes for the end of a "
              "folder\n"
              "quarlow-disc: warning: the sheet names ../we\\ird.iso with its folder, which "
              "Mednafen refuses unless told otherwise; put the sheet beside we\\ird.iso for it\n");
    EXPECT_NE(read_file(scratch / "out" / "w.cue").find("FILE \"../we\\ird.iso\" BINARY\n"),
              std::string::npos);
    for (const char* sheet : {"w.cue", "out/w.cue"}) {
        const auto info = run_info_tool(scratch.path(), {sheet});
        EXPECT_EQ(info.status, 0) << sheet << ": " << info.errors;
    }
    // A sheet named with a backslash: cdrdao finds every file its TOC names.
    write_file(scratch / "t3.pcm", ramp(5 * 44100));
    const auto named = disc({"--toc", "x\\101y.cue", "game.iso", "t3.pcm"});
    EXPECT_EQ(named.status, 0) << named.errors;
    if (const auto why = missing({debian::cdrdao}); !why.empty()) {
        std::cout << why << ": the TOC is not read back\n";
    } else {
        EXPECT_NE(output_of("cdrdao read-test 'x\\101y.toc'").find("Read 1500 blocks."),
                  std::string::npos);
    }
}

TEST_F(Discs, ANameTheSheetCannotHoldIsRefusedAndTheOthersLeadFromTheSheetsOwnFolder) {
    // The image's name goes into the cooked sheet: one that no sheet can quote is refused before
    // anything is written.
    fs::copy_file(scratch / "game.iso", scratch / "DA\"TA.iso");
    fs::copy_file(scratch / "game.iso", scratch / "line\nfeed.iso");
    const auto before = list_folder(scratch.path());
    for (const char* name : {"DA\"TA.iso", "line\nfeed.iso"}) {
        SCOPED_TRACE(name);
        const auto refused = disc({"--cooked", "--toc", "DISC.cue", name});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.output, "can't make DISC.cue\n");
        EXPECT_EQ(
            refused.errors.rfind("quarlow-disc: DISC.cue: the sheet would name the image as ", 0),
            0u)
            << refused.errors;
        EXPECT_NE(refused.errors.find(", which holds a character that a CUE sheet cannot quote\n"),
                  std::string::npos)
            << refused.errors;
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    // A path to the image through the sheet's own folder is the image's bare name.
    const auto plain = disc({"--cooked", "c.cue", "./game.iso"});
    EXPECT_EQ(plain.status, 0) << plain.errors;
    EXPECT_EQ(plain.errors, "");
    EXPECT_NE(read_file(scratch / "c.cue").find("FILE \"game.iso\" BINARY\n"), std::string::npos);
    // A folder reached through a link: the name is right from the folder the sheet is in, by
    // a relative name where that leads to the image, else by its absolute path.
    fs::create_directories(scratch / "far" / "deep");
    fs::create_directory(scratch / "near");
    fs::create_directory_symlink(scratch / "far" / "deep", scratch / "out");
    fs::create_directory_symlink("near", scratch / "next");
    const auto linked = disc({"--cooked", "out/e.cue", "game.iso"});
    EXPECT_EQ(linked.status, 0) << linked.errors;
    const std::string absolute = fs::canonical(scratch.path()).string() + "/game.iso";
    EXPECT_NE(
        read_file(scratch / "far" / "deep" / "e.cue").find("FILE \"" + absolute + "\" BINARY\n"),
        std::string::npos)
        << read_file(scratch / "far" / "deep" / "e.cue");
    const auto sibling = disc({"--cooked", "next/e.cue", "game.iso"});
    EXPECT_EQ(sibling.status, 0) << sibling.errors;
    EXPECT_NE(read_file(scratch / "near" / "e.cue").find("FILE \"../game.iso\" BINARY\n"),
              std::string::npos);
    for (const auto& sheet : {scratch / "far" / "deep" / "e.cue", scratch / "near" / "e.cue"}) {
        const auto info = run_info_tool(sheet.parent_path(), {"e.cue"});
        EXPECT_EQ(info.status, 0) << sheet << ": " << info.errors;
    }
}

TEST_F(Discs, MakesTheCdOfTheDiscInTheSameStepWithChdman) {
    if (const auto why = missing({debian::chdman}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    write_file(scratch / "t3.pcm", ramp(5 * 44100));
    // chdman extractcd writes the CHD back out as one file: the split files one after the other.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, std::vector<std::string>{"--single"}}) {
        SCOPED_TRACE(options.empty() ? "split" : "single");
        auto arguments = options;
        arguments.insert(arguments.end(), {"--chd", "out.chd", "d.cue", "game.iso", "t3.pcm"});
        const auto made = disc(arguments);
        EXPECT_EQ(made.status, 0) << made.errors;
        EXPECT_EQ(made.errors, "");
        output_of("chdman extractcd -f -i out.chd -o back.cue -ob back.bin");
        const std::string files = options.empty() ? read_file(scratch / "d (Track 01).bin") +
                                                        read_file(scratch / "d (Track 02).bin") +
                                                        read_file(scratch / "d (Track 03).bin")
                                                  : read_file(scratch / "d.bin");
        EXPECT_TRUE(read_file(scratch / "back.bin") == files) << "the CHD's tracks";
        EXPECT_NE(read_file(scratch / "back.cue").find("INDEX 00 00:04:00\n    INDEX 01 00:07:00"),
                  std::string::npos);
    }
    // Without unnamed files, as through FUSE, chdman reads and writes them by their temporary
    // names' descriptors all the same.
    const auto named = disc({"--chd", "named.chd", "d.cue", "game.iso", "t3.pcm"},
                            {.environment = shim_environment({"QUARLOW_SHIM_FAIL=tmpfile:95"})});
    EXPECT_EQ(named.status, 0) << named.errors;
    EXPECT_EQ(read_file(scratch / "named.chd"), read_file(scratch / "out.chd"));
    // The sheet in a folder, the CHD in another.
    fs::create_directory(scratch / "sub");
    fs::create_directory(scratch / "chd");
    const auto elsewhere = disc({"--chd", "chd/e.chd", "sub/d.cue", "game.iso", "t3.pcm"});
    EXPECT_EQ(elsewhere.status, 0) << elsewhere.errors;
    EXPECT_EQ(read_file(scratch / "chd" / "e.chd"), read_file(scratch / "out.chd"));
    EXPECT_EQ(list_folder(scratch / "chd"), std::vector<std::string>{"e.chd"});
    for (const char* name : {"back.bin", "back.cue"}) {
        fs::remove(scratch / name);
    }
    // No file of its own is left: the sheet chdman read is gone.
    for (const auto& folder : {scratch.path(), scratch / "sub"}) {
        for (const auto& name : list_folder(folder)) {
            EXPECT_NE(name.rfind(".quarlow-", 0), 0u) << name;
        }
    }
}

TEST_F(Discs, AChdIsAllOrNothingWithTheDiscAndSaysWhatItNeeds) {
    write_file(scratch / "t3.pcm", ramp(5 * 44100));
    // An older disc and its CHD.
    ASSERT_EQ(disc({"d.cue", "game.iso"}).status, 0);
    write_file(scratch / "d.chd", "an older CHD");
    const auto snapshot = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& name : list_folder(scratch.path())) {
            if (fs::is_regular_file(scratch / name)) {
                files.emplace_back(name, read_file(scratch / name));
            }
        }
        return files;
    };
    const auto before = snapshot();
    // The cooked layout's gaps are in no file, and chdman stores none of them.
    const auto cooked = disc({"--cooked", "--chd", "d.chd", "d.cue", "game.iso"});
    EXPECT_EQ(cooked.status, 1);
    EXPECT_EQ(cooked.errors,
              "quarlow-disc: --chd: chdman stores no sectors of PREGAP and POSTGAP lines, so a CHD "
              "of --cooked would lose the data track's gaps: make it of the split files or of "
              "--single\n");
    // No chdman on the PATH: the package and the command that installs it, nothing written.
    fs::create_directory(scratch / "bin");
    const auto missing = disc({"--chd", "d.chd", "d.cue", "game.iso", "t3.pcm"},
                              {.environment = {"PATH=" + (scratch / "bin").string()}});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "can't make d.chd\n");
    EXPECT_EQ(missing.errors,
              "quarlow-disc: d.chd: chdman, which makes a CHD, is not on the PATH: it is in "
              "Debian's and Ubuntu's mame-tools (apt-get install mame-tools), and comes with MAME "
              "elsewhere\n");
    EXPECT_TRUE(snapshot() == before);
#if !defined(_WIN32)
    // A FIFO, a device and a link to one as the CHD: chdman would remove it where it fails, so
    // each is refused before anything is written, and the FIFO without waiting for a reader. The
    // call is refused for that whether chdman is there or not.
    ASSERT_EQ(mkfifo((scratch / "fifo.chd").c_str(), 0600), 0);
    fs::create_symlink("/dev/null", scratch / "null.chd");
    std::vector<std::string> chds = {"fifo.chd", "null.chd"};
    if (tests_run_as_root() &&
        mknod((scratch / "device.chd").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        chds.push_back("device.chd");
    }
    const std::vector<std::string> no_chdman = {"PATH=" + (scratch / "bin").string()};
    for (const std::string& chd : chds) {
        for (const auto& environment : {std::vector<std::string>{}, no_chdman}) {
            SCOPED_TRACE(chd + (environment.empty() ? "" : ", no chdman"));
            const auto special =
                disc({"--chd", chd, "d.cue", "game.iso", "t3.pcm"}, {.environment = environment});
            EXPECT_EQ(special.status, 1);
            EXPECT_EQ(special.output, "can't create " + chd + "\n");
            // The older CHD at the sheet's name stays, and is told of.
            EXPECT_EQ(special.errors,
                      "quarlow-disc: warning: d.chd stays as it was, with an older disc: this run "
                      "writes its CHD as " +
                          chd + "\nquarlow-disc: " + chd +
                          ": it is no regular file, and chdman writes a CHD only as a "
                          "file of its own, which it removes where it fails\n");
            EXPECT_FALSE(fs::is_regular_file(scratch / chd));
            EXPECT_TRUE(fs::exists(fs::symlink_status(scratch / chd)));
        }
    }
    for (const std::string& chd : chds) {
        fs::remove(scratch / chd);
    }
    EXPECT_TRUE(snapshot() == before);
#endif
    // A chdman that fails, after it has read the disc's new files and written some of the CHD:
    // its reason, the paths it was given as the user knows them, and every file as it was.
    write_file(scratch / "bin" / "chdman",
               "#!/bin/sh\n"
               "while [ $# -gt 0 ]; do case $1 in -i) sheet=$2;; -o) chd=$2;; esac; shift; done\n"
               "grep -q '^FILE \"/proc/self/fd/[0-9]*\" BINARY$' \"$sheet\" || exit 3\n"
               "for f in $(sed -n 's/^FILE \"\\(.*\\)\" BINARY$/\\1/p' \"$sheet\"); do\n"
               "  test -s \"$f\" || exit 4\n"
               "done\n"
               "echo 'MComprHD, some of it' > \"$chd\"\n"
               "printf 'Compressing, 50.0%% complete...\\r' >&2\n"
               "echo \"Error reading input file ($sheet)\" >&2\n"
               "echo 'Fatal error occurred: 1' >&2\n"
               "exit 1\n");
    fs::permissions(scratch / "bin" / "chdman", fs::perms::owner_all);
    const auto failing =
        disc({"--toc", "--chd", "d.chd", "d.cue", "game.iso", "t3.pcm"},
             {.environment = {"PATH=" + (scratch / "bin").string() + ":/usr/bin:/bin"}});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.output, "can't make d.chd\n");
    EXPECT_EQ(failing.errors,
              "quarlow-disc: d.chd: chdman createcd failed: Error reading input file (d.cue)\n");
    EXPECT_TRUE(snapshot() == before) << "the older disc, its CHD, and no file left";
}

TEST_F(Discs, AreReadTheSameByTheCdSoftwareThatTakesThem) {
    if (const auto why = missing({debian::cdrdao, debian::chdman, debian::cd_info, debian::bchunk});
        !why.empty()) {
        GTEST_SKIP() << why;
    }
    write_file(scratch / "t3.pcm", ramp(5 * 44100));
    ASSERT_EQ(disc({"--toc", "split.cue", "game.iso", "t3.pcm"}).status, 0);
    ASSERT_EQ(disc({"--single", "--toc", "one.cue", "game.iso", "t3.pcm"}).status, 0);
    ASSERT_EQ(disc({"--cooked", "--toc", "cooked.cue", "game.iso", "t3.pcm"}).status, 0);
    // Track 1 at 0, track 2's pregap at 300 and its first block at 525, track 3 at 1125.
    const std::vector<unsigned> starts = {0, 525, 1125};
    const std::vector<unsigned> ends = {300, 975, 1500};
    for (const char* sheet :
         {"split.cue", "split.toc", "one.cue", "one.toc", "cooked.cue", "cooked.toc"}) {
        SCOPED_TRACE(sheet);
        const auto toc = output_of(std::string("cdrdao show-toc ") + sheet);
        EXPECT_EQ(numbers(toc, R"(START +[0-9:]+\( *([0-9]+)\))"), starts) << toc;
        EXPECT_EQ(numbers(toc, R"(END +[0-9:]+\( *([0-9]+)\))"), ends) << toc;
    }
    // The audio in the byte order cdrdao reads: the ramp of the left channel counts up by 1.
    const auto data = output_of("cdrdao show-data split.toc");
    const auto first = data.find(":     1     -1\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(data.find(":     2     -2\n", first), std::string::npos);

    const auto info = output_of("cd-info --no-device-info --no-cddb --cue-file one.cue");
    EXPECT_EQ(numbers(info, R"(\n +[0-9]+: [0-9:]+ +([0-9]+) (?:audio|data))"), starts) << info;

    // chdman keeps the data track's blocks.
    output_of("chdman createcd -i split.cue -o split.chd");
    output_of("chdman extractcd -i split.chd -o back.cue -ob back.bin");
    const auto back = run_info_tool(scratch.path(), {"--json", "back.cue"});
    Json report;
    ASSERT_TRUE(parse_json(back.output, report)) << back.output << back.errors;
    const std::string bin = read_file(scratch / "back.bin");
    const auto offset = static_cast<std::size_t>(report["track"]["offset"].number);
    for (std::size_t block = 0; block * 2048 < image.size(); ++block) {
        ASSERT_EQ(bin.substr(offset + block * frame + 16, 2048), image.substr(block * 2048, 2048))
            << "block " << block;
    }
    // bchunk splits one file back into the image, where nothing follows it on the track.
    const std::string full = image + std::string((300 - image.size() / 2048) * 2048, '\0');
    write_file(scratch / "full.iso", full);
    ASSERT_EQ(disc({"--single", "last.cue", "full.iso"}).status, 0);
    output_of("bchunk last.bin last.cue piece");
    EXPECT_TRUE(same_bytes(read_file(scratch / "piece02.iso"), full));

    // Mednafen lists the same tracks before it looks for a system card.
    if (const auto why = missing({debian::mednafen}); !why.empty()) {
        std::cout << why << ": its listing is not compared\n";
    } else {
        fs::create_directory(scratch / "home");
        run_shell(scratch.path(),
                  "HOME=\"$PWD/home\" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" +
                      find_program("mednafen") +
                      "' -force_module pce split.cue > mednafen.out 2>&1");
        const auto listing = read_file(scratch / "mednafen.out");
        EXPECT_EQ(numbers(listing, R"(Track +[0-9]+, MSF: [0-9:]+, LBA: +([0-9]+))"), starts)
            << listing;
    }
}

// An MPEG-1 stream of video packets alone, 2324 bytes a pack as a Video CD's sectors hold them:
// enough for vcdimager to make a disc of, with an ISO 9660 file system around it.
std::string small_mpeg() {
    const auto be16 = [](unsigned v) {
        return std::string{static_cast<char>(v >> 8), static_cast<char>(v)};
    };
    const auto pack_header = [&](std::uint64_t scr) {
        constexpr unsigned mux = 3528;
        std::string h = "\x00\x00\x01\xba"s;
        h += static_cast<char>(0x21 | ((scr >> 29) & 0x0e));
        h += be16(static_cast<unsigned>(((scr >> 14) & 0xfffe) | 1));
        h += be16(static_cast<unsigned>(((scr << 1) & 0xfffe) | 1));
        h += static_cast<char>(0x80 | (mux >> 15));
        h += be16(((mux << 1) & 0xfffe) | 1);
        return h;
    };
    const std::string system_header =
        "\x00\x00\x01\xbb\x00\x09\x80\x1b\x91\x04\xe1\xff\xe0\xe0\x2e"s;
    const std::string sequence = "\x00\x00\x01\xb3\x16\x00\xf0\x14\x2c\xec\x20\xa0"s;
    const std::string gop = "\x00\x00\x01\xb8\x00\x08\x00\x00"s;
    const std::string picture = "\x00\x00\x01\x00\x00\x0f\xff\xf8"s;
    std::string stream;
    for (unsigned i = 0; i < 30; ++i) {
        std::string pack = pack_header(std::uint64_t{i} * 3600) + (i == 0 ? system_header : "");
        std::string payload = i % 15 == 0 ? sequence + gop + picture : picture;
        payload.resize(2324 - pack.size() - 7, '\0');
        pack += "\x00\x00\x01\xe0"s + be16(static_cast<unsigned>(payload.size() + 1)) + "\x0f" +
                payload;
        stream += pack;
    }
    return stream;
}

TEST_F(Discs, TheParityIsThatOfAnotherProgramsSectors) {
    if (const auto why = missing({debian::vcdimager}); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // vcdimager writes its file system and the files added to it in Mode 2 Form 1 sectors, whose
    // P and Q parity is the RSPC of Mode 1 over the sector with its header taken as zero.
    write_file(scratch / "video.mpg", small_mpeg());
    output_of("vcdimager -t vcd2 -c video.cue -b video.bin --add-file=game.iso,GAME.ISO video.mpg");
    const std::string bin = read_file(scratch / "video.bin");
    std::size_t checked = 0;
    for (std::size_t at = 0; at + frame <= bin.size(); at += frame) {
        std::array<std::uint8_t, frame> sector;
        std::memcpy(sector.data(), bin.data() + at, frame);
        const bool form1 = sector[15] == 2 && (sector[18] & 0x20) == 0;
        if (!form1) {
            continue;
        }
        std::fill(sector.begin() + 12, sector.begin() + 16, std::uint8_t{0});
        std::fill(sector.begin() + 2076, sector.end(), std::uint8_t{0});
        quarlow::disc::write_rspc_parity(sector);
        ASSERT_EQ(std::memcmp(sector.data() + 2076, bin.data() + at + 2076, frame - 2076), 0)
            << "the sector at byte " << at;
        ++checked;
    }
    EXPECT_GT(checked, image.size() / 2048) << "the file system and the image, in Form 1";
}

#endif

TEST_F(Discs, AChdOfTheSheetsNameThatTheRunDoesNotWriteIsToldOf) {
    // A disc without a CHD beside it: nothing to tell.
    EXPECT_EQ(disc({"d.cue", "game.iso"}).errors, "");
    fs::create_directory(scratch / "d.chd");
    EXPECT_EQ(disc({"d.cue", "game.iso"}).errors, "") << "a folder is no CHD";
    fs::remove(scratch / "d.chd");
    // The older disc's CHD, as a run with --chd d.chd left it.
    write_file(scratch / "d.chd", "an older CHD");
    const auto without = disc({"d.cue", "game.iso"});
    EXPECT_EQ(without.status, 0);
    EXPECT_EQ(without.errors, "quarlow-disc: warning: d.chd stays as it was, with an older disc: "
                              "this run writes no CHD (--chd 'd.chd' makes one of this disc)\n");
    EXPECT_EQ(read_file(scratch / "d.chd"), "an older CHD");
    // --strict stops there, the older disc as it was.
    const std::string sheet = read_file(scratch / "d.cue");
    write_file(scratch / "t3.pcm", ramp(5 * 44100));
    const auto strict = disc({"--strict", "d.cue", "game.iso", "t3.pcm"});
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.errors, "quarlow-disc: warning: d.chd stays as it was, with an older disc: "
                             "this run writes no CHD (--chd 'd.chd' makes one of this disc)\n"
                             "quarlow-disc: the strict mode stopped the run at 1 warning; nothing "
                             "was written\n");
    EXPECT_EQ(read_file(scratch / "d.cue"), sheet);
#if !defined(_WIN32)
    // With --chd: no chdman, as the warnings come before it is looked for, and no CHD is made.
    fs::create_directory(scratch / "bin");
    const ToolLimits no_chdman = {.environment = {"PATH=" + (scratch / "bin").string()}};
    const std::string no_chdman_reason =
        "chdman, which makes a CHD, is not on the PATH: it is in Debian's and Ubuntu's mame-tools "
        "(apt-get install mame-tools), and comes with MAME elsewhere\n";
    // A CHD written elsewhere leaves this one as old.
    fs::create_directory(scratch / "chd");
    const auto elsewhere = disc({"--chd", "chd/e.chd", "d.cue", "game.iso"}, no_chdman);
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_EQ(elsewhere.errors, "quarlow-disc: warning: d.chd stays as it was, with an older "
                                "disc: this run writes its CHD as chd/e.chd\nquarlow-disc: "
                                "chd/e.chd: " +
                                    no_chdman_reason);
    // The same file by another name is the one written: nothing to tell.
    for (const char* same : {"d.chd", "./d.chd"}) {
        SCOPED_TRACE(same);
        EXPECT_EQ(disc({"--chd", same, "d.cue", "game.iso"}, no_chdman).errors,
                  "quarlow-disc: " + std::string(same) + ": " + no_chdman_reason);
    }
    fs::create_symlink("d.chd", scratch / "link.chd");
    EXPECT_EQ(disc({"--chd", "link.chd", "d.cue", "game.iso"}, no_chdman).errors,
              "quarlow-disc: link.chd: " + no_chdman_reason);
#endif
    // The sheet in a folder: its CHD is beside it there, and named so.
    fs::create_directory(scratch / "sub");
    write_file(scratch / "sub" / "s p.chd", "another older CHD");
    EXPECT_EQ(disc({"sub/s p.cue", "game.iso"}).errors,
              "quarlow-disc: warning: sub/s p.chd stays as it was, with an older disc: this run "
              "writes no CHD (--chd 'sub/s p.chd' makes one of this disc)\n");
    EXPECT_EQ(read_file(scratch / "sub" / "s p.chd"), "another older CHD");
}

} // namespace
