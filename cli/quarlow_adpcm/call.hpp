// What a call of quarlow-adpcm asks for, read once from its options and its two words into the
// request of its work (sound_making/sound_request.hpp).
#pragma once

#include "cli/call_reader.hpp"
#include "sound_making/sound_request.hpp"

namespace quarlow::cli {

// The call: what it asks of the work, and whether the program says what it wrote.
struct AdpcmCall {
    bool quiet = false;
    sound_making::SoundRequest request;
};

// The call, from its options and words; a rate code that is none refuses it in arguments, as the
// call reader refuses a word.
AdpcmCall read_adpcm_call(Arguments& arguments);

} // namespace quarlow::cli
