// cdrdao's TOC, written from the same plan as the CUE sheet, in the form that cdrdao, Mednafen
// and chdman read alike: every FILE and DATAFILE line gives where in its file the track's INDEX 01
// is and how long the track lasts from there; a pregap is a SILENCE or ZERO line, which cdrdao
// alone reads, then START with the same length, which cdrdao takes as the end of that line and
// Mednafen and chdman as a pregap that no file holds.
#include "disc/disc_plan.hpp"

namespace quarlow::disc {

namespace {

// A name between double quotes as cdrdao's reader takes it: it reads a backslash as the start of
// an escape, so a backslash is written as its octal escape.
std::string quoted(const std::string& name) {
    std::string text = "\"";
    for (const char c : name) {
        text += c == '\\' ? std::string("\\134") : std::string(1, c);
    }
    return text + "\"";
}

std::uint64_t bytes_of(std::uint32_t frames, std::size_t sector) {
    return std::uint64_t{frames} * sector;
}

} // namespace

std::string toc_text(const DiscPlan& plan) {
    std::string text = "CD_ROM\n";
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const PlannedTrack& t = plan.tracks[i];
        const CueTrack& entry = plan.sheet.tracks[i];
        text += "\n// Track " + std::to_string(i + 1) + "\n";
        const bool audio = t.kind == TrackKind::audio;
        const bool cooked = plan.layout == Layout::cooked && !audio;
        text += audio ? "TRACK AUDIO\n" : cooked ? "TRACK MODE1\n" : "TRACK MODE1_RAW\n";
        if (t.pregap != 0) {
            text += std::string(audio ? "SILENCE " : "ZERO MODE1 ") + msf_text(t.pregap) +
                    "\nSTART " + msf_text(t.pregap) + "\n";
        }
        if (audio) {
            // Samples of its own from a big-endian copy, or the silence of the sheet's file.
            const bool copy = !t.toc_audio.empty();
            text += "FILE " + quoted(copy ? t.toc_audio : t.file) + " " +
                    msf_text(copy ? 0 : *entry.index1) + " " + msf_text(t.content + t.padding) +
                    "\n";
        } else if (cooked) {
            text += "DATAFILE " + quoted(t.file) + " #0 " + msf_text(t.content) + "\n";
            if (t.padding + t.postgap != 0) {
                text += "ZERO MODE1 " + msf_text(t.padding + t.postgap) + "\n";
            }
        } else {
            text += "DATAFILE " + quoted(t.file) + " #" +
                    std::to_string(bytes_of(*entry.index1, raw_sector_size)) + " " +
                    msf_text(t.content + t.padding + t.postgap) + "\n";
        }
    }
    return text;
}

} // namespace quarlow::disc
