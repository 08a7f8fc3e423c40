// quarlow-adpcm as its users see it: a sound file in, the ADPCM the chip plays of it out, and the
// preview of what it plays, for every kind of file libsndfile writes here and every rate code.
#include "sound/adpcm.hpp"
#include "sound/search_encoder.hpp"
#include "support/fifo_unblocker.hpp"
#include "support/file_stamp.hpp"
#include "support/scratch.hpp"
#include "support/special_file.hpp"
#include "support/tool_process.hpp"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace quarlow_test;
using namespace quarlow::sound;
namespace fs = std::filesystem;

// Frames, each channel's sample in turn, of full scale -1 to 1.
struct Sound {
    unsigned rate = 16000;
    unsigned channels = 1;
    std::vector<float> samples;

    std::size_t frames() const { return samples.size() / channels; }
};

// A sine of amplitude at frequency, in every channel scaled by its gain.
Sound sine(unsigned rate, double seconds, double frequency, std::vector<double> gains) {
    Sound sound{rate, static_cast<unsigned>(gains.size()), {}};
    const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
    for (std::size_t t = 0; t < frames; ++t) {
        const double wave =
            std::sin(2 * std::numbers::pi * frequency * static_cast<double>(t) / rate);
        for (const double gain : gains) {
            sound.samples.push_back(static_cast<float>(gain * wave));
        }
    }
    return sound;
}

// Writes the sound through libsndfile in format (SF_FORMAT_WAV | SF_FORMAT_PCM_16, ...).
void write_sound(const fs::path& path, const Sound& sound, int format) {
    SF_INFO info{};
    info.samplerate = static_cast<int>(sound.rate);
    info.channels = static_cast<int>(sound.channels);
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    const auto frames = static_cast<sf_count_t>(sound.frames());
    EXPECT_EQ(sf_writef_float(file, sound.samples.data(), frames), frames);
    sf_close(file);
}

// The sound as libsndfile reads it back, as the tool reads it.
Sound read_sound(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    Sound sound;
    if (file == nullptr) {
        ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
        return sound;
    }
    sound.rate = static_cast<unsigned>(info.samplerate);
    sound.channels = static_cast<unsigned>(info.channels);
    sound.samples.resize(static_cast<std::size_t>(info.frames) * sound.channels);
    EXPECT_EQ(sf_readf_float(file, sound.samples.data(), info.frames), info.frames);
    sf_close(file);
    return sound;
}

const std::vector<std::uint8_t> bytes_of(const std::string& text) {
    return {text.begin(), text.end()};
}

// What the chip plays of ADPCM bytes, from its start.
std::vector<std::uint16_t> played(const std::string& adpcm) {
    std::vector<std::uint16_t> values(2 * adpcm.size());
    Decoder().decode(bytes_of(adpcm), values);
    return values;
}

// The preview of ADPCM bytes at a rate of whole hertz: a WAV header, then (value - 2048) * 16
// for each value the chip plays, 16-bit little-endian.
std::string preview_of(const std::string& adpcm, unsigned rate) {
    const auto values = played(adpcm);
    const auto data = static_cast<std::uint32_t>(2 * values.size());
    std::string wav;
    const auto number = [&](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<char>(value >> (8 * i)));
        }
    };
    wav += "RIFF";
    number(36 + data, 4);
    wav += "WAVEfmt ";
    number(16, 4);
    number(1, 2);
    number(1, 2);
    number(rate, 4);
    number(2 * rate, 4);
    number(2, 2);
    number(16, 2);
    wav += "data";
    number(data, 4);
    for (const std::uint16_t value : values) {
        number(static_cast<std::uint16_t>(pcm_of(value)), 2);
    }
    return wav;
}

// The ADPCM of a sound at the chip's own rate, which the resampler passes through as it is: its
// channels' mean, full scale -1 to 1 as the chip's 0 to 4096, searched as the tool searches.
std::string expected_adpcm(const Sound& sound) {
    std::vector<Target> targets;
    for (std::size_t t = 0; t < sound.frames(); ++t) {
        float sum = 0;
        for (unsigned c = 0; c < sound.channels; ++c) {
            sum += sound.samples[t * sound.channels + c];
        }
        targets.push_back(target_of(2048.0 + 2048.0 * (sum / static_cast<float>(sound.channels))));
    }
    if (targets.size() % 2 != 0) {
        targets.push_back(targets.back()); // the last sample again, to fill the last byte
    }
    SearchEncoder encoder;
    std::vector<std::uint8_t> nibbles(targets.size() + search::longest_look_ahead);
    std::size_t written = encoder.encode(targets, nibbles);
    written += encoder.finish(std::span(nibbles).subspan(written));
    std::vector<std::uint8_t> bytes(written / 2);
    pack_nibbles(std::span(nibbles).first(written), bytes);
    return {bytes.begin(), bytes.end()};
}

class Adpcm : public ::testing::Test {
protected:
    ToolRun adpcm(const std::vector<std::string>& arguments, const ToolLimits& limits = {}) {
        return run_adpcm_tool(scratch.path(), arguments, limits);
    }

    // Status 1, what it says on standard output and standard error, and nothing written.
    void expect_refused(const std::vector<std::string>& arguments, const std::string& output,
                        const std::string& errors) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto before = list_folder(scratch.path());
        const auto result = adpcm(arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.output, output);
        EXPECT_EQ(result.errors, errors);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }

    Scratch scratch;
};

const std::string line_of_16000 = ": 16000 bytes, 2.000 seconds at rate 14 (16000 Hz), 8 sectors "
                                  "of 2048 bytes\n";

TEST_F(Adpcm, EncodesASoundAtTheChipsRateAsTheChipsModelSearchesIt) {
    // At 16,000 Hz the resampler passes every sample as it is, so every byte is known.
    const Sound mono = sine(16000, 2, 440, {0.5});
    const Sound stereo = sine(16000, 2, 440, {0.7, -0.1});
    struct Case {
        const char* name;
        const Sound& sound;
        int format;
    };
    const Case cases[] = {
        {"mono16.wav", mono, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"stereo16.wav", stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"stereo24.wav", stereo, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"float.wav", stereo, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"eight.wav", mono, SF_FORMAT_WAV | SF_FORMAT_PCM_U8},
        {"sound.flac", stereo, SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"sound.aiff", mono, SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_sound(scratch / c.name, c.sound, c.format);
        const auto result = adpcm({"--preview", "preview.wav", c.name, "out.adp"});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output, std::string("out.adp") + line_of_16000);
        EXPECT_EQ(result.errors, "");
        const std::string out = read_file(scratch / "out.adp");
        EXPECT_EQ(out, expected_adpcm(read_sound(scratch / c.name)));
        EXPECT_EQ(read_file(scratch / "preview.wav"), preview_of(out, 16000));
        fs::remove(scratch / c.name);
    }
    EXPECT_EQ(list_folder(scratch.path()), (std::vector<std::string>{"out.adp", "preview.wav"}));
}

TEST_F(Adpcm, ReadsEveryKindOfFileAtItsRateAndPlaysItsChannelsMixed) {
    // 440 Hz at 0.6 and 0.2 in two channels plays at 0.4 once mixed, at any rate it came at.
    struct Case {
        const char* name;
        unsigned rate;
        int format;
        double error; // the most RMS error in full scale that the chip's sound may have
    };
    const Case cases[] = {
        {"cd.wav", 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.01},
        {"studio.wav", 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 0.01},
        {"float.wav", 22050, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0.01},
        {"eight.wav", 11025, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 0.02},
        {"sound.flac", 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.01},
        {"sound.ogg", 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.02},
        {"sound.aiff", 96000, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_sound(scratch / c.name, sine(c.rate, 1, 440, {0.6, 0.2}), c.format);
        const auto result = adpcm({"--quiet", c.name, "out.adp"});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(result.errors, "");
        const auto values = played(read_file(scratch / "out.adp"));
        ASSERT_EQ(values.size(), 16000u);
        // Away from the ends, where the resampler rings at the sound's edges.
        double sum = 0;
        for (std::size_t t = 400; t < 15600; ++t) {
            const double wanted = 0.4 * std::sin(2 * std::numbers::pi * 440 * t / 16000.0);
            const double error = (values[t] - 2048) / 2048.0 - wanted;
            sum += error * error;
        }
        EXPECT_LT(std::sqrt(sum / 15200), c.error);
    }
}

TEST_F(Adpcm, EveryRateCodeGivesItsRateAndTheSamplesOfTheSoundsLength) {
    write_sound(scratch / "in.wav", sine(44100, 0.75, 300, {0.5}),
                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    for (unsigned code = 0; code <= 15; ++code) {
        SCOPED_TRACE(code);
        const double rate = 32000.0 / (16 - code);
        // round(33075 * rate / 44100), one more where odd: two samples to a byte.
        auto samples = static_cast<std::uint64_t>(std::llround(33075 * rate / 44100));
        samples += samples % 2;
        const std::uint64_t bytes = samples / 2;
        char hertz[32];
        std::snprintf(hertz, sizeof hertz, rate == std::floor(rate) ? "%.0f" : "%.2f", rate);
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(samples) / rate);
        const std::uint64_t sectors = (bytes + 2047) / 2048;
        const auto result =
            adpcm({"--rate", std::to_string(code), "--preview=p.wav", "in.wav", "out.adp"});
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.output, "out.adp: " + std::to_string(bytes) + " bytes, " + seconds +
                                     " seconds at rate " + std::to_string(code) + " (" + hertz +
                                     " Hz), " + std::to_string(sectors) + " sector" +
                                     (sectors == 1 ? "" : "s") + " of 2048 bytes\n");
        const std::string out = read_file(scratch / "out.adp");
        EXPECT_EQ(out.size(), bytes);
        EXPECT_EQ(read_file(scratch / "p.wav"),
                  preview_of(out, static_cast<unsigned>(std::lround(rate))));
    }
}

TEST_F(Adpcm, RefusesWhatItCannotMakeAndWritesNothing) {
    write_sound(scratch / "in.wav", sine(16000, 0.5, 440, {0.5}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    write_sound(scratch / "empty.wav", Sound{}, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    write_file(scratch / "noise.bin", test_bytes(5000, 7));
    write_file(scratch / "words.txt", "in.wav\n");
    fs::create_directory(scratch / "folder");
    ASSERT_EQ(mkfifo((scratch / "in.fifo").c_str(), 0600), 0);
    const std::string usage = "usage: quarlow-adpcm [options] IN OUT\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string output;
        std::string errors;
        bool usage = false; // the output begins with the usage
    };
    const Case cases[] = {
        {{"missing.wav", "out.adp"},
         "missing.wav not found\n",
         "quarlow-adpcm: missing.wav: No such file or directory\n"},
        {{"noise.bin", "out.adp"},
         "noise.bin holds no sound\n",
         "quarlow-adpcm: noise.bin: libsndfile reads no sound in it: Format not recognised\n"},
        {{"empty.wav", "out.adp"},
         "empty.wav holds no sound\n",
         "quarlow-adpcm: empty.wav: it has no samples (WAV (Microsoft), Signed 16 bit PCM)\n"},
        {{"folder", "out.adp"},
         "can't read folder\n",
         "quarlow-adpcm: folder: it is no regular file\n"},
        {{"in.fifo", "out.adp"},
         "can't read in.fifo\n",
         "quarlow-adpcm: in.fifo: it is no regular file\n"},
        {{"in.wav", "in.wav"},
         "can't create in.wav\n",
         "quarlow-adpcm: in.wav: the ADPCM would go into in.wav, which it is made from\n"},
        {{"--preview", "./in.wav", "in.wav", "out.adp"},
         "can't create ./in.wav\n",
         "quarlow-adpcm: ./in.wav: the preview would go into in.wav, which it is made from\n"},
        {{"--preview", "out.adp", "in.wav", "out.adp"},
         "can't create out.adp\n",
         "quarlow-adpcm: out.adp: the call names it twice as a file to write\n"},
        {{"@words.txt", "words.txt"},
         "can't create words.txt\n",
         "quarlow-adpcm: words.txt: it would go into a list the call was read from\n"},
        {{"--rate", "16", "in.wav", "out.adp"},
         usage,
         "quarlow-adpcm: --rate: '16' is no rate code: the chip's are 0 to 15, for 32000 / (16 - "
         "N) samples a second\n",
         true},
        {{"--rate=-1", "in.wav", "out.adp"},
         usage,
         "quarlow-adpcm: --rate: '-1' is no rate code: the chip's are 0 to 15, for 32000 / (16 - "
         "N) samples a second\n",
         true},
        {{"--rate", "1.5", "in.wav", "out.adp"},
         usage,
         "quarlow-adpcm: --rate: '1.5' is no rate code: the chip's are 0 to 15, for 32000 / (16 "
         "- N) samples a second\n",
         true},
        {{"--rate"}, usage, "quarlow-adpcm: --rate: the option needs a rate code\n", true},
        {{"in.wav"}, usage, "quarlow-adpcm: no OUT given\n", true},
        {{"in.wav", "out.adp", "more.adp"},
         usage,
         "quarlow-adpcm: more.adp: one OUT at a time\n",
         true},
        {{"in.wav", "out.adp", "--quiet"},
         usage,
         "quarlow-adpcm: --quiet: options come before IN\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // A FIFO that nobody writes to gets a writer after a few seconds, where the tool waits.
        FifoUnblocker unblocker(scratch / "in.fifo");
        const auto before = list_folder(scratch.path());
        const auto result = adpcm(c.arguments);
        EXPECT_FALSE(unblocker.finish()) << "it waited at the open";
        EXPECT_EQ(result.status, 1);
        if (c.usage) {
            EXPECT_EQ(result.output.rfind(usage, 0), 0u) << result.output;
        } else {
            EXPECT_EQ(result.output, c.output);
        }
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(list_folder(scratch.path()), before);
    }
    // The preview a second name of OUT's older file.
    write_file(scratch / "old.adp", "older");
    fs::create_hard_link(scratch / "old.adp", scratch / "link.wav");
    expect_refused({"--preview", "link.wav", "in.wav", "old.adp"}, "can't create link.wav\n",
                   "quarlow-adpcm: link.wav: it is the same file as old.adp, which this run "
                   "writes too\n");
    EXPECT_EQ(read_file(scratch / "old.adp"), "older");
}

TEST_F(Adpcm, AnswersItsHelpItsVersionAndReadsWordsFromAList) {
    const auto help = adpcm({"--rate", "3", "--help", "x"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("usage: quarlow-adpcm [options] IN OUT\n", 0), 0u);
    EXPECT_NE(help.output.find("More in man quarlow-adpcm.\n"), std::string::npos);
    EXPECT_EQ(help.errors, "");
    const auto version = adpcm({"--quiet", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, "quarlow-adpcm (Quarlow " QUARLOW_VERSION
                              ") - makes ADPCM for the PC Engine CD-ROM system\n");
    const auto bare = adpcm({});
    EXPECT_EQ(bare.status, 0);
    EXPECT_EQ(bare.output.rfind("usage: quarlow-adpcm [options] IN OUT\n", 0), 0u);
    EXPECT_EQ(list_folder(scratch.path()), std::vector<std::string>{});
    // A list's words, the last --rate counting.
    write_sound(scratch / "-in.wav", sine(16000, 2, 440, {0.5}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    write_file(scratch / "call.txt", "--rate=3\r\n--rate\n14\n\n--\n-in.wav\n");
    const auto listed = adpcm({"@call.txt", "out.adp"});
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_EQ(listed.output, "out.adp" + line_of_16000);
    EXPECT_EQ(read_file(scratch / "out.adp"), expected_adpcm(read_sound(scratch / "-in.wav")));
}

TEST_F(Adpcm, ASourcePastFullScaleIsWarnedOfAndTheStrictModeStopsThere) {
    // At the chip's rate each sample stays as it is: a sine, then half a second of a square wave
    // at 1.5 times full scale, 8000 samples past it, and one sample at full scale, not past it.
    Sound loud = sine(16000, 2, 440, {0.5});
    for (std::size_t t = 16000; t < 24000; ++t) {
        loud.samples[t] = t / 200 % 2 == 0 ? 1.5F : -1.5F;
    }
    loud.samples[101] = 1.0F;
    write_sound(scratch / "loud.wav", loud, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const std::string warning =
        "quarlow-adpcm: warning: loud.wav goes past full scale at 8000 of its 32000 samples at "
        "16000 Hz, which the chip plays at the end of its range: lower its level to keep its "
        "peaks\n";
    expect_refused({"--strict", "--preview", "p.wav", "loud.wav", "out.adp"}, "",
                   warning + "quarlow-adpcm: the strict mode stopped the run at 1 warning; "
                             "nothing was written\n");
    const auto result = adpcm({"--preview", "p.wav", "loud.wav", "out.adp"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.output, "out.adp" + line_of_16000);
    EXPECT_EQ(result.errors, warning);
    // A sound that stays inside full scale passes the strict mode's first reading, and is read
    // again from its start for the ADPCM.
    write_sound(scratch / "calm.wav", sine(16000, 2, 440, {0.5}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto calm = adpcm({"--strict", "calm.wav", "calm.adp"});
    EXPECT_EQ(calm.status, 0) << calm.errors;
    EXPECT_EQ(calm.output, "calm.adp" + line_of_16000);
    EXPECT_EQ(calm.errors, "");
    EXPECT_EQ(read_file(scratch / "calm.adp"), expected_adpcm(read_sound(scratch / "calm.wav")));
    // The chip's value goes to the ends of its range and never past them: played by a chip that
    // clamps and by one that wraps, the same.
    const std::string out = read_file(scratch / "out.adp");
    EXPECT_EQ(out, expected_adpcm(read_sound(scratch / "loud.wav")));
    std::vector<std::uint16_t> clamped(2 * out.size());
    Decoder clamping(PastRange::clamp);
    clamping.decode(bytes_of(out), clamped);
    EXPECT_EQ(clamping.left_range(), 0u);
    EXPECT_EQ(clamped, played(out));
    EXPECT_GE(*std::max_element(clamped.begin(), clamped.end()), 4000);
    EXPECT_LE(*std::min_element(clamped.begin(), clamped.end()), 95);
    // A sound of one sample, past full scale: a byte, of two samples at the chip's rate (the
    // last held), each count of 1 in its words.
    write_sound(scratch / "one.wav", Sound{16000, 1, {1.5F}}, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto one = adpcm({"one.wav", "one.adp"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.output,
              "one.adp: 1 byte, 0.000 seconds at rate 14 (16000 Hz), 1 sector of 2048 bytes\n");
    EXPECT_EQ(one.errors,
              "quarlow-adpcm: warning: one.wav goes past full scale at 2 of its 2 samples at "
              "16000 Hz, which the chip plays at the end of its range: lower its level to keep "
              "its peaks\n");
    EXPECT_EQ(read_file(scratch / "one.adp"), expected_adpcm(read_sound(scratch / "one.wav")));
}

// The warning of an OUT longer than the ADPCM RAM.
std::string longer_than_ram(const std::string& out, std::size_t bytes) {
    return "quarlow-adpcm: warning: " + out + " is " + std::to_string(bytes) +
           " bytes, more than the 65,536 of the ADPCM RAM: a program can only stream it from the "
           "disc, a piece at a time, and the boot loader's opening sound takes 32 sectors at "
           "most\n";
}

TEST_F(Adpcm, ASoundLongerThanTheRamIsWarnedOfAndStandardOutputHoldsTheAdpcmAlone) {
    write_sound(scratch / "in.wav", sine(16000, 4.096, 440, {0.5}),
                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // 65,536 bytes at rate 14 fill the RAM; at rate 15 the same sound takes twice as many.
    const auto fits = adpcm({"in.wav", "fits.adp"});
    EXPECT_EQ(fits.status, 0);
    EXPECT_EQ(fits.output, "fits.adp: 32768 bytes, 4.096 seconds at rate 14 (16000 Hz), 16 "
                           "sectors of 2048 bytes\n");
    EXPECT_EQ(fits.errors, "");
    write_sound(scratch / "long.wav", sine(16000, 4.097, 440, {0.5}),
                SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const auto at_15 = adpcm({"--rate", "15", "long.wav", "long.adp"});
    EXPECT_EQ(at_15.status, 0);
    EXPECT_EQ(at_15.output, "long.adp: 65552 bytes, 4.097 seconds at rate 15 (32000 Hz), 33 "
                            "sectors of 2048 bytes\n");
    EXPECT_EQ(at_15.errors, longer_than_ram("long.adp", 65552));
    expect_refused({"--strict", "--rate", "15", "long.wav", "strict.adp"}, "",
                   longer_than_ram("strict.adp", 65552) +
                       "quarlow-adpcm: the strict mode stopped the run at 1 warning; nothing "
                       "was written\n");
    // Into standard output, the bytes alone there, the line beside them.
    const auto piped = adpcm({"in.wav", "/dev/stdout"});
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.output, read_file(scratch / "fits.adp"));
    EXPECT_EQ(piped.errors, "/dev/stdout: 32768 bytes, 4.096 seconds at rate 14 (16000 Hz), 16 "
                            "sectors of 2048 bytes\n");
}

TEST_F(Adpcm, AStandardStreamsFileTakesOutWhereTheStreamStandsAndIsNoneOfASet) {
    // `quarlow-adpcm one.wav /dev/stdout >> bank.adp` appends to the file the shell opened, which
    // stays that file; with `>` it holds OUT alone. The line goes to the standard error.
    write_sound(scratch / "in.wav", sine(16000, 2, 440, {0.5}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string out = expected_adpcm(read_sound(scratch / "in.wav"));
    const std::string earlier = "earlier bytes\n";
    struct Case {
        std::string command;
        std::string written;
        std::string line; // where the line goes, the file that it goes to
    };
    const Case cases[] = {
        {"quarlow-adpcm in.wav /dev/stdout >bank.adp 2>messages", out, "/dev/stdout"},
        {"quarlow-adpcm in.wav /dev/stdout >>bank.adp 2>messages", earlier + out, "/dev/stdout"},
        {"quarlow-adpcm in.wav /dev/fd/1 >>bank.adp 2>messages", earlier + out, "/dev/fd/1"},
        {"quarlow-adpcm in.wav /proc/self/fd/1 >>bank.adp 2>messages", earlier + out,
         "/proc/self/fd/1"},
        {"quarlow-adpcm in.wav bank.adp >>bank.adp 2>messages", earlier + out, "bank.adp"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.command);
        write_file(scratch / "bank.adp", earlier);
        struct stat before {};
        ASSERT_EQ(stat((scratch / "bank.adp").c_str(), &before), 0);
        EXPECT_EQ(run_shell(scratch.path(), each.command), 0) << read_file(scratch / "messages");
        EXPECT_TRUE(read_file(scratch / "bank.adp") == each.written) << "the bytes written";
        struct stat after {};
        ASSERT_EQ(stat((scratch / "bank.adp").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the file the shell opened";
        EXPECT_EQ(read_file(scratch / "messages"), each.line + line_of_16000);
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"bank.adp", "in.wav", "messages"}));
    }
    // With a preview, either file is refused there before anything is written: named in the
    // stream's file's place, it would leave the stream writing to the old file. The failure's
    // lines go to the standard error, as the stream was to hold the bytes alone.
    for (const std::string call : {"--preview /dev/stdout in.wav x.adp", "--preview p.wav in.wav "
                                                                         "/dev/stdout"}) {
        SCOPED_TRACE(call);
        write_file(scratch / "log.txt", earlier);
        struct stat before {};
        ASSERT_EQ(stat((scratch / "log.txt").c_str(), &before), 0);
        EXPECT_EQ(run_shell(scratch.path(), "quarlow-adpcm " + call + " >>log.txt 2>messages"), 1);
        EXPECT_EQ(read_file(scratch / "log.txt"), earlier);
        struct stat after {};
        ASSERT_EQ(stat((scratch / "log.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(read_file(scratch / "messages"),
                  "can't create /dev/stdout\nquarlow-adpcm: /dev/stdout: it is the file the "
                  "standard output writes to, "
                  "which a file named in its place would not be: files written together are made "
                  "whole beside their names and named together, never written into what is "
                  "there\n");
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"bank.adp", "in.wav", "log.txt", "messages"}));
    }
}

TEST_F(Adpcm, OutWithAPreviewGoesIntoNoFifoNorDeviceAsOutAloneDoes) {
    write_sound(scratch / "in.wav", sine(16000, 2, 440, {0.5}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::string out = expected_adpcm(read_sound(scratch / "in.wav"));
    // OUT and its preview are written whole beside their names and named together: a FIFO, a
    // device or a link to one at either name would take its bytes before the other is whole, and
    // the open of a FIFO would wait for its reader. Each is refused before anything is written.
    write_file(scratch / "out.adp", "older ADPCM");
    write_file(scratch / "p.wav", "older preview");
    for (const std::string output : {"out.adp", "p.wav"}) {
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
                const auto result = adpcm({"--preview", "p.wav", "in.wav", "out.adp"});
                EXPECT_EQ(reader ? reader->finish().size() : 0, 0u) << "bytes the reader got";
                EXPECT_FALSE(reader && reader->came()) << "it waited for a reader";
                EXPECT_EQ(result.status, 1);
                EXPECT_EQ(result.output, "can't create " + output + "\n");
                EXPECT_EQ(result.errors, "quarlow-adpcm: " + output + ": it is " +
                                             special_what(special) +
                                             ", not a regular file: files written together are "
                                             "made whole beside their names and named together, "
                                             "never written into what is there\n");
                EXPECT_TRUE(files_in(scratch.path()) == before);
            }
            fs::remove(scratch / output);
            fs::remove(scratch / "target.fifo");
            write_file(scratch / output, older);
        }
    }
    // Alone, OUT goes into what is there as it comes, which is the job there: the null device
    // through a link, which stays a link, and a FIFO, for the reader that waits at it.
    fs::create_symlink("/dev/null", scratch / "null.adp");
    const auto nulled = adpcm({"in.wav", "null.adp"});
    EXPECT_EQ(nulled.status, 0) << nulled.errors;
    EXPECT_EQ(nulled.output, "null.adp" + line_of_16000);
    EXPECT_TRUE(fs::is_symlink(scratch / "null.adp"));
    ASSERT_EQ(mkfifo((scratch / "out.fifo").c_str(), 0600), 0);
    FifoReader reader(scratch / "out.fifo", FifoReader::Opens::at_once);
    const auto fed = adpcm({"in.wav", "out.fifo"});
    EXPECT_EQ(fed.status, 0) << fed.errors;
    EXPECT_EQ(fed.output, "out.fifo" + line_of_16000);
    EXPECT_EQ(reader.finish(), out);
    EXPECT_EQ(read_file(scratch / "out.adp"), "older ADPCM");
    EXPECT_EQ(read_file(scratch / "p.wav"), "older preview");
}

TEST_F(Adpcm, AFailedRunLeavesTheOlderFilesAsTheyWere) {
    write_sound(scratch / "in.wav", sine(44100, 3, 440, {0.5}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    write_file(scratch / "out.adp", "older ADPCM");
    write_file(scratch / "p.wav", "older preview");
    // The preview's 96,044 bytes pass the limit; OUT's 24,000 do not.
    const auto result = adpcm({"--preview", "p.wav", "in.wav", "out.adp"}, {.file_size = 60000});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "can't write p.wav\n");
    EXPECT_EQ(result.errors, "quarlow-adpcm: p.wav: File too large\n");
    EXPECT_EQ(read_file(scratch / "out.adp"), "older ADPCM");
    EXPECT_EQ(read_file(scratch / "p.wav"), "older preview");
    EXPECT_EQ(list_folder(scratch.path()),
              (std::vector<std::string>{"in.wav", "out.adp", "p.wav"}));
}

TEST_F(Adpcm, OutAndThePreviewThatComeOutTheSameStayAsTheyAreTheirTimesToo) {
    // A build makes them again whenever the sound's file is newer: where their bytes are those at
    // their names, the files stay, so that nothing made of them is made again.
    const Sound sound = sine(16000, 2, 440, {0.5});
    write_sound(scratch / "in.wav", sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const std::vector<std::string> both = {"--preview", "p.wav", "in.wav", "out.adp"};
    ASSERT_EQ(adpcm(both).status, 0);
    const std::string out = read_file(scratch / "out.adp");
    const std::string preview = read_file(scratch / "p.wav");
    struct Case {
        const char* what;
        std::function<void()> before; // what changes before the call
        std::vector<std::string> call;
        bool out_written;
        bool preview_written;
    };
    const Case cases[] = {
        {"the same call again", [] {}, both, false, false},
        {"the sound written again, its samples the same",
         [&] { write_sound(scratch / "in.wav", sound, SF_FORMAT_WAV | SF_FORMAT_PCM_16); }, both,
         false, false},
        {"OUT alone", [] {}, {"in.wav", "out.adp"}, false, false},
        // The preview, named last, is new: OUT stays.
        {"the preview gone", [&] { fs::remove(scratch / "p.wav"); }, both, false, true},
        // OUT takes an older file's place: the preview, the last of the set, is named anew, so
        // that its name tells after a crash that both were named.
        {"OUT changed meanwhile", [&] { write_file(scratch / "out.adp", "another file"); }, both,
         true, true},
        {"another rate",
         [] {},
         {"--rate", "15", "--preview", "p.wav", "in.wav", "out.adp"},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        for (const char* name : {"in.wav", "out.adp", "p.wav"}) {
            if (fs::exists(scratch / name)) {
                age(scratch / name);
            }
        }
        const Stamp out_before = stamp_of(scratch / "out.adp");
        const Stamp preview_before = stamp_of(scratch / "p.wav");
        const auto result = adpcm(c.call);
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(result.errors, "");
        EXPECT_EQ(stamp_of(scratch / "out.adp") != out_before, c.out_written);
        EXPECT_EQ(stamp_of(scratch / "p.wav") != preview_before, c.preview_written);
        if (c.call.front() == "--rate") {
            EXPECT_NE(read_file(scratch / "out.adp"), out);
            EXPECT_EQ(read_file(scratch / "p.wav"),
                      preview_of(read_file(scratch / "out.adp"), 32000));
        } else {
            EXPECT_EQ(read_file(scratch / "out.adp"), out);
            EXPECT_EQ(read_file(scratch / "p.wav"), preview);
        }
        EXPECT_EQ(list_folder(scratch.path()),
                  (std::vector<std::string>{"in.wav", "out.adp", "p.wav"}));
    }
}

TEST_F(Adpcm, OutAloneIsWrittenInPlaceWhereNoOtherFileCanTakeItsPlaceAndASetIsNot) {
    // A folder that takes no new file: OUT alone goes into the older file itself, once all its
    // bytes are at hand, as quarlow's image does; with a preview, the two are a set, which no
    // file of is written in place.
    write_sound(scratch / "in.wav", sine(16000, 2, 440, {0.5}), SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    write_file(scratch / "out.adp", "older ADPCM");
    write_file(scratch / "p.wav", "older preview");
    for (const auto& name : list_folder(scratch.path())) {
        give_to_tool_user(scratch / name);
    }
    fs::permissions(scratch.path(), fs::perms(0555));
    if (const auto why = unprivileged_unavailable(scratch.path()); !why.empty()) {
        fs::permissions(scratch.path(), fs::perms(0755));
        GTEST_SKIP() << why;
    }
    struct stat before {};
    ASSERT_EQ(stat((scratch / "out.adp").c_str(), &before), 0);
    const auto set = adpcm({"--preview", "p.wav", "in.wav", "out.adp"}, {.unprivileged = true});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.output, "can't create out.adp\n");
    EXPECT_EQ(set.errors, "quarlow-adpcm: out.adp: its folder takes no new file, and it is never "
                          "written over in place\n");
    EXPECT_EQ(read_file(scratch / "out.adp"), "older ADPCM");
    const auto alone = adpcm({"in.wav", "out.adp"}, {.unprivileged = true});
    fs::permissions(scratch.path(), fs::perms(0755));
    EXPECT_EQ(alone.status, 0) << alone.errors;
    EXPECT_EQ(alone.output, "out.adp" + line_of_16000);
    struct stat after {};
    ASSERT_EQ(stat((scratch / "out.adp").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(read_file(scratch / "out.adp"), expected_adpcm(read_sound(scratch / "in.wav")));
    EXPECT_EQ(read_file(scratch / "p.wav"), "older preview");
}

} // namespace
