// What a call of quarlow asks of its work: the image of a ROM and a boot-area template, with the
// boot parameters written into it, the files added after the ROM and their reservations, and the
// tables of the track, and the opening sound and picture; or the tables alone.
#pragma once

#include "image/boot_parameters.hpp"
#include "sound/adpcm.hpp"
#include "system/file_system.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace quarlow::track_making {

// A file the track holds after the ROM, the blocks reserved for it where the call says so, and
// the symbol its table entries take where the call gives one (--symbol) instead of its name's.
struct AddedFile {
    const char* path = nullptr;
    std::optional<std::uint64_t> reserved;
    const char* symbol = nullptr;
};

// The boot-area template a call takes without --ipl, from the working folder.
inline constexpr const char* default_boot_area_file = "ipl.bin";

// The opening the boot loader plays and shows while it loads, each from an added file, named as
// --table-in names one.
struct OpeningRequest {
    const char* sound = nullptr; // none where the call sets no opening sound
    std::uint8_t rate = sound::default_rate_code;
    bool repeated = false;
    const char* picture = nullptr; // none where the call sets no opening picture
    std::uint16_t picture_address = 0;
};

struct TrackRequest {
    bool strict = false; // nothing is written where there is a warning
    const char* boot_area_file = default_boot_area_file; // --ipl FILE, else ipl.bin
    const char* rom = nullptr;                           // none for the tables alone
    const char* image = nullptr;                         // the same
    image::BootParameters parameters;
    std::optional<std::uint64_t> rom_reserved;
    const char* rom_symbol = nullptr;   // the ROM's symbol where the call gives one, else ROM
    std::vector<AddedFile> added;       // in the order given
    std::vector<const char*> tables;    // --table, in the order given
    std::vector<const char*> tables_in; // --table-in
    OpeningRequest opening;
    // The lists the call was read from, which no output may go into.
    std::vector<system::file_system::Identity> lists;
    // The tables alone, before the program is built: the ROM taken as filling its reservation.
    bool tables_only = false;

    // Whether anything but the image of the ROM is asked for.
    bool lays_out_files() const {
        return rom_reserved || !added.empty() || !tables.empty() || !tables_in.empty();
    }
};

} // namespace quarlow::track_making
