#include "disc_making/older_disc.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/older_disc.hpp"
#include "system/file_system.hpp"
#include "system/path.hpp"
#include "work/inputs.hpp"

#include <optional>

namespace quarlow::disc_making {

namespace file_system = system::file_system;

namespace {

// The whole text of the regular file at path, of largest_sheet bytes at most; none where there is
// no such file or it cannot be read. Opened without waiting, as a FIFO there may have no writer.
std::optional<std::string> read_text(const std::string& path) {
    work::Source source;
    const auto no_regular_file = [](const file_system::Entry&) { return std::string(); };
    std::string text;
    if (!work::open_regular_input(path, source, no_regular_file).ok() ||
        source.entry.size > disc::largest_sheet ||
        !work::read_text(source, text, disc::largest_sheet, "a CUE sheet").ok()) {
        return std::nullopt;
    }
    return text;
}

// Whether the folder of the file at path ignores the case of names.
bool ignores_case(const std::string& path) {
    file_system::Folder folder;
    std::string name;
    return !file_system::open_folder_of(path, folder, name).failed() &&
           file_system::ignores_case(folder);
}

// A data image that the older sheet names is the user's, perhaps the only copy: no file of the new
// disc goes into it, by any name.
void refuse_image(const std::string& image, std::vector<system::Input>& images) {
    work::Source there;
    if (!work::look_at_input(image, there).ok() || there.entry.kind != file_system::Kind::regular) {
        return; // nothing there to keep
    }
    images.push_back(system::input_at(image, there.entry.identity,
                                      "the disc would go into " + image +
                                          ", the data image that the older disc's sheet names"));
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
        refuse_image(system::path::is_absolute(name) ? name : folder + name, older.images);
    }
    return older;
}

} // namespace quarlow::disc_making
