// What the disc tests feed quarlow-disc and the CD software: samples that show their byte order,
// WAV files of them, and the numbers a program lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarlow_test {

// The bytes of a 32-bit value, least significant first.
std::string le32(std::uint32_t value);

// Samples that show their byte order: the left channel counts up from 1, the right down.
std::string ramp(std::size_t samples);

// A WAV file of 16-bit stereo samples at 44,100 Hz.
std::string wav(const std::string& samples);

// The numbers after each match of pattern's first group in text, in order.
std::vector<unsigned> numbers(const std::string& text, const std::string& pattern);
// The same, signed.
std::vector<int> integers(const std::string& text, const std::string& pattern);

} // namespace quarlow_test
