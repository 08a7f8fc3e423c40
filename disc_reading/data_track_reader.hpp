// The one reader of a disc's first data track, whatever holds it: a data image, a track file of
// raw sectors with or without its pregap, a CUE sheet of any layout or a cdrdao TOC (the track
// that the system card boots from, in the file the container names). It tells the container by
// the path's first bytes, opens the file the container names without waiting (a FIFO or a device
// named by a sheet is refused), and reads the user data of block N of the track, N counted as the
// system card counts its blocks (FirstBlock's count: 0 at the track's INDEX 01). A CHD is written
// out by chdman into a folder of the run's own (chd_disc.hpp) and read through the sheet chdman
// writes, every failure on a file of it named by the CHD's path.
#pragma once

#include "disc/cue_sheet.hpp"
#include "disc/data_track.hpp"
#include "disc/toc_reader.hpp"
#include "disc_reading/chd_disc.hpp"
#include "image/layout.hpp"
#include "work/inputs.hpp"
#include "work/result.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarlow::disc_reading {

enum class Container {
    image,     // a data image: 2048-byte blocks from byte 0
    raw_track, // a track file of raw 2352-byte sectors
    cue_sheet, // a CUE sheet
    toc,       // a cdrdao TOC
    chd,       // a CHD, read through the sheet that chdman writes of it
};

// The container a file's first bytes (start, a boot area's worth at most, or the whole file where
// it is shorter) tell where it is a CUE sheet, a TOC or a CHD, as DataTrackReader::open tells
// them apart; none for a data image or a raw track.
std::optional<Container> text_or_chd_container(std::span<const std::uint8_t> start,
                                               const std::string& path);

// Blocks of the track, read at once as the file holds them.
class Blocks {
public:
    // How many of them the file held whole.
    std::size_t count() const { return got_ / sector_size_; }
    // The user data of the i-th: where the file held it whole, and as a Mode 1 sector where the
    // track is one of raw sectors; none otherwise.
    std::optional<std::span<const std::uint8_t, image::block_size>> user_data(std::size_t i) const;

private:
    friend class DataTrackReader;
    std::vector<std::uint8_t> bytes_;
    std::size_t got_ = 0;
    std::uint32_t sector_size_ = 1;
};

class DataTrackReader {
public:
    // Opens path as a call names what is to be read: any file, a stream among them, whose first
    // bytes tell its container; a sheet's or a TOC's first data track, in the file it names, is
    // placed there, and a CHD's in the sheet chdman writes of it. The failure that says what could
    // not be opened, read or found.
    work::Result open(const std::string& path);

    // Opens path and tells its container as open does, without placing a sheet's, a TOC's or a
    // CHD's track: a data image or a raw track is placed, a sheet or a TOC is left to be read,
    // and a CHD to open.
    work::Result open_container(const std::string& path);

    // The whole text of the container so opened, a sheet or a TOC: the first bytes open read to
    // tell it, then the rest of its file, read with the bound on a sheet's size.
    work::Result read_container_text(std::string& text);

    // Places the first data track of the sheet or the TOC so opened, whose text
    // read_container_text gave: the failure that says why it cannot be placed.
    work::Result place_track(std::string text);

    // Writes out the CHD so opened by chdman, into a folder of the run's own, and reads the sheet
    // chdman writes of it, placing its first data track there.
    work::Result open_chd();

    // Opens path as the data image a disc is made of: a regular file, opened without waiting
    // (anything else is refused, "it is no regular file"), read as a data image unless it is a
    // track of raw sectors.
    work::Result open_data_image(const std::string& path);

    Container container() const { return container_; }
    // The path's first bytes, a boot area's worth at most: a data image's boot area.
    std::span<const std::uint8_t> start() const { return std::span(start_).first(start_got_); }
    // The path as opened, and the file that holds the track (the path's own but for a sheet's or
    // a TOC's).
    work::Source& source() { return source_; }
    const work::Source& source() const { return source_; }
    const work::Source& track_source() const { return named_ ? *named_ : source_; }
    // Where the track lies; a data image's blocks are those its size holds.
    const disc::DataTrackPlace& place() const { return place_; }
    // The sheet or the TOC read, for a container that is one (a CHD's sheet as chdman writes
    // it); none otherwise.
    const std::optional<disc::CueSheet>& sheet() const { return sheet_; }
    const std::optional<disc::Toc>& toc() const { return toc_; }

    // Opens a file that the container names, as it names its data track's: a name without a
    // folder beside the container (a CHD's in its folder of the run's own, the file then named by
    // the CHD's path), and a regular file alone, without waiting for anything else.
    work::Result open_named_file(const std::string& name, work::Source& file) const;

    // The stored sectors of count blocks from block first on, as many as the file holds.
    work::Result read_blocks(std::uint64_t first, std::size_t count, Blocks& blocks) const;

    // Every byte of the user data of a data image's blocks from first on, into pieces of 2048
    // bytes each, as one read would fill them: "it ended while it was read" where it ends first.
    work::Result read_image_blocks(std::uint64_t first,
                                   std::span<const std::span<std::uint8_t>> pieces) const;

    // Closes what was opened; a failure to close is one to read.
    work::Result close();

private:
    work::Result read_start();
    work::Result open_sheet();
    work::Result read_sheet(std::string text);
    work::Result open_toc();
    work::Result read_toc(std::string text);
    work::Result open_named(const std::string& name);
    work::Result find_raw_track();
    work::Result take_place(disc::DataTrackPlace place);

    // First, so that it goes last: its files, open below, go with it.
    std::unique_ptr<ChdDisc> chd_;
    Container container_ = Container::image;
    work::Source source_;
    std::optional<work::Source> named_;
    std::optional<disc::CueSheet> sheet_;
    std::optional<disc::Toc> toc_;
    std::array<std::uint8_t, image::boot_area_size> start_{};
    std::size_t start_got_ = 0;
    disc::DataTrackPlace place_;
};

} // namespace quarlow::disc_reading
