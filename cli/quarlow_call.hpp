// What a call of quarlow asks for, read once from its options and its eleven arguments, and the
// warnings on the call's own text.
#pragma once

#include "cli/call_reader.hpp"
#include "cli/diagnostics.hpp"
#include "image/boot_parameters.hpp"
#include "system/file_system.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow {

inline constexpr std::size_t quarlow_argument_count = 11;

// The labels of the eleven arguments in the usage text.
inline constexpr std::string_view argument_labels[] = {
    "rom.raw", "cdrom.iso", "BlockToLoad", "LoadAddressHex", "StartAddressHex", "MPR2",
    "MPR3",    "MPR4",      "MPR5",        "MPR6",           "Program Name"};
static_assert(std::size(argument_labels) == quarlow_argument_count);

// A file the track holds after the ROM, and the blocks reserved for it where the call says so.
struct AddedFile {
    const char* path = nullptr;
    std::optional<std::uint64_t> reserved;
};

struct Call {
    bool strict = false;
    bool quiet = false;
    const char* boot_area_file = "ipl.bin";
    std::span<const char* const> arguments; // the eleven, then any after them
    const char* rom = nullptr;
    const char* image = nullptr;
    BootParameters parameters;
    std::span<const char* const> extra; // the words after the eleventh, which are ignored
                                        // (none of them an option)
    std::optional<std::uint64_t> rom_reserved;
    std::vector<AddedFile> added;       // in the order given
    std::vector<const char*> tables;    // --table, in the order given
    std::vector<const char*> tables_in; // --table-in
    std::vector<file_system::Identity> lists;
    // A call that writes its tables alone, before the program is built: options with --table,
    // no arguments.
    bool tables_only = false;

    // Whether anything but the image of the ROM is asked for.
    bool lays_out_files() const {
        return rom_reserved || !added.empty() || !tables.empty() || !tables_in.empty();
    }
};

// The options, then the arguments; no image where fewer than eleven follow. A value the call
// cannot take is refused in arguments, by the option and why, as the call reader refuses, and so
// is a word after the eleventh that is one of options (or @LIST): the image would lack what it
// asks for.
Call read_quarlow_call(Arguments& arguments, std::span<const Option> options);

// The warnings on the call's text: the numbers, the words after the eleventh, a long name.
void warn_of_call(const Call& call, Warnings& warnings);

} // namespace quarlow
