// WAV files read by their content: CD audio taken, anything else named for what it holds.
#include "disc/wav.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Takes the bytes by shifts, lowest first, so the result is the same whatever the byte order of
// the machine: 44100, which is 0xAC44, gives 44 AC 00 00.
std::string le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

std::string le16(std::uint16_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8)};
}

// The size field counts the body alone, while an odd body is followed by one zero byte that it
// leaves out: a body of 3 bytes says 3 and takes 8 + 3 + 1 = 12. The s suffix is needed, as a
// plain literal would end at that zero.
std::string chunk(const std::string& id, const std::string& body) {
    return id + le32(static_cast<std::uint32_t>(body.size())) + body +
           (body.size() % 2 != 0 ? "\0"s : "");
}

// Builds the format chunk with a body of 16 bytes, or of 40 in the extensible form, where the
// outer tag is 0xFFFE and the real one stands further in.
std::string format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                   std::uint16_t bits, bool extensible = false) {
    std::string body = le16(extensible ? 0xFFFE : tag) + le16(channels) + le32(rate) +
                       le32(rate * channels * bits / 8) +
                       le16(static_cast<std::uint16_t>(channels * bits / 8)) + le16(bits);
    if (extensible) {
        // The 22 counts what follows it: 2 bytes of bits, 4 of channel mask and 16 that begin with
        // the real tag.
        body += le16(22) + le16(bits) + le32(3) + le16(tag) +
                "\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71"s;
    }
    return chunk("fmt ", body);
}

// Chunks of no bytes, as a file of zeros after its header reads.
std::string junk(std::size_t count) {
    std::string chunks;
    for (std::size_t i = 0; i < count; ++i) {
        // Each one takes 8 bytes, its name and a size of 0.
        chunks += chunk("JUNK", "");
    }
    return chunks;
}

std::string riff(const std::string& chunks) {
    // The RIFF size counts the 4 bytes of "WAVE" and the chunks, but not the 8 bytes before them.
    return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// Gives read_wav the string as if it were a file: a callback that copies bytes from an offset, and
// the whole size.
quarlow::disc::WavReading read(const std::string& file) {
    return quarlow::disc::read_wav(
        [&](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
            // At or past the end nothing is read; the test also keeps the subtraction below from
            // wrapping around.
            if (offset >= file.size()) {
                return 0;
            }
            const std::size_t n = std::min<std::size_t>(into.size(), file.size() - offset);
            std::memcpy(into.data(), file.data() + offset, n);
            return n;
        },
        file.size());
}

struct WavCase {
    const char* what;
    std::string file;
    std::uint64_t offset; // of the samples, where taken
    std::uint64_t size;
    std::string error;
};

TEST(ReadWav, TakesCdAudioInAnyOrderOfChunksAndNamesWhatElseItFinds) {
    // An odd length of 4003 bytes, so the chunk gets a pad byte, and 3 bytes are left over after
    // 1000 samples of 4 bytes. The expected size is still all 4003.
    const std::string samples(4 * 1000 + 3, 'x');
    const auto cd = format(1, 2, 44100, 16);
    // The offsets add up the headers: 12 + 24 + 8 = 44 for the plain form, 12 + 48 + 8 = 68 for
    // the extensible one, and 12 + 8 = 20 with the data first. After 1022 empty chunks the format
    // is the 1023rd and the data the 1024th, the last one looked at; one more empty chunk puts the
    // data out of reach.
    const WavCase cases[] = {
        {"the plain form", riff(cd + chunk("data", samples)), 44, samples.size(), ""},
        {"extensible, PCM", riff(format(1, 2, 44100, 16, true) + chunk("data", samples)), 68,
         samples.size(), ""},
        {"the data first, an odd chunk before the format",
         riff(chunk("data", samples) + chunk("LIST", "odd") + cd), 20, samples.size(), ""},
        {"a data chunk that says more than the file holds",
         riff(cd) + "data" + le32(0xFFFFFFFF) + samples, 44, samples.size(), ""},
        {"another rate", riff(format(1, 2, 48000, 16) + chunk("data", samples)), 0, 0,
         "a WAV file of 48000 Hz, 16 bits, 2 channels"},
        {"mono, 8 bits", riff(format(1, 1, 44100, 8) + chunk("data", samples)), 0, 0,
         "a WAV file of 44100 Hz, 8 bits, 1 channel"},
        {"float samples", riff(format(3, 2, 44100, 32) + chunk("data", samples)), 0, 0,
         "a WAV file of format 3, not PCM samples"},
        {"extensible, float", riff(format(3, 2, 44100, 32, true) + chunk("data", samples)), 0, 0,
         "a WAV file of format 3, not PCM samples"},
        {"no data", riff(cd), 0, 0, "a WAV file without a data chunk"},
        {"no format", riff(chunk("data", samples)), 0, 0, "a WAV file without a format chunk"},
        {"a short format", riff(chunk("fmt ", "abc") + chunk("data", samples)), 0, 0,
         "a WAV file whose format chunk is too short"},
        // A file of empty chunks is looked through for 1024 chunks, not to its end.
        {"the format and the samples in the first 1024 chunks",
         riff(junk(1022) + cd + chunk("data", samples)), 12 + 1022 * 8 + 24 + 8, samples.size(),
         ""},
        {"the samples past the first 1024 chunks", riff(junk(1023) + cd + chunk("data", samples)),
         0, 0, "a WAV file without a data chunk in its first 1024 chunks"},
        {"nothing but empty chunks", riff(junk(5000)), 0, 0,
         "a WAV file without a format chunk in its first 1024 chunks"},
        {"no RIFF", "ID3\x03" + samples, 0, 0, "not a WAV file"},
        {"empty", "", 0, 0, "not a WAV file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reading = read(c.file);
        EXPECT_EQ(reading.error, c.error);
        if (c.error.empty()) {
            // An ASSERT, as the samples are dereferenced next.
            ASSERT_TRUE(reading.samples);
            EXPECT_EQ(reading.samples->offset, c.offset);
            EXPECT_EQ(reading.samples->size, c.size);
        } else {
            // A refused file must give no samples besides its error.
            EXPECT_FALSE(reading.samples);
        }
    }
}

} // namespace
