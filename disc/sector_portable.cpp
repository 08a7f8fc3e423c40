// Processors without a wide way of their own here take the plain ones.
#include "disc/sector_parts.hpp"

namespace quarlow::disc::parts {

std::vector<Way> ways_here() {
    return {{"plain", edc_sliced, write_parity_plainly}};
}

EdcWay fastest_edc() {
    return edc_sliced;
}

ParityWay fastest_parity() {
    return write_parity_plainly;
}

const char* fastest_parity_name() {
    return "plain";
}

} // namespace quarlow::disc::parts
