// quarlow's tables of the track's files (--table): the symbols, checked, and each table's text.
#pragma once

#include "cli/diagnostics.hpp"
#include "cli/quarlow_call.hpp"
#include "image/track_layout.hpp"
#include "text/table_text.hpp"

#include <string>
#include <vector>

namespace quarlow {

// The symbols of the ROM and the added files; the failure that names both files where two share
// one, or the file whose symbol would name the track's total.
Result track_symbols(const Call& call, std::vector<std::string>& symbols);

// The text of a table of the kind, for the files' symbols and places. The JSON lists `files`, each
// with its `name` (the symbol), `path` (as given; null for a ROM not given), `sector`, `sectors`
// and `bytes`, then `track_sectors`.
std::string track_table_text(text::TableKind kind, const Call& call,
                             std::span<const std::string> symbols, const TrackLayout& layout);

} // namespace quarlow
