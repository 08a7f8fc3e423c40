// What the boot loader shows and plays before it loads the program, as the mode byte (OPENMODE,
// offset 13 of the parameter block) and the fields after it ask: opening graphics (GRPBLK,
// GRPBLN, GRPADR) and opening ADPCM (ADPBLK, ADPBLN, ADPRATE).
#pragma once

#include "image/boot_parameters.hpp"

#include <cstdint>
#include <optional>

namespace quarlow::image {

// The loader takes a mode byte of 0 as $60: no graphics, no ADPCM, the background off, and
// nothing played.
inline constexpr std::uint8_t mode_taken_for_zero = 0x60;
// The blocks the loader reads for each, at most.
inline constexpr unsigned most_graphics_blocks = 33;
inline constexpr unsigned most_adpcm_blocks = 32;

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

// The last block the opening graphics read: the palettes', the one to $0000, then GRPBLN.
inline std::uint32_t last_graphics_block(const OpeningGraphics& graphics) {
    return graphics.palettes_block + 1 + graphics.blocks;
}

} // namespace quarlow::image
