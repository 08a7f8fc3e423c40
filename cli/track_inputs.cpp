/*
 * Opens and measures what a track is made of, so that sizes are known before the layout is
 * computed. read_rom_and_boot_area puts the ROM first in the sources and fills the boot area;
 * open_added_files follows, since it takes an empty list to mean that no ROM was given. read_whole
 * replaces a source's stated size with the bytes it really had, so it has to run before
 * track_files passes the sizes on.
 */
#include "cli/track_inputs.hpp"

#include "image/boot_parameters.hpp"
#include "system/transfer.hpp"

#include <algorithm>
#include <string>

namespace quarlow {

namespace {

// Each step runs only if the one before it succeeded, so one check covers all three. No more than
// the area is asked for: a longer template passes without a warning, and a shorter one is padded.
// The identity is set only on success.
Result read_boot_area(const char* boot_area_file, file_system::File& file,
                      std::span<std::uint8_t, boot_area_size> area, file_system::Identity& identity,
                      Warnings& warnings) {
    std::size_t got = 0;
    file_system::Entry entry;
    Error error = file_system::describe(file, entry);
    if (!error.failed()) {
        error = file_system::read_up_to(file, area, got);
    }
    if (!error.failed()) {
        error = file_system::close(file);
    }
    if (error.failed()) {
        return failed(Failure::cannot_read, boot_area_file, error);
    }
    if (got < boot_area_size) {
        // A template shorter than the boot area leaves the rest of it zero.
        std::fill(area.begin() + static_cast<std::ptrdiff_t>(got), area.end(), std::uint8_t{0});
        warnings.add(std::string(boot_area_file) + " has " + std::to_string(got) +
                     " bytes, fewer than the " + std::to_string(boot_area_size) +
                     " of a boot area; the other " + std::to_string(boot_area_size - got) +
                     " bytes of the boot area are zero");
    }
    identity = entry.identity;
    return {};
}

Result open_source(const char* path, Source& source) {
    source.path = path;
    if (const Error error = file_system::open_for_reading(path, source.file); error.failed()) {
        return failed(Failure::not_found, path, error);
    }
    // The open file is described, not its path, so the size belongs to the file that will be read.
    if (const Error error = file_system::describe(source.file, source.entry); error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    // A file that says it is larger than any disc is refused before a byte of it is read.
    if (source.entry.kind == file_system::Kind::regular && source.entry.size > largest_disc_size) {
        return longer_than_any_disc(path);
    }
    source.size = source.entry.size;
    return {};
}

} // namespace

Result read_rom_and_boot_area(const Call& call, TrackInputs& inputs, Warnings& warnings) {
    Source& rom = inputs.sources.emplace_back();
    if (const Result opened = open_source(call.rom, rom); !opened.ok()) {
        return opened;
    }
    const char* boot_area_file = call.boot_area_file;
    file_system::File template_file;
    if (const Error error = file_system::open_for_reading(boot_area_file, template_file);
        error.failed()) {
        return failed(Failure::not_found, boot_area_file, error);
    }
    if (const Result read = read_boot_area(boot_area_file, template_file, inputs.boot_area,
                                           inputs.template_identity, warnings);
        !read.ok()) {
        return read;
    }
    // The parameters go in after the template is read, or its bytes would overwrite them.
    write_boot_parameters(inputs.boot_area, call.parameters);
    return {};
}

Result open_added_files(const Call& call, TrackInputs& inputs) {
    if (inputs.sources.empty()) {
        // No ROM: it fills its reservation.
        Source& rom = inputs.sources.emplace_back();
        // A reservation of 16 blocks gives 32768 bytes; without one the size is 0. The path stays
        // null and no file is opened.
        rom.size = call.rom_reserved.value_or(0) * block_size;
    }
    inputs.sources.front().reserved = call.rom_reserved;
    for (const AddedFile& added : call.added) {
        // This reference holds only until the next emplace_back, which may move the sources; it is
        // not kept past its turn of the loop.
        Source& source = inputs.sources.emplace_back();
        if (const Result opened = open_source(added.path, source); !opened.ok()) {
            return opened;
        }
        source.reserved = added.reserved;
    }
    return {};
}

Result read_whole(Source& source, std::uint64_t size_guess) {
    // The size is only a guess, so the limit is passed too, and a count above it shows a source
    // that went on too long.
    const auto read =
        transfer::read_to_end(source.file, source.whole, 0, size_guess, 0, largest_disc_size);
    if (read.failed()) {
        return failed(read.side == transfer::Side::memory ? Failure::no_memory
                                                          : Failure::cannot_read,
                      source.path, read.error);
    }
    if (read.bytes > largest_disc_size) {
        return longer_than_any_disc(source.path);
    }
    // held_bytes takes its length from size, so size must be the count read, not what the entry
    // said.
    source.size = read.bytes;
    source.held = true;
    if (const Error error = file_system::close(source.file); error.failed()) {
        return failed(Failure::cannot_read, source.path, error);
    }
    return {};
}

std::vector<TrackFile> track_files(const TrackInputs& inputs) {
    std::vector<TrackFile> files;
    for (const Source& source : inputs.sources) {
        // The order of the sources is kept, because write_track pairs files and places by index.
        files.push_back({source.size, source.reserved});
    }
    return files;
}

} // namespace quarlow
