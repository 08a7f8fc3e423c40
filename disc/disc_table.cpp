/*
 * Turns a planned disc into a table of where each track's INDEX 01 lies and how long it runs from
 * there. table_tracks reduces the plan to the few values needed, and disc_table_text writes them
 * either as JSON or, through disc_table_entries, as named numbers for the other kinds.
 */
#include "disc/disc_table.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/sector.hpp"
#include "text/format.hpp"
#include "text/json_text.hpp"

namespace quarlow::disc {

namespace {

constexpr std::string_view table_about =
    "The tracks of the disc, by quarlow-disc: sectors from track 1's INDEX 01, and its time.";

// A disc's times count from 150 frames before the first track's INDEX 01.
Msf time_of(std::uint32_t lba) {
    return msf_of(lba + address_offset);
}

} // namespace

std::vector<TableTrack> table_tracks(const DiscPlan& plan) {
    std::vector<TableTrack> tracks;
    for (std::size_t i = 0; i < plan.tracks.size(); ++i) {
        const PlannedTrack& track = plan.tracks[i];
        // The pregap is left out but padding and post-gap are counted: a data track starting at
        // 300 with 225 + 1000 + 150 frames is listed at 525 with 1150 sectors.
        tracks.push_back({static_cast<unsigned>(i + 1), track.kind, track.index1(),
                          track.frames() - track.pregap});
    }
    return tracks;
}

std::vector<text::TableEntry> disc_table_entries(std::span<const TableTrack> tracks) {
    std::vector<text::TableEntry> entries;
    for (const TableTrack& track : tracks) {
        // Two digits are enough for each track, since a plan holds 99 at most.
        const std::string name = "TRACK_" + text::format("%02u", track.number);
        // LBA 525 becomes frame 675, which is 0 minutes, 9 seconds and 0 frames.
        const Msf time = time_of(track.lba);
        entries.push_back({name + "_LBA", track.lba});
        entries.push_back({name + "_M", time.minutes});
        entries.push_back({name + "_S", time.seconds});
        entries.push_back({name + "_F", time.frames});
        entries.push_back({name + "_SECTORS", track.sectors});
    }
    return entries;
}

std::string disc_table_text(text::TableKind kind, std::span<const TableTrack> tracks) {
    if (kind != text::TableKind::json) {
        return text::include_table(kind, table_about, disc_table_entries(tracks));
    }
    text::JsonDocument list = text::JsonDocument::array();
    for (const TableTrack& track : tracks) {
        text::JsonDocument entry;
        entry["number"] = track.number;
        entry["kind"] = track.kind == TrackKind::audio ? "audio" : "data";
        entry["lba"] = track.lba;
        // Adds the same 150 frames as time_of, so both forms of the table give equal times.
        entry["msf"] = msf_text(track.lba + address_offset);
        entry["sectors"] = track.sectors;
        list.push_back(std::move(entry));
    }
    text::JsonDocument table;
    table["tracks"] = std::move(list);
    return text::json_text(table);
}

} // namespace quarlow::disc
