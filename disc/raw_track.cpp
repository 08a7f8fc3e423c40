#include "disc/raw_track.hpp"

#include "disc/sector.hpp"

#include <algorithm>
#include <array>

namespace quarlow::disc {

std::optional<RawDataTrack> find_raw_data_track(const ReadAt& read_at, std::uint64_t file_size) {
    if (file_size == 0 || file_size % raw_sector_size != 0) {
        return std::nullopt;
    }
    const std::uint64_t sectors = file_size / raw_sector_size;
    const auto zero = [](std::uint8_t b) { return b == 0; };
    std::array<std::uint8_t, raw_sector_size> sector;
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
            return RawDataTrack{i, sectors - i};
        }
    }
    return std::nullopt;
}

} // namespace quarlow::disc
