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

// The path of a file that a sheet or a TOC in folder names: beside it, unless the name has a
// folder of its own.
std::string named_path(const std::string& folder, const std::string& name) {
    return system::path::is_absolute(name) ? name : folder + name;
}

// Whether something is at name in the folder, and whether the new disc writes a file of that
// name, or the file there by another: an absolute path, one through "..", a link.
struct There {
    const file_system::Folder& opened;
    std::span<const std::string> written;
    const std::string& folder;

    bool at(const std::string& name) const {
        file_system::Entry entry;
        return !file_system::look_at(opened, name, entry).failed();
    }
    bool written_at(const std::string& name) const {
        if (std::ranges::any_of(written, [&](const std::string& other) {
                return file_system::same_name(opened, name, other);
            })) {
            return true;
        }
        work::Source named;
        if (!work::look_at_input(named_path(folder, name), named).ok()) {
            return false;
        }
        return std::ranges::any_of(written, [&](const std::string& other) {
            file_system::Entry entry;
            return !file_system::look_at(opened, other, entry).failed() &&
                   entry.identity == named.entry.identity;
        });
    }
    bool stays(const std::string& name) const { return at(name) && !written_at(name); }
};

// What a sheet or a TOC is, that is none this program writes for the sheet, and why: "no sheet
// that quarlow-disc writes, as ...".
std::string doubt_words(const disc::OlderDiscDoubt& doubt, const std::string& sheet_path) {
    return doubt.text == disc::OlderDiscDoubt::Text::toc
               ? "no TOC that quarlow-disc writes for the sheet " + sheet_path + ", as " + doubt.why
               : "no sheet that quarlow-disc writes, as " + doubt.why;
}

// What stays of a sheet or a TOC that is none this program writes for the sheet, and why: the
// files it names that are there and that the new disc does not write, those of the program's
// own beside a TOC, and the TOC itself where it is not written; nothing where none of them is
// there.
std::string doubt_warning(const disc::OlderDiscDoubt& doubt, const std::string& folder,
                          const There& there, const std::string& sheet_path,
                          const std::string& toc_name) {
    const auto staying = [&](const std::vector<std::string>& names) {
        std::vector<std::string> found;
        for (const std::string& name : names) {
            if (there.stays(name)) {
                found.push_back(named_path(folder, name));
            }
        }
        return found;
    };
    const std::vector<std::string> named = staying(doubt.names);
    const std::vector<std::string> beside = staying(doubt.beside);
    const bool toc = doubt.text == disc::OlderDiscDoubt::Text::toc;
    const std::string what = "it is " + doubt_words(doubt, sheet_path);
    const std::string besides = beside.empty() ? "" : listed(beside) + " beside it";
    if (toc && there.stays(toc_name)) {
        const std::string named_part = named.empty() ? "" : listed(named) + " that it names";
        const std::string both =
            named_part + (!named_part.empty() && !besides.empty() ? " and " : "") + besides;
        return folder + toc_name + " stays" + (both.empty() ? "" : ", and " + both) + ": " + what;
    }
    const std::string older = toc ? folder + toc_name : sheet_path;
    if (!named.empty()) {
        return listed(named) + (named.size() == 1 ? " stays" : " stay") + ", which the older " +
               older + " names" + (besides.empty() ? "" : ", and " + besides) + ": " + what;
    }
    if (!beside.empty()) {
        return listed(beside) + (beside.size() == 1 ? " stays" : " stay") + ", beside the older " +
               older + ": " + what;
    }
    return {};
}

// The first file that the new disc would write over of those a sheet or a TOC made otherwise
// names, or of that TOC itself where a new one does not take its place, which may be the user's
// own: the disc is refused for it.
work::Result doubt_refusal(const disc::OlderDiscDoubt& doubt, const std::string& folder,
                           const There& there, const std::string& sheet_path,
                           const std::string& toc_name) {
    const bool toc = doubt.text == disc::OlderDiscDoubt::Text::toc;
    const std::string older = toc ? folder + toc_name : sheet_path;
    const std::string yours = "the new disc would write over it, and it may be a file of yours: ";
    const std::string way_out = "; move it elsewhere, or name another sheet";
    std::vector<std::string> named = doubt.names;
    named.insert(named.end(), doubt.elsewhere.begin(), doubt.elsewhere.end());
    for (const std::string& name : named) {
        if (there.at(name) && there.written_at(name)) {
            return work::failed(work::Failure::cannot_create, named_path(folder, name),
                                system::own_reason(yours + "the older " + older +
                                                   ", which names it, is " +
                                                   doubt_words(doubt, sheet_path) + way_out));
        }
    }
    if (toc && !doubt.replaced && there.at(toc_name) && there.written_at(toc_name)) {
        return work::failed(
            work::Failure::cannot_create, older,
            system::own_reason(yours + "it is " + doubt_words(doubt, sheet_path) + way_out));
    }
    return {};
}

} // namespace

OlderDisc older_disc_at(const std::string& folder, const std::string& sheet_path,
                        const std::string& disc_name, std::span<const std::string> written) {
    OlderDisc older;
    file_system::Folder opened;
    std::string sheet_name;
    if (file_system::open_folder_of(sheet_path, opened, sheet_name).failed()) {
        return older;
    }
    // Where no file is at the sheet's name, a TOC at the disc's TOC name is none of an older
    // disc's either: it stays, and the files it names. Where something else than a regular file
    // is there, it is refused as the sheet's name.
    file_system::Entry at_sheet;
    const bool sheet_there = !file_system::look_at(opened, sheet_name, at_sheet).failed();
    if (sheet_there && at_sheet.kind != file_system::Kind::regular) {
        return older;
    }
    const auto sheet = sheet_there ? older_text(sheet_path) : std::nullopt;
    const std::string toc_name = disc_name + std::string(disc::toc_ending);
    const auto toc = older_text(folder + toc_name);
    if (!toc && !sheet) {
        return older;
    }
    const auto file_size = [&](const std::string& name) -> std::optional<std::uint64_t> {
        file_system::Entry entry;
        if (file_system::look_at(opened, name, entry).failed() ||
            entry.kind != file_system::Kind::regular) {
            return std::nullopt;
        }
        return entry.size;
    };
    // A sheet there that cannot be read is read as one that is none this program writes.
    std::optional<std::string_view> sheet_text;
    if (sheet_there) {
        sheet_text = sheet ? std::string_view(*sheet) : std::string_view();
    }
    const disc::OlderDiscNames names = disc::older_disc_names(
        disc_name, sheet_text, toc ? std::optional<std::string_view>(*toc) : std::nullopt,
        file_system::ignores_case(opened), file_size);
    for (const std::string& name : names.files) {
        older.files.push_back(folder + name);
    }
    for (const std::string& name : names.images) {
        refuse_image(system::path::is_absolute(name) ? name : folder + name, older.images);
    }
    const There there{opened, written, folder};
    for (const disc::OlderDiscDoubt& doubt : names.doubts) {
        if (older.refusal.ok()) {
            older.refusal = doubt_refusal(doubt, folder, there, sheet_path, toc_name);
        }
        if (std::string warning = doubt_warning(doubt, folder, there, sheet_path, toc_name);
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
