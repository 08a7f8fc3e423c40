// The table of a disc's tracks, which quarlow-disc writes for a program that plays its CD audio:
// for each track TRACK_NN_LBA (its INDEX 01, 0 at track 1's), TRACK_NN_M, _S and _F (its
// absolute time, the LBA plus 150 frames, in minutes, seconds and frames) and TRACK_NN_SECTORS;
// as JSON, `tracks`, each with its `number`, `kind`, `lba`, `msf` and `sectors`.
#pragma once

#include "disc/disc_plan.hpp"
#include "text/table_text.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarlow::disc {

// A track of a planned disc as its table lists it.
struct TableTrack {
    unsigned number = 1;
    TrackKind kind = TrackKind::audio;
    std::uint32_t lba = 0;     // of its INDEX 01
    std::uint32_t sectors = 0; // from there to its end
};

// The tracks of the plan, as the table lists them.
std::vector<TableTrack> table_tracks(const DiscPlan& plan);

std::vector<text::TableEntry> disc_table_entries(std::span<const TableTrack> tracks);

// The table's text in the kind.
std::string disc_table_text(text::TableKind kind, std::span<const TableTrack> tracks);

} // namespace quarlow::disc
