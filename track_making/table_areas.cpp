/*
 * Finds the one marked table area in a file and builds its filled form in memory beside the file's
 * source. prepare_table_areas makes sure the added files' places fit a table entry, then takes the
 * paths the call gives to fill_area, which searches, reads, checks and fills. The result,
 * area_offset and area, is what the image writer lays over the file's bytes and what the opening
 * sound's fill reads, so this runs before both, and after the layout, whose sectors go into the
 * table.
 */
#include "track_making/table_areas.hpp"

#include "image/table_area.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace quarlow::track_making {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

// The piece a file is read in while its mark is looked for.
constexpr std::size_t search_piece_size = std::size_t{128} << 10;

std::string at_byte(std::uint64_t offset) {
    return "its QRLTABLE area at byte " + std::to_string(offset);
}

// The offsets of every mark in the source's bytes.
Result find_marks(TrackSource& source, std::vector<std::uint64_t>& marks) {
    image::TableMarkFinder finder;
    if (source.held) {
        finder.add(source.held_bytes());
    } else {
        system::Buffer piece;
        if (const system::Error error = piece.allocate(search_piece_size); error.failed()) {
            return failed(Failure::no_memory, source.path, error);
        }
        for (std::uint64_t offset = 0; offset < source.size;) {
            std::size_t got = 0;
            // Reading stops at the size taken earlier: 300000 bytes come in as 131072, 131072 and
            // 37856.
            const auto room = piece.bytes().first(static_cast<std::size_t>(
                std::min<std::uint64_t>(search_piece_size, source.size - offset)));
            if (const system::Error error = file_system::read_at(source.file, offset, room, got);
                error.failed()) {
                return failed(Failure::cannot_read, source.path, error);
            }
            // The file has become shorter; without the break the offset would stand still and the
            // loop would not end.
            if (got == 0) {
                break;
            }
            // Pieces do not overlap, so a mark split between two is left to the finder, which has
            // to get the bytes in order and without gaps.
            finder.add(room.first(got));
            offset += got;
        }
    }
    marks = finder.marks();
    return {};
}

// The bytes from the mark on, as many as the largest area takes and the file has.
Result read_area(TrackSource& source, std::uint64_t offset, std::vector<std::uint8_t>& area) {
    // The area's own size depends on a byte not read yet, so the largest is asked for; fill_area
    // cuts it down.
    area.assign(image::table_area_size(image::table_area_most_entries), 0);
    std::size_t got = 0;
    if (source.held) {
        const auto bytes = source.held_bytes().subspan(static_cast<std::size_t>(offset));
        got = std::min(bytes.size(), area.size());
        std::copy_n(bytes.begin(), got, area.begin());
    } else if (const system::Error error = file_system::read_at(source.file, offset, area, got);
               error.failed()) {
        return failed(Failure::cannot_read, source.path, error);
    }
    // Cut to what the file gave, an area at its end is seen as short by the check, not made up
    // with the zeros assigned above.
    area.resize(std::min<std::uint64_t>(got, source.size - offset));
    return {};
}

Result fill_area(TrackSource& source, std::span<const image::PlacedFile> added) {
    std::vector<std::uint64_t> marks;
    if (const Result found = find_marks(source, marks); !found.ok()) {
        return found;
    }
    if (marks.empty()) {
        return failed(Failure::cannot_fill, source.path,
                      system::own_reason("it holds no QRLTABLE area"));
    }
    if (marks.size() > 1) {
        // Marks at 16, 400 and 9000 are listed just so, and two marks with the "and" alone.
        std::string where;
        for (std::size_t i = 0; i < marks.size(); ++i) {
            where += (i == 0                  ? ""
                      : i + 1 == marks.size() ? " and "
                                              : ", ") +
                     std::to_string(marks[i]);
        }
        return failed(Failure::cannot_fill, source.path,
                      system::own_reason("it holds " + std::to_string(marks.size()) +
                                         " QRLTABLE areas, at bytes " + where +
                                         "; a table goes in one"));
    }
    std::vector<std::uint8_t> area;
    if (const Result read = read_area(source, marks[0], area); !read.ok()) {
        return read;
    }
    switch (image::check_table_area(area, added.size())) {
    case image::AreaFault::none:
        break;
    case image::AreaFault::cut_short:
        return failed(Failure::cannot_fill, source.path,
                      system::own_reason(at_byte(marks[0]) + " runs past the end of the file"));
    case image::AreaFault::too_small: {
        const unsigned room = area[image::table_area_mark.size()];
        return failed(Failure::cannot_fill, source.path,
                      system::own_reason(at_byte(marks[0]) + " has room for " +
                                         std::to_string(room) + (room == 1 ? " file" : " files") +
                                         ", fewer than the " + std::to_string(added.size()) +
                                         " added"));
    }
    case image::AreaFault::not_zero:
        return failed(Failure::cannot_fill, source.path,
                      system::own_reason(at_byte(marks[0]) +
                                         " holds other bytes than zeros after its room byte"));
    }
    // What was read may run on past this area's end, and the file's bytes there are no part of the
    // table.
    area.resize(image::table_area_size(area[image::table_area_mark.size()]));
    image::fill_table_area(area, added);
    // Set last, so a failure leaves no new area behind; the offset is also the sign that this file
    // is done.
    source.area_offset = marks[0];
    source.area = std::move(area);
    return {};
}

} // namespace

Result prepare_table_areas(const TrackRequest& request, TrackInputs& inputs,
                           const image::TrackLayout& layout) {
    if (request.tables_in.empty()) {
        return {};
    }
    // Without the ROM in front, index i is the same file here and in request.added, which the
    // failure below relies on.
    const auto added = std::span(layout.files).subspan(1);
    if (const auto past = image::first_file_past_table(added)) {
        const image::PlacedFile& file = added[*past];
        // The fault is in the layout and not in one table file, so the first one named stands for
        // the rest; the early return keeps front() from an empty list.
        return failed(Failure::cannot_fill, request.tables_in.front(),
                      system::own_reason(
                          std::string(request.added[*past].path) + " is at sector " +
                          std::to_string(file.sector) + " with " + std::to_string(file.sectors) +
                          " sectors, more than a table entry holds (sector " +
                          std::to_string(image::table_area_most_sector) + " and " +
                          std::to_string(image::table_area_most_sectors) + " sectors at most)"));
    }
    for (const char* path : request.tables_in) {
        std::optional<std::size_t> place;
        if (const Result found = find_named_source(path, inputs, place); !found.ok()) {
            return found;
        }
        // Place 0 passes here, unlike for the opening, as the ROM may hold a table too.
        if (!place) {
            return failed(Failure::cannot_fill, path,
                          system::own_reason("it is neither the ROM nor a file added with --add"));
        }
        TrackSource* source = &inputs.sources[*place];
        if (source->area_offset) {
            continue; // named twice
        }
        if (const Result filled = fill_area(*source, added); !filled.ok()) {
            return filled;
        }
    }
    return {};
}

} // namespace quarlow::track_making
