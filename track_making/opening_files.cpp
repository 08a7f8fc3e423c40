/*
 * Resolves the opening sound and picture a call names to places in the track, refuses what the
 * boot loader can't take, and writes their fields into the boot area. find_opening_files comes
 * first: the indexes it leaves in OpeningFiles hold for inputs.sources and layout.files alike, and
 * the other two functions use them unchecked. fill_opening_sound reads the table area kept in the
 * sound's source, so that has to be prepared before it; the image writer then puts its fill after
 * the sound.
 */
#include "track_making/opening_files.hpp"

#include "image/opening.hpp"
#include "sound/adpcm.hpp"
#include "sound/holding_fill.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quarlow::track_making {

// The request's rate goes into the boot area's field as it is, so the highest codes, declared
// apart in image and sound, have to agree.
static_assert(image::highest_adpcm_rate == sound::highest_rate_code);

using work::failed;
using work::Failure;
using work::Result;

namespace {

std::string sectors_text(std::uint64_t sectors) {
    return std::to_string(sectors) + (sectors == 1 ? " sector" : " sectors");
}

// The added file the call means by path, for the failure given where it is none.
Result find_added_file(const char* path, const TrackInputs& inputs, Failure failure,
                       std::optional<std::size_t>& found) {
    if (const Result named = find_named_source(path, inputs, found); !named.ok()) {
        return named;
    }
    if (!found) {
        return failed(failure, path, system::own_reason("it is not a file added with --add"));
    }
    // Place 0 is a source like the others, so without this test the ROM would pass; the call's
    // added file n, counted from 0, is at place n + 1.
    if (*found == 0) {
        return failed(failure, path,
                      system::own_reason("it is the ROM, which the boot loader loads as the "
                                         "program; the opening takes a file added with --add"));
    }
    return {};
}

// A first sector that the three bytes of ADPBLK or GRPBLK hold.
Result check_first_sector(const char* path, const image::PlacedFile& file, Failure failure) {
    // The limit itself passes; the narrowing to 32 bits in write_opening_fields rests on this
    // test.
    if (file.sector > image::most_opening_block) {
        return failed(failure, path,
                      system::own_reason("its first sector, " + std::to_string(file.sector) +
                                         ", is past the " +
                                         std::to_string(image::most_opening_block) +
                                         " that the boot area's three bytes hold"));
    }
    return {};
}

// The sound's sectors, as ADPBLN counts them: 1 to 32.
Result check_sound(const char* path, const image::PlacedFile& file) {
    if (file.sectors == 0) {
        return failed(Failure::cannot_play, path,
                      system::own_reason("it is empty, and the boot loader plays 1 to " +
                                         std::to_string(image::most_adpcm_blocks) + " sectors"));
    }
    if (file.sectors > image::most_adpcm_blocks) {
        return failed(Failure::cannot_play, path,
                      system::own_reason("its " + sectors_text(file.sectors) +
                                         " are more than the " +
                                         std::to_string(image::most_adpcm_blocks) +
                                         " that the boot loader plays"));
    }
    return {};
}

// The picture's sectors: the palettes', the background attribute table's, then 1 to 33 of tiles,
// which GRPBLN counts.
Result check_picture(const char* path, const image::PlacedFile& file) {
    // Two lead sectors and 1 to 33 of tiles make 3 to 35: a file of 2 is refused here, one of 36
    // below. The lower bound also keeps the subtraction in write_opening_fields at 1 or more.
    constexpr std::uint64_t fewest = image::graphics_lead_blocks + 1;
    constexpr std::uint64_t most = image::graphics_lead_blocks + image::most_graphics_blocks;
    if (file.sectors < fewest) {
        return failed(Failure::cannot_show, path,
                      system::own_reason(
                          "its " + sectors_text(file.sectors) + " are fewer than the " +
                          std::to_string(fewest) +
                          " it takes: the palettes, the background attribute table, then 1 to " +
                          std::to_string(image::most_graphics_blocks) + " of tiles"));
    }
    if (file.sectors > most) {
        return failed(Failure::cannot_show, path,
                      system::own_reason(
                          "its " + sectors_text(file.sectors) + " are more than the " +
                          std::to_string(most) +
                          " that the boot loader reads: the palettes, the background attribute "
                          "table, then 1 to " +
                          std::to_string(image::most_graphics_blocks) + " of tiles"));
    }
    return {};
}

} // namespace

// The sound is handled first, so where both are wrong the failure is the sound's. A null path
// leaves its field in files as it was, so files has to come in empty.
Result find_opening_files(const TrackRequest& request, const TrackInputs& inputs,
                          const image::TrackLayout& layout, OpeningFiles& files) {
    const OpeningRequest& opening = request.opening;
    if (opening.sound != nullptr) {
        if (const Result found =
                find_added_file(opening.sound, inputs, Failure::cannot_play, files.sound);
            !found.ok()) {
            return found;
        }
        const image::PlacedFile& file = layout.files[*files.sound];
        if (const Result checked = check_first_sector(opening.sound, file, Failure::cannot_play);
            !checked.ok()) {
            return checked;
        }
        if (const Result checked = check_sound(opening.sound, file); !checked.ok()) {
            return checked;
        }
    }
    if (opening.picture != nullptr) {
        if (const Result found =
                find_added_file(opening.picture, inputs, Failure::cannot_show, files.picture);
            !found.ok()) {
            return found;
        }
        // Both are optionals: the picture's holds a place by now, so it does not match the empty
        // one of a call without a sound.
        if (files.picture == files.sound) {
            return failed(Failure::cannot_show, opening.picture,
                          system::own_reason("it is the opening sound too, which the boot loader "
                                             "would play of the picture's sectors"));
        }
        const image::PlacedFile& file = layout.files[*files.picture];
        if (const Result checked = check_first_sector(opening.picture, file, Failure::cannot_show);
            !checked.ok()) {
            return checked;
        }
        if (const Result checked = check_picture(opening.picture, file); !checked.ok()) {
            return checked;
        }
    }
    return {};
}

Result fill_opening_sound(const OpeningFiles& files, TrackInputs& inputs) {
    if (!files.sound) {
        return {};
    }
    TrackSource& source = inputs.sources[*files.sound];
    if (source.size % image::block_size == 0) {
        return {};
    }
    // What the chip holds at the end depends on the samples before it, so the whole sound is
    // needed and not its last sector alone.
    if (!source.held && !source.in_scratch_file) {
        if (const Result read = hold_whole(source, source.size); !read.ok()) {
            return read;
        }
    }
    // A file that grew past memory as it was read is refused as it is written, as changed.
    if (!source.held || source.size % image::block_size == 0) {
        // The size is tested again after the read: on a block boundary the subtraction below would
        // give a whole block of fill instead of none.
        return {};
    }
    const auto held = source.held_bytes();
    std::vector<std::uint8_t> sound(held.begin(), held.end());
    // The state has to follow the bytes the image will hold, so the filled table goes into this
    // copy, but only where it ends within it, as the copying would otherwise run past the vector.
    if (source.area_offset && *source.area_offset + source.area.size() <= sound.size()) {
        std::ranges::copy(source.area,
                          sound.begin() + static_cast<std::ptrdiff_t>(*source.area_offset));
    }
    // With 2048-byte blocks, a sound of 5000 bytes ends 904 bytes into its third block and gets
    // 1144 of fill.
    source.fill.resize(image::block_size - source.size % image::block_size);
    sound::holding_fill(sound::state_after(sound), source.fill);
    return {};
}

void write_opening_fields(const TrackRequest& request, const image::TrackLayout& layout,
                          const OpeningFiles& files,
                          std::span<std::uint8_t, image::boot_area_size> boot_area) {
    std::optional<image::OpeningGraphics> graphics;
    std::optional<image::OpeningAdpcm> adpcm;
    // The checks above hold every count to a byte, and the largest disc's blocks to three.
    if (files.picture) {
        const image::PlacedFile& file = layout.files[*files.picture];
        // The sector is the file's first, palettes included, but the count is of tiles alone: of
        // 10 sectors with two leading, 8 are counted.
        graphics = image::OpeningGraphics{
            static_cast<std::uint32_t>(file.sector),
            static_cast<std::uint8_t>(file.sectors - image::graphics_lead_blocks),
            request.opening.picture_address};
    }
    if (files.sound) {
        const image::PlacedFile& file = layout.files[*files.sound];
        adpcm = image::OpeningAdpcm{static_cast<std::uint32_t>(file.sector),
                                    static_cast<std::uint8_t>(file.sectors), request.opening.rate,
                                    true, request.opening.repeated};
    }
    image::write_opening(boot_area, graphics, adpcm);
}

} // namespace quarlow::track_making
