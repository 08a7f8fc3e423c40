/*
 * Decodes the boot area's parameters and holds them against the image's size and the console's
 * address window, gathering a sentence for each thing amiss. The checks don't stop at the first
 * finding, so one image can draw several warnings, in the order of the code. Nothing is changed,
 * and an empty list means that no check found anything.
 */
#include "image/boot_checks.hpp"

#include "image/boot_parameters.hpp"

#include <algorithm>
#include <cstdio>

namespace quarlow {

namespace {

// The values pass through C's variable arguments, so each must have the type its pattern names;
// that is why callers cast 64-bit counts to unsigned long long for %llu. A text over 199
// characters is cut, not overrun.
std::string format(const char* pattern, auto... values) {
    char text[200]; // room for the longest warning
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

} // namespace

std::vector<std::string> boot_warnings(std::span<const std::uint8_t, boot_area_size> boot_area,
                                       std::uint64_t size) {
    const BootRecord record = read_boot_parameters(boot_area);
    const BootParameters& p = record.Parameters;
    std::vector<std::string> found;
    const auto boot_block = boot_area.first<block_size>();
    if (std::ranges::all_of(boot_block, [](std::uint8_t b) { return b == 0; })) {
        found.push_back("the first block of the boot area, which the system card checks, is all "
                        "zero: no disc boots from it");
    }
    // Rounded down: a short last block isn't counted here.
    const std::uint64_t blocks = size / block_size;
    // With nothing loaded there is no address range to check, and end - 1 would lie before the
    // start, so this case stands apart.
    if (p.BlockToLoad == 0) {
        found.push_back("BlockToLoad is 0: the boot loader loads nothing, then starts at "
                        "StartAddress");
    } else {
        const std::uint64_t loaded_end =
            (std::uint64_t{record.FirstBlock} + p.BlockToLoad) * block_size;
        if (loaded_end > size) {
            // Keeps the subtraction from wrapping: an image of 1 block with a first block of 2
            // holds 0 blocks, not a huge number.
            const std::uint64_t held = blocks > record.FirstBlock ? blocks - record.FirstBlock : 0;
            found.push_back(format("the blocks to load end at byte %llu, past the end of the "
                                   "image, which holds %llu block%s after block %u",
                                   static_cast<unsigned long long>(loaded_end),
                                   static_cast<unsigned long long>(held), held == 1 ? "" : "s",
                                   record.FirstBlock));
        }
        // In 32 bits, since the end can pass 16. The end is exclusive, so the messages print end -
        // 1.
        const std::uint32_t start = p.LoadAddress;
        const std::uint32_t end = start + std::uint32_t{p.BlockToLoad} * block_size;
        const char* blocks_to_load = p.BlockToLoad == 1 ? "block" : "blocks";
        // Tested first so that a load past $FFFF gets this warning alone; one that ends exactly at
        // 0x10000 falls to the window check.
        if (end > 0x10000) {
            found.push_back(format("the %u %s to load at $%04X reach $%X, past $FFFF",
                                   p.BlockToLoad, blocks_to_load, start, end - 1));
        } else if (start < load_window_start || end > load_window_end) {
            found.push_back(format("the %u %s to load at $%04X reach $%04X, outside $4000 to "
                                   "$DFFF, the window that MPR2 to MPR6 map",
                                   p.BlockToLoad, blocks_to_load, start, end - 1));
        }
        if (p.StartAddress < start || p.StartAddress >= end) {
            found.push_back(format("StartAddress $%04X lies outside what is loaded, $%04X to $%X",
                                   p.StartAddress, start, end - 1));
        }
    }
    const std::uint8_t mprs[] = {p.MPR2, p.MPR3, p.MPR4, p.MPR5, p.MPR6};
    for (int i = 0; i < 5; ++i) {
        // Entry 0 is MPR2, hence the i + 2 in the message.
        if (mprs[i] > highest_mpr_value) {
            found.push_back(format("MPR%d is %u; the boot loader takes 0 to 7, the CD-ROM RAM "
                                   "banks $80 to $87",
                                   i + 2, mprs[i]));
        }
    }
    if (size % block_size != 0) {
        found.push_back(format("the last block is short, %llu of %zu bytes, and software that "
                               "counts whole blocks leaves it out",
                               static_cast<unsigned long long>(size % block_size), block_size));
    }
    // Exactly 360,000 blocks still fit; the warning starts with one more.
    if (blocks > eighty_minute_disc_blocks) {
        found.push_back(format("the image has %llu blocks, more than the %llu of data an "
                               "80-minute disc holds",
                               static_cast<unsigned long long>(blocks),
                               static_cast<unsigned long long>(eighty_minute_disc_blocks)));
    }
    return found;
}

} // namespace quarlow
