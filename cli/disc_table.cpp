/*
 * Turns the places of a disc's tracks into text: five named numbers a track for an include table,
 * or one JSON document. Both forms give the sector as it stands in the track's place and count the
 * time from the same shifted address, so they agree on every track.
 */
#include "cli/disc_table.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/sector.hpp"
#include "text/json_text.hpp"

#include <cstdio>

namespace quarlow {

namespace {

constexpr std::string_view table_about =
    "The tracks of the disc, by quarlow-disc: sectors from track 1's INDEX 01, and its time.";

// A disc's times count from 150 frames before the first track's INDEX 01.
disc::Msf time_of(std::uint32_t lba) {
    // Sector 0 becomes frame 150, which at 75 frames a second is 00:02:00.
    return disc::msf_of(lba + disc::address_offset);
}

std::string two_digits(unsigned number) {
    char text[16];
    // Pads 5 to "05" and leaves 100 whole; 16 characters have room for any 32-bit number.
    std::snprintf(text, sizeof text, "%02u", number);
    return text;
}

} // namespace

std::vector<text::TableEntry> disc_table_entries(std::span<const DiscTrackPlace> tracks) {
    std::vector<text::TableEntry> entries;
    for (const DiscTrackPlace& track : tracks) {
        // The name comes from the track's own number, not its position: track 2 gives
        // TRACK_02_LBA, and two tracks of one number would give the same names twice.
        const std::string name = "TRACK_" + two_digits(track.number);
        const disc::Msf time = time_of(track.lba);
        entries.push_back({name + "_LBA", track.lba});
        entries.push_back({name + "_M", time.minutes});
        entries.push_back({name + "_S", time.seconds});
        entries.push_back({name + "_F", time.frames});
        entries.push_back({name + "_SECTORS", track.sectors});
    }
    return entries;
}

std::string disc_table_text(text::TableKind kind, std::span<const DiscTrackPlace> tracks) {
    if (kind != text::TableKind::json) {
        return text::include_table(kind, table_about, disc_table_entries(tracks));
    }
    // Made an array at once, so that no tracks still give an empty list.
    text::JsonDocument list = text::JsonDocument::array();
    for (const DiscTrackPlace& track : tracks) {
        text::JsonDocument entry;
        entry["number"] = track.number;
        entry["kind"] = track.kind == DiscTrackKind::audio ? "audio" : "data";
        entry["lba"] = track.lba;
        entry["msf"] = disc::msf_text(track.lba + disc::address_offset);
        entry["sectors"] = track.sectors;
        list.push_back(std::move(entry));
    }
    text::JsonDocument table;
    table["tracks"] = std::move(list);
    return text::json_text(table);
}

} // namespace quarlow
