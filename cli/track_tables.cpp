/*
 * Gives each file of the track a symbol and writes the tables that list the files by it.
 * track_symbols comes first: it builds the symbols and refuses those that clash, and
 * track_table_text then pairs them by index with the placed files. In both, index 0 is the ROM and
 * index i is added file i - 1.
 */
#include "cli/track_tables.hpp"

#include "image/track_table.hpp"
#include "text/json_text.hpp"
#include "text/utf8.hpp"

namespace quarlow {

namespace {

// Goes into the include tables only; the JSON has no such line.
constexpr std::string_view table_about =
    "The files of the data track, by quarlow: sectors of 2048 bytes from the track's start.";

} // namespace

Result track_symbols(const Call& call, std::vector<std::string>& symbols) {
    symbols = {std::string(rom_symbol)};
    for (const AddedFile& added : call.added) {
        symbols.push_back(table_symbol(added.path));
    }
    const auto path_of = [&](std::size_t i) {
        return i == 0 ? std::string(call.rom != nullptr ? call.rom : "the ROM")
                      : std::string(call.added[i - 1].path);
    };
    // Starts at 1 because the ROM's symbol is fixed and not made from a path. An empty answer
    // means that the name is free.
    for (std::size_t i = 1; i < symbols.size(); ++i) {
        if (const std::string taken = name_taken_by(symbols[i]); !taken.empty()) {
            return failed(
                Failure::cannot_place, path_of(i),
                own_reason("its symbol, " + symbols[i] + ", would give " + taken + ", " +
                           (taken == track_total_name ? "the track's total"
                                                      : "a track of quarlow-disc's table")));
        }
    }
    // The later file is blamed and the earlier one named in the reason: if symbols 1 and 2 are
    // equal, the failure is on added[1] and mentions added[0].
    if (const auto clash = first_symbol_clash(symbols)) {
        const std::string earlier =
            clash->earlier == 0 ? "the ROM's" : path_of(clash->earlier) + "'s";
        return failed(
            Failure::cannot_place, path_of(clash->later),
            own_reason("its symbol, " + symbols[clash->later] + ", is " + earlier + " too"));
    }
    return {};
}

std::string track_table_text(text::TableKind kind, const Call& call,
                             std::span<const std::string> symbols, const TrackLayout& layout) {
    if (kind != text::TableKind::json) {
        return text::include_table(kind, table_about, track_entries(symbols, layout));
    }
    text::JsonDocument files = text::JsonDocument::array();
    // There must be a symbol for each placed file, in the same order.
    for (std::size_t i = 0; i < layout.files.size(); ++i) {
        const PlacedFile& file = layout.files[i];
        const char* path = i == 0 ? call.rom : call.added[i - 1].path;
        text::JsonDocument entry;
        entry["name"] = symbols[i];
        // A path may hold any bytes but JSON text must be UTF-8, so it is made valid first.
        entry["path"] = path != nullptr ? text::JsonDocument(text::valid_utf8(path))
                                        : text::JsonDocument(nullptr);
        entry["sector"] = file.sector;
        entry["sectors"] = file.sectors;
        entry["bytes"] = file.bytes;
        files.push_back(std::move(entry));
    }
    text::JsonDocument table;
    table["files"] = std::move(files);
    table["track_sectors"] = layout.sectors;
    return text::json_text(table);
}

} // namespace quarlow
