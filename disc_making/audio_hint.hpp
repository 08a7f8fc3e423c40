// What an audio input that is no CD audio holds, by its first bytes, and the command that makes CD
// audio of it: sox for what Debian's sox reads (WAV, FLAC, AIFF), ffmpeg for the rest (MP3, Ogg,
// MP4 and anything unknown), writing a WAV whose name is no input's, no other hint's, and no
// file's that exists.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quarlow::disc_making {

enum class AudioKind { wav, flac, aiff, mp3, ogg, mp4, unknown };

// The kind of audio file that begins with start, known by its signature.
AudioKind audio_kind(std::span<const std::uint8_t> start);

// "an MP3 file", ...; empty for WAV and unknown files, which the WAV reader names.
std::string_view audio_kind_words(AudioKind kind);

// What an audio file that begins with start is, in words, where a tag of letters says so: a WAV,
// FLAC, AIFF, Ogg or MP4 file, or an MP3 file with an ID3 tag; none for anything else, a data
// image's boot area among it (an MPEG frame's sync alone could be the start of its code).
std::optional<std::string_view> audio_by_its_tag(std::span<const std::uint8_t> start);

// Whether something is at a path, a link to nothing too: a command must not write there.
using PathTaken = std::function<bool(const std::string& path)>;

// The command that makes CD audio of the input at inputs[which], a POSIX shell's line. Its WAV is
// named after the input, "song-cd.wav" for "song.flac", or "song-flac-cd.wav" where another of
// inputs has the same name but for its ending; where that is one of inputs or taken, "-2", "-3"
// and so on go before ".wav", up to the first that is neither. A path that begins with '-' is
// written from its folder, "./-song.flac", so that neither program takes it for an option.
std::string conversion_command(std::span<const std::string> inputs, std::size_t which,
                               AudioKind kind, const PathTaken& taken);

} // namespace quarlow::disc_making
