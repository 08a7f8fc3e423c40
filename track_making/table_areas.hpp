// The tables inside the files the call names with --table-in: each file's QRLTABLE area found
// and checked before anything is written, and filled as the image is to hold it. The files
// themselves never change.
#pragma once

#include "image/track_layout.hpp"
#include "track_making/track_inputs.hpp"
#include "track_making/track_request.hpp"
#include "work/result.hpp"

namespace quarlow::track_making {

// Finds the area of every file named, fills it for the layout's added files, and keeps it in the
// file's source; the failure that says which file, and why, where one cannot be filled.
work::Result prepare_table_areas(const TrackRequest& request, TrackInputs& inputs,
                                 const image::TrackLayout& layout);

} // namespace quarlow::track_making
