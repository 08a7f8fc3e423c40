// The opening sound and picture a call sets (--opening-sound, --opening-picture), each one of the
// added files: found as --table-in finds a file, held to what the boot loader takes before
// anything is written, and written into the boot area's parameter block.
#pragma once

#include "image/layout.hpp"
#include "image/track_layout.hpp"
#include "track_making/track_inputs.hpp"
#include "track_making/track_request.hpp"
#include "work/result.hpp"

#include <cstddef>
#include <optional>
#include <span>

namespace quarlow::track_making {

// The files of the opening, by their place among the track's files (the ROM's is 0).
struct OpeningFiles {
    std::optional<std::size_t> sound;
    std::optional<std::size_t> picture;
};

// Finds each file the call names and checks it: an added file, not the ROM, and not both; the
// sound of 1 to 32 sectors, the picture of its palettes' sector, its background attribute table's
// and 1 to 33 of tiles. A failure says which file and why: "can't play FILE as the opening sound",
// "can't show FILE as the opening picture".
work::Result find_opening_files(const TrackRequest& request, const TrackInputs& inputs,
                                const image::TrackLayout& layout, OpeningFiles& files);

// Gives the opening sound, where its last sector is short, the fill of that sector's rest: ADPCM
// that holds the chip's value where the sound's own bytes (its table area filled, as the image
// holds them) leave it, as the boot loader plays the sectors whole, where zeros would take the
// value up and out of the chip's range. The sound is read whole into memory for it (32 sectors
// at most); a failure to read it says so.
work::Result fill_opening_sound(const OpeningFiles& files, TrackInputs& inputs);

// Writes the fields of the opening the files give into the boot area.
void write_opening_fields(const TrackRequest& request, const image::TrackLayout& layout,
                          const OpeningFiles& files,
                          std::span<std::uint8_t, image::boot_area_size> boot_area);

} // namespace quarlow::track_making
