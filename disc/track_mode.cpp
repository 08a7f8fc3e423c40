/*
 * Keeps the modes in one constant table that all three lookups search from its start, so a mode's
 * text and the mode read back from that text cannot drift apart.
 */
#include "disc/track_mode.hpp"

#include "disc/sector.hpp"

#include <algorithm>
#include <iterator>

namespace quarlow::disc {

namespace {

struct ModeEntry {
    TrackMode mode;
    std::string_view text;
    std::uint32_t sector_size;
};

constexpr std::uint32_t raw = raw_sector_size;
constexpr std::uint32_t cooked = user_data_size;

constexpr ModeEntry modes[] = {
    {TrackMode::audio, "AUDIO", raw},
    {TrackMode::mode1_2048, "MODE1/2048", cooked},
    {TrackMode::mode1_2352, "MODE1/2352", raw},
    {TrackMode::mode2_2048, "MODE2/2048", cooked},
    {TrackMode::mode2_2324, "MODE2/2324", 2324},
    {TrackMode::mode2_2336, "MODE2/2336", 2336},
    {TrackMode::mode2_2352, "MODE2/2352", raw},
    {TrackMode::cdi_2336, "CDI/2336", 2336},
    {TrackMode::cdi_2352, "CDI/2352", raw},
    {TrackMode::cdg, "CDG", 2448},
};

// The result of the search is dereferenced unchecked, so each TrackMode needs its row in modes:
// add both together.
const ModeEntry& entry(TrackMode mode) {
    return *std::ranges::find(modes, mode, &ModeEntry::mode);
}

} // namespace

std::string_view mode_text(TrackMode mode) {
    return entry(mode).text;
}

std::optional<TrackMode> mode_named(std::string_view text) {
    // The match is exact, case included: "AUDIO" gives audio, "audio" gives none.
    const auto found = std::ranges::find(modes, text, &ModeEntry::text);
    return found == std::end(modes) ? std::nullopt : std::optional(found->mode);
}

std::uint32_t sector_size(TrackMode mode) {
    return entry(mode).sector_size;
}

} // namespace quarlow::disc
