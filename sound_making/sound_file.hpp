// A sound file as libsndfile reads it (WAV of any PCM or float width, FLAC, Ogg Vorbis and Opus,
// AIFF, MP3 and what else it knows), its bytes read through the system layer: libsndfile opens
// and reads no file itself.
#pragma once

#include "system/error.hpp"
#include "system/file_system.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

struct sf_private_tag; // libsndfile's SNDFILE

namespace quarlow::sound_making {

struct SoundFormat {
    unsigned channels = 0;
    unsigned rate = 0;        // frames a second
    std::uint64_t frames = 0; // as the file tells it
    std::string kind;         // libsndfile's names of its format and encoding
};

class SoundFile {
public:
    SoundFile() = default;
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    ~SoundFile();

    // Opens the sound in file, size bytes long, which outlives this; the reason where libsndfile
    // reads no sound in it, or where reading the file failed.
    system::Error open(const system::file_system::File& file, std::uint64_t size);

    const SoundFormat& format() const { return format_; }

    // Reads the next frames into samples, each frame's channels one after the other, as many
    // whole frames as samples holds; frames counts them, 0 at the end of the sound.
    system::Error read(std::span<float> samples, std::size_t& frames);

    // Back at its first frame, for another reading: opened again where it was read from.
    system::Error rewind();

    // The state of its reads, for libsndfile's calls.
    struct Reader {
        const system::file_system::File* file = nullptr;
        std::uint64_t size = 0;
        std::uint64_t at = 0;
        system::Error failure; // of the first read of the file that failed
    };

private:
    Reader reader_;
    sf_private_tag* sound_ = nullptr;
    SoundFormat format_;
    bool read_from_ = false;
};

} // namespace quarlow::sound_making
