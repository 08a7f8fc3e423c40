#include "disc_making/older_disc.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/older_disc.hpp"
#include "system/file_system.hpp"
#include "system/path.hpp"
#include "text/shell_word.hpp"
#include "work/inputs.hpp"

#include <algorithm>
#include <optional>

namespace quarlow::disc_making {

namespace file_system = system::file_system;

namespace {

// The whole text of the regular file at path, of largest_sheet bytes at most; none where there is
// no such file or it cannot be read. Opened without waiting, as a FIFO there may have no writer.
std::optional<std::string> older_text(const std::string& path) {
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

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == words.size() ? " and " : ", ") + words[i];
    }
    return text;
}

// What stays of a sheet or a TOC that is none this program writes for the sheet, and why: the
// files it names that are there and that the new disc does not write, and the TOC itself where
// it is not written; nothing where none of them is there.
std::string doubt_warning(const disc::OlderDiscDoubt& doubt, const std::string& folder,
                          const file_system::Folder& opened, const std::string& sheet_path,
                          const std::string& toc_name, std::span<const std::string> written) {
    const auto stays = [&](const std::string& name) {
        file_system::Entry entry;
        return !file_system::look_at(opened, name, entry).failed() &&
               std::ranges::none_of(written, [&](const std::string& other) {
                   return file_system::same_name(opened, name, other);
               });
    };
    std::vector<std::string> staying;
    for (const std::string& name : doubt.names) {
        if (stays(name)) {
            staying.push_back(folder + name);
        }
    }
    const bool toc = doubt.text == disc::OlderDiscDoubt::Text::toc;
    const std::string what = toc ? "it is no TOC that quarlow-disc writes for the sheet " +
                                       sheet_path + ", as " + doubt.why
                                 : "it is no sheet that quarlow-disc writes, as " + doubt.why;
    if (toc && stays(toc_name)) {
        return folder + toc_name + " stays" +
               (staying.empty() ? "" : ", and " + listed(staying) + " that it names") + ": " + what;
    }
    if (staying.empty()) {
        return {};
    }
    return listed(staying) + (staying.size() == 1 ? " stays" : " stay") + ", which the older " +
           (toc ? folder + toc_name : sheet_path) + " names: " + what;
}

} // namespace

OlderDisc older_disc_at(const std::string& folder, const std::string& sheet_path,
                        const std::string& disc_name, std::span<const std::string> written) {
    OlderDisc older;
    const auto sheet = older_text(sheet_path);
    file_system::Folder opened;
    std::string sheet_name;
    if (!sheet || file_system::open_folder_of(sheet_path, opened, sheet_name).failed()) {
        return older;
    }
    const std::string toc_name = disc_name + std::string(disc::toc_ending);
    const auto toc = older_text(folder + toc_name);
    const disc::OlderDiscNames names = disc::older_disc_names(
        disc_name, *sheet, toc ? std::optional<std::string_view>(*toc) : std::nullopt,
        file_system::ignores_case(opened));
    for (const std::string& name : names.files) {
        older.files.push_back(folder + name);
    }
    for (const std::string& name : names.images) {
        refuse_image(system::path::is_absolute(name) ? name : folder + name, older.images);
    }
    for (const disc::OlderDiscDoubt& doubt : names.doubts) {
        if (std::string warning =
                doubt_warning(doubt, folder, opened, sheet_path, toc_name, written);
            !warning.empty()) {
            older.warnings.push_back(std::move(warning));
        }
    }
    return older;
}

std::optional<std::string> older_chd_warning(const std::string& folder,
                                             const std::string& disc_name, const char* chd) {
    const std::string path = folder + disc_name + ".chd";
    work::Source there;
    if (!work::look_at_input(path, there).ok() || there.entry.kind != file_system::Kind::regular) {
        return std::nullopt;
    }
    if (chd != nullptr) {
        work::Source written;
        if (work::look_at_input(chd, written).ok() &&
            written.entry.identity == there.entry.identity) {
            return std::nullopt;
        }
        return path + " stays as it was, with an older disc: this run writes its CHD as " + chd;
    }
    return path + " stays as it was, with an older disc: this run writes no CHD (--chd " +
           text::shell_word(path) + " makes one of this disc)";
}

} // namespace quarlow::disc_making
