/*
 * Turns JSON text into a TrackTable, checking the shape of each part before its values are taken.
 * The helpers return a reason as text, empty where all went well, and read_track_table() makes a
 * failure of that reason and the path. The table is filled as entries are read, so after a failure
 * it may still hold the files before the bad entry.
 */
#include "disc_reading/track_table_file.hpp"

#include "text/json_text.hpp"
#include "work/inputs.hpp"

namespace quarlow::disc_reading {

using work::failed;
using work::Failure;
using work::Result;

namespace {

using text::JsonDocument;

// The key is looked up first, as operator[] on a const document needs it to be there. A parsed -1
// or 2.0 is no unsigned number and is refused.
bool is_count(const JsonDocument& json, const char* key) {
    return json.contains(key) && json[key].is_number_unsigned();
}

// The file of an entry of "files"; why not, where it is none.
std::string read_file_entry(const JsonDocument& entry, TableFile& file) {
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        !is_count(entry, "sector") || !is_count(entry, "sectors")) {
        return "a file without its name, sector and sectors";
    }
    file.name = entry["name"].get<std::string>();
    // A path that is missing or no string, such as null, leaves file.path empty and is no failure.
    if (entry.contains("path") && entry["path"].is_string()) {
        file.path = entry["path"].get<std::string>();
    }
    file.sector = entry["sector"].get<std::uint64_t>();
    file.sectors = entry["sectors"].get<std::uint64_t>();
    return {};
}

// The table of the document; why not, where it is none.
std::string read_document(const JsonDocument& document, TrackTable& table) {
    if (!document.is_object() || !document.contains("files") || !document["files"].is_array() ||
        !is_count(document, "track_sectors")) {
        return "it has no \"files\" and \"track_sectors\"";
    }
    for (const JsonDocument& entry : document["files"]) {
        TableFile file;
        if (std::string why = read_file_entry(entry, file); !why.empty()) {
            return "it lists " + why;
        }
        table.files.push_back(std::move(file));
    }
    table.track_sectors = document["track_sectors"].get<std::uint64_t>();
    return {};
}

} // namespace

Result read_track_table(const std::string& path, TrackTable& table) {
    table = {};
    table.path = path;
    work::Source source;
    if (const Result opened = work::open_input(path, source); !opened.ok()) {
        return opened;
    }
    std::string text;
    if (const Result read = work::read_text(source, text, largest_table_text, "a table");
        !read.ok()) {
        return read;
    }
    // The false turns exceptions off: text that does not parse gives a discarded value, which is
    // tested before read_document() is called.
    const JsonDocument document = JsonDocument::parse(text, nullptr, false);
    const std::string why =
        document.is_discarded() ? "it is no JSON" : read_document(document, table);
    if (!why.empty()) {
        return failed(Failure::cannot_read, path,
                      system::own_reason(why + ": quarlow-info reads the .json table that quarlow "
                                               "--table writes"));
    }
    return {};
}

} // namespace quarlow::disc_reading
