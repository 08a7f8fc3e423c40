// Every sector of every MODE1/2352 track of a disc checked as Mednafen checks them when it loads
// one (disc/sector_check.hpp: sync, address, mode, EDC, zero bytes, P and Q parity), whatever holds
// the disc: a CUE sheet of any layout, a TOC's files, a track file of raw sectors read alone, or
// a CHD written out (disc_reading/chd_disc.hpp). Each file a track is read from is opened as the
// container names it and read whole, a piece at a time on two threads (track_check.hpp).
#pragma once

#include "disc/sector_check.hpp"
#include "disc_reading/data_track_reader.hpp"
#include "disc_reading/track_check.hpp"
#include "work/result.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quarlow::disc_reading {

// A sector that is not sound: where it is, and its fields that are wrong.
struct BadTrackSector {
    std::uint32_t address = 0; // on the disc, as disc::BadSector counts it
    std::int64_t block = 0;    // in its track, from its INDEX 01 (negative in its pregap)
    disc::SectorFields wrong;
    bool operator==(const BadTrackSector&) const = default;
};

// What the check found in one track.
struct TrackVerdict {
    unsigned number = 0;       // on the disc; 0 for a track file read alone
    std::string file;          // as the container names it (the first, where several hold it)
    std::uint64_t sectors = 0; // checked: those its files hold
    std::uint64_t bad = 0;     // of them, not sound
    std::vector<BadTrackSector> first_bad; // the first by address, first_bad_kept at most
};

// Checks every MODE1/2352 track of what reader opened, in the order of the disc, one verdict a
// track; none for a data image or a disc of no such track. A sector of a track's pregap that is
// all zero passes, as the pregap of a data track after audio may be coded as the audio's. The
// failure that says which file could not be opened or read whole, or why the tracks cannot be
// placed.
// Where visit is given, it is given each piece of the file that holds the first data track as
// the check reads it (track_check.hpp), so that what else is looked for there takes no second
// read.
work::Result verify_tracks(const DataTrackReader& reader, std::vector<TrackVerdict>& verdicts,
                           const PieceVisitor& visit = {});

// The number of bad sectors of all the verdicts.
std::uint64_t bad_sectors(const std::vector<TrackVerdict>& verdicts);

} // namespace quarlow::disc_reading
