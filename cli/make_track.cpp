#include "cli/make_track.hpp"

#include "cli/output_set.hpp"
#include "cli/shell_word.hpp"
#include "cli/table_areas.hpp"
#include "cli/track_image.hpp"
#include "cli/track_inputs.hpp"
#include "cli/track_tables.hpp"
#include "image/boot_checks.hpp"
#include "image/track_layout.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quarlow {

namespace {

constexpr std::string_view program_name = "quarlow";

// Reads whole the sources that have no size, so that their sizes are known before the layout.
Result read_unsized(TrackInputs& inputs) {
    for (Source& source : inputs.sources) {
        if (source.path != nullptr && !source.held && !source.sized()) {
            if (const Result read = read_whole(source, 0); !read.ok()) {
                return read;
            }
        }
    }
    return {};
}

// The layout, and the checks that stop a track that cannot be written or listed as asked.
Result lay_out(const Call& call, TrackInputs& inputs, TrackLayout& layout,
               std::vector<std::string>& symbols) {
    layout = lay_out_track(track_files(inputs));
    if (const auto over = layout.over_reservation) {
        const Source& source = inputs.sources[*over];
        const PlacedFile& file = layout.files[*over];
        return failed(Failure::cannot_place, source.path != nullptr ? source.path : "the ROM",
                      own_reason("its " + std::to_string(file.sectors) +
                                 " blocks are more than "
                                 "the " +
                                 std::to_string(file.room) + " reserved for it"));
    }
    if (!call.tables.empty()) {
        if (const Result named = track_symbols(call, symbols); !named.ok()) {
            return named;
        }
    }
    return {};
}

// What no output may be written into: every file the track is made from, and the lists the call
// was read from.
std::vector<Input> refused_inputs(const Call& call, const TrackInputs& inputs,
                                  const std::string& what) {
    std::vector<Input> refused;
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        const Source& source = inputs.sources[i];
        if (source.path == nullptr) {
            continue;
        }
        refused.push_back(input_at(source.path, source.entry.identity,
                                   i == 0 && what == "image"
                                       ? std::string("the image would go into its own ROM")
                                       : "the " + what + " would go into " + source.path +
                                             ", which it is made from"));
        if (i == 0 && !call.tables_only) {
            refused.push_back(input_at(call.boot_area_file, inputs.template_identity,
                                       "the " + what + " would go into " +
                                           std::string(call.boot_area_file) +
                                           ", which it is made from"));
        }
    }
    for (const file_system::Identity& list : call.lists) {
        refused.push_back(
            {list, "the " + what + " would go into a list the call was read from", {}, {}});
    }
    return refused;
}

// Opens every table, its text made: the first outputs, named before the image.
Result open_tables(const Call& call, const TrackInputs& inputs, const TrackLayout& layout,
                   const std::vector<std::string>& symbols, Outputs& outputs,
                   std::vector<std::string>& texts) {
    const auto refused = refused_inputs(call, inputs, "table");
    for (const char* path : call.tables) {
        texts.push_back(track_table_text(*table_kind(path), call, symbols, layout));
        if (const Result opened = outputs.open(path, refused, texts.back().size()); !opened.ok()) {
            return opened;
        }
    }
    return {};
}

// Writes each table's text into its output.
Result write_tables(std::span<Output> tables, const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const auto& text = texts[i];
        if (const Result wrote = write_output(
                tables[i], {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
            !wrote.ok()) {
            return wrote;
        }
    }
    return {};
}

// The image's size in bytes, 0 where no count of bytes holds it.
std::uint64_t track_bytes(const TrackLayout& layout) {
    return layout.sectors <= UINT64_MAX / block_size ? layout.sectors * block_size : 0;
}

void warn_of_track(const Call& call, const TrackInputs& inputs, const TrackLayout& layout,
                   Warnings& warnings) {
    // The blocks past the ROM's are those of the first added file that takes any: an empty file
    // without a reservation takes none.
    std::optional<FollowingFile> following;
    for (std::size_t i = 1; i < layout.files.size() && !following; ++i) {
        if (layout.files[i].room > 0) {
            following = FollowingFile{layout.files[i].sector, call.added[i - 1].path};
        }
    }
    for (const auto& warning : boot_warnings(inputs.boot_area, track_bytes(layout), following)) {
        warnings.add(warning);
    }
    // A table filled where the boot loader does not load it is not in memory when the program
    // starts.
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        const Source& source = inputs.sources[i];
        if (!source.area_offset || source.area.empty()) {
            continue;
        }
        const std::uint64_t start = layout.files[i].sector;
        const std::uint64_t byte = *source.area_offset;
        if (auto warning = table_area_warning(
                inputs.boot_area, {source.path, byte, start + byte / block_size,
                                   start + (byte + source.area.size() - 1) / block_size})) {
            warnings.add(*warning);
        }
    }
}

// The first bytes of a file as it stands, a boot area's worth at most; empty where there is no
// regular file to look at.
std::vector<std::uint8_t> first_bytes(const file_system::File& file) {
    std::vector<std::uint8_t> start(boot_area_size);
    std::size_t got = 0;
    if (file_system::read_at(file, 0, start, got).failed()) {
        got = 0;
    }
    start.resize(got);
    return start;
}

// A ROM that is a data track already, and an image's path with a file that is none, look like
// the two paths swapped: the file that would be lost is refused; with nothing to lose, a warning.
Result check_not_swapped(const Call& call, TrackInputs& inputs, Warnings& warnings) {
    Source& rom = inputs.sources.front();
    const auto held = rom.held_bytes();
    const std::vector<std::uint8_t> start =
        rom.held
            ? std::vector<std::uint8_t>(
                  held.begin(),
                  held.begin() + static_cast<std::ptrdiff_t>(std::min(held.size(), boot_area_size)))
            : first_bytes(rom.file);
    if (!looks_like_data_track(start)) {
        return {};
    }
    file_system::File image;
    file_system::Entry entry;
    const bool lost = !file_system::open_to_look(call.image, image).failed() &&
                      !file_system::describe(image, entry).failed() &&
                      entry.kind == file_system::Kind::regular && entry.size > 0 &&
                      !looks_like_data_track(first_bytes(image));
    const std::string rom_name = shell_word(call.rom);
    const std::string image_name = shell_word(call.image);
    if (!lost) {
        warnings.add(rom_name + ", given as the ROM, is a data track already: are the ROM and "
                                "the image swapped?");
        return {};
    }
    return failed(Failure::cannot_create, call.image,
                  own_reason(rom_name + ", given as the ROM, is a data track, and " + image_name +
                             " is none: the two look swapped, and " + image_name +
                             " would be lost; to make an image of " + rom_name +
                             " all the same, remove " + image_name +
                             " first or name another "
                             "image"));
}

// Opens the added files, reads whole those without a size, and places every file of the track:
// a file with a size is copied as it comes; a stream, and a file that says it is empty (as those
// in /proc do), is read whole before anything is opened to write, so that its size is known to
// the layout and the warnings and a file that cannot be read is told of first.
Result place_files(const Call& call, TrackInputs& inputs, TrackLayout& layout,
                   std::vector<std::string>& symbols) {
    if (const Result opened = open_added_files(call, inputs); !opened.ok()) {
        return opened;
    }
    if (const Result read = read_unsized(inputs); !read.ok()) {
        return read;
    }
    return lay_out(call, inputs, layout, symbols);
}

} // namespace

Result make_image(const Call& call, Warnings& warnings) {
    if (const Result kinds = check_table_kinds(call.tables); !kinds.ok()) {
        return kinds;
    }
    TrackInputs inputs;
    if (const Result read = read_rom_and_boot_area(call, inputs, warnings); !read.ok()) {
        return read;
    }
    TrackLayout layout;
    std::vector<std::string> symbols;
    if (const Result placed = place_files(call, inputs, layout, symbols); !placed.ok()) {
        return placed;
    }
    if (const Result prepared = prepare_table_areas(call, inputs, layout); !prepared.ok()) {
        return prepared;
    }
    warn_of_track(call, inputs, layout, warnings);
    if (const Result swapped = check_not_swapped(call, inputs, warnings); !swapped.ok()) {
        return swapped;
    }
    if (call.strict && warnings.count > 0) {
        return failed(Failure::stopped, {}, {});
    }
    Outputs outputs(program_name, call.tables.size() + 1);
    std::vector<std::string> texts;
    if (const Result opened = open_tables(call, inputs, layout, symbols, outputs, texts);
        !opened.ok()) {
        return opened;
    }
    if (const Result opened =
            outputs.open(call.image, refused_inputs(call, inputs, "image"), track_bytes(layout));
        !opened.ok()) {
        return opened;
    }
    Output& image = outputs.all().back();
    // In place, nothing may change before every byte is at hand.
    if (image.file->writes_in_place()) {
        for (Source& source : inputs.sources) {
            if (!source.held) {
                if (const Result read = read_whole(source, source.size); !read.ok()) {
                    return read;
                }
            }
        }
    }
    if (const Result wrote = write_track(image, inputs, layout, call.lays_out_files());
        !wrote.ok()) {
        return wrote;
    }
    if (const Result wrote = write_tables(outputs.all().first(texts.size()), texts); !wrote.ok()) {
        return wrote;
    }
    // Every output is whole: the tables take their names, the image last.
    return outputs.commit();
}

Result make_tables_alone(const Call& call, Warnings& warnings) {
    if (const Result kinds = check_table_kinds(call.tables); !kinds.ok()) {
        return kinds;
    }
    TrackInputs inputs;
    TrackLayout layout;
    std::vector<std::string> symbols;
    if (const Result placed = place_files(call, inputs, layout, symbols); !placed.ok()) {
        return placed;
    }
    if (auto too_large = disc_size_warning(layout.sectors)) {
        warnings.add(std::move(*too_large));
    }
    if (call.strict && warnings.count > 0) {
        return failed(Failure::stopped, {}, {});
    }
    Outputs outputs(program_name, call.tables.size());
    std::vector<std::string> texts;
    if (const Result opened = open_tables(call, inputs, layout, symbols, outputs, texts);
        !opened.ok()) {
        return opened;
    }
    if (const Result wrote = write_tables(outputs.all(), texts); !wrote.ok()) {
        return wrote;
    }
    return outputs.commit();
}

} // namespace quarlow
