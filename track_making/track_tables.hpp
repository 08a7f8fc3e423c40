// quarlow's tables of the track's files (--table): the symbols, checked, and each table's text.
#pragma once

#include "image/track_layout.hpp"
#include "text/table_text.hpp"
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

// The text of a table of the kind, for the files' symbols and places. The JSON lists `files`, each
// with its `name` (the symbol), `path` (as given; null for a ROM not given), `sector`, `sectors`,
// `bytes` and `index` (its entry in the program's own table; null for the ROM, which has none),
// then `track_sectors`.
std::string track_table_text(text::TableKind kind, const TrackRequest& request,
                             std::span<const std::string> symbols,
                             const image::TrackLayout& layout);

} // namespace quarlow::track_making
