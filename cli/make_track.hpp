// The steps of quarlow's run once the call is read: the image and its tables, or the tables
// alone, each all or nothing.
#pragma once

#include "cli/diagnostics.hpp"
#include "cli/quarlow_call.hpp"

namespace quarlow {

// Reads the inputs, lays out the track, warns, and writes the image and every table, named at
// the end together; nothing is named where any step fails.
Result make_image(const Call& call, Warnings& warnings);

// Writes the tables of a call without rom.raw, the ROM taken as filling its reservation; warns
// of a track that no disc holds.
Result make_tables_alone(const Call& call, Warnings& warnings);

} // namespace quarlow
