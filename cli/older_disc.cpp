#include "cli/older_disc.hpp"
#include "cli/transitional_names.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/older_disc.hpp"
#include "system/file_system.hpp"
#include "system/path.hpp"

#include <cstdint>
#include <optional>

namespace quarlow {

namespace {

// The whole text of the regular file at path, of largest_sheet bytes at most; none where there is
// no such file or it cannot be read. Opened without waiting, as a FIFO there may have no writer.
std::optional<std::string> read_text(const std::string& path) {
    file_system::File file;
    file_system::Entry entry;
    if (file_system::open_to_look(path.c_str(), file).failed() ||
        file_system::describe(file, entry).failed() || entry.kind != file_system::Kind::regular ||
        entry.size > disc::largest_sheet) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.size));
    std::size_t got = 0;
    if (file_system::read_up_to(file, bytes, got).failed() || got != bytes.size()) {
        return std::nullopt;
    }
    return std::string(bytes.begin(), bytes.end());
}

// Whether the folder of the file at path ignores the case of names.
bool ignores_case(const std::string& path) {
    file_system::Folder folder;
    std::string name;
    return !file_system::open_folder_of(path, folder, name).failed() &&
           file_system::ignores_case(folder);
}

} // namespace

OlderDisc older_disc_at(const std::string& folder, const std::string& sheet_path,
                        const std::string& disc_name) {
    OlderDisc older;
    const auto sheet = read_text(sheet_path);
    if (!sheet) {
        return older;
    }
    const auto toc = read_text(folder + disc_name + std::string(disc::toc_ending));
    const disc::OlderDiscNames names = disc::older_disc_names(
        disc_name, *sheet, toc ? std::optional<std::string_view>(*toc) : std::nullopt,
        ignores_case(sheet_path));
    for (const std::string& name : names.files) {
        older.files.push_back(folder + name);
    }
    for (const std::string& name : names.images) {
        older.images.push_back(path::is_absolute(name) ? name : folder + name);
    }
    return older;
}

} // namespace quarlow
