// Feeds arbitrary argument texts, names and boot areas through the conversions, the boot
// parameter rewrite and its reading back, and checks on every input what must always hold.
#include "cli/quarlow/argument_values.hpp"
#include "fuzz/require.hpp"
#include "image/boot_parameters.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <climits>
#include <cstring>
#include <string>

namespace {

using quarlow_fuzz::require;

// A character that is no hexadecimal digit counts as 0 and still takes up its place, so "1G2" is
// expected to parse as 0x102.
std::uint32_t digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint32_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint32_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint32_t>(c - 'A' + 10);
    }
    return 0;
}

// Either text may hold zero bytes, so both are judged as C strings, up to the first one; that is
// why the length below comes from strlen and not from size().
void check_conversions(const std::string& decimal, const std::string& hex) {
    const auto value = std::strtoll(decimal.c_str(), nullptr, 10);
    // atoi is undefined for a value that does not fit an int, so such texts are passed over;
    // strtoll can make the test because it clamps on overflow. Within the range the low byte
    // counts: "300" must give 44 and "-1" must give 255.
    if (value >= INT_MIN && value <= INT_MAX) {
        require(quarlow::cli::parse_decimal_byte(decimal.c_str()) ==
                    static_cast<std::uint8_t>(std::atoi(decimal.c_str())),
                "a decimal text in int range gives atoi's low byte");
    }

    const std::size_t length = std::strlen(hex.c_str());
    const std::uint32_t parsed = quarlow::cli::parse_hex_value(hex.c_str());
    // Places count from the end of the text, eight to a 32-bit value, so a longer text keeps its
    // last eight digits: "123456789" must give 0x23456789.
    for (std::size_t place = 0; place < 8; ++place) {
        const std::uint32_t nibble = (parsed >> (4 * place)) & 0xF;
        // The test of place against length comes first, as the unsigned length - 1 - place would
        // otherwise wrap round to an index far outside the text.
        const std::uint32_t expected = place < length ? digit_value(hex[length - 1 - place]) : 0;
        require(nibble == expected, "each hexadecimal place holds its character's digit or 0");
    }
}

void check_rewrite(FuzzedDataProvider& input) {
    quarlow::image::BootParameters parameters;
    parameters.BlockToLoad = input.ConsumeIntegral<std::uint8_t>();
    parameters.LoadAddress = input.ConsumeIntegral<std::uint16_t>();
    parameters.StartAddress = input.ConsumeIntegral<std::uint16_t>();
    parameters.MPR2 = input.ConsumeIntegral<std::uint8_t>();
    parameters.MPR3 = input.ConsumeIntegral<std::uint8_t>();
    parameters.MPR4 = input.ConsumeIntegral<std::uint8_t>();
    parameters.MPR5 = input.ConsumeIntegral<std::uint8_t>();
    parameters.MPR6 = input.ConsumeIntegral<std::uint8_t>();
    // Up to 64 bytes, so that names longer than the 16 bytes kept come up too.
    const std::string name = input.ConsumeRandomLengthString(64);
    parameters.ProgramName = name;

    std::array<std::uint8_t, quarlow::image::boot_area_size> area{};
    const auto fill = input.ConsumeRemainingBytes<std::uint8_t>();
    // What is left of the input is repeated over the whole area. With nothing left, byte i holds
    // the low byte of i, which puts 106 to 127 under the name field, so that padding left
    // unwritten would show.
    for (std::size_t i = 0; i < area.size(); ++i) {
        area[i] = fill.empty() ? static_cast<std::uint8_t>(i) : fill[i % fill.size()];
    }
    const auto before = area;
    quarlow::image::write_boot_parameters(area, parameters);

    const std::uint8_t* block = area.data() + 2048;
    // The first block is three bytes, high byte first, but the two addresses are low byte first: a
    // LoadAddress of 0x4000 is stored as 0x00, 0x40.
    const std::uint8_t fixed[14] = {0,
                                    0,
                                    2,
                                    parameters.BlockToLoad,
                                    static_cast<std::uint8_t>(parameters.LoadAddress & 0xFF),
                                    static_cast<std::uint8_t>(parameters.LoadAddress >> 8),
                                    static_cast<std::uint8_t>(parameters.StartAddress & 0xFF),
                                    static_cast<std::uint8_t>(parameters.StartAddress >> 8),
                                    parameters.MPR2,
                                    parameters.MPR3,
                                    parameters.MPR4,
                                    parameters.MPR5,
                                    parameters.MPR6,
                                    0x40};
    require(std::memcmp(block, fixed, sizeof fixed) == 0, "the parameter block's fields");
    for (std::size_t i = sizeof fixed; i < 32; ++i) {
        require(block[i] == 0, "the parameter block ends in zeros");
    }
    // The field has 22 bytes but takes 16 of the name at most, so its last 6 must be zero even
    // under a longer name.
    const std::size_t kept = name.size() < 16 ? name.size() : 16;
    require(std::memcmp(area.data() + 2154, name.data(), kept) == 0, "the name's first bytes");
    for (std::size_t i = kept; i < 22; ++i) {
        require(area[2154 + i] == 0, "the name field ends in zeros");
    }
    for (std::size_t i = 0; i < area.size(); ++i) {
        const bool rewritten = (i >= 2048 && i < 2048 + 32) || (i >= 2154 && i < 2154 + 22);
        require(rewritten || area[i] == before[i], "no byte outside the two ranges changes");
    }

    // Reading back gives the same record, the name up to its first zero byte.
    const auto record = quarlow::image::read_boot_parameters(area);
    auto expected = parameters;
    const std::string_view written(name.data(), kept);
    // A name "AB", zero byte, "CD" is written as five bytes and read back as "AB"; with no zero
    // byte, find gives npos and substr keeps the whole of it.
    expected.ProgramName = written.substr(0, written.find('\0'));
    require(record.Parameters == expected, "reading gives back the parameters written");
    require(record.FirstBlock == 2 && record.ModeByte == 0x40, "reading gives the fixed fields");
    require(std::memcmp(record.NameField.data(), area.data() + 2154, 22) == 0,
            "reading gives the whole name field");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string decimal = input.ConsumeRandomLengthString(40);
    const std::string hex = input.ConsumeRandomLengthString(40);
    // The texts go first because check_rewrite uses up the rest of the input as its fill.
    check_conversions(decimal, hex);
    check_rewrite(input);
    return 0;
}
