// WAV files as CD audio takes them: RIFF/WAVE with PCM samples (or WAVE_FORMAT_EXTENSIBLE with a
// PCM subformat), 16 bits, 44,100 Hz, 2 channels, chunks in any order and odd ones padded. Only
// the chunk headers are read, through a function that reads the file's bytes at an offset, up to
// the format and the samples, and of 1024 chunks at most.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace quarlow::disc {

// Reads up to into.size() bytes at offset into into; the bytes read.
using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

// Where the samples lie: size bytes from offset on.
struct Samples {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct WavReading {
    std::optional<Samples> samples;
    bool is_wav = false; // RIFF/WAVE, whatever its samples
    std::string error;   // what was found instead of CD audio
    // The data chunk, whatever the samples are: where a header that is not parsed would be
    // wrong about them.
    std::optional<Samples> data;
};

// The samples of a WAV file of file_size bytes, or what it holds instead: "not a WAV file", or
// its rate, bits and channels. A data chunk that runs past the file's end ends there.
WavReading read_wav(const ReadAt& read_at, std::uint64_t file_size);

} // namespace quarlow::disc
