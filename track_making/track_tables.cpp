/*
 * Gives each file of the track a symbol and writes the symbols and places as a table, either JSON
 * or one of the include formats. The symbols and layout.files share one numbering: the ROM is 0
 * and request.added[i] is i + 1, and the opening's sound and picture are positions in it too.
 * track_symbols makes and checks the symbols, and track_table_text takes them as they are, so it
 * needs one for each file of the layout. An include table is a flat list of entries, while the
 * JSON has an object for each file.
 */
#include "track_making/track_tables.hpp"

#include "image/track_table.hpp"
#include "text/json_text.hpp"
#include "text/utf8.hpp"

namespace quarlow::track_making {

using work::failed;
using work::Failure;
using work::Result;

namespace {

constexpr std::string_view table_about =
    "The files of the data track, by quarlow: sectors of 2048 bytes from the track's start.";

// The entries of the track's files, then those of the opening.
std::vector<text::TableEntry> table_entries(const TrackRequest& request,
                                            std::span<const std::string> symbols,
                                            const image::TrackLayout& layout,
                                            const OpeningFiles& opening) {
    std::vector<text::TableEntry> entries = image::track_entries(symbols, layout);
    // Whether the sound repeats has no entry here; only the JSON tells it.
    if (opening.sound) {
        entries.push_back({std::string(opening_sound_rate_name), request.opening.rate});
    }
    if (opening.picture) {
        entries.push_back(
            {std::string(opening_picture_address_name), request.opening.picture_address});
    }
    return entries;
}

text::JsonDocument opening_json(const TrackRequest& request, std::span<const std::string> symbols,
                                const OpeningFiles& opening) {
    text::JsonDocument json;
    // Both keys are set to null first, so a reader finds sound and picture even where the call
    // sets just one of them.
    json["sound"] = nullptr;
    if (opening.sound) {
        json["sound"] = {{"name", symbols[*opening.sound]},
                         {"rate", request.opening.rate},
                         {"repeated", request.opening.repeated}};
    }
    json["picture"] = nullptr;
    if (opening.picture) {
        json["picture"] = {{"name", symbols[*opening.picture]},
                           {"address", request.opening.picture_address}};
    }
    return json;
}

} // namespace

Result track_symbols(const TrackRequest& request, std::vector<std::string>& symbols) {
    symbols = {std::string(request.rom_symbol != nullptr ? request.rom_symbol : image::rom_symbol)};
    for (const AddedFile& added : request.added) {
        symbols.push_back(added.symbol != nullptr ? std::string(added.symbol)
                                                  : image::table_symbol(added.path));
    }
    // Turns a position among the symbols into the words a failure names the file by. Position 0
    // may have no path, in a call for the tables alone, and is then "the ROM".
    const auto path_of = [&](std::size_t i) {
        return i == 0 ? std::string(request.rom != nullptr ? request.rom : "the ROM")
                      : std::string(request.added[i - 1].path);
    };
    // Names the table takes for itself are looked for before clashes between files, so a symbol
    // with both troubles is reported for this one. name_taken_by returns an empty string where the
    // symbol is free.
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (const std::string taken = image::name_taken_by(symbols[i]); !taken.empty()) {
            return failed(Failure::cannot_place, path_of(i),
                          system::own_reason("its symbol, " + symbols[i] + ", would give " + taken +
                                             ", " +
                                             (taken == image::track_total_name
                                                  ? "the track's total"
                                                  : "a track of quarlow-disc's table") +
                                             "; --symbol NAME gives it another"));
        }
    }
    // The later file is the subject and the earlier one is named in the reason. An added file
    // given the symbol ROM, beside a ROM with its default symbol, fails as "its symbol, ROM, is
    // the ROM's too".
    if (const auto clash = image::first_symbol_clash(symbols)) {
        const std::string earlier =
            clash->earlier == 0 ? "the ROM's" : path_of(clash->earlier) + "'s";
        return failed(Failure::cannot_place, path_of(clash->later),
                      system::own_reason("its symbol, " + symbols[clash->later] + ", is " +
                                         earlier +
                                         " too; --symbol NAME gives one of them another"));
    }
    return {};
}

std::string track_table_text(text::TableKind kind, const TrackRequest& request,
                             std::span<const std::string> symbols, const image::TrackLayout& layout,
                             const OpeningFiles& opening) {
    if (kind != text::TableKind::json) {
        return text::include_table(kind, table_about,
                                   table_entries(request, symbols, layout, opening));
    }
    text::JsonDocument files = text::JsonDocument::array();
    for (std::size_t i = 0; i < layout.files.size(); ++i) {
        const image::PlacedFile& file = layout.files[i];
        const char* path = i == 0 ? request.rom : request.added[i - 1].path;
        text::JsonDocument entry;
        entry["name"] = symbols[i];
        // A path may hold bytes that are not UTF-8, which JSON text can't carry, so it goes
        // through valid_utf8 first.
        entry["path"] = path != nullptr ? text::JsonDocument(text::valid_utf8(path))
                                        : text::JsonDocument(nullptr);
        entry["sector"] = file.sector;
        entry["sectors"] = file.sectors;
        entry["bytes"] = file.bytes;
        // Its entry in the program's own table, where the ROM has none.
        entry["index"] = i == 0 ? text::JsonDocument(nullptr) : text::JsonDocument(i - 1);
        files.push_back(std::move(entry));
    }
    text::JsonDocument table;
    table["files"] = std::move(files);
    table["track_sectors"] = layout.sectors;
    // Where the call sets neither, the opening key is left out altogether rather than set to null.
    if (opening.sound || opening.picture) {
        table["opening"] = opening_json(request, symbols, opening);
    }
    return text::json_text(table);
}

} // namespace quarlow::track_making
