// The text of a CUE sheet, written from the same model that read_cue_sheet reads.
#include "disc/cue_sheet.hpp"
#include "text/format.hpp"

#include <algorithm>

namespace quarlow::disc {

// msf_of splits the count and each field is padded to two digits, so at 75 frames a second 225
// frames read 00:03:00.
std::string msf_text(std::uint32_t frames) {
    const Msf msf = msf_of(frames);
    return text::format("%02u:%02u:%02u", msf.minutes, msf.seconds, msf.frames);
}

std::string seconds_text(std::uint32_t frames) {
    // With 75 frames to the second, 100 frames leave a rest of 25, and (2500 + 37) / 75 gives 33:
    // "1.33 seconds (100 frames)".
    const std::uint32_t whole = frames / frames_per_second;
    const std::uint32_t rest = frames % frames_per_second;
    std::string seconds;
    if (rest == 0) {
        seconds = text::format("%u second%s", whole, whole == 1 ? "" : "s");
    } else {
        // Hundredths, rounded to the nearest; never shown as a whole second.
        const std::uint32_t hundredths =
            std::min<std::uint32_t>((rest * 100 + frames_per_second / 2) / frames_per_second, 99);
        seconds = text::format("%u.%02u seconds", whole, hundredths);
    }
    return seconds + " (" + std::to_string(frames) + (frames == 1 ? " frame)" : " frames)");
}

// cue_sheet_text puts a name between quotes with no escape, so a quote or a line break in it would
// cut the FILE line short. The cast keeps bytes from 0x80 up, such as those of UTF-8, from turning
// negative and passing for control characters.
bool quotable(std::string_view name) {
    return !name.empty() && std::ranges::none_of(name, [](char c) {
        return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

std::string cue_sheet_text(const CueSheet& sheet) {
    std::string text;
    std::size_t files_written = 0;
    // Catches up on FILE lines through the given index; files_written makes each come once and in
    // order. If tracks use files 0 and 2, file 1's line comes just ahead of file 2's.
    const auto file_lines = [&](std::size_t through) {
        for (; files_written <= through && files_written < sheet.files.size(); ++files_written) {
            const CueFile& file = sheet.files[files_written];
            text += "FILE \"" + file.name + "\" " + file.type + "\n";
        }
    };
    for (const CueTrack& track : sheet.tracks) {
        file_lines(track.file);
        text += "  TRACK " + text::format("%02u", track.number) + " " +
                std::string(mode_text(track.mode)) + "\n";
        if (track.pregap != 0) {
            text += "    PREGAP " + msf_text(track.pregap) + "\n";
        }
        if (track.index0) {
            text += "    INDEX 00 " + msf_text(*track.index0) + "\n";
        }
        if (track.index1) {
            text += "    INDEX 01 " + msf_text(*track.index1) + "\n";
        }
        if (track.postgap != 0) {
            text += "    POSTGAP " + msf_text(track.postgap) + "\n";
        }
    }
    // Writes the files that follow the last track's; the loop's size check stops the index at the
    // end.
    file_lines(sheet.files.size());
    return text;
}

} // namespace quarlow::disc
