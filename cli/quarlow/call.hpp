// What a call of quarlow asks for, read once from its options and its eleven arguments into the
// request of its work (track_making/track_request.hpp), and the warnings on the call's own text.
#pragma once

#include "cli/call_reader.hpp"
#include "track_making/track_request.hpp"
#include "work/warnings.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace quarlow::cli {

inline constexpr std::size_t quarlow_argument_count = 11;

// The labels of the eleven arguments in the usage text.
inline constexpr std::string_view argument_labels[] = {
    "rom.raw", "cdrom.iso", "BlockToLoad", "LoadAddressHex", "StartAddressHex", "MPR2",
    "MPR3",    "MPR4",      "MPR5",        "MPR6",           "Program Name"};
static_assert(std::size(argument_labels) == quarlow_argument_count);

// The call: what it asks of the work, and its own words, which the program warns of.
struct QuarlowCall {
    bool quiet = false;
    std::span<const char* const> arguments; // the eleven, then any after them
    std::span<const char* const> extra;     // the words after the eleventh, which are ignored
                                            // (none of them an option)
    track_making::TrackRequest request;
};

// The options, then the arguments; no image where fewer than eleven follow. A value the call
// cannot take is refused in arguments, by the option and why, as the call reader refuses, and so
// is a word after the eleventh that is one of options (or @LIST): the image would lack what it
// asks for.
QuarlowCall read_quarlow_call(Arguments& arguments, std::span<const Option> options);

// The warnings on the call's text: the numbers, the words after the eleventh, a long name.
void warn_of_call(const QuarlowCall& call, work::Warnings& warnings);

} // namespace quarlow::cli
