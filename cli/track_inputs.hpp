// The files a track is made of, opened and measured before anything is written: the ROM, the
// boot area read from its template with the parameters written into it, and the added files.
#pragma once

#include "cli/diagnostics.hpp"
#include "cli/quarlow_call.hpp"
#include "image/layout.hpp"
#include "image/track_layout.hpp"
#include "system/buffer.hpp"
#include "system/file_system.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarlow {

// One file of the track, open, as far as it is known.
struct Source {
    const char* path = nullptr; // none for the ROM of a call that writes its tables alone
    file_system::File file;
    file_system::Entry entry;
    std::optional<std::uint64_t> reserved;
    bool held = false;      // its bytes were read whole, into whole
    Buffer whole;           // then its bytes, size of them
    std::uint64_t size = 0; // its bytes, as its entry says or as read
    // Where the call has its table filled in: the area's offset in its bytes, and the area as
    // the image holds it.
    std::optional<std::uint64_t> area_offset;
    std::vector<std::uint8_t> area;

    // What the size says: a regular file that says it has bytes. Others are read whole first.
    bool sized() const { return entry.kind == file_system::Kind::regular && entry.size > 0; }
    std::span<std::uint8_t> held_bytes() { return whole.bytes().first(size); }
};

struct TrackInputs {
    std::vector<Source> sources; // the ROM, then the added files in the order given
    std::array<std::uint8_t, boot_area_size> boot_area{};
    file_system::Identity template_identity;
};

// Opens the ROM and the template, reads the boot area and writes the parameters into it.
Result read_rom_and_boot_area(const Call& call, TrackInputs& inputs, Warnings& warnings);

// Opens each added file and measures it, and takes the ROM's reservation; in a call that writes
// its tables alone, the ROM is as long as its reservation. A regular file, the ROM too, that says
// it is larger than the largest disc is refused.
Result open_added_files(const Call& call, TrackInputs& inputs);

// Reads the source whole from where it stands; size_guess, where it has a size, is its size. A
// source that goes on past the largest disc is refused there.
Result read_whole(Source& source, std::uint64_t size_guess);

// What the layout is made from: each source's bytes and reservation.
std::vector<TrackFile> track_files(const TrackInputs& inputs);

} // namespace quarlow
