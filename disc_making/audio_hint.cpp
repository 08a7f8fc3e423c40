/*
 * Recognises an audio file by its first bytes and writes the shell command that converts it to CD
 * audio. audio_kind tests the signatures, and audio_by_its_tag narrows its answer for callers that
 * must not mistake other data for audio. conversion_command takes the kind as given, picks a free
 * output name and quotes both paths. It runs nothing and creates no file, so the name is free only
 * as of the call.
 */
#include "disc_making/audio_hint.hpp"

#include "system/path.hpp"
#include "text/shell_word.hpp"

#include <algorithm>

namespace quarlow::disc_making {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    // The length is tested first, so a start too short for the signature is no match and nothing
    // is read past its end.
    return bytes.size() >= at + text.size() &&
           std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

// The input's path without its ending, and the ending without its dot; none where its name has
// no dot after its folder.
struct Parts {
    std::string stem;
    std::string ending;
};

Parts parts_of(const std::string& path) {
    const auto dot = path.find_last_of('.');
    const auto folder = system::path::folder_length(path);
    // A dot in the folder's part, as in "music.d/song", or at the head of the name, as in ".flac",
    // begins no ending.
    if (dot == std::string::npos || dot <= folder) {
        return {path, {}};
    }
    return {path.substr(0, dot), path.substr(dot + 1)};
}

// The path as a command's word that no program takes for an option: "./-x.mp3" for "-x.mp3".
std::string as_operand(const std::string& path) {
    return path.starts_with('-') ? "./" + path : path;
}

} // namespace

AudioKind audio_kind(std::span<const std::uint8_t> start) {
    // Bytes 4 to 7 of a RIFF or FORM file hold its size, so the type that tells the kind is looked
    // for at byte 8.
    if (starts_with(start, 0, "RIFF") && starts_with(start, 8, "WAVE")) {
        return AudioKind::wav;
    }
    if (starts_with(start, 0, "fLaC")) {
        return AudioKind::flac;
    }
    if (starts_with(start, 0, "FORM") &&
        (starts_with(start, 8, "AIFF") || starts_with(start, 8, "AIFC"))) {
        return AudioKind::aiff;
    }
    if (starts_with(start, 0, "OggS")) {
        return AudioKind::ogg;
    }
    if (starts_with(start, 4, "ftyp")) {
        return AudioKind::mp4;
    }
    // An ID3 tag, or an MPEG audio frame's sync: eleven bits set.
    if (starts_with(start, 0, "ID3") ||
        (start.size() >= 2 && start[0] == 0xFF && (start[1] & 0xE0) == 0xE0)) {
        // For example, 0xFF 0xFB passes, as 0xFB & 0xE0 is 0xE0.
        return AudioKind::mp3;
    }
    return AudioKind::unknown;
}

std::string_view audio_kind_words(AudioKind kind) {
    switch (kind) {
    case AudioKind::flac:
        return "a FLAC file";
    case AudioKind::aiff:
        return "an AIFF file";
    case AudioKind::mp3:
        return "an MP3 file";
    case AudioKind::ogg:
        return "an Ogg file";
    case AudioKind::mp4:
        return "an MP4 or M4A file";
    case AudioKind::wav:
    case AudioKind::unknown:
        break;
    }
    return {};
}

std::optional<std::string_view> audio_by_its_tag(std::span<const std::uint8_t> start) {
    const AudioKind kind = audio_kind(start);
    // audio_kind also says mp3 for a bare frame sync, so the ID3 tag is tested again here.
    if (kind == AudioKind::unknown || (kind == AudioKind::mp3 && !starts_with(start, 0, "ID3"))) {
        return std::nullopt;
    }
    return kind == AudioKind::wav ? "a WAV file" : audio_kind_words(kind);
}

std::string conversion_command(std::span<const std::string> inputs, std::size_t which,
                               AudioKind kind, const PathTaken& taken) {
    const Parts own = parts_of(inputs[which]);
    // Equal paths do not count, so an input given twice keeps the short name. "a.flac" beside
    // "a.mp3" gives "a-flac-cd.wav".
    const bool shared = std::ranges::any_of(inputs, [&](const std::string& other) {
        return other != inputs[which] && parts_of(other).stem == own.stem;
    });
    const std::string base =
        own.stem + (shared && !own.ending.empty() ? "-" + own.ending : std::string()) + "-cd";
    std::string output = base + ".wav";
    // The inputs are searched as well as the disk, so that the command does not write over another
    // input.
    for (unsigned n = 2; std::ranges::find(inputs, output) != inputs.end() || taken(output); ++n) {
        output = base + "-" + std::to_string(n) + ".wav";
    }
    // The leading '-' is dealt with before quoting: the shell takes quotes away, and the program
    // would still see an option.
    const std::string from = text::shell_word(as_operand(inputs[which]));
    const std::string to = text::shell_word(as_operand(output));
    const bool sox = kind == AudioKind::wav || kind == AudioKind::flac || kind == AudioKind::aiff;
    // Rate, sample size and channels are those that read_wav demands, so a change there must be
    // made in both commands.
    return sox ? "sox " + from + " -r 44100 -b 16 -c 2 " + to
               : "ffmpeg -i " + from + " -ar 44100 -ac 2 -c:a pcm_s16le " + to;
}

} // namespace quarlow::disc_making
