#include "image/opening.hpp"

#include "image/layout.hpp"

namespace quarlow::image {

Opening opening_of(const BootRecord& record) {
    Opening opening;
    opening.mode = record.ModeByte == 0 ? mode_taken_for_zero : record.ModeByte;
    const auto set = [&](std::uint8_t bit) { return (opening.mode & bit) != 0; };
    opening.background_display = !set(mode_background_display_off);
    if (set(mode_loads_opening_picture)) {
        opening.graphics = OpeningGraphics{record.OpeningPictureBlock, record.OpeningPictureLength,
                                           record.OpeningPictureAddress};
    }
    if (set(mode_loads_opening_sound)) {
        opening.adpcm = OpeningAdpcm{record.OpeningSoundBlock, record.OpeningSoundLength,
                                     record.OpeningSoundRate, !set(mode_sound_not_played),
                                     set(mode_sound_repeated)};
    }
    return opening;
}

} // namespace quarlow::image
