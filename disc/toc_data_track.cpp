/*
 * Tells a TOC by its first word, and finds where the first data track of a parsed TOC has its
 * INDEX 01 block. The search turns the pregap into parts to pass over or bytes to skip, then walks
 * the track's parts until one reaches beyond them. It answers with a place and no message, or with
 * an empty place and the reason.
 */
#include "disc/toc_data_track.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace quarlow::disc {

namespace {

constexpr std::array<std::string_view, 7> first_words = {"CD_DA",   "CD_ROM",  "CD_ROM_XA", "CD_I",
                                                         "CATALOG", "CD_TEXT", "TRACK"};

// Blocks before INDEX 01. read_toc sets at most one of the two pregap fields in a track, so the
// sum counts nothing twice; a part of open length adds 0.
std::uint64_t pregap_blocks(const TocTrack& track) {
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < track.pregap_parts && i < track.parts.size(); ++i) {
        bytes += track.parts[i].bytes.value_or(0);
    }
    return track.pregap_frames + bytes / track.block_size();
}

// Walks back from the last part and stops at the first that is not zeros, so zeros between files
// are not counted.
std::uint64_t zero_blocks_after(const TocTrack& track) {
    std::uint64_t bytes = 0;
    for (auto part = track.parts.rbegin();
         part != track.parts.rend() && part->source == TocPart::Source::zeros; ++part) {
        bytes += part->bytes.value_or(0);
    }
    return bytes / track.block_size();
}

} // namespace

bool looks_like_toc(std::span<const std::uint8_t> start) {
    std::string_view text(reinterpret_cast<const char*>(start.data()), start.size());
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    for (;;) {
        const auto first = text.find_first_not_of(" \t\r\n");
        if (first == std::string_view::npos) {
            return false;
        }
        text.remove_prefix(first);
        if (!text.starts_with("//")) {
            break;
        }
        const auto end = text.find('\n');
        // The newline stays in the text, and the next round skips it as white space.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end);
    }
    // The brace ends a word too, so CD_TEXT{ is found as CD_TEXT.
    const std::string_view word = text.substr(0, text.find_first_of(" \t\r\n{"));
    return std::ranges::find(first_words, word) != first_words.end();
}

DataTrackFinding first_data_track(const Toc& toc) {
    const auto data = std::ranges::find_if(
        toc.tracks, [](const TocTrack& track) { return track.mode != TrackMode::audio; });
    if (data == toc.tracks.end()) {
        return {{}, "it has no data track"};
    }
    const std::size_t index = static_cast<std::size_t>(data - toc.tracks.begin());
    const std::string name = "track " + std::to_string(index + 1);
    // A Mode 2 track ends the search here; a later Mode 1 track is not tried.
    if (data->mode != TrackMode::mode1_2048 && data->mode != TrackMode::mode1_2352) {
        return {{},
                name + ", the first data track, is " + std::string(mode_text(data->mode)) +
                    "; the system boots from a Mode 1 track only"};
    }
    if (data->subchannel) {
        return {{}, name + ", the first data track, holds sub-channel data in its blocks"};
    }
    // The bytes before INDEX 01: the pregap's parts, or its blocks.
    const std::uint32_t block = data->block_size();
    std::uint64_t skip = std::uint64_t{data->pregap_frames} * block;
    for (std::size_t i = 0; i < data->parts.size(); ++i) {
        const TocPart& part = data->parts[i];
        if (i < data->pregap_parts) {
            continue;
        }
        // A part exactly as long as skip is passed too: with ZERO and START both 00:02:00 in
        // 2048-byte blocks, 150 * 2048 = 307200 is taken off, skip is 0, and the next part holds
        // INDEX 01.
        if (part.bytes && *part.bytes <= skip) {
            skip -= *part.bytes;
            continue;
        }
        if (part.source != TocPart::Source::file) {
            return {{}, name + ", the first data track, begins with no file at its INDEX 01"};
        }
        DataTrackPlace found;
        found.file = part.file;
        found.number = static_cast<unsigned>(index + 1);
        found.mode = data->mode;
        found.offset = part.offset + skip;
        if (part.bytes) {
            // Cannot wrap: a part with a length gets here only if it is longer than skip.
            found.bytes = *part.bytes - skip;
        }
        found.pregap = pregap_blocks(*data);
        found.zeros_after = zero_blocks_after(*data);
        return {found, {}};
    }
    return {{}, name + ", the first data track, has no block at its INDEX 01"};
}

} // namespace quarlow::disc
