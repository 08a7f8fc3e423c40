// What a file of a disc holds, in order: spans of zeros, of an audio input's samples, of raw
// Mode 1 sectors, or of text. A plan names them; disc::stream_disc writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace quarlow::disc {

struct Zeros {
    std::uint64_t bytes = 0;
};

// 16-bit samples as WAV files and CUE sheets store them, or with the bytes of each swapped, as
// cdrdao reads raw audio.
enum class SampleOrder { little_endian, big_endian };

// The first bytes of an audio input's samples.
struct AudioSamples {
    std::size_t input = 0; // track 1's 0
    std::uint64_t bytes = 0;
    SampleOrder order = SampleOrder::little_endian;
};

// count raw Mode 1 sectors from address on (counted from the start of the disc): the first
// blocks of them hold the data image's blocks from first_block on, the rest zero user data.
struct Sectors {
    std::uint32_t address = 0;
    std::uint32_t count = 0;
    std::uint64_t first_block = 0;
    std::uint32_t blocks = 0;
};

struct Text {
    std::string text;
};

using Span = std::variant<Zeros, AudioSamples, Sectors, Text>;

std::uint64_t span_bytes(const Span& span);

} // namespace quarlow::disc
