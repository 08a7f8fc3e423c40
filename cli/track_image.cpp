/*
 * Writes a data track in one forward pass: the boot area, then each source followed by zeros to
 * the end of its blocks. write_source sends a held file from memory and streams any other through
 * copy_source. Nothing here seeks, so a piece of the wrong length would shift all that follows it.
 * The first failure is returned at once.
 */
#include "cli/track_image.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace quarlow {

namespace {

constexpr std::size_t zeros_size = std::size_t{64} << 10;

Result write_zeros(Output& image, std::uint64_t count) {
    static constexpr std::array<std::uint8_t, zeros_size> zeros{};
    while (count > 0) {
        // 100000 zeros go out as 65536 and then 34464; the minimum is taken in 64 bits, so a large
        // count is not cut before it is compared.
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(count, zeros_size));
        if (const Result wrote = write_output(image, std::span(zeros).first(piece)); !wrote.ok()) {
            return wrote;
        }
        count -= piece;
    }
    return {};
}

// The side that failed picks the path to name: the image for a write, the source for a read or for
// want of memory. Side none gives success, so callers ask failed() first.
Result failed_copy(const transfer::Transfer& transfer, const Source& source, const Output& image) {
    switch (transfer.side) {
    case transfer::Side::none:
        break;
    case transfer::Side::reading:
        return failed(Failure::cannot_read, source.path, transfer.error);
    case transfer::Side::writing:
        return failed(Failure::cannot_write, image.path, transfer.error);
    case transfer::Side::memory:
        return failed(Failure::no_memory, source.path, transfer.error);
    }
    return {};
}

// A streamed file: up to its table area, the area as filled, then the rest, to its end or one byte
// past the largest disc, where a file that grows as it is copied is refused; copied counts the
// bytes taken from it.
Result copy_source(Output& image, Source& source, std::uint64_t& copied) {
    copied = 0;
    if (source.area_offset) {
        const auto before = image.file->write_part_from(source.file, *source.area_offset);
        copied += before.bytes;
        if (before.failed()) {
            return failed_copy(before, source, image);
        }
        // The file's own area, zeros as it was found, is read past.
        std::vector<std::uint8_t> own(source.area.size());
        std::size_t got = 0;
        if (const Error error = file_system::read_up_to(source.file, own, got); error.failed()) {
            return failed(Failure::cannot_read, source.path, error);
        }
        copied += got;
        // A file that ends early is no failure here: the short count goes back, and write_source
        // refuses it where the layout matters.
        if (before.bytes < *source.area_offset || got < own.size()) {
            return {};
        }
        if (const Result wrote = write_output(image, source.area); !wrote.ok()) {
            return wrote;
        }
    }
    // With 4096 bytes copied the limit is 921600001 - 4096 = 921595905; the min keeps the unsigned
    // subtraction from wrapping.
    const auto rest = image.file->write_part_from(
        source.file, largest_disc_size + 1 - std::min(copied, largest_disc_size));
    copied += rest.bytes;
    if (rest.failed()) {
        return failed_copy(rest, source, image);
    }
    if (copied > largest_disc_size) {
        return longer_than_any_disc(source.path);
    }
    return {};
}

Result write_source(Output& image, Source& source, const PlacedFile& place, bool layout_matters) {
    std::uint64_t bytes = 0;
    if (source.held) {
        const auto held = source.held_bytes();
        if (source.area_offset) {
            // The area must lie within the held bytes, which it overwrites in memory.
            std::ranges::copy(source.area,
                              held.begin() + static_cast<std::ptrdiff_t>(*source.area_offset));
        }
        if (const Result wrote = write_output(image, held); !wrote.ok()) {
            return wrote;
        }
        bytes = source.size;
    } else {
        if (const Result copied = copy_source(image, source, bytes); !copied.ok()) {
            return copied;
        }
        if (const Error error = file_system::close(source.file); error.failed()) {
            return failed(Failure::cannot_read, source.path, error);
        }
    }
    if (bytes != place.bytes && layout_matters) {
        return failed(
            Failure::cannot_read, source.path,
            own_reason("it changed while the image was made: " + std::to_string(place.bytes) +
                       " bytes, then " + std::to_string(bytes)));
    }
    // 5000 bytes without a reservation take 3 blocks, 6144 bytes, so 1144 zeros follow. The
    // subtraction is unsigned, so a reserved room must cover the bytes written.
    const std::uint64_t blocks = source.reserved ? place.room : blocks_of(bytes);
    return write_zeros(image, blocks * block_size - bytes);
}

} // namespace

Result write_track(Output& image, TrackInputs& inputs, const TrackLayout& layout,
                   bool layout_matters) {
    if (const Result wrote = write_output(image, inputs.boot_area); !wrote.ok()) {
        return wrote;
    }
    // The layout must list the same files in the same order, as track_files gives them.
    for (std::size_t i = 0; i < inputs.sources.size(); ++i) {
        if (const Result wrote =
                write_source(image, inputs.sources[i], layout.files[i], layout_matters);
            !wrote.ok()) {
            return wrote;
        }
    }
    return {};
}

} // namespace quarlow
