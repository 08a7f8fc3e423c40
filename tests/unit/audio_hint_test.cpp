// What an audio file is by its first bytes, and the command that makes CD audio of it, into a WAV
// whose name is no input's.
#include "disc_making/audio_hint.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

using namespace quarlow::disc_making;

std::span<const std::uint8_t> bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(AudioHint, KnowsAFileByItsSignature) {
    using namespace std::string_view_literals;
    EXPECT_EQ(audio_kind(bytes("RIFF\0\0\0\0WAVEfmt "sv)), AudioKind::wav);
    EXPECT_EQ(audio_kind(bytes("fLaC\0\0\0\x22"sv)), AudioKind::flac);
    EXPECT_EQ(audio_kind(bytes("FORM\0\0\0\0AIFC"sv)), AudioKind::aiff);
    EXPECT_EQ(audio_kind(bytes("OggS\0\x02"sv)), AudioKind::ogg);
    EXPECT_EQ(audio_kind(bytes("\0\0\0\x20"
                               "ftypM4A "sv)),
              AudioKind::mp4);
    EXPECT_EQ(audio_kind(bytes("ID3\x04\0"sv)), AudioKind::mp3);
    EXPECT_EQ(audio_kind(bytes("\xFF\xFB\x90\x64"sv)), AudioKind::mp3);
    EXPECT_EQ(audio_kind(bytes("RIFF\0\0\0\0AVI "sv)), AudioKind::unknown);
    EXPECT_EQ(audio_kind(bytes("ID"sv)), AudioKind::unknown);
}

TEST(AudioHint, WritesAWavOfANameThatNoInputHas) {
    struct Case {
        std::vector<std::string> inputs;
        AudioKind kind;
        std::string command;
        std::vector<std::string> taken = {}; // the files that exist
    };
    const Case cases[] = {
        {{"a.flac"}, AudioKind::flac, "sox 'a.flac' -r 44100 -b 16 -c 2 'a-cd.wav'"},
        {{"a.flac", "a.mp3"}, AudioKind::flac, "sox 'a.flac' -r 44100 -b 16 -c 2 'a-flac-cd.wav'"},
        {{"a.mp3", "a.flac"},
         AudioKind::mp3,
         "ffmpeg -i 'a.mp3' -ar 44100 -ac 2 -c:a pcm_s16le 'a-mp3-cd.wav'"},
        {{"b.ogg", "b-cd.wav", "b-cd-2.wav"},
         AudioKind::ogg,
         "ffmpeg -i 'b.ogg' -ar 44100 -ac 2 -c:a pcm_s16le 'b-cd-3.wav'"},
        {{"music/song"},
         AudioKind::unknown,
         "ffmpeg -i 'music/song' -ar 44100 -ac 2 -c:a pcm_s16le 'music/song-cd.wav'"},
        {{"v1.0/song"}, AudioKind::wav, "sox 'v1.0/song' -r 44100 -b 16 -c 2 'v1.0/song-cd.wav'"},
        // A name that begins with '-' is no option to either program.
        {{"-a.flac", "-a.mp3"},
         AudioKind::flac,
         "sox './-a.flac' -r 44100 -b 16 -c 2 './-a-flac-cd.wav'"},
        {{"-b"},
         AudioKind::unknown,
         "ffmpeg -i './-b' -ar 44100 -ac 2 -c:a pcm_s16le './-b-cd.wav'"},
        // A name's first dot begins no ending.
        {{"music/.song"},
         AudioKind::flac,
         "sox 'music/.song' -r 44100 -b 16 -c 2 'music/.song-cd.wav'"},
        // Nor the name of a file that exists, as the output of an earlier hint.
        {{"song.flac"},
         AudioKind::flac,
         "sox 'song.flac' -r 44100 -b 16 -c 2 'song-cd-2.wav'",
         {"song-cd.wav"}},
        {{"song.flac", "song.mp3"},
         AudioKind::flac,
         "sox 'song.flac' -r 44100 -b 16 -c 2 'song-flac-cd-3.wav'",
         {"song-flac-cd.wav", "song-flac-cd-2.wav", "song-cd-3.wav"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const auto taken = [&](const std::string& path) {
            return std::ranges::find(c.taken, path) != c.taken.end();
        };
        EXPECT_EQ(conversion_command(c.inputs, 0, c.kind, taken), c.command);
    }
}

} // namespace
