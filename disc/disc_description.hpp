// What a disc has that a player may not take (disc/players.hpp), each thing where it stands: the
// one description of a disc read from any container. A CUE sheet's lines, read as another tool
// may have written them; a TOC's statements; a CHD as the sheet chdman writes it out; a data image
// or a raw track file alone; and the disc quarlow-disc plans, as its files will read. The facts of
// the files a container names (found or not, their sizes, their WAV headers) are given by what
// opened them, and so are those of the sectors (Mednafen's notice, the sectors checked). Pure code.
#pragma once

#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/players.hpp"
#include "disc/toc_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarlow::disc {

enum class DiscForm { cue_sheet, toc, chd, data_image, raw_track };

// One thing the disc has.
struct Feature {
    Subject subject = Subject::cue_sheet;
    std::size_t line = 0;    // of the sheet or the TOC; 0 for the disc as a whole, or a CHD's
    unsigned track = 0;      // the track's number; 0 for none
    std::string what;        // as the disc has it: "PREGAP 00:03:00", "FILE \"t3.wav\" WAVE"
    std::string detail;      // of file_type and track_mode: the type or the mode, "MOTOROLA"
    std::uint64_t count = 0; // of several_files and sheet_bytes: how many
    bool operator==(const Feature&) const = default;
};

struct DiscDescription {
    DiscForm form = DiscForm::cue_sheet;
    std::vector<Feature> features;       // in the order of the lines, the container first
    std::vector<std::size_t> file_lines; // each FILE line of a sheet, for the limits on them
};

// A WAVE file's header as its reader found it: where its samples begin, how many bytes they are,
// and, where they are no CD audio, what they are ("a WAV file of 22050 Hz, 16 bits, 1 channel").
struct WaveFacts {
    std::uint64_t samples_at = 0;
    std::uint64_t samples = 0;
    std::string not_cd_audio;
};

// What the opener of a file that a container names found of it.
struct FileFacts {
    bool found = false;
    std::string missing; // where it is not found, why: "it is not there", "it is a folder"
    std::uint64_t size = 0;
    std::optional<WaveFacts> wave; // of a WAVE file
};

// The words for a file that is not there, as the facts give them.
inline constexpr std::string_view not_there = "it is not there";

// The CUE sheets in a sheet's folder, its own among them, as a thing the disc has: "2 CUE sheets
// in its folder: g.cue, other.cue".
Feature folder_sheets_feature(std::span<const std::string> folder_sheets);

// A sheet of text_bytes, read with Numbering::as_written, its files' facts as CueSheet::files,
// and the names of the CUE sheets in its folder, its own among them.
DiscDescription describe_sheet(const CueSheet& sheet, const CueLines& lines,
                               std::uint64_t text_bytes, std::span<const FileFacts> files,
                               std::span<const std::string> folder_sheets);

// A TOC, its files' facts as Toc::files.
DiscDescription describe_toc(const Toc& toc, std::span<const TocTrackLines> lines,
                             std::span<const FileFacts> files);

// A CHD, as the sheet that chdman writes of it out (one file, a PREGAP line for each pregap it
// holds no sector of), its file's facts: the tracks, named by their numbers, for there is no line
// of the user's.
DiscDescription describe_chd(const CueSheet& sheet, std::span<const FileFacts> files);

// A data image or a raw track file read alone.
DiscDescription describe_alone(DiscForm form);

// The disc that quarlow-disc will write of plan, as the file given to a player will read: the
// sheet, the TOC or a CHD of the sheet.
DiscDescription describe_plan(const DiscPlan& plan, GivenFile given);

} // namespace quarlow::disc
