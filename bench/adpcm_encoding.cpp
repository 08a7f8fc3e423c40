// The ADPCM encoders measured: bash bench/run.sh adpcm builds and runs it.
//
//   quarlow_adpcm_bench sources FOLDER
//       writes the bench's sounds there: sine.wav (440 Hz at half scale), pink.wav (pink noise),
//       square.wav (a square wave at full scale), 10 s each, and long.wav (10 minutes of stereo,
//       pink noise and a sine), all 16-bit at 44,100 Hz
//   quarlow_adpcm_bench speed
//       the search's time a sample, each way this processor has, and the plain encoder's
//   quarlow_adpcm_bench quality [--width N] [--look-ahead N] RATE SOURCE VOX ...
//       a row for each SOURCE: the RMS error through the chip's model, in the chip's 12-bit
//       units, against SOURCE as quarlow-adpcm resamples it to the rate code, of the plain
//       encoder, of the search and of VOX, sox's ADPCM of the same SOURCE decoded as the chip
//       plays it; the nibbles that take the chip's value past 0 to 4095 of each
#include "sound/adpcm.hpp"
#include "sound/plain_encoder.hpp"
#include "sound/search_encoder.hpp"
#include "sound/search_parts.hpp"
#include "sound_making/adpcm_making.hpp"
#include "sound_making/sound_file.hpp"
#include "system/file_system.hpp"

#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace quarlow;
using namespace quarlow::sound;
namespace file_system = quarlow::system::file_system;

constexpr unsigned bench_rate = 44100;

// Pink noise (Paul Kellet's filter over white noise of a fixed seed), of RMS about 0.12.
class Pink {
public:
    float next() {
        const double white = normal_(random_);
        b_[0] = 0.99886 * b_[0] + white * 0.0555179;
        b_[1] = 0.99332 * b_[1] + white * 0.0750759;
        b_[2] = 0.96900 * b_[2] + white * 0.1538520;
        b_[3] = 0.86650 * b_[3] + white * 0.3104856;
        b_[4] = 0.55000 * b_[4] + white * 0.5329522;
        b_[5] = -0.7616 * b_[5] - white * 0.0168980;
        const double pink = b_[0] + b_[1] + b_[2] + b_[3] + b_[4] + b_[5] + b_[6] + white * 0.5362;
        b_[6] = white * 0.115926;
        return static_cast<float>(std::clamp(pink * 0.045, -0.95, 0.95));
    }

private:
    std::mt19937 random_{2027};
    std::normal_distribution<double> normal_{0, 1};
    double b_[7] = {};
};

bool write_wav(const std::string& path, unsigned channels, std::size_t frames, const auto& sample) {
    SF_INFO info{};
    info.samplerate = bench_rate;
    info.channels = static_cast<int>(channels);
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<float> piece(4096 * channels);
    for (std::size_t at = 0; at < frames;) {
        const std::size_t count = std::min<std::size_t>(4096, frames - at);
        for (std::size_t i = 0; i < count; ++i) {
            for (unsigned c = 0; c < channels; ++c) {
                piece[i * channels + c] = sample(at + i, c);
            }
        }
        sf_writef_float(file, piece.data(), static_cast<sf_count_t>(count));
        at += count;
    }
    return sf_close(file) == 0;
}

int write_sources(const std::string& folder) {
    const std::size_t ten = 10 * bench_rate;
    const auto wave = [](std::size_t t, double frequency) {
        return std::sin(2 * std::numbers::pi * frequency * static_cast<double>(t) / bench_rate);
    };
    Pink pink;
    Pink left;
    Pink right;
    const bool written =
        write_wav(
            folder + "/sine.wav", 1, ten,
            [&](std::size_t t, unsigned) { return static_cast<float>(0.5 * wave(t, 440)); }) &&
        write_wav(folder + "/pink.wav", 1, ten,
                  [&](std::size_t, unsigned) { return pink.next(); }) &&
        write_wav(folder + "/square.wav", 1, ten,
                  [&](std::size_t t, unsigned) {
                      return t * 2 * 220 / bench_rate % 2 == 0 ? 32767.0F / 32768 : -1.0F;
                  }) &&
        write_wav(folder + "/long.wav", 2, 600 * bench_rate, [&](std::size_t t, unsigned c) {
            return static_cast<float>((c == 0 ? left.next() : right.next()) +
                                      0.2 * wave(t, c == 0 ? 330 : 495));
        });
    return written ? EXIT_SUCCESS : EXIT_FAILURE;
}

// A sound that reaches much of the chip's range: noise and a sine, at 16,000 Hz.
std::vector<Target> speed_sound() {
    Pink pink;
    std::vector<Target> targets;
    for (std::size_t t = 0; t < 2 * 16000; ++t) {
        const double value =
            2048 + 2048 * (pink.next() + 0.3 * std::sin(2 * std::numbers::pi * 440 * t / 16000.0));
        targets.push_back(target_of(value));
    }
    return targets;
}

// The best of rounds, in nanoseconds a sample.
template <typename Encode> double nanoseconds(std::size_t samples, int rounds, Encode encode) {
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        const auto started = std::chrono::steady_clock::now();
        encode();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        best = std::min(best, took.count());
    }
    return best / static_cast<double>(samples) * 1e9;
}

int measure_speed() {
    const std::vector<Target> targets = speed_sound();
    std::vector<std::uint8_t> nibbles(targets.size() + search::longest_look_ahead);
    std::string names = "| plain encoder |";
    std::string rule = "|---:|";
    std::string times;
    char cell[64];
    std::snprintf(cell, sizeof cell, "| %.1f ns |", nanoseconds(targets.size(), 20, [&] {
                      PlainEncoder().encode(targets, nibbles);
                  }));
    times += cell;
    const unsigned width = default_search.width;
    for (const search::NamedWay& way : search::ways_here(width)) {
        names += std::string(" search, ") + way.name + " |";
        rule += "---:|";
        const int rounds = std::strcmp(way.name, "plain") == 0 ? 2 : 10;
        std::snprintf(cell, sizeof cell, " %.1f ns |", nanoseconds(targets.size(), rounds, [&] {
                          search::Beam beam;
                          search::start(beam, width, default_search.look_ahead);
                          way.way(beam, targets, nibbles.data());
                      }));
        times += cell;
    }
    std::printf("%s\n%s\n%s\n", names.c_str(), rule.c_str(), times.c_str());
    return EXIT_SUCCESS;
}

// The source as quarlow-adpcm resamples it, in the chip's units, kept in its range.
bool resampled(const char* path, unsigned rate_code, std::vector<double>& values) {
    file_system::File file;
    file_system::Entry entry;
    sound_making::SoundFile sound;
    if (file_system::open_for_reading(path, file).failed() ||
        file_system::describe(file, entry).failed() || sound.open(file, entry.size).failed()) {
        std::fprintf(stderr, "%s: no sound read\n", path);
        return false;
    }
    const auto plan = sound_making::plan_adpcm(sound.format(), rate_code);
    const auto making = sound_making::resample_for(sound, plan, [&](std::span<const float> piece) {
        for (const float sample : piece) {
            values.push_back(std::clamp(2048.0 + 2048.0 * sample, 0.0, 4095.0));
        }
        return true;
    });
    return making.failed == sound_making::Side::none;
}

struct Played {
    double rms = 0;
    std::uint64_t left_range = 0;
};

// What the chip plays of nibbles, against values, over the samples both have.
Played played(const std::vector<std::uint8_t>& nibbles, const std::vector<double>& values) {
    std::vector<std::uint8_t> bytes(nibbles.size() / 2);
    pack_nibbles(std::span(nibbles).first(2 * bytes.size()), bytes);
    std::vector<std::uint16_t> chip(2 * bytes.size());
    Decoder decoder;
    decoder.decode(bytes, chip);
    const std::size_t count = std::min(chip.size(), values.size());
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += (chip[i] - values[i]) * (chip[i] - values[i]);
    }
    return {std::sqrt(sum / static_cast<double>(count)), decoder.left_range()};
}

std::vector<std::uint8_t> nibbles_of_file(const char* path) {
    std::vector<std::uint8_t> nibbles;
    file_system::File file;
    if (file_system::open_for_reading(path, file).failed()) {
        std::fprintf(stderr, "%s: not read\n", path);
        return nibbles;
    }
    std::vector<std::uint8_t> piece(1 << 16);
    for (std::size_t got = 1; got > 0;) {
        if (file_system::read_up_to(file, piece, got).failed()) {
            break;
        }
        // sox writes VOX as the chip reads it, the high nibble of each byte first.
        for (std::size_t i = 0; i < got; ++i) {
            nibbles.push_back(static_cast<std::uint8_t>(piece[i] >> 4));
            nibbles.push_back(static_cast<std::uint8_t>(piece[i] & 15));
        }
    }
    return nibbles;
}

std::string name_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

int measure_quality(int argc, char** argv) {
    SearchSettings settings = default_search;
    int at = 2;
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        if (std::strcmp(argv[at], "--width") == 0) {
            settings.width = static_cast<unsigned>(std::atoi(argv[at + 1]));
        } else if (std::strcmp(argv[at], "--look-ahead") == 0) {
            settings.look_ahead = static_cast<unsigned>(std::atoi(argv[at + 1]));
        }
    }
    if (at >= argc) {
        return EXIT_FAILURE;
    }
    const auto rate_code = static_cast<unsigned>(std::atoi(argv[at++]));
    for (; at + 1 < argc; at += 2) {
        std::vector<double> values;
        if (!resampled(argv[at], rate_code, values)) {
            return EXIT_FAILURE;
        }
        std::vector<Target> targets;
        for (const double value : values) {
            targets.push_back(target_of(value));
        }
        std::vector<std::uint8_t> plain(targets.size());
        PlainEncoder().encode(targets, plain);
        SearchEncoder encoder(settings);
        std::vector<std::uint8_t> searched(targets.size() + search::longest_look_ahead);
        std::size_t written = encoder.encode(targets, searched);
        written += encoder.finish(std::span(searched).subspan(written));
        searched.resize(written);
        const Played p = played(plain, values);
        const Played s = played(searched, values);
        const Played v = played(nibbles_of_file(argv[at + 1]), values);
        std::printf(
            "| %s | %u | %u, %u | %.2f | %.2f | %.3f | %.2f | %.2f | %llu / %llu / %llu |\n",
            name_of(argv[at]).c_str(), rate_code, settings.width, settings.look_ahead, p.rms, s.rms,
            s.rms / p.rms, v.rms, v.rms / p.rms, static_cast<unsigned long long>(p.left_range),
            static_cast<unsigned long long>(s.left_range),
            static_cast<unsigned long long>(v.left_range));
    }
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "sources") == 0) {
        return write_sources(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "speed") == 0) {
        return measure_speed();
    }
    if (argc >= 5 && std::strcmp(argv[1], "quality") == 0) {
        return measure_quality(argc, argv);
    }
    std::fprintf(stderr, "usage: quarlow_adpcm_bench sources FOLDER | speed | quality [--width N] "
                         "[--look-ahead N] RATE SOURCE VOX ...\n");
    return 2;
}
