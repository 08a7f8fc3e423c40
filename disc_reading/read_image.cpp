#include "disc_reading/read_image.hpp"

#include "disc_reading/data_track_reader.hpp"
#include "image/boot_parameters.hpp"
#include "system/path.hpp"
#include "work/inputs.hpp"

#include <algorithm>

namespace quarlow::disc_reading {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

// The user data of up to count of the track's blocks from first on, after data; how many blocks
// it holds, fewer where the track's file ends or a sector is no Mode 1 sector.
Result read_user_data(const DataTrackReader& reader, std::uint64_t first, std::uint64_t count,
                      std::vector<std::uint8_t>& data, std::uint64_t& blocks) {
    const std::uint64_t sectors = reader.place().sectors;
    count = first < sectors ? std::min(count, sectors - first) : 0;
    Blocks read;
    if (const Result result = reader.read_blocks(first, static_cast<std::size_t>(count), read);
        !result.ok()) {
        return result;
    }
    for (blocks = 0; blocks < count; ++blocks) {
        const auto user = read.user_data(static_cast<std::size_t>(blocks));
        if (!user) {
            break;
        }
        data.insert(data.end(), user->begin(), user->end());
    }
    return {};
}

// The first QRLTABLE area in the ROM's blocks and those after them, from block 2 on, up to the
// track's end or a sector that is no Mode 1 sector.
Result find_table_area(const DataTrackReader& reader, ImageReading& reading) {
    constexpr std::uint64_t piece = 64; // blocks read at once
    std::vector<std::uint8_t> data;
    image::TableMarkFinder finder;
    for (std::uint64_t block = image::first_block;
         finder.marks().empty() && block < reader.place().sectors;) {
        std::uint64_t blocks = 0;
        data.clear();
        if (const Result read = read_user_data(reader, block, piece, data, blocks); !read.ok()) {
            return read;
        }
        finder.add(data);
        if (blocks < piece) {
            break;
        }
        block += blocks;
    }
    if (finder.marks().empty()) {
        return {};
    }
    // The area's bytes from its mark on, as many as the largest area takes: two blocks at most.
    const std::uint64_t at = finder.marks().front();
    const std::uint64_t block = image::first_block + at / image::block_size;
    const std::uint64_t offset = at % image::block_size;
    static_assert(image::table_area_size(image::table_area_most_entries) <= image::block_size + 1);
    std::uint64_t blocks = 0;
    data.clear();
    if (const Result read = read_user_data(reader, block, 2, data, blocks); !read.ok()) {
        return read;
    }
    reading.table = FoundTableArea{
        block, offset,
        image::read_table_area(std::span(data).subspan(static_cast<std::size_t>(offset)))};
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
            return work::longer_than_any_disc(source.path);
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

// The first of rebuilt.iso, rebuilt-2.iso, ... that is neither the image's own name, wherever it
// lies, nor a name that something has in the working folder.
std::string rebuilt_name(const std::string& path) {
    const std::string own = path.substr(system::path::folder_length(path));
    std::string name = "rebuilt.iso";
    for (unsigned n = 2; name == own || work::something_at(name); ++n) {
        name = "rebuilt-" + std::to_string(n) + ".iso";
    }
    return name;
}

} // namespace

Result read_image(const std::string& path, ImageReading& reading) {
    reading.path = path;
    reading.rebuilt = rebuilt_name(path);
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
