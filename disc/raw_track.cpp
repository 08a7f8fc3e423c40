/*
 * Finds where the data begins in a file of raw sectors by reading forward from its start, one
 * sector at a time, past the pregap. Each sector that is not all zero is judged by
 * mode1_user_data, and the first with data other than zeros is the track's start. From there a
 * second pass, in larger pieces, counts the Mode 1 sectors up to the track's end. A short read
 * ends either search with no track.
 */
#include "disc/raw_track.hpp"

#include "disc/sector.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

namespace quarlow::disc {

namespace {

// The sectors read at once where the track's end is looked for.
constexpr std::uint64_t sectors_at_once = 256;

// How many of the sectors from first on, of the file's sectors, are Mode 1 sectors before one of
// another kind; nothing where a read fails.
std::optional<std::uint64_t> mode1_run(const ReadAt& read_at, std::uint64_t first,
                                       std::uint64_t sectors) {
    std::vector<std::uint8_t> piece;
    for (std::uint64_t at = first; at < sectors;) {
        const std::uint64_t count = std::min(sectors_at_once, sectors - at);
        piece.resize(static_cast<std::size_t>(count) * raw_sector_size);
        // A short read gives nothing rather than the count so far, which would pass for the
        // track's end.
        if (read_at(at * raw_sector_size, piece) != piece.size()) {
            return std::nullopt;
        }
        for (std::uint64_t i = 0; i < count; ++i, ++at) {
            const auto sector =
                std::span<const std::uint8_t>(piece).subspan(i * raw_sector_size, raw_sector_size);
            if (!mode1_user_data(sector)) {
                return at - first;
            }
        }
    }
    return sectors - first;
}

} // namespace

std::optional<DataTrackPlace> find_raw_data_track(const ReadAt& read_at, std::uint64_t file_size,
                                                  std::string path) {
    if (file_size == 0 || file_size % raw_sector_size != 0) {
        return std::nullopt;
    }
    const std::uint64_t sectors = file_size / raw_sector_size;
    const auto zero = [](std::uint8_t b) { return b == 0; };
    std::array<std::uint8_t, raw_sector_size> sector;
    // The limit itself is tried too, so that the data after a pregap of exactly longest_pregap
    // sectors is still found.
    for (std::uint64_t i = 0; i < sectors && i <= longest_pregap; ++i) {
        if (read_at(i * raw_sector_size, sector) != sector.size()) {
            return std::nullopt;
        }
        if (std::ranges::all_of(sector, zero)) {
            continue; // a pregap sector coded as audio
        }
        const auto data = mode1_user_data(sector);
        if (!data) {
            return std::nullopt;
        }
        if (!std::ranges::all_of(*data, zero)) {
            // Sector i is Mode 1 already, so the run is at least 1. With data in sectors 150 to
            // 899 and audio from 900, the run is 750 and the offset 150 * 2352 = 352,800.
            const auto run = mode1_run(read_at, i, sectors);
            if (!run) {
                return std::nullopt;
            }
            DataTrackPlace track;
            track.file = std::move(path);
            track.mode = TrackMode::mode1_2352;
            track.offset = i * raw_sector_size;
            track.sectors = *run;
            track.bytes = *run * raw_sector_size;
            track.pregap = i;
            return track;
        }
    }
    return std::nullopt;
}

bool begins_as_raw_data_track(const ReadAt& read_at, std::uint64_t file_size) {
    std::array<std::uint8_t, raw_sector_size> sector;
    // The division drops a part of a sector at the file's end, for which find_raw_data_track gives
    // nothing.
    const std::uint64_t sectors = file_size / raw_sector_size;
    for (std::uint64_t i = 0; i < sectors && i <= longest_pregap; ++i) {
        if (read_at(i * raw_sector_size, sector) != sector.size()) {
            return false;
        }
        if (std::ranges::any_of(sector, [](std::uint8_t b) { return b != 0; })) {
            return mode1_user_data(sector).has_value();
        }
    }
    return false;
}

} // namespace quarlow::disc
