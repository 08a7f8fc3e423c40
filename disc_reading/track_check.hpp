// Every sector of a track of raw Mode 1 sectors in a file checked (disc/sector_check.hpp), the
// file read a piece at a time on two threads, each reading a piece and checking it while the
// other does the same with the next: the memory is the same for any track.
#pragma once

#include "disc/sector_check.hpp"
#include "system/error.hpp"
#include "system/file_system.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quarlow::disc_reading {

// The sectors a thread reads at a time, and the bad sectors a check keeps the addresses of.
inline constexpr std::size_t piece_sectors = 128;
inline constexpr std::size_t first_bad_kept = 10;

struct TrackCheck {
    // Why the track could not be read whole: the reason of the read that failed, or the file's
    // end before the track's. Where it is set, nothing else is.
    system::Error error;
    std::uint64_t bad = 0;                  // the sectors that are not sound
    std::vector<disc::BadSector> first_bad; // the first of them by address, first_bad_kept at most
};

// Reads the track's count sectors from byte offset of file on, every byte, and checks each, the
// first at first_address (counted from the start of the disc, as disc::check_mode1_sectors
// counts), the next at the address after, and so on; of the first silent of them, one whose 2352
// bytes are all zero passes, as the pregap of a data track after audio may hold sectors coded as
// the audio's. The file stays where it stood. The thread
// besides the caller's is made with the signals that others send held, so that they come to the
// caller's thread, and moved off the caller's processor where the system put it there
// (system/processors.hpp); where no thread can be had, the caller's reads and checks every piece.
// What else is done with each piece of the file as it is checked, on the thread that read it:
// given the byte of the file it begins at and its bytes. It is called from both threads at once,
// each piece once, in no order.
using PieceVisitor =
    std::function<void(std::uint64_t offset, std::span<const std::uint8_t> sectors)>;

TrackCheck check_track(const system::file_system::File& file, std::uint64_t offset,
                       std::uint64_t count, std::uint32_t first_address, std::uint64_t silent = 0,
                       const PieceVisitor& visit = {});

} // namespace quarlow::disc_reading
