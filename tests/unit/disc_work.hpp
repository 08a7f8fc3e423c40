// What the tests of quarlow-disc's and quarlow-info's work share: a data image of their own, with
// the ID text and a table area where asked, and a disc made of it by the work itself.
#pragma once

#include "disc_making/make_disc.hpp"
#include "image/boot_parameters.hpp"
#include "image/layout.hpp"
#include "support/expected_image.hpp"
#include "support/scratch.hpp"

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace quarlow_test {

// A data image: a boot area with the ID text and parameters that load the ROM's first blocks,
// then rom, padded to whole blocks.
inline std::string data_image(const std::string& rom, std::uint8_t blocks_to_load = 2) {
    std::array<std::uint8_t, quarlow::image::boot_area_size> area{};
    const std::string ipl = with_boot_texts(test_bytes(quarlow::image::boot_area_size, 30));
    std::copy(ipl.begin(), ipl.end(), area.begin());
    quarlow::image::write_boot_parameters(area,
                                          {blocks_to_load, 0x4000, 0x4000, 0, 1, 2, 3, 4, "DISC"});
    std::string image(area.begin(), area.end());
    image += rom;
    image.resize((image.size() + 2047) / 2048 * 2048, '\0');
    return image;
}

// The disc of request, its warnings kept; made by the work as quarlow-disc makes it.
inline quarlow::work::Result make_disc(const quarlow::disc_making::DiscRequest& request,
                                       std::vector<std::string>& warnings) {
    quarlow::disc_making::DiscProgress quiet;
    quarlow::work::Warnings told{[&](std::string_view text) { warnings.emplace_back(text); }};
    return quarlow::disc_making::make_disc(request, quiet, told);
}

} // namespace quarlow_test
