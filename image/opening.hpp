// What the boot loader shows and plays before it loads the program, as the mode byte (OPENMODE,
// offset 13 of the parameter block) and the fields after it ask: opening graphics (GRPBLK,
// GRPBLN, GRPADR) and opening ADPCM (ADPBLK, ADPBLN, ADPRATE); and the same fields written for
// an opening that a call sets.
#pragma once

#include "image/boot_parameters.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarlow::image {

// The loader takes a mode byte of 0 as $60: no graphics, no ADPCM, the background off, and
// nothing played.
inline constexpr std::uint8_t mode_taken_for_zero = 0x60;
// The blocks the loader reads for each, at most.
inline constexpr unsigned most_graphics_blocks = 33;
inline constexpr unsigned most_adpcm_blocks = 32;
// The highest rate code of ADPRATE: the chip plays 32000 / (16 - n) samples a second.
inline constexpr unsigned highest_adpcm_rate = 15;
// The highest block that GRPBLK and ADPBLK hold, in three bytes.
inline constexpr std::uint64_t most_opening_block = 0xFFFFFF;
// The blocks of the graphics before GRPBLN's: the palettes, then the background attribute table.
inline constexpr unsigned graphics_lead_blocks = 2;

struct OpeningGraphics {
    std::uint32_t palettes_block = 0; // GRPBLK: the palettes; the block after it goes to
                                      // video memory $0000
    std::uint8_t blocks = 0;          // GRPBLN: then these, from the block after that,
    std::uint16_t address = 0;        // to GRPADR in video memory
};

struct OpeningAdpcm {
    std::uint32_t block = 0; // ADPBLK
    std::uint8_t blocks = 0; // ADPBLN
    std::uint8_t rate = 0;   // ADPRATE
    bool played = false;
    bool repeated = false;
};

struct Opening {
    std::uint8_t mode = 0; // the mode byte as the loader takes it
    bool background_display = true;
    std::optional<OpeningGraphics> graphics;
    std::optional<OpeningAdpcm> adpcm;
};

Opening opening_of(const BootRecord& record);

// The bytes of ADPCM the loader plays of blocks blocks, from ADPCM address 0: all of them, but
// that 32 blocks play $FFFF bytes, the most its count holds.
inline std::uint32_t adpcm_bytes_played(std::uint8_t blocks) {
    return blocks >= most_adpcm_blocks ? 0xFFFF : std::uint32_t{blocks} * block_size;
}

// A file of the track as a table lists it, by its name where the table has one.
struct ListedFile {
    std::string name; // how the report names it: its path and symbol, or its entry
    std::uint64_t sector = 0;
    std::uint64_t sectors = 0;
};

// How the blocks an opening field reads lie in the file that holds the first of them: they are
// all of it, its first sectors, all of it and more after it, or they begin inside it.
enum class Covers { all, start, past_end, inside };

struct FileAt {
    std::size_t file = 0; // among those listed
    Covers covers = Covers::all;
};

// The listed file whose sectors hold block first, and how the count blocks from there lie in it;
// none where no file holds it.
std::optional<FileAt> file_at(std::span<const ListedFile> files, std::uint64_t first,
                              std::uint64_t count);

// The warnings where the blocks that the mode byte loads for the opening begin in a listed file
// and reach past its end, so that the boot loader reads the next blocks as part of it; none
// where they lie inside the files they begin in, or none holds them.
std::vector<std::string> opening_file_warnings(const BootRecord& record,
                                               std::span<const ListedFile> files);

// Writes the opening a call sets into a boot area that write_boot_parameters wrote: the mode byte
// stays as that writes it (mode_byte) but for the bits of what is set. The graphics set bit 0 and
// clear bit 5, so that the background is shown, and take GRPBLK, GRPBLN and GRPADR; the ADPCM
// sets bit 1, clears bit 6 and sets bit 7 where it is repeated, and takes ADPBLK, ADPBLN and
// ADPRATE (its played is not read: set, it is played). What is not set stays zero.
void write_opening(std::span<std::uint8_t, boot_area_size> boot_area,
                   const std::optional<OpeningGraphics>& graphics,
                   const std::optional<OpeningAdpcm>& adpcm);

// The last block the opening graphics read: the palettes', the one to $0000, then GRPBLN.
inline std::uint32_t last_graphics_block(const OpeningGraphics& graphics) {
    return graphics.palettes_block + 1 + graphics.blocks;
}

} // namespace quarlow::image
