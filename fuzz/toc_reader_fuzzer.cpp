// Feeds arbitrary bytes through cdrdao's TOC reader and, where it reads a TOC, through the search
// for its first data track, placed in a file whose size is taken from the input too. Whatever the
// text, the answer is a TOC or a reason, never a crash, a hang or a read outside the text; every
// part and every file it names is one of the TOC's own; and a data track found boots and lies
// within its file; its description names lines of its own, and every player's check of it judges
// each thing.
#include "disc/data_track.hpp"
#include "disc/disc_description.hpp"
#include "disc/toc_data_track.hpp"
#include "disc/toc_reader.hpp"

#include "disc_reading/player_check.hpp"
#include "fuzz/require.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

using quarlow_fuzz::require;
using namespace quarlow::disc;

namespace {

void check_toc(const Toc& toc) {
    require(!toc.tracks.empty(), "a TOC has a track");
    for (const TocTrack& track : toc.tracks) {
        require(track.pregap_parts <= track.parts.size(), "a pregap of the track's own parts");
        require(track.block_size() >= sector_size(track.mode), "a block holds its mode's sector");
        for (const TocPart& part : track.parts) {
            require(part.source != TocPart::Source::zeros || part.file.empty(),
                    "zeros are of no file");
            if (part.source == TocPart::Source::file) {
                require(std::ranges::find(toc.files, part.file) != toc.files.end(),
                        "every file a part takes is listed");
            }
        }
    }
    for (std::size_t i = 0; i < toc.files.size(); ++i) {
        require(std::find(toc.files.begin() + static_cast<std::ptrdiff_t>(i) + 1, toc.files.end(),
                          toc.files[i]) == toc.files.end(),
                "each file listed once");
    }
}

void check_data_track(const Toc& toc, std::uint64_t file_size) {
    const DataTrackFinding found = first_data_track(toc);
    require(found.track.has_value() != !found.error.empty(), "a track or a reason");
    if (!found.track) {
        return;
    }
    const DataTrackPlace& named = *found.track;
    require(named.mode == TrackMode::mode1_2048 || named.mode == TrackMode::mode1_2352,
            "a track that boots is Mode 1");
    require(named.number >= 1 && named.number <= toc.tracks.size(), "a track of the TOC");
    require(std::ranges::find(toc.files, named.file) != toc.files.end(), "in a file it names");
    const DataTrackFinding placed = place_in_file(named, file_size);
    require(placed.track.has_value() != !placed.error.empty(), "placed, or a reason");
    if (placed.track) {
        const DataTrackPlace& t = *placed.track;
        require(t.sectors >= 2, "a boot area's two blocks");
        require(t.offset + t.sectors * t.sector_size() <= file_size, "within its file");
        require(!t.bytes || t.sectors * t.sector_size() <= *t.bytes, "within the track's bytes");
    }
}

// The TOC described with every file of file_size bytes, and checked for each player.
void check_description(const TocReading& reading, std::uint64_t file_size, std::string_view text) {
    require(reading.lines.size() == reading.toc->tracks.size(), "the lines of every track");
    const auto lines = static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1;
    std::vector<FileFacts> files(reading.toc->files.size());
    for (auto& file : files) {
        file.found = file_size % 3 != 0;
        file.size = file_size;
    }
    const auto description = describe_toc(*reading.toc, reading.lines, files);
    require(description.features.front().subject == Subject::toc, "the container first");
    for (const auto& feature : description.features) {
        require(feature.line <= lines, "a line of the TOC's own");
    }
    for (const auto& player : players()) {
        for (const auto& finding :
             quarlow::disc_reading::check_for_player(description, player).findings()) {
            require(!finding.why.empty() && !finding.advice.empty(), "why, and what to do");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t file_size = 0;
    if (size >= 4) {
        // The first bytes are the size of the data track's file, in bytes of up to 1 GB.
        std::uint32_t bytes = 0;
        std::memcpy(&bytes, data, 4);
        file_size = bytes % (std::uint32_t{1} << 30);
        data += 4;
        size -= 4;
    }
    // A copy of exactly the input's size, so that a read past its end is seen.
    const std::vector<char> text(data, data + size);
    const std::string_view toc_text(text.data(), text.size());
    (void)looks_like_toc({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    const TocReading reading = read_toc(toc_text);
    require(reading.toc.has_value() != !reading.error.empty(), "a TOC or a reason");
    if (reading.toc) {
        check_toc(*reading.toc);
        check_data_track(*reading.toc, file_size);
        check_description(reading, file_size, toc_text);
    }
    return 0;
}
