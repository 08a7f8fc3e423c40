// The software that plays, reads or burns this system's discs, and what each takes: for each
// thing a disc may have, whether the software takes it, refuses it or misreads it, or whether
// nothing is known of it, with where that comes from. One table: quarlow-info checks a disc by it,
// quarlow-disc chooses and refuses a layout by it, and the README's table of layouts and
// software is made from it. Pure data.
#pragma once

#include "disc/disc_plan.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarlow::disc {

enum class Player {
    mednafen,
    beetle,
    geargrafx,
    mister,
    mist,
    pocket,
    duo,
    mame,
    cdrdao,
    chdman,
    cd_info,
    bchunk,
    imgburn,
};

enum class Verdict { takes, refuses, misreads, not_known };

// What a disc may have that a player may not take. Where a disc has none of them, it is a sheet
// of BINARY files (one for the disc, or one a track), of AUDIO and MODE1/2352 tracks numbered
// 1, 2, 3 in order, each its pregap stored after INDEX 00 and lasting 4 seconds at least: what
// "BIN/CUE" means to every player that names it, Redump's layout.
enum class Subject {
    // The container the player is given.
    cue_sheet,
    toc,
    chd,
    data_image, // 2048-byte blocks read alone, with no sheet
    raw_track,  // a track file of raw sectors read alone
    // A sheet's lines.
    several_files,     // more FILE lines than one, counted
    sheet_bytes,       // the sheet's size, counted
    sheets_in_folder,  // the CUE sheets in the sheet's folder, itself among them, counted
    file_type,         // a FILE type other than BINARY, named in the rule's `what`
    track_mode,        // a mode other than AUDIO and MODE1/2352, named in the rule's `what`
    pregap_line,       // a PREGAP line: sectors that no file holds
    postgap_line,      // a POSTGAP line
    pregap_and_index0, // a PREGAP line and INDEX 00 in one track
    later_index,       // an INDEX after 01
    folder_in_name,    // a FILE name with a folder in it, a slash or an absolute path
    backslash_in_name, // a FILE name with a backslash
    binary_audio,      // AUDIO in a BINARY file, 16-bit little-endian samples
    wave_header,       // a WAVE file whose samples do not begin at byte 44
    wave_sectors,      // a WAVE file whose samples are no whole number of 2352-byte sectors
    wave_format,       // a WAVE file of other samples than 44,100 Hz, 16-bit stereo PCM
    // A TOC's statements.
    toc_zero_pregap,         // a pregap of SILENCE or ZERO before START, which no file holds
    toc_start_without_time,  // a START with no time, after the parts of its pregap
    toc_pregap_in_file,      // a START with a time after a file's part: the file holds the pregap
    toc_zeros_after_start,   // a SILENCE or ZERO line after START, or in a track with no START
    toc_file_without_length, // a FILE or AUDIOFILE line with no length: to its file's end
    toc_track_without_file,  // a track of SILENCE or ZERO alone
    // A CHD's.
    chd_unstored_pregap, // a pregap that the CHD holds no sector of
    // The tracks.
    track_number_gap, // a number that skips one, or a first track other than 1
    track_order,      // a number no higher than the one before
    too_many_tracks,  // more than 99
    short_track,      // shorter than 4 seconds from INDEX 01 to its end
    long_pregap,      // a pregap longer than 3 seconds
    missing_file,     // a file it names that is not there
    // The data.
    no_notice,   // a first data track whose first sector lacks Mednafen's 32-byte notice
    bad_sectors, // MODE1/2352 sectors whose sync, header, EDC or parity are wrong
};

// What a subject is, and what a player makes of it where it has no rule of it.
struct SubjectFacts {
    Subject subject;
    std::string_view word;  // as the JSON and the manual page name it: "pregap_line"
    std::string_view about; // in a sentence: "PREGAP lines"
    Verdict usual;          // for a player with no rule of it
    // Why, where the usual verdict is to refuse, whatever the player: "a disc holds 99 tracks at
    // most (ECMA-130)".
    std::string_view usual_why;
    // What to do where a player does not take it: the layout that fits, or the edit. "PLAYER"
    // stands for the player's --for word.
    std::string_view advice;
};

struct Rule {
    Subject subject;
    Verdict verdict;
    // The FILE type or the mode of a file_type or track_mode rule; empty for any other of them.
    std::string_view what = {};
    // For several_files, sheet_bytes and sheets_in_folder: the most it takes.
    std::uint64_t most = 0;
    // What the player does, said after its name: "gives LOAD ERROR on a PREGAP line".
    std::string_view does = {};
    // Where that is known from: "its issue 59", "tested here" (the tests run Debian's program).
    std::string_view source = {};
    // In the table of layouts, where it qualifies a layout the player takes ("27 files at most")
    // or names how it misreads one ("swapped audio").
    std::string_view note = {};
    // What to do, where it is the player's own rather than the subject's.
    std::string_view advice = {};
};

// The file a player is given of a disc quarlow-disc writes.
enum class GivenFile { sheet, toc, chd };

// Whether quarlow-disc makes a CHD for a player with its disc: never, where chdman is on the PATH
// (MiSTer, MAME: else they are given the sheet), or always (chdman itself).
enum class ChdMade { never, where_chdman, always };

// The disc quarlow-disc writes for a player.
struct PlayerDisc {
    Layout layout = Layout::split;
    GivenFile given = GivenFile::sheet;
    ChdMade chd = ChdMade::never;
    // The split files' most, past which one file is written for the whole disc; 0 for none.
    std::size_t most_files = 0;
};

struct PlayerRules {
    Player player;
    std::string_view word;  // as --for names it: "pocket"
    std::string_view name;  // in a sentence: "the Analogue Pocket's core"
    std::string_view title; // in a table: "Analogue Pocket"
    // Where nothing is known of what it takes, quarlow-disc writes it no disc.
    bool known = true;
    PlayerDisc disc;
    std::span<const Rule> rules;
};

// Every player, in the order of the tables and of `--for all`.
std::span<const PlayerRules> players();

// The player that --for names so; null where none is.
const PlayerRules* player_named(std::string_view word);

// The players' --for words, in a sentence: "mednafen, beetle, ... or imgburn".
std::string player_words();

std::span<const SubjectFacts> subjects();
const SubjectFacts& facts_of(Subject subject);

// What the player makes of the subject (and of what, a FILE type or a mode, for those), and the
// rule that says so: its own, or none where the subject's usual verdict holds. A limit's rule is
// given whatever the count; the count is judged against its `most`.
struct Judgement {
    Verdict verdict = Verdict::not_known;
    const Rule* rule = nullptr;
};
Judgement judge(const PlayerRules& player, Subject subject, std::string_view what = {});

// The verdict in a word, as the findings give it: "takes", "refuses", "misreads", "not known".
std::string_view verdict_word(Verdict verdict);

} // namespace quarlow::disc
