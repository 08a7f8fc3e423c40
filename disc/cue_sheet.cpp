/*
 * Reads the text of a CUE sheet into files and tracks, and works out where the first data track
 * lies in its file. read_cue_sheet cuts the text into lines, split cuts a line into words, and
 * Reader applies each command to the last FILE or TRACK it has seen, so the order of the lines
 * carries meaning. first_data_track then turns index times into byte offsets; it reads INDEX 01 of
 * tracks without asking whether it is there, which read_cue_sheet has made sure of.
 */
#include "disc/cue_sheet.hpp"

#include "disc/time_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace quarlow::disc {

namespace {

// A sheet's numbers and the fields of its times have at most three digits.
constexpr std::size_t most_digits = 3;

std::string upper(std::string_view word) {
    std::string text(word);
    for (char& c : text) {
        // toupper is undefined for negative values, which a plain char above 127 can be, hence the
        // cast to unsigned char first.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// A line's words: runs of characters between blanks, or between double quotes.
bool split(std::string_view line, std::vector<std::string_view>& words) {
    // The words are views into the line, so they last only as long as its text. FILE "my game.bin"
    // BINARY gives three words, the second without its quotes.
    words.clear();
    std::size_t at = 0;
    while (at < line.size()) {
        if (line[at] == ' ' || line[at] == '\t') {
            ++at;
        } else if (line[at] == '"') {
            const auto end = line.find('"', at + 1);
            if (end == std::string_view::npos) {
                return false;
            }
            // Two quotes with nothing between them give an empty word, which still counts as one.
            words.push_back(line.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            // A quote inside a bare word does not end it; only a blank does.
            const auto end = line.find_first_of(" \t", at);
            words.push_back(line.substr(at, end == std::string_view::npos ? end : end - at));
            at = end == std::string_view::npos ? line.size() : end;
        }
    }
    return true;
}

// Leaves value as it was on failure. With most at 99, 99 is taken and 100 refused, though both fit
// the digits.
bool number(std::string_view text, std::uint32_t most, std::uint32_t& value) {
    const auto read = decimal_value(text, most_digits);
    if (!read || *read > most) {
        return false;
    }
    value = static_cast<std::uint32_t>(*read);
    return true;
}

// mm:ss:ff, in frames.
bool time_of(std::string_view text, std::uint32_t& frames) {
    const auto read = msf_frames(text, most_digits);
    if (!read) {
        return false;
    }
    // Even 999:999:999 would come to 4571424 frames, so the cast loses nothing.
    frames = static_cast<std::uint32_t>(*read);
    return true;
}

// The commands a sheet may hold that say nothing of where the tracks are.
constexpr std::array<std::string_view, 8> ignored_commands = {
    "REM", "CATALOG", "CDTEXTFILE", "FLAGS", "ISRC", "PERFORMER", "TITLE", "SONGWRITER"};

// The numbers that a TRACK line of three digits holds at most.
constexpr std::uint32_t most_written_number = 999;

// Holds the state of one reading. sheet and lines grow together, so lines.tracks[i] is about
// sheet.tracks[i], and the files likewise. After a failure they may be half filled, and
// read_cue_sheet returns neither.
struct Reader {
    Numbering numbering = Numbering::disc;
    CueSheet sheet;
    CueLines lines;
    std::string error;

    // Returns false so that a caller can record the error and leave in one statement.
    bool fail(std::size_t line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    }

    // Needs at least one word. Command names, file types and modes are compared or kept in upper
    // case; file names stay as written, since case may matter to the file system.
    bool command(std::size_t line, const std::vector<std::string_view>& words) {
        const std::string name = upper(words[0]);
        const auto count = words.size();
        if (name == "FILE") {
            if (count != 3) {
                return fail(line, "FILE takes a name and a type");
            }
            sheet.files.push_back({std::string(words[1]), upper(words[2])});
            lines.files.push_back(line);
            return true;
        }
        if (name == "TRACK") {
            const bool disc = numbering == Numbering::disc;
            std::uint32_t number_read = 0;
            if (count != 3 ||
                !number(words[1], disc ? most_tracks : most_written_number, number_read) ||
                number_read == 0) {
                return fail(line, disc ? "TRACK takes a number from 1 to 99 and a mode"
                                       : "TRACK takes a number from 1 to 999 and a mode");
            }
            if (sheet.files.empty()) {
                return fail(line, "a TRACK before any FILE");
            }
            // Numbers must rise but may skip and need not start at 1: 2 then 5 passes, 5 then 5
            // does not.
            if (disc && !sheet.tracks.empty() && number_read <= sheet.tracks.back().number) {
                return fail(line, "track " + std::to_string(number_read) + " after track " +
                                      std::to_string(sheet.tracks.back().number));
            }
            // Numbers as written may repeat, so the count needs a bound of its own; rising disc
            // numbers up to 99 cannot pass it.
            if (sheet.tracks.size() >= (disc ? most_tracks : most_written_number)) {
                return fail(line, disc ? "more than 99 tracks" : "more than 999 tracks");
            }
            const std::string mode = upper(words[2]);
            const auto known = mode_named(mode);
            if (!known) {
                return fail(line, "a track of mode " + mode + ", which no disc has");
            }
            // The track belongs to the latest FILE. Its indexes are empty until their lines come,
            // so a missing INDEX 01 can be told from one at 00:00:00.
            sheet.tracks.push_back({number_read, *known, sheet.files.size() - 1, {}, {}, 0, 0});
            lines.tracks.push_back({line, 0, 0, {}});
            return true;
        }
        if (name == "INDEX" || name == "PREGAP" || name == "POSTGAP") {
            if (sheet.tracks.empty()) {
                return fail(line, name + " before any TRACK");
            }
            CueTrack& track = sheet.tracks.back();
            std::uint32_t frames = 0;
            if (name == "INDEX") {
                std::uint32_t index = 0;
                if (count != 3 || !number(words[1], 99, index) || !time_of(words[2], frames)) {
                    return fail(line, "INDEX takes a number and a time, mm:ss:ff");
                }
                // Index times count from the start of one file and a track holds one file number,
                // so a track whose indexes are split over two files cannot be expressed.
                if (track.file != sheet.files.size() - 1) {
                    return fail(line, "an INDEX of track " + std::to_string(track.number) +
                                          " in the next FILE");
                }
                // Recorded before the checks below, which is harmless as a failure drops the whole
                // reading.
                lines.tracks.back().indexes.push_back({index, frames, line});
                if (index == 0) {
                    track.index0 = frames;
                } else if (index == 1) {
                    // Equal times pass: the gap between the two is then empty.
                    if (track.index0 && *track.index0 > frames) {
                        return fail(line, "INDEX 01 before INDEX 00");
                    }
                    track.index1 = frames;
                } else if (!track.index1 || frames < *track.index1) {
                    // Indexes from 02 up are compared with INDEX 01 alone, not with one another,
                    // and are kept only in lines.
                    return fail(line, "INDEX " + std::string(words[1]) + " before INDEX 01");
                }
                return true;
            }
            // PREGAP 00:02:00 stores 150 frames. A second line of the same kind replaces the
            // first, in the track and in lines.
            if (count != 2 || !time_of(words[1], frames)) {
                return fail(line, name + " takes a time, mm:ss:ff");
            }
            (name == "PREGAP" ? track.pregap : track.postgap) = frames;
            (name == "PREGAP" ? lines.tracks.back().pregap : lines.tracks.back().postgap) = line;
            return true;
        }
        // Their arguments are not looked at, so even a malformed one passes.
        if (std::ranges::find(ignored_commands, name) != ignored_commands.end()) {
            return true;
        }
        return fail(line, "no such command, " + name);
    }
};

} // namespace

CueReading read_cue_sheet(std::string_view text, Numbering numbering) {
    // Left in place, a byte order mark would become part of the first word, and FILE would be an
    // unknown command.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (const auto zero = text.find('\0'); zero != std::string_view::npos) {
        const auto line =
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(zero), '\n') + 1;
        return {
            {}, "line " + std::to_string(line) + ": a zero byte, which no sheet's text has", {}};
    }
    Reader reader;
    reader.numbering = numbering;
    std::vector<std::string_view> words;
    std::size_t line_number = 0;
    while (!text.empty()) {
        ++line_number;
        // Finds CR, LF or CR LF. The pair is removed as one ending below, or each such line would
        // count twice and errors would name the wrong line.
        const auto end = text.find_first_of("\r\n");
        const auto line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
        if (text.starts_with("\r\n")) {
            text.remove_prefix(2);
        } else if (!text.empty()) {
            text.remove_prefix(1);
        }
        if (!split(line, words)) {
            reader.fail(line_number, "a double quote without its end");
            return {{}, reader.error, {}};
        }
        // Blank lines are counted but not passed on, since command reads the first word unasked.
        if (!words.empty() && !reader.command(line_number, words)) {
            return {{}, reader.error, {}};
        }
    }
    if (reader.sheet.tracks.empty()) {
        return {{}, "it names no track", {}};
    }
    // Checked only at the end, as a track's INDEX 01 may come any number of lines after its TRACK.
    for (const CueTrack& track : reader.sheet.tracks) {
        if (!track.index1) {
            return {{}, "track " + std::to_string(track.number) + " has no INDEX 01", {}};
        }
    }
    return {std::move(reader.sheet), {}, std::move(reader.lines)};
}

bool looks_like_cue_sheet(std::span<const std::uint8_t> start) {
    const std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
    // A zero byte anywhere in the start rules a sheet out, which the other test alone would not
    // do.
    return text.find('\0') == std::string_view::npos && begins_as_cue_sheet(start);
}

bool begins_as_cue_sheet(std::span<const std::uint8_t> start) {
    std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
    // Cuts at the first zero byte; where there is none, npos keeps the whole text.
    text = text.substr(0, text.find('\0'));
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    text.remove_prefix(first);
    const std::string word = upper(text.substr(0, text.find_first_of(" \t\r\n")));
    // TRACK and INDEX are not accepted as a first command, because read_cue_sheet refuses them
    // before a FILE.
    return word == "FILE" || std::ranges::find(ignored_commands, word) != ignored_commands.end();
}

// The pointer is into the sheet's own tracks, so it is good only while the sheet lives and its
// tracks are unchanged.
const CueTrack* first_data_track_entry(const CueSheet& sheet) {
    const auto data = std::ranges::find_if(
        sheet.tracks, [](const CueTrack& t) { return t.mode != TrackMode::audio; });
    return data == sheet.tracks.end() ? nullptr : &*data;
}

DataTrackFinding first_data_track(const CueSheet& sheet, std::uint64_t file_size) {
    const auto& tracks = sheet.tracks;
    const CueTrack* entry = first_data_track_entry(sheet);
    if (entry == nullptr) {
        return {{}, "it has no data track"};
    }
    // Turns the pointer back into an iterator, which the walk below compares with and takes the
    // next track from.
    const auto data = tracks.begin() + (entry - tracks.data());
    const std::string name = "track " + std::to_string(data->number);
    if (data->mode != TrackMode::mode1_2048 && data->mode != TrackMode::mode1_2352) {
        return {{},
                name + ", the first data track, is " + std::string(mode_text(data->mode)) +
                    "; the system boots from a Mode 1 track only"};
    }
    // Where each track of the file begins in it: the sectors before it are those of the tracks
    // before it, each of its own size.
    std::uint64_t begins = 0;
    const CueTrack* previous = nullptr;
    for (auto track = tracks.begin(); track != tracks.end(); ++track) {
        if (track->file != data->file) {
            continue;
        }
        const std::uint32_t first = track->index0.value_or(*track->index1);
        if (previous == nullptr) {
            // Nothing in the sheet describes the frames before a file's first track, so they are
            // counted at that track's own sector size.
            begins = std::uint64_t{first} * sector_size(track->mode);
        } else {
            const std::uint32_t before = previous->index0.value_or(*previous->index1);
            if (first < *previous->index1) {
                return {{},
                        "track " + std::to_string(track->number) +
                            " begins before the track before it"};
            }
            // The stretch between two starts belongs to the earlier track. If audio of 2352 bytes
            // a sector starts at frame 0 and the data track's INDEX 00 is at 300, begins is 300 *
            // 2352 = 705600.
            begins += std::uint64_t{first - before} * sector_size(previous->mode);
        }
        previous = &*track;
        if (track == data) {
            break;
        }
    }
    const std::uint32_t size = sector_size(data->mode);
    const std::uint32_t pregap_in_file = *data->index1 - data->index0.value_or(*data->index1);
    DataTrackPlace found;
    found.file = sheet.files[data->file].name;
    found.number = data->number;
    found.mode = data->mode;
    // The data starts at INDEX 01, past the pregap held in the file. With INDEX 00 at 300, INDEX
    // 01 at 450 and sectors of 2048 bytes, that is 705600 + 150 * 2048 = 1012800.
    found.offset = begins + std::uint64_t{pregap_in_file} * size;
    const auto next = std::next(data);
    if (next != tracks.end() && next->file == data->file) {
        // The track ends where the next one starts, its INDEX 00 if it has one. A next start at
        // frame 1000 gives an end of 705600 + 700 * 2048 = 2139200, so 1126400 bytes, or 550
        // sectors.
        const std::uint64_t end = begins + std::uint64_t{next->index0.value_or(*next->index1) -
                                                         data->index0.value_or(*data->index1)} *
                                               size;
        found.bytes = end > found.offset ? end - found.offset : 0;
    }
    // PREGAP frames are not in the file and so add to the pregap without moving the offset.
    found.pregap = std::uint64_t{data->pregap} + pregap_in_file;
    found.zeros_after = data->postgap;
    return place_in_file(std::move(found), file_size);
}

} // namespace quarlow::disc
