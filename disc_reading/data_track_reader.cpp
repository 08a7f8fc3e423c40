/*
 * Finds the first data track in whatever a path holds and reads its blocks. open_container tells
 * the container by the first bytes and places a data image or a raw track at once; the text of a
 * sheet or a TOC is parsed, the file it names opened as named_, and the track's place worked out
 * from that file's size. A CHD is unpacked first and then read through its sheet. The block reads
 * go by place_ and track_source(), so the track must have been placed before them.
 */
#include "disc_reading/data_track_reader.hpp"

#include "disc/cue_sheet.hpp"
#include "disc/disc_plan.hpp"
#include "disc/raw_track.hpp"
#include "disc/sector.hpp"
#include "disc/toc_data_track.hpp"
#include "system/path.hpp"

#include <string_view>
#include <utility>

namespace quarlow::disc_reading {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

namespace {

// What begins a CHD, whose tracks are compressed: chdman writes them out.
constexpr std::string_view chd_signature = "MComprHD";

// A view of the same bytes, not a copy: it holds only as long as they do.
std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

std::optional<Container> text_or_chd_container(std::span<const std::uint8_t> start,
                                               const std::string& path) {
    if (as_text(start).starts_with(chd_signature)) {
        return Container::chd;
    }
    // A sheet with a zero byte further on is a sheet all the same where no image could be.
    if (disc::looks_like_cue_sheet(start) ||
        (disc::begins_as_cue_sheet(start) &&
         (start.size() < image::boot_area_size || disc::named_as_sheet(path)))) {
        return Container::cue_sheet;
    }
    if (disc::looks_like_toc(start)) {
        return Container::toc;
    }
    return std::nullopt;
}

std::optional<std::span<const std::uint8_t, image::block_size>>
Blocks::user_data(std::size_t i) const {
    if (i >= count()) {
        return std::nullopt;
    }
    return disc::mode1_user_data(std::span(bytes_).subspan(i * sector_size_, sector_size_));
}

Result DataTrackReader::open(const std::string& path) {
    if (const Result opened = open_container(path); !opened.ok()) {
        return opened;
    }
    if (container_ == Container::cue_sheet) {
        return open_sheet();
    }
    if (container_ == Container::toc) {
        return open_toc();
    }
    if (container_ == Container::chd) {
        return open_chd();
    }
    // A data image or a raw track was already placed by open_container.
    return {};
}

Result DataTrackReader::open_container(const std::string& path) {
    if (const Result opened = work::open_input(path, source_); !opened.ok()) {
        return opened;
    }
    if (const Result read = read_start(); !read.ok()) {
        return read;
    }
    if (const auto container = text_or_chd_container(start(), path)) {
        container_ = *container;
        return {};
    }
    const bool regular = source_.entry.kind == file_system::Kind::regular;
    // No file longer than the largest disc in raw sectors is looked through: it is no track.
    if (regular && source_.entry.size > image::largest_disc_blocks * disc::raw_sector_size) {
        return work::longer_than_any_disc(path);
    }
    // The search reads at offsets and needs the file's size, which a stream does not offer. A
    // stream that is neither text nor a CHD therefore stays a data image.
    if (regular) {
        if (const Result found = find_raw_track(); !found.ok()) {
            return found;
        }
    }
    // container_ still has its initial value unless a raw track was found, so a reader serves one
    // path. The image's own limit waits until here because raw sectors take 2352 bytes for each
    // 2048 of user data: a raw track may be longer than any image.
    if (container_ == Container::image) {
        if (regular && source_.entry.size > image::largest_disc_size) {
            return work::longer_than_any_disc(path);
        }
        place_ = disc::image_place(path, source_.entry.size);
    }
    return {};
}

// The signs of a sheet, a TOC or a CHD are not looked for here, so such a file is taken as a data
// image and not followed to another file.
Result DataTrackReader::open_data_image(const std::string& path) {
    const auto no_regular_file = [](const file_system::Entry&) {
        return std::string("it is no regular file");
    };
    if (const Result opened = work::open_regular_input(path, source_, no_regular_file);
        !opened.ok()) {
        return opened;
    }
    if (const Result found = find_raw_track(); !found.ok()) {
        return found;
    }
    if (const system::Error error = file_system::read_at(source_.file, 0, start_, start_got_);
        error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    if (container_ == Container::image) {
        place_ = disc::image_place(path, source_.entry.size);
    }
    return {};
}

// Reads on from the file's position and not at an offset, so that a stream can be read too. The
// position is then past start_, where read_container_text goes on.
Result DataTrackReader::read_start() {
    if (const system::Error error = file_system::read_up_to(source_.file, start_, start_got_);
        error.failed()) {
        return failed(Failure::cannot_read, source_.path, error);
    }
    return {};
}

// The search can take only a byte count from the callback, so a read error leaves through failure.
// It is checked before raw, or a file that could not be read would pass for a data image. Finding
// no raw track is a success that leaves container_ and place_ as they were.
Result DataTrackReader::find_raw_track() {
    system::Error failure;
    auto raw = disc::find_raw_data_track(
        [&](std::uint64_t offset, std::span<std::uint8_t> into) {
            std::size_t read = 0;
            if (const system::Error e = file_system::read_at(source_.file, offset, into, read);
                e.failed()) {
                failure = e;
            }
            return read;
        },
        source_.entry.size, source_.path);
    if (failure.failed()) {
        return failed(Failure::cannot_read, source_.path, failure);
    }
    if (raw) {
        container_ = Container::raw_track;
        place_ = std::move(*raw);
    }
    return {};
}

Result DataTrackReader::read_container_text(std::string& text) {
    // These bytes are already consumed from the file, and a stream cannot give them again, so the
    // text starts with them.
    text = as_text(start());
    return work::read_text(source_, text, disc::largest_sheet,
                           container_ == Container::toc ? "a TOC" : "a CUE sheet");
}

Result DataTrackReader::open_named_file(const std::string& name, work::Source& file) const {
    const std::string& from = source_.path;
    const std::string folder =
        chd_ ? chd_->folder() : from.substr(0, system::path::folder_length(from));
    // For discs/game.cue the name track.bin gives discs/track.bin; an absolute name is used as it
    // is.
    const std::string named = system::path::is_absolute(name) ? name : folder + name;
    const auto refusal = [](const file_system::Entry& entry) {
        return "it is " + std::string(entry.what) +
               ", and a disc's tracks are read from regular files";
    };
    const Result opened = work::open_regular_input(named, file, refusal);
    if (chd_) {
        // The files chdman wrote are the CHD's to the user.
        file.path = source_.path;
        // opened was made with the path in the scratch folder, so the failure is built again with
        // the same cause under the CHD's path.
        if (!opened.ok()) {
            return failed(opened.failure, source_.path, opened.reason);
        }
    }
    return opened;
}

Result DataTrackReader::open_named(const std::string& name) {
    // named_ is set even where the opening fails, which is why close asks whether its file is
    // open.
    return open_named_file(name, named_.emplace());
}

Result DataTrackReader::open_sheet() {
    std::string text;
    if (const Result read = read_container_text(text); !read.ok()) {
        return read;
    }
    return read_sheet(std::move(text));
}

Result DataTrackReader::open_chd() {
    // Set before the sheet is opened, because open_named_file looks in the extraction folder only
    // where chd_ is set.
    chd_ = std::make_unique<ChdDisc>();
    if (const Result extracted = extract_chd(source_, *chd_); !extracted.ok()) {
        return extracted;
    }
    work::Source sheet;
    std::string text;
    if (const Result opened = open_named_file(chd_sheet_name, sheet); !opened.ok()) {
        return opened;
    }
    if (const Result read = work::read_text(sheet, text, disc::largest_sheet, "a CUE sheet");
        !read.ok()) {
        return read;
    }
    return read_sheet(std::move(text));
}

Result DataTrackReader::read_sheet(std::string text) {
    const auto sheet = disc::read_cue_sheet(text);
    if (!sheet.sheet) {
        return failed(Failure::cannot_read, source_.path, system::own_reason(sheet.error));
    }
    sheet_ = sheet.sheet;
    // The place depends on the size of the track's file, so the entry is looked up first, just to
    // learn which file to open; first_data_track then does the placing with that size.
    const disc::CueTrack* entry = disc::first_data_track_entry(*sheet.sheet);
    if (entry == nullptr) {
        return failed(Failure::cannot_read, source_.path,
                      system::own_reason("it has no data track"));
    }
    if (const Result opened = open_named(sheet.sheet->files[entry->file].name); !opened.ok()) {
        return opened;
    }
    auto found = disc::first_data_track(*sheet.sheet, named_->entry.size);
    if (!found.track) {
        return failed(Failure::cannot_read, source_.path, system::own_reason(found.error));
    }
    return take_place(std::move(*found.track));
}

Result DataTrackReader::place_track(std::string text) {
    // Any container but a TOC is read as a CUE sheet here, so open_container must have told one of
    // the two.
    return container_ == Container::toc ? read_toc(std::move(text)) : read_sheet(std::move(text));
}

Result DataTrackReader::open_toc() {
    std::string text;
    if (const Result read = read_container_text(text); !read.ok()) {
        return read;
    }
    return read_toc(std::move(text));
}

Result DataTrackReader::read_toc(std::string text) {
    const auto toc = disc::read_toc(text);
    if (!toc.toc) {
        return failed(Failure::cannot_read, source_.path, system::own_reason(toc.error));
    }
    toc_ = toc.toc;
    // A TOC gives the track and its file's name without the file's size, which only place_in_file
    // needs. That call moves the track away, so the name is used before it.
    auto found = disc::first_data_track(*toc.toc);
    if (!found.track) {
        return failed(Failure::cannot_read, source_.path, system::own_reason(found.error));
    }
    if (const Result opened = open_named(found.track->file); !opened.ok()) {
        return opened;
    }
    auto placed = disc::place_in_file(std::move(*found.track), named_->entry.size);
    if (!placed.track) {
        return failed(Failure::cannot_read, source_.path, system::own_reason(placed.error));
    }
    return take_place(std::move(*placed.track));
}

// Called once open_named has succeeded, since the refusal takes its path from named_. A refused
// place leaves place_ unchanged.
Result DataTrackReader::take_place(disc::DataTrackPlace place) {
    // No track that a container names is looked through past the blocks of the largest disc.
    if (place.sectors > image::largest_disc_blocks) {
        return work::longer_than_any_disc(named_->path);
    }
    place_ = std::move(place);
    return {};
}

Result DataTrackReader::read_blocks(std::uint64_t first, std::size_t count, Blocks& blocks) const {
    const work::Source& track = track_source();
    // The sector size is stored with the bytes because count() divides by it. In a raw track at
    // offset 352800, block 2 begins at 352800 + 2 * 2352 = 357504. A read that ends early is no
    // failure: got_ is smaller and count() leaves out a sector held in part.
    blocks.sector_size_ = place_.sector_size();
    blocks.bytes_.resize(count * blocks.sector_size_);
    blocks.got_ = 0;
    if (const system::Error error = file_system::read_at(
            track.file, place_.offset + first * blocks.sector_size_, blocks.bytes_, blocks.got_);
        error.failed()) {
        return failed(Failure::cannot_read, track.path, error);
    }
    return {};
}

Result DataTrackReader::read_image_blocks(std::uint64_t first,
                                          std::span<const std::span<std::uint8_t>> pieces) const {
    // The step is a fixed 2048 bytes whatever place_ says of its sectors, so this suits a data
    // image alone; raw sectors go through read_blocks.
    return work::read_exactly_at(track_source(), place_.offset + first * image::block_size, pieces);
}

Result DataTrackReader::close() {
    // The track's file may be none that opened: the sheet names one that is not there.
    work::Source& track = named_ ? *named_ : source_;
    // A failure to close returns before the folder of a CHD is removed, which is then left to chd_
    // when the reader goes.
    if (track.file.is_open()) {
        if (const system::Error error = file_system::close(track.file); error.failed()) {
            return failed(Failure::cannot_read, track.path, error);
        }
    }
    if (chd_) {
        // The extracted file is about to be removed, so track_source() must no longer lead to it;
        // from here it gives the CHD itself.
        named_.reset();
        if (const system::Error error = chd_->remove(); error.failed()) {
            return failed(Failure::cannot_remove, chd_->folder(), error);
        }
    }
    return {};
}

} // namespace quarlow::disc_reading
