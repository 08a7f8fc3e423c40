#include "disc_reading/read_image.hpp"

#include "disc_reading/data_track_reader.hpp"
#include "image/boot_parameters.hpp"

#include <algorithm>

namespace quarlow::disc_reading {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

// The first QRLTABLE area in the blocks the boot loader loads.
Result find_table_area(const DataTrackReader& reader, ImageReading& reading) {
    const image::BootRecord record = image::read_boot_parameters(reading.boot_area);
    const std::uint64_t first = record.FirstBlock;
    const std::uint64_t end =
        std::min<std::uint64_t>(first + record.Parameters.BlockToLoad, reader.place().sectors);
    std::vector<std::uint8_t> loaded;
    for (std::uint64_t block = first; block < end; ++block) {
        Blocks one;
        if (const Result read = reader.read_blocks(block, 1, one); !read.ok()) {
            return read;
        }
        const auto data = one.user_data(0);
        if (!data) {
            break;
        }
        loaded.insert(loaded.end(), data->begin(), data->end());
    }
    image::TableMarkFinder finder;
    finder.add(loaded);
    if (!finder.marks().empty()) {
        const std::uint64_t at = finder.marks().front();
        reading.table = FoundTableArea{first + at / image::block_size, at % image::block_size,
                                       image::read_table_area(std::span(loaded).subspan(at))};
    }
    return {};
}

// How many of the data track's last blocks in its file hold zeros alone, up to the last that does
// not: the padding and post-gap a disc's layout puts after an image's blocks. The two blocks of
// the boot area are the image's own, whatever they hold.
Result count_zero_blocks(const DataTrackReader& reader, std::uint64_t& zeros) {
    constexpr std::uint64_t piece = 64;
    zeros = 0;
    std::uint64_t end = reader.place().sectors;
    while (end > 2) {
        const std::uint64_t first = std::max<std::uint64_t>(2, end > piece ? end - piece : 0);
        Blocks blocks;
        if (const Result read = reader.read_blocks(first, end - first, blocks); !read.ok()) {
            return read;
        }
        for (std::uint64_t n = end; n > first; --n) {
            const auto data = blocks.user_data(n - 1 - first);
            if (!data || std::ranges::any_of(*data, [](std::uint8_t b) { return b != 0; })) {
                return {};
            }
            ++zeros;
        }
        end = first;
    }
    return {};
}

// The boot area of a disc's data track: the user data of its first two blocks.
Result read_boot_area(const DataTrackReader& reader, ImageReading& reading) {
    const std::string& path = reader.track_source().path;
    Blocks two;
    if (const Result read = reader.read_blocks(0, 2, two); !read.ok()) {
        return read;
    }
    if (two.count() < 2) {
        return failed(Failure::cannot_read, path,
                      system::own_reason("it ends before the data track's second block"));
    }
    for (std::size_t i = 0; i < 2; ++i) {
        const auto data = two.user_data(i);
        if (!data) {
            return failed(Failure::cannot_read, path,
                          system::own_reason("its data track holds no Mode 1 sector at byte " +
                                             std::to_string(reader.place().offset +
                                                            i * reader.place().sector_size())));
        }
        std::ranges::copy(*data, reading.boot_area.begin() +
                                     static_cast<std::ptrdiff_t>(i * image::block_size));
    }
    return {};
}

// A disc's data track, or a track file of raw sectors read alone. The same disc gives the same
// report in every layout: the image's own blocks, and beside them the pregap and the zeros after
// them, stored in the file or named by the container.
Result read_track(DataTrackReader& reader, ImageReading& reading) {
    if (const Result read = read_boot_area(reader, reading); !read.ok()) {
        return read;
    }
    if (const Result found = find_table_area(reader, reading); !found.ok()) {
        return found;
    }
    std::uint64_t zeros = 0;
    if (const Result counted = count_zero_blocks(reader, zeros); !counted.ok()) {
        return counted;
    }
    if (const Result closed = reader.close(); !closed.ok()) {
        return closed;
    }
    reading.size = (reader.place().sectors - zeros) * image::block_size;
    reading.track = reader.place();
    reading.track->zeros_after += zeros;
    return {};
}

// The size of what is read as a stream, got bytes of it read already: read to its end, or to
// past any disc's size.
Result read_to_end(const work::Source& source, std::size_t got, ImageReading& reading) {
    reading.size = got;
    std::array<std::uint8_t, 1 << 16> rest;
    std::size_t more = rest.size();
    while (more == rest.size()) {
        if (const system::Error failure = file_system::read_up_to(source.file, rest, more);
            failure.failed()) {
            return failed(Failure::cannot_read, source.path, failure);
        }
        reading.size += more;
        if (reading.size > image::largest_disc_size) {
            return failed(Failure::endless, source.path,
                          system::own_reason("it goes on past the " +
                                             std::to_string(image::largest_disc_blocks) +
                                             " blocks of the largest disc"));
        }
    }
    return {};
}

// A data image: its size a regular file's, unless more was read than the system says, or a
// stream's, read to its end; its table area where its blocks can be read again.
Result read_data_image(DataTrackReader& reader, ImageReading& reading) {
    const work::Source& source = reader.source();
    const file_system::Entry& entry = source.entry;
    const std::size_t got = reader.start().size();
    std::ranges::copy(reader.start(), reading.boot_area.begin());
    const bool regular = entry.kind == file_system::Kind::regular;
    reading.size = entry.size;
    if (!regular || got > entry.size) {
        if (const Result read = read_to_end(source, got, reading); !read.ok()) {
            return read;
        }
    }
    if (regular && got == image::boot_area_size && reading.size == entry.size) {
        if (const Result found = find_table_area(reader, reading); !found.ok()) {
            return found;
        }
    }
    if (const Result closed = reader.close(); !closed.ok()) {
        return closed;
    }
    if (got < image::boot_area_size) {
        return failed(Failure::too_short, source.path,
                      system::own_reason(got == 0 ? "it is empty" : "it ends early"));
    }
    return {};
}

} // namespace

Result read_image(const std::string& path, ImageReading& reading) {
    reading.path = path;
    DataTrackReader reader;
    if (const Result opened = reader.open(path); !opened.ok()) {
        return opened;
    }
    switch (reader.container()) {
    case Container::chd:
        return failed(Failure::compressed, path,
                      system::own_reason("a CHD holds its tracks compressed"));
    case Container::image:
        return read_data_image(reader, reading);
    case Container::raw_track:
    case Container::cue_sheet:
    case Container::toc:
        break;
    }
    return read_track(reader, reading);
}

} // namespace quarlow::disc_reading
