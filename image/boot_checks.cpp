/*
 * Recognises the start of a data track by its ID text or its parameter block, and puts into words
 * what would keep an image from booting or loading as intended. boot_warnings decodes the boot
 * area into one BootRecord and hands it to helpers that append to a shared list, so the order of
 * the calls is the order of the warnings; an empty list means that none was found. The helpers on
 * loaded blocks and addresses need a BlockToLoad of at least 1, and boot_warnings calls them only
 * then. loaded_by_boot compares a range of blocks with what the loader reads, and
 * table_area_warning builds its sentence on that answer.
 */
#include "image/boot_checks.hpp"

#include "image/boot_parameters.hpp"
#include "image/opening.hpp"
#include "text/format.hpp"

#include <algorithm>

namespace quarlow::image {

using text::format;

namespace {

// The size is tested first, so bytes too short to reach the end of the text answer false and are
// not read past their end. The text's characters are cast to bytes because a plain char may be
// signed.
bool holds_id_text(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return bytes.size() >= offset + id_text.size() &&
           std::equal(id_text.begin(), id_text.end(), bytes.begin() + offset,
                      [](char text, std::uint8_t byte) { return byte == std::uint8_t(text); });
}

// What the boot loader finds where the ID text belongs, where it is not the text: one line, of
// 97 characters at most, so that quarlow-disc's, its name and "warning: " before it, fits 120;
// the manual pages say the rest (the text, its copyright line, how to cut a template right).
std::string id_text_warning(std::span<const std::uint8_t, boot_area_size> boot_area) {
    // An empty string means no warning, which boot_warnings tests for. This return also guarantees
    // the loop below a byte that differs.
    if (holds_id_text(boot_area, id_text_offset)) {
        return {};
    }
    if (holds_id_text(boot_area, raw_dump_id_text_offset)) {
        return format("the ID text is at 0x%zX, not 0x%zX, as cut from a raw dump: no disc boots "
                      "(man quarlow)",
                      raw_dump_id_text_offset, id_text_offset);
    }
    std::size_t differs = 0;
    // The loop needs no bound of its own: the whole text has already failed to match, so it stops
    // at a differing byte before id_text ends. Without the first test above it could run past both
    // arrays.
    while (boot_area[id_text_offset + differs] == std::uint8_t(id_text[differs])) {
        ++differs;
    }
    return format("the ID text at 0x%zX is not the system card's, from byte 0x%zX on: no disc "
                  "boots (man quarlow)",
                  id_text_offset, id_text_offset + differs);
}

// What a load from start to end (the byte after it) below the window overwrites: the I/O page
// below $2000, and the system RAM from $2000 with the zero page, the stack and the card's own
// variables.
std::string overwritten(std::uint32_t start, std::uint32_t end) {
    constexpr std::uint32_t system_ram = 0x2000;
    // The result is added to the end of another warning, so it is empty where there is nothing to
    // add, as for a load from $3000 up.
    if (start > 0x2FFF) {
        return {};
    }
    // end is the byte after the load, hence the strict comparison: one block at $1800 ends at
    // $2000 and touches the I/O page alone, while two end at $2800 and overwrite the RAM as well.
    const bool io_page = start < system_ram;
    const bool ram = end > system_ram;
    return std::string(": the load overwrites ") + (io_page ? "the I/O page" : "") +
           (io_page && ram ? " and " : "") +
           (ram ? "the system RAM from $2000, which holds the zero page, the stack and the system "
                  "card's own variables"
                : "") +
           " (the boot loader moves itself out of the way first)";
}

} // namespace

bool holds_mednafen_notice(std::span<const std::uint8_t> start) {
    return start.size() >= mednafen_notice_offset + mednafen_notice.size() &&
           std::equal(mednafen_notice.begin(), mednafen_notice.end(),
                      start.begin() + mednafen_notice_offset);
}

bool looks_like_data_track(std::span<const std::uint8_t> start) {
    // The ID text is enough by itself, and is looked for before the size test so that a start
    // shorter than a boot area can still be recognised by it.
    if (holds_id_text(start, id_text_offset)) {
        return true;
    }
    if (start.size() < boot_area_size) {
        return false;
    }
    const auto block = start.subspan(parameter_block_offset, parameter_block_size);
    // With no ID text, the fixed bytes of the parameter block decide. Bytes 3 to 12, which hold
    // the block count, the addresses and the MPR values, differ from disc to disc and are not
    // looked at.
    return block[0] == 0 && block[1] == 0 && block[2] == first_block && block[13] == mode_byte &&
           std::all_of(block.begin() + 14, block.end(), [](std::uint8_t b) { return b == 0; });
}

namespace {

// Where BlockToLoad is 0: the boot loader loads nothing and jumps into the boot area.
std::string no_load_warning(const BootParameters& p) {
    // The boot area's sector 1 stands at $3000 in memory.
    constexpr std::uint32_t sector_1 = 0x3000;
    // The sum is kept to 16 bits, as an address is: a StartAddress of $0100 gives $3100, image
    // offset 0x900, while $D000 wraps round to $0000 and counts as outside the sector.
    const std::uint32_t target = (p.StartAddress + sector_1) & 0xFFFF;
    return target >= sector_1 && target < sector_1 + block_size
               ? format("BlockToLoad is 0: the boot loader loads nothing and jumps to "
                        "StartAddress + $3000, $%04X, the boot area's own code at image offset "
                        "0x%X",
                        target, static_cast<unsigned>(parameter_block_offset + target - sector_1))
               : format("BlockToLoad is 0: the boot loader loads nothing and jumps to "
                        "StartAddress + $3000, $%04X, outside the boot area's sector 1 at $3000 "
                        "to $37FF",
                        target);
}

// The blocks the boot loader loads: past the image's end, into the file after the ROM.
void add_loaded_block_warnings(const BootRecord& record, std::uint64_t size,
                               const std::optional<FollowingFile>& following,
                               std::vector<std::string>& found) {
    const BootParameters& p = record.Parameters;
    const std::uint64_t blocks = size / block_size;
    // This is the byte after the last one loaded: 10 blocks from block 2 end at 12 * 2048 = 24576.
    // An image of just that size gives no warning.
    const std::uint64_t loaded_end =
        (std::uint64_t{record.FirstBlock} + p.BlockToLoad) * block_size;
    if (loaded_end > size) {
        // The comparison keeps the unsigned subtraction from wrapping where the image ends at or
        // before the first block to load; it then holds 0 of them. For an image of 8 blocks loaded
        // from block 2 it is 6.
        const std::uint64_t held = blocks > record.FirstBlock ? blocks - record.FirstBlock : 0;
        found.push_back(format("the blocks to load end at byte %llu, past the end of the "
                               "image, which holds %llu block%s from block %u on",
                               static_cast<unsigned long long>(loaded_end),
                               static_cast<unsigned long long>(held), held == 1 ? "" : "s",
                               record.FirstBlock));
    }
    // A load that stops exactly where the following file begins does not reach into it, and one
    // that starts inside that file is not reported here. This warning can stand beside the one
    // above.
    if (following && loaded_end > following->block * block_size &&
        record.FirstBlock < following->block) {
        // The name, of any length, goes beside the formatted words.
        found.push_back(format("the blocks to load, %u from block %u, reach into ", p.BlockToLoad,
                               record.FirstBlock) +
                        std::string(following->name) +
                        format(", which begins at block %llu",
                               static_cast<unsigned long long>(following->block)));
    }
}

// Where the loaded blocks go in memory, and where the loader jumps.
void add_address_warnings(const BootParameters& p, std::vector<std::string>& found) {
    const std::uint32_t start = p.LoadAddress;
    // The sum is made in 32 bits so that a load past $FFFF shows as such and does not wrap. From
    // $4000, 20 blocks end at $E000, their last byte at $DFFF, and just fit the window; 21 reach
    // $E7FF.
    const std::uint32_t end = start + std::uint32_t{p.BlockToLoad} * block_size;
    const char* blocks_to_load = p.BlockToLoad == 1 ? "block" : "blocks";
    const char* reach = p.BlockToLoad == 1 ? "reaches" : "reach";
    // A load past $FFFF is outside the window too, so this test comes first and such a load gets
    // one warning, not two.
    if (end > 0x10000) {
        found.push_back(format("the %u %s to load at $%04X %s $%X, past $FFFF", p.BlockToLoad,
                               blocks_to_load, start, reach, end - 1));
    } else if (start < load_window_start || end > load_window_end) {
        found.push_back(format("the %u %s to load at $%04X %s $%04X, outside $4000 to "
                               "$DFFF, the window that MPR2 to MPR6 map",
                               p.BlockToLoad, blocks_to_load, start, reach, end - 1) +
                        overwritten(start, end));
    }
    // A StartAddress equal to end is already outside. With a BlockToLoad of 0 every address would
    // fail this test and end - 1 would lie before start, which is why boot_warnings does not come
    // here then.
    if (p.StartAddress < start || p.StartAddress >= end) {
        found.push_back(format("StartAddress $%04X lies outside what is loaded, $%04X to $%X",
                               p.StartAddress, start, end - 1));
    }
}

// The banks that MPR2 to MPR6 select.
void add_bank_warnings(const BootParameters& p, std::vector<std::string>& found) {
    // The order matters: the warnings name entry i as MPR i + 2.
    const std::uint8_t mprs[] = {p.MPR2, p.MPR3, p.MPR4, p.MPR5, p.MPR6};
    for (int i = 0; i < 5; ++i) {
        // The tests run from the special cases to the general one, since the values of the first
        // two branches are above highest_mpr_value as well. A value of $83 takes the second:
        // adding $80 again gives bank $03, so the warning advises 3 for bank $83.
        if (mprs[i] >= first_super_ram_value) {
            // The bank is the value plus $80, cut to a byte: $E8 makes $168, which is bank $68.
            found.push_back(format("MPR%d is %u, bank $%02X of the Super System Card's RAM: the "
                                   "disc needs System Card 3.0, which alone has it",
                                   i + 2, mprs[i], (mprs[i] + first_cd_ram_bank) & 0xFF));
        } else if (mprs[i] >= first_cd_ram_bank &&
                   mprs[i] <= first_cd_ram_bank + highest_mpr_value) {
            // A CD-ROM RAM bank written as itself: the loader adds $80 to that too.
            found.push_back(format("MPR%d is %u, the bank $%02X written as a bank: the boot loader "
                                   "adds $80 and maps bank $%02X, the system card's ROM; write %u "
                                   "for bank $%02X",
                                   i + 2, mprs[i], mprs[i], mprs[i] - first_cd_ram_bank,
                                   mprs[i] - first_cd_ram_bank, mprs[i]));
        } else if (mprs[i] > highest_mpr_value) {
            found.push_back(format("MPR%d is %u; the boot loader takes 0 to 7, the CD-ROM RAM "
                                   "banks $80 to $87",
                                   i + 2, mprs[i]));
        }
    }
}

// What the loader shows and plays first, of an image of blocks blocks.
void add_opening_warnings(const BootRecord& record, std::uint64_t blocks,
                          std::vector<std::string>& found) {
    const Opening opening = opening_of(record);
    // Graphics and ADPCM are judged independently, and within each a wrong count and an end past
    // the image are separate warnings, so one opening can give several.
    if (const auto& graphics = opening.graphics) {
        if (graphics->blocks == 0 || graphics->blocks > most_graphics_blocks) {
            found.push_back(format("the mode byte loads opening graphics, and GRPBLN is %u: the "
                                   "boot loader takes 1 to %u blocks",
                                   graphics->blocks, most_graphics_blocks));
        }
        // Blocks count from 0, so an image of 100 blocks ends with block 99, and a last block
        // equal to the count is already past it.
        if (last_graphics_block(*graphics) >= blocks) {
            found.push_back(format("the opening graphics end at block %u, past the end of the "
                                   "image, which holds %llu blocks",
                                   last_graphics_block(*graphics),
                                   static_cast<unsigned long long>(blocks)));
        }
    }
    if (const auto& adpcm = opening.adpcm) {
        if (adpcm->rate > highest_adpcm_rate) {
            found.push_back(format("the mode byte loads opening ADPCM, and ADPRATE is %u: the "
                                   "chip's rate codes are 0 to %u",
                                   adpcm->rate, highest_adpcm_rate));
        }
        if (adpcm->blocks == 0 || adpcm->blocks > most_adpcm_blocks) {
            found.push_back(format("the mode byte loads opening ADPCM, and ADPBLN is %u: the boot "
                                   "loader takes 1 to %u blocks",
                                   adpcm->blocks, most_adpcm_blocks));
        }
        // Here the sum is the block after the last: 10 blocks from block 90 fit an image of 100,
        // and 11 end at block 100 and do not. A count of 0 is left to the warning above, as it has
        // no last block to name.
        if (adpcm->blocks != 0 && adpcm->block + adpcm->blocks > blocks) {
            found.push_back(format("the opening ADPCM ends at block %u, past the end of the "
                                   "image, which holds %llu blocks",
                                   adpcm->block + adpcm->blocks - 1,
                                   static_cast<unsigned long long>(blocks)));
        }
    }
}

} // namespace

std::vector<std::string> boot_warnings(std::span<const std::uint8_t, boot_area_size> boot_area,
                                       std::uint64_t size, std::optional<FollowingFile> following) {
    const BootRecord record = read_boot_parameters(boot_area);
    const BootParameters& p = record.Parameters;
    std::vector<std::string> found;
    const auto boot_block = boot_area.first<block_size>();
    if (std::ranges::all_of(boot_block, [](std::uint8_t b) { return b == 0; })) {
        found.push_back("the first block of the boot area, which the system card checks, is all "
                        "zero: no disc boots from it");
    }
    if (const std::string id = id_text_warning(boot_area); !id.empty()) {
        found.push_back(id);
    }
    if (!holds_mednafen_notice(boot_area)) {
        found.emplace_back(mednafen_notice_warning);
    }
    // With nothing loaded there is no range to compare with the image or the memory window, so one
    // warning on where the loader jumps takes the place of both helpers.
    if (p.BlockToLoad == 0) {
        found.push_back(no_load_warning(p));
    } else {
        add_loaded_block_warnings(record, size, following, found);
        add_address_warnings(p, found);
    }
    add_bank_warnings(p, found);
    // The division drops a short last block, so the opening and the disc size are judged by whole
    // blocks: 20580 bytes count as 10 blocks, and the 100 bytes over are reported separately
    // below.
    const std::uint64_t blocks = size / block_size;
    add_opening_warnings(record, blocks, found);
    if (size % block_size != 0) {
        found.push_back(format("the last block is short, %llu of %zu bytes, and software that "
                               "counts whole blocks leaves it out",
                               static_cast<unsigned long long>(size % block_size), block_size));
    }
    if (auto too_large = disc_size_warning(blocks)) {
        found.push_back(std::move(*too_large));
    }
    return found;
}

Loaded loaded_by_boot(std::span<const std::uint8_t, boot_area_size> boot_area, std::uint64_t first,
                      std::uint64_t last) {
    // first and last are both part of the range asked about, with first not above last, while end
    // is the block after the last one loaded. For 10 blocks from block 2, end is 12: blocks 5 to 6
    // are loaded whole, 11 to 12 in part, and 12 to 13 not at all.
    const BootRecord record = read_boot_parameters(boot_area);
    const std::uint64_t start = record.FirstBlock;
    const std::uint64_t end = start + record.Parameters.BlockToLoad;
    if (first >= start && last < end) {
        return Loaded::whole;
    }
    return last < start || first >= end ? Loaded::not_at_all : Loaded::in_part;
}

std::optional<std::string>
table_area_warning(std::span<const std::uint8_t, boot_area_size> boot_area,
                   const CarriedTableArea& area) {
    const Loaded loaded = loaded_by_boot(boot_area, area.first_block, area.last_block);
    if (loaded == Loaded::whole) {
        return std::nullopt;
    }
    // The record is read again here because loaded_by_boot returns just its verdict, and the
    // sentence needs the count and the first block.
    const BootRecord record = read_boot_parameters(boot_area);
    const unsigned blocks = record.Parameters.BlockToLoad;
    // An area that begins before the first loaded block is called "outside" the loaded ones; one
    // that begins at or after it can only miss them at their end, hence "past".
    const std::string loads =
        blocks == 0 ? std::string(", and BlockToLoad is 0, so the boot loader loads no block")
                    : format(", %s the %u %s that the boot loader loads from block %u",
                             area.first_block < record.FirstBlock ? "outside" : "past", blocks,
                             blocks == 1 ? "block" : "blocks", record.FirstBlock);
    // The name, of any length, goes beside the formatted words.
    return "the QRLTABLE area in " + std::string(area.file) +
           format(", at byte %llu, lies in block %llu of the track",
                  static_cast<unsigned long long>(area.byte),
                  static_cast<unsigned long long>(area.first_block)) +
           (loaded == Loaded::in_part ? format(" and runs into block %llu",
                                               static_cast<unsigned long long>(area.last_block))
                                      : std::string()) +
           loads + ": the program will not find it" + (loaded == Loaded::in_part ? " whole" : "") +
           " in memory after the boot unless it reads that block itself";
}

std::optional<std::string> disc_size_warning(std::uint64_t blocks) {
    // The limit itself still fits, so the warning begins one block above it.
    if (blocks <= eighty_minute_disc_blocks) {
        return std::nullopt;
    }
    return format("the image has %llu blocks, more than the %llu of data an 80-minute disc holds",
                  static_cast<unsigned long long>(blocks),
                  static_cast<unsigned long long>(eighty_minute_disc_blocks));
}

} // namespace quarlow::image
