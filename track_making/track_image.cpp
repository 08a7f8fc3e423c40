/*
 * Writes a track from front to back: the boot area, then each source with what fills its last
 * block or its reservation. Nothing seeks, so a file lands on its sector only if those before it
 * took the blocks the layout gave them; where that matters, lengths are held against the layout
 * again as they are written. write_source writes held bytes at once and streams others through
 * copy_source. The boot area, table areas and the sound's fill have to be ready in the inputs
 * beforehand.
 */
#include "track_making/track_image.hpp"

#include "work/outputs.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace quarlow::track_making {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

constexpr std::size_t zeros_size = std::size_t{64} << 10;

Result write_zeros(system::OutputFile& output, std::uint64_t count) {
    static constexpr std::array<std::uint8_t, zeros_size> zeros{};
    while (count > 0) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros_size));
        if (const Result wrote = work::write_output(output, std::span(zeros).first(piece));
            !wrote.ok()) {
            return wrote;
        }
        count -= piece;
    }
    return {};
}

// The side that failed decides whose path is named. Side none comes back as success, so callers
// ask failed() first.
Result failed_copy(const system::transfer::Transfer& transfer, const TrackSource& source,
                   const system::OutputFile& output) {
    switch (transfer.side) {
    case system::transfer::Side::none:
        break;
    case system::transfer::Side::reading:
        return failed(Failure::cannot_read, source.path, transfer.error);
    case system::transfer::Side::writing:
        return failed(Failure::cannot_write, output.path(), transfer.error);
    case system::transfer::Side::memory:
        return failed(Failure::no_memory, source.path, transfer.error);
    }
    return {};
}

// A streamed file: up to its table area, the area as filled, then the rest, to its end or one byte
// past the largest disc, where a file that grows as it is copied is refused, as it is where it
// passes most, the room the disc has left for it; copied counts the bytes taken from it.
Result copy_source(system::OutputFile& output, TrackSource& source, std::uint64_t most,
                   std::uint64_t& copied) {
    copied = 0;
    if (source.area_offset) {
        // The steps share the file's position: this one has to stop at the area, where the next
        // read goes on.
        const auto before = output.write_part_from(source.file, *source.area_offset);
        copied += before.bytes;
        if (before.failed()) {
            return failed_copy(before, source, output);
        }
        // The file's own area, zeros as it was found, is read past.
        std::vector<std::uint8_t> own(source.area.size());
        std::size_t got = 0;
        if (const system::Error error = file_system::read_up_to(source.file, own, got);
            error.failed()) {
            return failed(Failure::cannot_read, source.path, error);
        }
        copied += got;
        // The file ended before or inside its area: the short count goes back as success, for
        // write_source to hold against the layout.
        if (before.bytes < *source.area_offset || got < own.size()) {
            return {};
        }
        if (const Result wrote = work::write_output(output, source.area); !wrote.ok()) {
            return wrote;
        }
    }
    // The extra byte tells a file that just fills the largest disc from a longer one; the min
    // keeps the unsigned difference from wrapping.
    const auto rest = output.write_part_from(
        source.file, image::largest_disc_size + 1 - std::min(copied, image::largest_disc_size));
    copied += rest.bytes;
    if (rest.failed()) {
        return failed_copy(rest, source, output);
    }
    if (copied > image::largest_disc_size) {
        return work::longer_than_any_disc(source.path);
    }
    if (copied > most) {
        return past_largest_disc(source.path, std::nullopt);
    }
    return {};
}

Result write_source(system::OutputFile& output, TrackSource& source, const image::PlacedFile& place,
                    bool layout_matters) {
    std::uint64_t bytes = 0;
    if (source.held) {
        const auto held = source.held_bytes();
        if (source.area_offset) {
            // The area goes into the held bytes themselves, so the source no longer has the file
            // as it was read.
            std::ranges::copy(source.area,
                              held.begin() + static_cast<std::ptrdiff_t>(*source.area_offset));
        }
        if (const Result wrote = work::write_output(output, held); !wrote.ok()) {
            return wrote;
        }
        bytes = source.size;
    } else {
        // The disc's room from the file's first block on.
        const std::uint64_t room =
            (image::largest_disc_blocks - std::min(place.sector, image::largest_disc_blocks)) *
            image::block_size;
        // A place at or past the disc's end gives a room of 0, not a difference that has wrapped.
        if (const Result copied = copy_source(output, source, room, bytes); !copied.ok()) {
            return copied;
        }
        if (const system::Error error = file_system::close(source.file); error.failed()) {
            return failed(Failure::cannot_read, source.path, error);
        }
    }
    // The sectors of the files after this one follow from its length, so another length would put
    // them wrong; where the layout does not matter, the length found is taken as it is.
    if (bytes != place.bytes && layout_matters) {
        return failed(Failure::cannot_read, source.path,
                      system::own_reason(
                          "it changed while the image was made: " + std::to_string(place.bytes) +
                          " bytes, then " + std::to_string(bytes)));
    }
    // A reserved source takes its whole room. Another takes what its bytes need: with 2048-byte
    // blocks, 5000 bytes take 3 and leave a rest of 1144.
    const std::uint64_t blocks = source.reserved ? place.room : image::blocks_of(bytes);
    const std::uint64_t rest = blocks * image::block_size - bytes;
    // A source without a fill has size 0 here and is followed by zeros alone.
    const auto filled = static_cast<std::size_t>(std::min<std::uint64_t>(rest, source.fill.size()));
    if (filled > 0) {
        if (const Result wrote = work::write_output(output, std::span(source.fill).first(filled));
            !wrote.ok()) {
            return wrote;
        }
    }
    return write_zeros(output, rest - filled);
}

} // namespace

// The track's blocks are given where the total is known; a file found too long during its copy has
// no final length yet, so that wording goes without a total.
Result past_largest_disc(std::string subject, std::optional<std::uint64_t> track_blocks) {
    const std::string largest = std::to_string(image::largest_disc_blocks);
    return failed(
        Failure::cannot_place, std::move(subject),
        system::own_reason(track_blocks
                               ? "with it the track takes " + std::to_string(*track_blocks) +
                                     " blocks, more than the " + largest + " of the largest disc"
                               : "it grew while it was copied, and with it the track takes "
                                 "more than the " +
                                     largest + " blocks of the largest disc"));
}

// Sources and layout.files run in step, the ROM first. It serves once for the same inputs, as
// streamed files are read from where they stand and then closed.
Result write_track(system::OutputFile& output, TrackInputs& inputs,
                   const image::TrackLayout& layout, bool layout_matters) {
    if (const Result wrote = work::write_output(output, inputs.boot_area); !wrote.ok()) {
        return wrote;
    }
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        if (const Result wrote =
                write_source(output, inputs.sources[i], layout.files[i], layout_matters);
            !wrote.ok()) {
            return wrote;
        }
    }
    return {};
}

} // namespace quarlow::track_making
