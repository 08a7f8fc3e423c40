/*
 * Decodes a sound file to floats through libsndfile, which gets its bytes from the callbacks here.
 * These share one Reader, holding the file, its size, the offset and the first failure. open must
 * succeed before read or rewind, and both open and read look at that failure before libsndfile's
 * own result.
 */
#include "sound_making/sound_file.hpp"

#include <sndfile.h>

#include <cstdio>

namespace quarlow::sound_making {

namespace {

using Reader = SoundFile::Reader;

sf_count_t length_of(void* user) {
    return static_cast<sf_count_t>(static_cast<Reader*>(user)->size);
}

sf_count_t seek(sf_count_t offset, int whence, void* user) {
    Reader& reader = *static_cast<Reader*>(user);
    // For 1000 bytes, an offset of -44 from SEEK_END gives 956. A target before byte 0 is refused
    // and leaves the offset as it was.
    const sf_count_t base = whence == SEEK_CUR   ? static_cast<sf_count_t>(reader.at)
                            : whence == SEEK_END ? static_cast<sf_count_t>(reader.size)
                                                 : 0;
    if (base + offset < 0) {
        return -1;
    }
    reader.at = static_cast<std::uint64_t>(base + offset);
    return static_cast<sf_count_t>(reader.at);
}

sf_count_t read(void* into, sf_count_t count, void* user) {
    Reader& reader = *static_cast<Reader*>(user);
    // After one failure no further read is tried, so the first reason is the one kept.
    if (count <= 0 || reader.failure.failed()) {
        return 0;
    }
    std::size_t got = 0;
    const system::Error error = system::file_system::read_at(
        *reader.file, reader.at,
        std::span(static_cast<std::uint8_t*>(into), static_cast<std::size_t>(count)), got);
    if (error.failed()) {
        reader.failure = error; // libsndfile takes it for the end of the file
        return 0;
    }
    reader.at += got;
    return static_cast<sf_count_t>(got);
}

// The sound is opened with SFM_READ, so this only fills the table's slot.
sf_count_t write(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t tell(void* user) {
    return static_cast<sf_count_t>(static_cast<Reader*>(user)->at);
}

SF_VIRTUAL_IO calls = {length_of, seek, read, write, tell};

// libsndfile's name for the format or encoding in bits of format.
std::string name_of(SNDFILE* sound, int format) {
    SF_FORMAT_INFO info{};
    info.format = format;
    if (sf_command(sound, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || info.name == nullptr) {
        return "an unnamed kind";
    }
    return info.name;
}

// What libsndfile said of the last failure, without its full stop.
std::string said(SNDFILE* sound) {
    std::string words = sf_strerror(sound);
    if (!words.empty() && words.back() == '.') {
        words.pop_back();
    }
    return words;
}

} // namespace

SoundFile::~SoundFile() {
    if (sound_ != nullptr) {
        sf_close(sound_);
    }
}

system::Error SoundFile::open(const system::file_system::File& file, std::uint64_t size) {
    // libsndfile keeps the address of reader_ for its later calls, so it must stay in place while
    // the sound is open.
    reader_ = {&file, size, 0, {}};
    SF_INFO info{};
    sound_ = sf_open_virtual(&calls, SFM_READ, &info, &reader_);
    // Looked at first, since libsndfile saw only a file cut short and would give a misleading
    // reason.
    if (reader_.failure.failed()) {
        return reader_.failure;
    }
    if (sound_ == nullptr) {
        return system::own_reason("libsndfile reads no sound in it: " + said(nullptr));
    }
    format_.channels = info.channels > 0 ? static_cast<unsigned>(info.channels) : 0;
    format_.rate = info.samplerate > 0 ? static_cast<unsigned>(info.samplerate) : 0;
    format_.frames = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    format_.kind = name_of(sound_, info.format & SF_FORMAT_TYPEMASK) + ", " +
                   name_of(sound_, info.format & SF_FORMAT_SUBMASK);
    return {};
}

system::Error SoundFile::read(std::span<float> samples, std::size_t& frames) {
    frames = 0;
    read_from_ = true;
    // Whole frames only: 4097 floats at 2 channels give room for 2048.
    const std::size_t room = samples.size() / format_.channels;
    const sf_count_t got = sf_readf_float(sound_, samples.data(), static_cast<sf_count_t>(room));
    if (reader_.failure.failed()) {
        return reader_.failure;
    }
    if (got < 0 || sf_error(sound_) != SF_ERR_NO_ERROR) {
        return system::own_reason("libsndfile could not read its sound: " + said(sound_));
    }
    frames = static_cast<std::size_t>(got);
    return {};
}

system::Error SoundFile::rewind() {
    // With nothing read since open, the sound still stands at its first frame.
    if (!read_from_) {
        return {};
    }
    read_from_ = false;
    // The handle is closed before open resets reader_, which it still points to.
    sf_close(sound_);
    sound_ = nullptr;
    return open(*reader_.file, reader_.size);
}

} // namespace quarlow::sound_making
