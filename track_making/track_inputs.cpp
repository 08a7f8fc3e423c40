/*
 * Opens the ROM, the boot-area template and the added files and gathers them in one TrackInputs,
 * where the ROM is sources[0] and the added files follow in the request's order.
 * read_rom_and_boot_area has to run before open_added_files, which takes an empty list to mean a
 * call without a ROM and puts a source with no path in its place. hold_whole replaces the size an
 * entry gave with the count of bytes read, so track_files reports the sizes as they stand when it
 * is called. find_named_source and track_inputs_refused go through the same sources and pass over
 * one whose path is empty.
 */
#include "track_making/track_inputs.hpp"

#include "image/boot_parameters.hpp"
#include "system/path.hpp"

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

namespace quarlow::track_making {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

Result read_boot_area(work::Source& boot_area_template,
                      std::span<std::uint8_t, image::boot_area_size> area,
                      work::Warnings& warnings) {
    const std::string& path = boot_area_template.path;
    std::size_t got = 0;
    system::Error error = file_system::read_up_to(boot_area_template.file, area, got);
    if (!error.failed()) {
        // Closed only after a read that worked, so that the read's error is the one reported and a
        // failed close still counts as a failure to read.
        error = file_system::close(boot_area_template.file);
    }
    if (error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    if (got < image::boot_area_size) {
        // A template shorter than the boot area leaves the rest of it zero.
        std::fill(area.begin() + static_cast<std::ptrdiff_t>(got), area.end(), std::uint8_t{0});
        warnings.add(path + " has " + std::to_string(got) + " bytes, fewer than the " +
                     std::to_string(image::boot_area_size) + " of a boot area; the other " +
                     std::to_string(image::boot_area_size - got) +
                     " bytes of the boot area are zero");
    }
    return {};
}

// The template that a call without --ipl does not find: where it was looked for, and how to name
// another.
Result not_in_working_folder(Result missing) {
    std::string folder;
    // A working folder that can't be named costs the message its last words, not the failure
    // itself.
    const bool known = !file_system::current_folder(folder).failed();
    missing.reason = system::own_reason(
        system::reason_text(missing.reason) +
        ": without --ipl FILE, the boot-area template is read from the working folder" +
        (known ? ", " + folder : std::string()));
    return missing;
}

Result open_track_file(const char* path, TrackSource& source) {
    if (const Result opened = work::open_input(path, source); !opened.ok()) {
        return opened;
    }
    // A file that says it is larger than any disc is refused before a byte of it is read.
    if (source.entry.kind == file_system::Kind::regular &&
        source.entry.size > image::largest_disc_size) {
        return work::longer_than_any_disc(path);
    }
    // Provisional for a source that is not sized(), such as a pipe: hold_whole puts the count of
    // its bytes here once they are read.
    source.size = source.entry.size;
    return {};
}

// Whether path and the source's path name one file by their names: one folder, and names that are
// one there (the same but for case, where it ignores case). exfat-fuse gives each case of a name
// an identity of its own.
bool one_name(const char* path, const TrackSource& source) {
    file_system::Folder folder;
    std::string name;
    file_system::Identity identity;
    file_system::Identity source_folder;
    // The steps stop at the first that fails, and a failure counts as "not one name", not as an
    // error. The folders are compared by identity, so two spellings of one folder still match.
    return !file_system::open_folder_of(path, folder, name).failed() &&
           !file_system::identify(folder, identity).failed() &&
           !file_system::folder_identity(source.path, source_folder).failed() &&
           identity == source_folder &&
           file_system::same_name(folder, name,
                                  source.path.substr(system::path::folder_length(source.path)));
}

} // namespace

Result read_rom_and_boot_area(const TrackRequest& request, TrackInputs& inputs,
                              work::Warnings& warnings) {
    TrackSource& rom = inputs.sources.emplace_back();
    if (const Result opened = open_track_file(request.rom, rom); !opened.ok()) {
        return opened;
    }
    if (Result opened = work::open_input(request.boot_area_file, inputs.boot_area_template);
        !opened.ok()) {
        // Only a template missing under the default name gets the longer reason; other errors, and
        // a missing file of another name, keep the reason they came with.
        return opened.reason.number == ENOENT &&
                       std::string_view(request.boot_area_file) == default_boot_area_file
                   ? not_in_working_folder(std::move(opened))
                   : opened;
    }
    if (const Result read = read_boot_area(inputs.boot_area_template, inputs.boot_area, warnings);
        !read.ok()) {
        return read;
    }
    // This has to follow the read, which fills the whole area and would overwrite the parameters.
    // They go into the copy in memory, not into the template.
    image::write_boot_parameters(inputs.boot_area, request.parameters);
    return {};
}

Result open_added_files(const TrackRequest& request, TrackInputs& inputs) {
    if (inputs.sources.empty()) {
        // No ROM: it fills its reservation.
        TrackSource& rom = inputs.sources.emplace_back();
        // A reservation of 16 blocks makes the ROM 16 * block_size bytes long; without a
        // reservation it is 0 bytes long.
        rom.size = request.rom_reserved.value_or(0) * image::block_size;
    }
    inputs.sources.front().reserved = request.rom_reserved;
    for (const AddedFile& added : request.added) {
        // The reference is taken anew for each file, as the next emplace_back may move the
        // elements of the vector.
        TrackSource& source = inputs.sources.emplace_back();
        if (const Result opened = open_track_file(added.path, source); !opened.ok()) {
            return opened;
        }
        source.reserved = added.reserved;
    }
    return {};
}

Result hold_whole(TrackSource& source, std::uint64_t size_guess) {
    work::Kept kept = work::Kept::in_memory;
    Result read = work::read_whole(source, source.whole, size_guess, source.size, kept);
    // kept starts as in_memory, so a read that failed early would pass for held if read.ok() were
    // not tested as well. After a failure both flags are false.
    source.held = read.ok() && kept == work::Kept::in_memory;
    source.in_scratch_file = read.ok() && kept == work::Kept::in_scratch_file;
    return read;
}

std::vector<image::TrackFile> track_files(const TrackInputs& inputs) {
    std::vector<image::TrackFile> files;
    for (const TrackSource& source : inputs.sources) {
        files.push_back({source.size, source.reserved});
    }
    return files;
}

// Goes through all the sources once for each way of matching, the strictest first. If a.bin and
// b.bin are links to one file, the path b.bin finds b.bin by its words, where the search by
// identity would have stopped at a.bin.
Result find_named_source(const char* path, const TrackInputs& inputs,
                         std::optional<std::size_t>& found) {
    found.reset();
    const auto given = [&](std::size_t i) { return !inputs.sources[i].path.empty(); };
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        if (given(i) && inputs.sources[i].path == path) {
            found = i;
            return {};
        }
    }
    work::Source named;
    // A path that does not open ends the search here, so the comparison of names below is made
    // only for a path that opens.
    if (const Result opened = work::open_input(path, named); !opened.ok()) {
        return opened;
    }
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        if (given(i) && inputs.sources[i].entry.identity == named.entry.identity) {
            found = i;
            return {};
        }
    }
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        if (given(i) && one_name(path, inputs.sources[i])) {
            found = i;
            return {};
        }
    }
    // Success with found empty: the path opens but is none of the sources, which the caller has to
    // tell apart from a match.
    return {};
}

std::vector<system::Input> track_inputs_refused(const TrackRequest& request,
                                                const TrackInputs& inputs, std::string_view what) {
    std::vector<const work::Source*> sources;
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        if (inputs.sources[i].path.empty()) {
            continue;
        }
        sources.push_back(&inputs.sources[i]);
        // The template was opened only along with a ROM, so it is listed right after the ROM and
        // left out for the tables alone.
        if (i == 0 && !request.tables_only) {
            sources.push_back(&inputs.boot_area_template);
        }
    }
    std::vector<system::Input> refused = work::refused_inputs(what, sources);
    // The ROM, where it has a path, was pushed first and refused_inputs keeps the order, so the
    // front entry is the ROM's.
    if (what == "image" && !inputs.sources.front().path.empty()) {
        refused.front().refusal = "the image would go into its own ROM";
    }
    for (const file_system::Identity& list : request.lists) {
        refused.push_back(
            {list,
             "the " + std::string(what) + " would go into a list the call was read from",
             {},
             {}});
    }
    return refused;
}

} // namespace quarlow::track_making
