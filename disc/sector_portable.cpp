// Processors without a wide way of their own here take the plain encoder.
#include "disc/sector.hpp"
#include "disc/sector_parts.hpp"

namespace quarlow::disc::parts {

bool wide_parity_available() {
    return false;
}

const char* wide_parity_name() {
    return "plain";
}

void write_parity_wide(std::uint8_t* sector) {
    write_parity_plainly(sector);
}

void encode_mode1_sectors_wide(std::uint32_t first_address, std::span<const std::uint8_t> data,
                               std::span<std::uint8_t> out) {
    encode_mode1_sectors_plainly(first_address, data, out);
}

} // namespace quarlow::disc::parts
