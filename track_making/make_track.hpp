// The steps of quarlow's work once the call is read: the image and its tables, or the tables
// alone, each all or nothing.
#pragma once

#include "track_making/track_request.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

namespace quarlow::track_making {

// Reads the inputs, lays out the track, warns, and writes the image and every table, named at
// the end together; nothing is named where any step fails.
work::Result make_image(const TrackRequest& request, work::Warnings& warnings);

// Writes the tables of a call without rom.raw, the ROM taken as filling its reservation; warns
// of a track that no disc holds.
work::Result make_tables_alone(const TrackRequest& request, work::Warnings& warnings);

// Whether the image or a table goes to standard output, which then holds it alone.
bool writes_to_standard_output(const TrackRequest& request);

} // namespace quarlow::track_making
