// Writing a track into its output: the boot area, then each file at its place as it comes (the
// system's copy where it can), its table area filled on the way, then its fill where it has one
// (the opening sound's) and zeros to the end of the blocks it takes.
#pragma once

#include "image/track_layout.hpp"
#include "system/output_file.hpp"
#include "track_making/track_inputs.hpp"
#include "work/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace quarlow::track_making {

// Writes the track. Where the layout matters to more than the image (files after the ROM, a
// reservation, a table), a file whose bytes turn out other than measured is a failure; the ROM
// alone is padded to the blocks its bytes fill, as it comes.
work::Result write_track(system::OutputFile& output, TrackInputs& inputs,
                         const image::TrackLayout& layout, bool layout_matters);

// A file that takes the track past the blocks of the largest disc, which no disc holds: "can't
// place PATH", with the track's blocks where they are known.
work::Result past_largest_disc(std::string subject, std::optional<std::uint64_t> track_blocks);

} // namespace quarlow::track_making
