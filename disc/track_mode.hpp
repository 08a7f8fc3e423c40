// The modes of a CD track as CUE sheets name them, and the bytes of one sector in each: one table
// for the sheet writer, the sheet reader and the TOC.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quarlow::disc {

enum class TrackMode {
    audio,      // AUDIO: 2352 bytes of samples a sector
    mode1_2048, // MODE1/2048: the user data of Mode 1 sectors alone
    mode1_2352, // MODE1/2352: raw Mode 1 sectors
    mode2_2048,
    mode2_2324,
    mode2_2336,
    mode2_2352,
    cdi_2336,
    cdi_2352,
    cdg, // audio with its subcode, 2448 bytes a sector
};

// The mode as a sheet writes it: "AUDIO", "MODE1/2352", ...
std::string_view mode_text(TrackMode mode);

// The mode that a sheet's word in capitals names; none where no disc has it.
std::optional<TrackMode> mode_named(std::string_view text);

std::uint32_t sector_size(TrackMode mode);

} // namespace quarlow::disc
