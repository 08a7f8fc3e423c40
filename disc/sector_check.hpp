// Raw Mode 1 sectors checked as a reader checks them when it loads a disc: each sector's sync,
// its header's address and mode, its EDC, its zero bytes and its P and Q parity, against the
// address it should have.
#pragma once

#include "disc/sector.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace quarlow::disc {

// The parts of a raw Mode 1 sector, as encode_mode1_sectors writes them.
enum class SectorField : std::uint8_t {
    sync,     // bytes 0 to 11, sync_pattern
    address,  // bytes 12 to 14, the address plus address_offset in BCD minutes, seconds, frames
    mode,     // byte 15, 1
    edc,      // bytes 2064 to 2067, the EDC of bytes 0 to 2063, least significant byte first
    zeros,    // bytes 2068 to 2075, all zero
    p_parity, // bytes 2076 to 2247, P of bytes 12 to 2075
    q_parity, // bytes 2248 to 2351, Q of bytes 12 to 2247
};
inline constexpr std::array<SectorField, 7> sector_fields = {
    SectorField::sync,  SectorField::address,  SectorField::mode,    SectorField::edc,
    SectorField::zeros, SectorField::p_parity, SectorField::q_parity};

// The field's name in a reason: "sync", "address", "mode", "EDC", "zero bytes", "P parity",
// "Q parity".
const char* sector_field_name(SectorField field);

// Some of a sector's fields.
class SectorFields {
public:
    constexpr SectorFields() = default;
    constexpr SectorFields(std::initializer_list<SectorField> fields) {
        for (const SectorField field : fields) {
            add(field);
        }
    }
    constexpr void add(SectorField field) { bits_ |= bit(field); }
    constexpr bool has(SectorField field) const { return (bits_ & bit(field)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr SectorFields& operator|=(SectorFields other) {
        bits_ |= other.bits_;
        return *this;
    }
    constexpr bool operator==(const SectorFields&) const = default;

private:
    static constexpr std::uint8_t bit(SectorField field) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(field));
    }
    std::uint8_t bits_ = 0;
};

// A sector that is not as its address says it must be: the address it should have (counted
// from the start of the disc, as encode_mode1_sectors counts them) and its fields that are wrong.
// A wrong byte is in one field and in every check that covers it: a byte of the header fails
// the EDC and both parities as well, one of the sync the EDC.
struct BadSector {
    std::uint32_t address = 0;
    SectorFields wrong;
    bool operator==(const BadSector&) const = default;
};

// Checks the raw sectors in sectors (sectors.size() / raw_sector_size of them, the first at
// first_address, the next at the address after, and so on) and adds each that is not sound to
// bad, in order. The fastest way the processor has is chosen once, at the first call.
void check_mode1_sectors(std::uint32_t first_address, std::span<const std::uint8_t> sectors,
                         std::vector<BadSector>& bad);

// The name of the way check_mode1_sectors takes here: "avx512", "avx2", "sse2" or "plain".
const char* sector_checking();

} // namespace quarlow::disc
