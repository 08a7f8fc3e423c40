// Writing a track into its output: the boot area, then each file at its place as it comes (the
// system's copy where it can), its table area filled on the way, then zeros to the end of the
// blocks it takes.
#pragma once

#include "cli/diagnostics.hpp"
#include "cli/track_inputs.hpp"
#include "image/track_layout.hpp"
#include "system/output_file.hpp"

namespace quarlow {

// Writes the track. Where the layout matters to more than the image (files after the ROM, a
// reservation, a table), a file whose bytes turn out other than measured is a failure; the ROM
// alone is padded to the blocks its bytes fill, as it comes.
Result write_track(OutputFile& image, TrackInputs& inputs, const TrackLayout& layout,
                   bool layout_matters);

} // namespace quarlow
