// The ADPCM of a sound file, as quarlow-adpcm makes it: the sound read a piece at a time, its
// channels mixed to mono, resampled to the chip's rate, full scale mapped to the chip's range
// (-1 to 0, 0 to 2048, +1 to 4096, kept at 4095), encoded, and written with what the chip plays
// of it, through the caller's writes: no file is opened here, and the memory is the same for a
// sound of any length.
#pragma once

#include "sound/adpcm.hpp"
#include "sound/search_encoder.hpp"
#include "sound_making/sound_file.hpp"
#include "system/error.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace quarlow::sound_making {

// What a sound becomes at a rate code.
struct AdpcmPlan {
    unsigned rate_code = sound::default_rate_code;
    double rate = 0; // the chip's samples a second
    // round(frames * rate / the sound's rate), as the resampler gives them, at least one, and
    // one more where that is odd, the last one again: two to a byte.
    std::uint64_t samples = 0;

    std::uint64_t bytes() const { return samples / 2; }
    double seconds() const { return static_cast<double>(samples) / rate; }
    std::uint64_t sectors() const;
    // The preview's rate in whole hertz, and its size: a WAV header, then 16 bits a sample.
    unsigned preview_rate() const;
    std::uint64_t preview_bytes() const;
};

inline constexpr std::size_t sector_bytes = 2048;
inline constexpr std::size_t preview_header_size = 44;
// The most a WAV file's data chunk counts.
inline constexpr std::uint64_t largest_wav_data = 0xFFFFFFFF - 36;

// The plan of a sound of at least one frame, at rate code 0 to 15.
AdpcmPlan plan_adpcm(const SoundFormat& format, unsigned rate_code);

// How to encode: the search (search_encoder.hpp), or the plain encoder for a comparison.
struct AdpcmSettings {
    bool plain = false;
    sound::SearchSettings search = sound::default_search;
};

// Each returns false where it failed, the caller keeping why.
struct AdpcmWrites {
    std::function<bool(std::span<const std::uint8_t>)> adpcm;
    // The preview's bytes, its header first; none where no preview is written.
    std::function<bool(std::span<const std::uint8_t>)> preview;
};

// Where a making failed: reading the sound, resampling it, or a write.
enum class Side { none, sound, resampler, write };

struct Making {
    Side failed = Side::none;
    system::Error error;
    std::uint64_t clipped = 0; // samples past full scale at the chip's rate
};

// Reads the sound from its first frame on and writes its ADPCM and, where asked, the preview.
Making make_adpcm(SoundFile& sound, const AdpcmPlan& plan, const AdpcmSettings& settings,
                  const AdpcmWrites& writes);

// Reads the sound from its first frame on and counts the samples past full scale, writing
// nothing.
Making count_clipped(SoundFile& sound, const AdpcmPlan& plan);

// The sound at the chip's rate, as make_adpcm encodes it, for a measure: each piece in turn to
// take, the plan's samples in all, each a sample of full scale -1 to 1 as the resampler gives it
// (past full scale where the sound is).
Making resample_for(SoundFile& sound, const AdpcmPlan& plan,
                    const std::function<bool(std::span<const float>)>& take);

// The preview's WAV header: PCM, one channel of 16 bits, at the plan's rate in whole hertz.
std::array<std::uint8_t, preview_header_size> preview_header(const AdpcmPlan& plan);

} // namespace quarlow::sound_making
