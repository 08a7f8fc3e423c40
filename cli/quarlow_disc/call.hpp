// What a call of quarlow-disc asks for, read once from its options and its words into the
// request of its work (disc_making/disc_request.hpp).
#pragma once

#include "cli/call_reader.hpp"
#include "disc_making/disc_request.hpp"

namespace quarlow::cli {

// The call: what it asks of the work, and whether the program shows its progress.
struct DiscCall {
    bool quiet = false;
    disc_making::DiscRequest request;
};

// Refuses a --for that names no player, or all of them, as the call reader refuses an option.
void judge_player_word(Arguments& arguments);

// The disc the call asks for, from its options and words (at least the sheet and the image).
DiscCall read_disc_call(const Arguments& arguments);

} // namespace quarlow::cli
