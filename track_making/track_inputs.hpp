// The files a track is made of, opened and measured before anything is written: the ROM, the
// boot area read from its template with the parameters written into it, and the added files.
#pragma once

#include "image/layout.hpp"
#include "image/track_layout.hpp"
#include "system/buffer.hpp"
#include "track_making/track_request.hpp"
#include "work/inputs.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quarlow::track_making {

// One file of the track, open (its path empty for the ROM of a call that writes its tables
// alone), as far as it is known.
struct TrackSource : work::Source {
    std::optional<std::uint64_t> reserved;
    // Whether its bytes were read whole into memory, and closed: they are then the first size
    // bytes of whole.
    bool held = false;
    system::Buffer whole;
    // Whether its bytes were read whole into a scratch file of the run's own, which nothing else
    // changes: file is then that file, standing at its start, and entry is still the source's.
    bool in_scratch_file = false;
    std::uint64_t size = 0; // its bytes, as its entry says or as read
    // Where the call has its table filled in: the area's offset in its bytes, and the area as
    // the image holds it.
    std::optional<std::uint64_t> area_offset;
    std::vector<std::uint8_t> area;
    // What fills the rest of its last block before any zeros: the opening sound's ADPCM that
    // holds the chip's value; empty for every other file.
    std::vector<std::uint8_t> fill;

    // What the size says: a regular file that says it has bytes. Others are read whole first.
    bool sized() const {
        return entry.kind == system::file_system::Kind::regular && entry.size > 0;
    }
    std::span<std::uint8_t> held_bytes() { return whole.bytes().first(size); }
};

struct TrackInputs {
    std::vector<TrackSource> sources; // the ROM, then the added files in the order given
    std::array<std::uint8_t, image::boot_area_size> boot_area{};
    work::Source boot_area_template; // read and closed
};

// Opens the ROM and the template, reads the boot area and writes the parameters into it.
work::Result read_rom_and_boot_area(const TrackRequest& request, TrackInputs& inputs,
                                    work::Warnings& warnings);

// Opens each added file and measures it, and takes the ROM's reservation; in a call that writes
// its tables alone, the ROM is as long as its reservation. A regular file, the ROM too, that says
// it is larger than the largest disc is refused.
work::Result open_added_files(const TrackRequest& request, TrackInputs& inputs);

// Reads the source whole from where it stands, into memory or, past work::most_in_memory bytes,
// into a scratch file; size_guess, where it has a size, is its size. A source that goes on past
// the largest disc is refused there.
work::Result hold_whole(TrackSource& source, std::uint64_t size_guess);

// What the layout is made from: each source's bytes and reservation.
std::vector<image::TrackFile> track_files(const TrackInputs& inputs);

// The source a call means by path, as --table-in and the opening options name a file: the ROM or
// an added file by the same words, else by the file that path opens ("PATH not found" where it
// opens none), else by a name that is one with its name in their folder, where the folder ignores
// case; found is its place among the sources, none where path names none of them.
work::Result find_named_source(const char* path, const TrackInputs& inputs,
                               std::optional<std::size_t>& found);

// What no output may be written into, told as "the WHAT would go into ...": every file the track
// is made from (the image into its own ROM, as that), and the lists the call was read from.
std::vector<system::Input> track_inputs_refused(const TrackRequest& request,
                                                const TrackInputs& inputs, std::string_view what);

} // namespace quarlow::track_making
