// A raw Mode 1 sector checked with arithmetic of the tests' own, not the encoder's tables: the
// sync and the header, the EDC by polynomial division a bit at a time, and every P and Q
// codeword by its syndromes in GF(2^8).
#pragma once

#include <cstdint>
#include <string>

namespace quarlow_test {

// Why the 2352 bytes at sector are no sound Mode 1 sector at address (counted from the start of
// the disc) holding data (2048 bytes; nullptr for any); empty where they are one.
std::string check_sector(const std::uint8_t* sector, std::uint32_t address,
                         const std::uint8_t* data);

// The RSPC parity of a raw sector, P and Q, recomputed from its bytes 12 to 2075 and compared
// with bytes 2076 to 2351; the first codeword that fails, or empty.
std::string check_parity(const std::uint8_t* sector);

} // namespace quarlow_test
