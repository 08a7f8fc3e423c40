#include "track_making/make_track.hpp"

#include "image/boot_checks.hpp"
#include "image/track_layout.hpp"
#include "system/output_set.hpp"
#include "text/shell_word.hpp"
#include "text/table_text.hpp"
#include "track_making/opening_files.hpp"
#include "track_making/table_areas.hpp"
#include "track_making/track_image.hpp"
#include "track_making/track_inputs.hpp"
#include "track_making/track_tables.hpp"
#include "work/depfile.hpp"
#include "work/outputs.hpp"
#include "work/table_kinds.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quarlow::track_making {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

// Reads whole the sources that have no size, so that their sizes are known before the layout.
Result read_unsized(TrackInputs& inputs) {
    for (TrackSource& source : inputs.sources) {
        if (!source.path.empty() && !source.held && !source.in_scratch_file && !source.sized()) {
            if (const Result read = hold_whole(source, 0); !read.ok()) {
                return read;
            }
        }
    }
    return {};
}

// What a file over its reservation asks for: the tables that a program was built with change too.
constexpr std::string_view larger_reservation =
    "a larger --reserve moves every file after it, and the same call with --table remakes the "
    "tables";

// The layout, and the checks that stop a track that cannot be written or listed as asked.
Result lay_out(const TrackRequest& request, TrackInputs& inputs, image::TrackLayout& layout,
               std::vector<std::string>& symbols) {
    layout = image::lay_out_track(track_files(inputs));
    if (const auto over = layout.over_reservation) {
        const TrackSource& source = inputs.sources[*over];
        const image::PlacedFile& file = layout.files[*over];
        return failed(Failure::cannot_place, !source.path.empty() ? source.path : "the ROM",
                      system::own_reason("its " + std::to_string(file.sectors) +
                                         " blocks are more than the " + std::to_string(file.room) +
                                         " reserved for it: " + std::string(larger_reservation)));
    }
    if (const auto past = layout.past_largest_disc) {
        const TrackSource& source = inputs.sources[*past];
        return past_largest_disc(!source.path.empty() ? source.path : "the ROM", layout.sectors);
    }
    if (!request.tables.empty()) {
        if (const Result named = track_symbols(request, symbols); !named.ok()) {
            return named;
        }
    }
    return {};
}

// Opens every table, its text made: the first outputs, named before the image.
Result open_tables(const TrackRequest& request, const TrackInputs& inputs,
                   const image::TrackLayout& layout, const std::vector<std::string>& symbols,
                   const OpeningFiles& opening, system::OutputSet& outputs,
                   std::vector<std::string>& texts) {
    const auto refused = track_inputs_refused(request, inputs, "table");
    for (const char* path : request.tables) {
        texts.push_back(
            track_table_text(*text::table_kind(path), request, symbols, layout, opening));
        if (const Result opened = work::open_output(outputs, path, refused, texts.back().size(),
                                                    system::Unchanged::kept);
            !opened.ok()) {
            return opened;
        }
    }
    return {};
}

// The depfile's text where the call asks for one: the image (where there is one) and the tables on
// every file the track is made of, the lists the call was read from too; empty where none is
// asked. The names of --table-in and of the opening are named as given, as a file is found by
// them, though each is the ROM or an added file.
Result depfile_text(const TrackRequest& request, std::string& text) {
    if (request.depfile == nullptr) {
        return {};
    }
    std::vector<std::string> targets;
    std::vector<std::string> prerequisites;
    if (!request.tables_only) {
        targets.emplace_back(request.image);
        prerequisites.emplace_back(request.rom);
        prerequisites.emplace_back(request.boot_area_file);
    }
    targets.insert(targets.end(), request.tables.begin(), request.tables.end());
    for (const AddedFile& file : request.added) {
        prerequisites.emplace_back(file.path);
    }
    prerequisites.insert(prerequisites.end(), request.tables_in.begin(), request.tables_in.end());
    for (const char* opening : {request.opening.sound, request.opening.picture}) {
        if (opening != nullptr) {
            prerequisites.emplace_back(opening);
        }
    }
    prerequisites.insert(prerequisites.end(), request.list_paths.begin(), request.list_paths.end());
    return work::depfile_text(request.depfile, targets, prerequisites, text);
}

// Opens the depfile after the tables, before the image, where the call asks for one.
Result open_depfile(const TrackRequest& request, const TrackInputs& inputs, const std::string& text,
                    system::OutputSet& outputs) {
    if (request.depfile == nullptr) {
        return {};
    }
    return work::open_output(outputs, request.depfile,
                             track_inputs_refused(request, inputs, "depfile"), text.size(),
                             system::Unchanged::kept);
}

// Writes each table's text into its output, the first of outputs, then the depfile's after them.
Result write_tables(const TrackRequest& request, system::OutputSet& outputs,
                    const std::vector<std::string>& texts, const std::string& depfile) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (const Result wrote = work::write_text(outputs[i], texts[i]); !wrote.ok()) {
            return wrote;
        }
    }
    if (request.depfile != nullptr) {
        return work::write_text(outputs[texts.size()], depfile);
    }
    return {};
}

// The image's size in bytes, 0 where no count of bytes holds it.
std::uint64_t track_bytes(const image::TrackLayout& layout) {
    return layout.sectors <= UINT64_MAX / image::block_size ? layout.sectors * image::block_size
                                                            : 0;
}

void warn_of_track(const TrackRequest& request, const TrackInputs& inputs,
                   const image::TrackLayout& layout, work::Warnings& warnings) {
    // The blocks past the ROM's are those of the first added file that takes any: an empty file
    // without a reservation takes none.
    std::optional<image::FollowingFile> following;
    for (std::size_t i = 1; i < layout.files.size() && !following; ++i) {
        if (layout.files[i].room > 0) {
            following = image::FollowingFile{layout.files[i].sector, request.added[i - 1].path};
        }
    }
    for (const auto& warning :
         image::boot_warnings(inputs.boot_area, track_bytes(layout), following)) {
        warnings.add(warning);
    }
    // A table filled where the boot loader does not load it is not in memory when the program
    // starts.
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        const TrackSource& source = inputs.sources[i];
        if (!source.area_offset || source.area.empty()) {
            continue;
        }
        const std::uint64_t start = layout.files[i].sector;
        const std::uint64_t byte = *source.area_offset;
        if (auto warning = image::table_area_warning(
                inputs.boot_area, {source.path, byte, start + byte / image::block_size,
                                   start + (byte + source.area.size() - 1) / image::block_size})) {
            warnings.add(*warning);
        }
    }
}

// The first bytes of a file as it stands, a boot area's worth at most; empty where there is no
// regular file to look at.
std::vector<std::uint8_t> first_bytes(const file_system::File& file) {
    std::vector<std::uint8_t> start(image::boot_area_size);
    std::size_t got = 0;
    if (file_system::read_at(file, 0, start, got).failed()) {
        got = 0;
    }
    start.resize(got);
    return start;
}

// A ROM that is a data track already, and an image's path with a file that is none, look like
// the two paths swapped: the file that would be lost is refused; with nothing to lose, a warning.
Result check_not_swapped(const TrackRequest& request, TrackInputs& inputs,
                         work::Warnings& warnings) {
    TrackSource& rom = inputs.sources.front();
    const auto held = rom.held_bytes();
    const std::vector<std::uint8_t> start =
        rom.held ? std::vector<std::uint8_t>(
                       held.begin(), held.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                        held.size(), image::boot_area_size)))
                 : first_bytes(rom.file);
    if (!image::looks_like_data_track(start)) {
        return {};
    }
    work::Source there;
    const bool lost = work::look_at_input(request.image, there).ok() &&
                      there.entry.kind == file_system::Kind::regular && there.entry.size > 0 &&
                      !image::looks_like_data_track(first_bytes(there.file));
    const std::string rom_name = text::shell_word(request.rom);
    const std::string image_name = text::shell_word(request.image);
    if (!lost) {
        warnings.add(rom_name + ", given as the ROM, is a data track already: are the ROM and "
                                "the image swapped?");
        return {};
    }
    return failed(Failure::cannot_create, request.image,
                  system::own_reason(rom_name + ", given as the ROM, is a data track, and " +
                                     image_name + " is none: the two look swapped, and " +
                                     image_name + " would be lost; to make an image of " +
                                     rom_name + " all the same, remove " + image_name +
                                     " first or name another image"));
}

// Opens the added files, reads whole those without a size, and places every file of the track:
// a file with a size is copied as it comes; a stream, and a file that says it is empty (as those
// in /proc do), is read whole before anything is opened to write (into memory, or past a size
// into a scratch file), so that its size is known to the layout and the warnings and a file that
// cannot be read is told of first. The files of the opening are found among them once they are
// laid out.
Result place_files(const TrackRequest& request, TrackInputs& inputs, image::TrackLayout& layout,
                   std::vector<std::string>& symbols, OpeningFiles& opening) {
    if (const Result opened = open_added_files(request, inputs); !opened.ok()) {
        return opened;
    }
    if (const Result read = read_unsized(inputs); !read.ok()) {
        return read;
    }
    if (const Result laid = lay_out(request, inputs, layout, symbols); !laid.ok()) {
        return laid;
    }
    return find_opening_files(request, inputs, layout, opening);
}

// In place, nothing may change before every byte is at hand: every source is read whole first,
// into memory or a scratch file.
Result hold_every_source(TrackInputs& inputs) {
    for (TrackSource& source : inputs.sources) {
        if (!source.held && !source.in_scratch_file) {
            if (const Result read = hold_whole(source, source.size); !read.ok()) {
                return read;
            }
        }
    }
    return {};
}

} // namespace

Result make_image(const TrackRequest& request, work::Warnings& warnings) {
    if (const Result kinds = work::check_table_kinds(request.tables); !kinds.ok()) {
        return kinds;
    }
    std::string depfile;
    if (const Result named = depfile_text(request, depfile); !named.ok()) {
        return named;
    }
    TrackInputs inputs;
    if (const Result read = read_rom_and_boot_area(request, inputs, warnings); !read.ok()) {
        return read;
    }
    image::TrackLayout layout;
    std::vector<std::string> symbols;
    OpeningFiles opening;
    if (const Result placed = place_files(request, inputs, layout, symbols, opening);
        !placed.ok()) {
        return placed;
    }
    if (const Result prepared = prepare_table_areas(request, inputs, layout); !prepared.ok()) {
        return prepared;
    }
    if (const Result filled = fill_opening_sound(opening, inputs); !filled.ok()) {
        return filled;
    }
    write_opening_fields(request, layout, opening, inputs.boot_area);
    warn_of_track(request, inputs, layout, warnings);
    if (const Result swapped = check_not_swapped(request, inputs, warnings); !swapped.ok()) {
        return swapped;
    }
    if (request.strict && warnings.count > 0) {
        return failed(Failure::stopped, {}, {});
    }
    system::OutputSet outputs(request.tables.size() + (request.depfile != nullptr ? 2 : 1));
    std::vector<std::string> texts;
    if (const Result opened =
            open_tables(request, inputs, layout, symbols, opening, outputs, texts);
        !opened.ok()) {
        return opened;
    }
    if (const Result opened = open_depfile(request, inputs, depfile, outputs); !opened.ok()) {
        return opened;
    }
    if (const Result opened =
            work::open_output(outputs, request.image,
                              track_inputs_refused(request, inputs, "image"), track_bytes(layout));
        !opened.ok()) {
        return opened;
    }
    system::OutputFile& image_file = outputs[outputs.size() - 1];
    if (image_file.writes_in_place()) {
        if (const Result read = hold_every_source(inputs); !read.ok()) {
            return read;
        }
    }
    if (const Result wrote = write_track(image_file, inputs, layout, request.lays_out_files());
        !wrote.ok()) {
        return wrote;
    }
    if (const Result wrote = write_tables(request, outputs, texts, depfile); !wrote.ok()) {
        return wrote;
    }
    // Every output is whole: the tables and the depfile take their names, the image last.
    return work::commit_outputs(outputs, warnings);
}

Result make_tables_alone(const TrackRequest& request, work::Warnings& warnings) {
    if (const Result kinds = work::check_table_kinds(request.tables); !kinds.ok()) {
        return kinds;
    }
    std::string depfile;
    if (const Result named = depfile_text(request, depfile); !named.ok()) {
        return named;
    }
    TrackInputs inputs;
    image::TrackLayout layout;
    std::vector<std::string> symbols;
    OpeningFiles opening;
    if (const Result placed = place_files(request, inputs, layout, symbols, opening);
        !placed.ok()) {
        return placed;
    }
    if (auto too_large = image::disc_size_warning(layout.sectors)) {
        warnings.add(std::move(*too_large));
    }
    if (request.strict && warnings.count > 0) {
        return failed(Failure::stopped, {}, {});
    }
    system::OutputSet outputs(request.tables.size() + (request.depfile != nullptr ? 1 : 0));
    std::vector<std::string> texts;
    if (const Result opened =
            open_tables(request, inputs, layout, symbols, opening, outputs, texts);
        !opened.ok()) {
        return opened;
    }
    if (const Result opened = open_depfile(request, inputs, depfile, outputs); !opened.ok()) {
        return opened;
    }
    if (const Result wrote = write_tables(request, outputs, texts, depfile); !wrote.ok()) {
        return wrote;
    }
    return work::commit_outputs(outputs, warnings);
}

bool writes_to_standard_output(const TrackRequest& request) {
    bool to_output = request.image != nullptr && file_system::is_standard_output(request.image);
    for (const char* table : request.tables) {
        to_output = to_output || file_system::is_standard_output(table);
    }
    return to_output ||
           (request.depfile != nullptr && file_system::is_standard_output(request.depfile));
}

} // namespace quarlow::track_making
