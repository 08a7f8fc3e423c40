/*
 * Decodes the opening that a boot record asks for, checks its block runs against the files of the
 * track, and encodes an opening into a boot area. The mode byte governs the decoding: opening_of
 * turns its bits into optional parts, and opening_file_warnings looks up only the parts that are
 * present, through file_at. write_opening goes the other way and changes a mode byte that is
 * already in place.
 */
#include "image/opening.hpp"

#include "image/field_bytes.hpp"
#include "image/layout.hpp"
#include "text/format.hpp"

namespace quarlow::image {

Opening opening_of(const BootRecord& record) {
    Opening opening;
    // Zero is replaced before any bit is tested, so it decodes with bits 5 and 6 set: no
    // background display and neither optional part.
    opening.mode = record.ModeByte == 0 ? mode_taken_for_zero : record.ModeByte;
    const auto set = [&](std::uint8_t bit) { return (opening.mode & bit) != 0; };
    opening.background_display = !set(mode_background_display_off);
    // Without its load bit a part stays empty, whatever its fields hold.
    if (set(mode_loads_opening_picture)) {
        opening.graphics = OpeningGraphics{record.OpeningPictureBlock, record.OpeningPictureLength,
                                           record.OpeningPictureAddress};
    }
    if (set(mode_loads_opening_sound)) {
        // Bit 6 is inverted here: a mode byte of $42 gives ADPCM that is loaded but not played.
        opening.adpcm = OpeningAdpcm{record.OpeningSoundBlock, record.OpeningSoundLength,
                                     record.OpeningSoundRate, !set(mode_sound_not_played),
                                     set(mode_sound_repeated)};
    }
    return opening;
}

std::optional<FileAt> file_at(std::span<const ListedFile> files, std::uint64_t first,
                              std::uint64_t count) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        const ListedFile& file = files[i];
        // The first test keeps the unsigned subtraction from wrapping. A file of zero sectors
        // never matches.
        if (first < file.sector || first - file.sector >= file.sectors) {
            continue;
        }
        // For a file of 4 sectors at sector 10, a run from 10 is all with 4 blocks, start with 3
        // and past_end with 5; a run from 11 is inside.
        const Covers covers = first != file.sector    ? Covers::inside
                              : count == file.sectors ? Covers::all
                              : count < file.sectors  ? Covers::start
                                                      : Covers::past_end;
        return FileAt{i, covers};
    }
    return std::nullopt;
}

std::vector<std::string> opening_file_warnings(const BootRecord& record,
                                               std::span<const ListedFile> files) {
    const Opening opening = opening_of(record);
    std::vector<std::string> found;
    const auto reach = [&](const char* what, std::uint64_t first, std::uint64_t count,
                           const char* taken) {
        const auto at = file_at(files, first, count);
        if (!at || at->covers != Covers::past_end) {
            return;
        }
        const ListedFile& file = files[at->file];
        // The file holds the run's first block, so it has at least one sector and the subtraction
        // of 1 cannot wrap.
        found.push_back(text::format(
            "the %s %llu blocks from block %llu reach past %s, which ends at block %llu: the "
            "boot loader takes the blocks after it %s",
            what, static_cast<unsigned long long>(count), static_cast<unsigned long long>(first),
            file.name.c_str(), static_cast<unsigned long long>(file.sector + file.sectors - 1),
            taken));
    };
    // The run includes the two lead blocks: a GRPBLN of 4 is checked as 6 blocks from the palettes
    // on.
    if (const auto& graphics = opening.graphics) {
        reach("opening graphics'", graphics->palettes_block,
              std::uint64_t{graphics_lead_blocks} + graphics->blocks, "for tiles");
    }
    if (const auto& adpcm = opening.adpcm; adpcm && adpcm->blocks != 0) {
        reach("opening ADPCM's", adpcm->block, adpcm->blocks, "for sound");
    }
    return found;
}

void write_opening(std::span<std::uint8_t, boot_area_size> boot_area,
                   const std::optional<OpeningGraphics>& graphics,
                   const std::optional<OpeningAdpcm>& adpcm) {
    const auto block = boot_area.subspan<parameter_block_offset, parameter_block_size>();
    // The mode byte is read back and altered, so write_boot_parameters must run first; run
    // afterwards, it would clear these fields again. From $40, graphics alone give $41, and
    // graphics with repeated ADPCM give $83.
    std::uint8_t mode = block[mode_byte_offset];
    if (graphics) {
        mode = static_cast<std::uint8_t>((mode | mode_loads_opening_picture) &
                                         ~mode_background_display_off);
        // Only the low 24 bits are stored, so the block must not exceed most_opening_block.
        put_block_number(block.subspan<picture_block_offset, 3>(), graphics->palettes_block);
        block[picture_blocks_offset] = graphics->blocks;
        put_little_endian(block.subspan<picture_address_offset, 2>(), graphics->address);
    }
    if (adpcm) {
        mode =
            static_cast<std::uint8_t>((mode | mode_loads_opening_sound) & ~mode_sound_not_played);
        if (adpcm->repeated) {
            mode |= mode_sound_repeated;
        }
        put_block_number(block.subspan<sound_block_offset, 3>(), adpcm->block);
        block[sound_blocks_offset] = adpcm->blocks;
        block[sound_rate_offset] = adpcm->rate;
    }
    block[mode_byte_offset] = mode;
}

} // namespace quarlow::image
