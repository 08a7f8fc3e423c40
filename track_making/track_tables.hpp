// quarlow's tables of the track's files (--table): the symbols, checked, and each table's text.
#pragma once

#include "image/track_layout.hpp"
#include "text/table_text.hpp"
#include "track_making/opening_files.hpp"
#include "track_making/track_request.hpp"
#include "work/result.hpp"

#include <span>
#include <string>
#include <vector>

namespace quarlow::track_making {

// The symbols of the ROM and the added files, each the one the call gives or its default; the
// failure that names both files where two share one, or the file whose symbol would give another
// entry's name.
work::Result track_symbols(const TrackRequest& request, std::vector<std::string>& symbols);

// The entries of the opening that a call sets, after the track's: OPENING_SOUND_RATE, the rate
// code the boot loader plays the sound at, and OPENING_PICTURE_ADDRESS, where in video memory it
// put the picture's tiles; none where the call sets neither. The files' own sectors and bytes are
// their entries, by their symbols.
inline constexpr std::string_view opening_sound_rate_name = "OPENING_SOUND_RATE";
inline constexpr std::string_view opening_picture_address_name = "OPENING_PICTURE_ADDRESS";

// The text of a table of the kind, for the files' symbols and places. The JSON lists `files`, each
// with its `name` (the symbol), `path` (as given; null for a ROM not given), `sector`, `sectors`,
// `bytes` and `index` (its entry in the program's own table; null for the ROM, which has none),
// then `track_sectors`, then, where the call sets an opening, `opening`: its `sound` (the file's
// `name`, its `rate`, whether it is `repeated`) and its `picture` (the file's `name`, its
// `address`), each null where not set.
std::string track_table_text(text::TableKind kind, const TrackRequest& request,
                             std::span<const std::string> symbols, const image::TrackLayout& layout,
                             const OpeningFiles& opening);

} // namespace quarlow::track_making
