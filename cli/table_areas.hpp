// The tables inside the files the call names with --table-in: each file's QRLTABLE area found
// and checked before anything is written, and filled as the image is to hold it. The files
// themselves never change.
#pragma once

#include "cli/diagnostics.hpp"
#include "cli/quarlow_call.hpp"
#include "cli/track_inputs.hpp"
#include "image/track_layout.hpp"

namespace quarlow {

// Finds the area of every file named, fills it for the layout's added files, and keeps it in the
// file's source; the failure that says which file, and why, where one cannot be filled.
Result prepare_table_areas(const Call& call, TrackInputs& inputs, const TrackLayout& layout);

} // namespace quarlow
