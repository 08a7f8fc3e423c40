#include "disc/wav.hpp"

#include <array>
#include <cstring>

namespace quarlow::disc {

namespace {

constexpr std::uint16_t format_pcm = 1;
constexpr std::uint16_t format_extensible = 0xFFFE;
constexpr std::uint32_t cd_rate = 44100;
constexpr std::uint16_t cd_bits = 16;
constexpr std::uint16_t cd_channels = 2;
constexpr std::size_t riff_header = 12;
constexpr std::size_t chunk_header = 8;
constexpr std::size_t least_format = 16;
constexpr std::size_t extensible_format = 40;
// The chunks looked through for the format and the samples: a WAV file has a handful, and the
// walk through a file of empty chunks, 8 bytes each, ends here.
constexpr std::size_t most_chunks = 1024;
// The subformat GUID's first two bytes carry the format tag; the rest is the same for all.
constexpr std::array<std::uint8_t, 14> guid_tail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

std::uint32_t le32(const std::uint8_t* p) {
    // The top byte is widened first because a shift by 24 could reach an int's sign bit; the lower
    // three fit an int.
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::string plural(std::uint32_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

namespace {

// What the format chunk says of the samples, where one was found.
struct Format {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
};

// The format chunk of size bytes at body; why it cannot be read, or nothing.
std::optional<std::string> read_format(const ReadAt& read_at, std::uint64_t body,
                                       std::uint64_t size, Format& format) {
    if (size < least_format) {
        return "a WAV file whose format chunk is too short";
    }
    std::array<std::uint8_t, extensible_format> head{};
    const std::size_t wanted = size >= extensible_format ? extensible_format : least_format;
    if (read_at(body, std::span(head).first(wanted)) != wanted) {
        return "a WAV file that ends in its format chunk";
    }
    format.tag = le16(head.data());
    format.channels = le16(head.data() + 2);
    format.rate = le32(head.data() + 4);
    format.bits = le16(head.data() + 14);
    if (format.tag == format_extensible && wanted == extensible_format &&
        std::memcmp(head.data() + 26, guid_tail.data(), guid_tail.size()) == 0) {
        format.tag = le16(head.data() + 24);
    }
    return std::nullopt;
}

// Whether the format is CD audio's; what it is instead, where it is not.
std::optional<std::string> not_cd_audio(const Format& format) {
    if (format.tag != format_pcm) {
        return "a WAV file of format " + std::to_string(format.tag) + ", not PCM samples";
    }
    if (format.rate != cd_rate || format.bits != cd_bits || format.channels != cd_channels) {
        return "a WAV file of " + std::to_string(format.rate) + " Hz, " +
               plural(format.bits, "bit", "bits") + ", " +
               plural(format.channels, "channel", "channels");
    }
    return std::nullopt;
}

} // namespace

WavReading read_wav(const ReadAt& read_at, std::uint64_t file_size) {
    WavReading reading;
    std::array<std::uint8_t, riff_header> head{};
    if (file_size < riff_header || read_at(0, head) != riff_header ||
        std::memcmp(head.data(), "RIFF", 4) != 0 || std::memcmp(head.data() + 8, "WAVE", 4) != 0) {
        reading.error = "not a WAV file";
        return reading;
    }
    reading.is_wav = true;
    std::optional<Samples> data;
    std::optional<Format> format;
    // Every chunk moves the offset on by 8 bytes at least, so the walk ends, at the end of the
    // file, once both chunks are found, or after most_chunks.
    std::size_t chunks = 0;
    for (std::uint64_t at = riff_header; at + chunk_header <= file_size && !(format && data);
         ++chunks) {
        if (chunks == most_chunks) {
            reading.error = std::string("a WAV file without ") +
                            (format ? "a data chunk" : "a format chunk") + " in its first " +
                            std::to_string(most_chunks) + " chunks";
            return reading;
        }
        std::array<std::uint8_t, chunk_header> chunk{};
        if (read_at(at, chunk) != chunk_header) {
            break;
        }
        const std::uint64_t body = at + chunk_header;
        const std::uint64_t size = le32(chunk.data() + 4);
        if (std::memcmp(chunk.data(), "fmt ", 4) == 0 && !format) {
            if (auto error = read_format(read_at, body, size, format.emplace())) {
                reading.error = std::move(*error);
                return reading;
            }
        } else if (std::memcmp(chunk.data(), "data", 4) == 0 && !data) {
            data = Samples{body, std::min(size, file_size - body)};
        }
        at = body + size + (size & 1);
    }
    reading.data = data;
    if (!format) {
        reading.error = "a WAV file without a format chunk";
    } else if (auto other = not_cd_audio(*format)) {
        reading.error = std::move(*other);
    } else if (!data) {
        reading.error = "a WAV file without a data chunk";
    } else {
        reading.samples = data;
    }
    return reading;
}

} // namespace quarlow::disc
