// Feeds arbitrary bytes through the CUE sheet reader and, where it reads a sheet, through the
// search for its first data track, with a file size taken from the input too. Whatever the
// sheet, the answer is a sheet or a reason, never a crash, a hang or a read outside the text;
// and a data track found lies within its file. Read as another tool may have written it, the
// sheet's description names lines of its own, and every player's check of it judges each thing.
#include "disc/cue_sheet.hpp"
#include "disc/disc_description.hpp"
#include "disc_reading/player_check.hpp"

#include "fuzz/require.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using quarlow_fuzz::require;

namespace {

// The sheet read as written, described with every file of file_size bytes, and checked.
void check_description(std::string_view text, std::uint64_t file_size) {
    const auto reading = quarlow::disc::read_cue_sheet(text, quarlow::disc::Numbering::as_written);
    if (!reading.sheet) {
        return;
    }
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') +
                                                       std::count(text.begin(), text.end(), '\r')) +
                              1;
    std::vector<quarlow::disc::FileFacts> files(reading.sheet->files.size());
    for (auto& file : files) {
        file.found = file_size % 3 != 0;
        file.size = file_size;
    }
    const std::string name = "d.cue";
    const auto description = quarlow::disc::describe_sheet(*reading.sheet, reading.lines,
                                                           text.size(), files, std::span(&name, 1));
    require(!description.features.empty() &&
                description.features.front().subject == quarlow::disc::Subject::cue_sheet,
            "the container first");
    for (const auto& feature : description.features) {
        require(feature.line <= lines, "a line of the sheet's own");
    }
    for (const auto& player : quarlow::disc::players()) {
        const auto check = quarlow::disc_reading::check_for_player(description, player);
        require(!check.judged.empty(), "the container judged");
        for (const auto& finding : check.findings()) {
            require(!finding.why.empty() && !finding.advice.empty(), "why, and what to do");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t file_size = 0;
    if (size >= 4) {
        // The first bytes are the size of the data track's file, in sectors of 2352 bytes.
        std::uint32_t sectors = 0;
        std::memcpy(&sectors, data, 4);
        file_size = std::uint64_t{sectors % 400000} * 2352;
        data += 4;
        size -= 4;
    }
    // A copy of exactly the input's size, so that a read past its end is seen.
    const std::vector<char> text(data, data + size);
    const std::string_view sheet_text(text.data(), text.size());
    const auto start = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    (void)quarlow::disc::looks_like_cue_sheet(start);
    check_description(sheet_text, file_size);
    const auto reading = quarlow::disc::read_cue_sheet(sheet_text);
    require(reading.sheet.has_value() != !reading.error.empty(), "a sheet or a reason");
    if (!reading.sheet) {
        return 0;
    }
    const auto& sheet = *reading.sheet;
    require(!sheet.tracks.empty() && sheet.tracks.size() <= quarlow::disc::most_tracks,
            "1 to 99 tracks");
    for (const auto& track : sheet.tracks) {
        require(track.file < sheet.files.size(), "every track in a file");
        require(track.index1.has_value(), "every track has INDEX 01");
    }
    const auto found = quarlow::disc::first_data_track(sheet, file_size);
    require(found.track.has_value() != !found.error.empty(), "a track or a reason");
    if (found.track) {
        const auto& t = *found.track;
        require(t.sectors >= 2, "a boot area's two blocks");
        require(t.offset + t.sectors * t.sector_size() <= file_size, "within its file");
        require(t.user_data_offset() + 2048 <= t.sector_size(), "the user data within a sector");
    }
    return 0;
}
