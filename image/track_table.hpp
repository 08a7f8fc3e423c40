// The table of a data track's files, as include files and listings give it: a symbol for each
// file, and for each the entries NAME_SECTOR (its first sector from the track's start),
// NAME_SECTORS (the sectors its bytes fill) and NAME_BYTES, and for each added file NAME_INDEX
// (its entry in the program's own table, the QRLTABLE area: 0 for the first added), the ROM
// first, then the track's total.
#pragma once

#include "image/track_layout.hpp"
#include "text/table_text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::image {

// The ROM's symbol, whatever its file is called, so that a table written before the program is
// built names it the same.
inline constexpr std::string_view rom_symbol = "ROM";
// The track's total, its sectors from the start, boot area included.
inline constexpr std::string_view track_total_name = "TRACK_SECTORS";

// Where a file's symbol would give a name that another entry has: TRACK, whose NAME_SECTORS is
// the track's total, and TRACK_ and two digits, whose NAME_SECTORS is a track of the disc's table
// (TRACK_01_SECTORS), which a program includes beside this one. Empty for any other symbol.
std::string name_taken_by(std::string_view symbol);

// Whether name is a symbol: a letter or _, then letters, digits and _, the characters of a name
// that ca65, PCEAS and C all take; what --symbol may give a file.
bool is_symbol(std::string_view name);

// What a symbol is, in words, for a name that is none.
inline constexpr std::string_view symbol_rule =
    "a letter or _, then letters, digits and _, the characters of a name that ca65, PCEAS and C "
    "all take";

// A file's symbol by default: its name without its folder (after the last / or \, on every system
// alike) and without its last ending (from its last dot, unless that is its first byte), upper
// case, every byte outside A-Z and 0-9 made _, a _ in front where it begins with a digit.
std::string table_symbol(std::string_view path);

// Where two files share a symbol: the earlier one and the later.
struct SymbolClash {
    std::size_t earlier = 0;
    std::size_t later = 0;
};

// The first clash among symbols, by the later file's place; none where every symbol is its own.
std::optional<SymbolClash> first_symbol_clash(std::span<const std::string> symbols);

// The entries of a track, a symbol for each of its files, in track order, the total last: the
// ROM's first, without an index, as it has no entry in the program's own table.
std::vector<text::TableEntry> track_entries(std::span<const std::string> symbols,
                                            const TrackLayout& layout);

} // namespace quarlow::image
