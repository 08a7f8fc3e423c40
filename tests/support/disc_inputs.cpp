/*
 * Assembles 16-bit stereo audio byte by byte, so its order does not depend on the host, and pulls
 * numbers out of program text by regular expression. The frames ramp makes have the layout that
 * wav's header declares.
 */
#include "support/disc_inputs.hpp"

#include <regex>

namespace quarlow_test {

std::string le32(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

std::string ramp(std::size_t samples) {
    std::string bytes;
    for (std::size_t i = 1; i <= samples; ++i) {
        const auto left = static_cast<std::uint16_t>(i);
        // The negation wraps to two's complement: frame 1 is 01 00 FF FF, frame 256 is 00 01 00
        // FF.
        const auto right = static_cast<std::uint16_t>(-static_cast<int>(i));
        bytes += {static_cast<char>(left), static_cast<char>(left >> 8), static_cast<char>(right),
                  static_cast<char>(right >> 8)};
    }
    return bytes;
}

std::string wav(const std::string& samples) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes, which a plain literal would end at; the chunk must come
    // to the 16 bytes declared below.
    const std::string format =
        "\x01\x00\x02\x00"s + le32(44100) + le32(44100 * 4) + "\x04\x00\x10\x00"s;
    const std::string body = "WAVEfmt " + le32(16) + format + "data" +
                             le32(static_cast<std::uint32_t>(samples.size())) + samples;
    // The RIFF size leaves out its own eight bytes: 36 plus the samples.
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

std::vector<unsigned> numbers(const std::string& text, const std::string& pattern) {
    std::vector<unsigned> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it) {
        // The pattern needs a first group that captures digits, or stoul throws.
        found.push_back(static_cast<unsigned>(std::stoul((*it)[1])));
    }
    return found;
}

std::vector<int> integers(const std::string& text, const std::string& pattern) {
    std::vector<int> found;
    const std::regex expression(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), expression);
         it != std::sregex_iterator(); ++it) {
        found.push_back(std::stoi((*it)[1]));
    }
    return found;
}

} // namespace quarlow_test
