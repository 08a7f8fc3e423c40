// What a call of quarlow-adpcm asks of its work: the ADPCM of a sound file at a rate code, and
// where asked a WAV of what the chip plays of it.
#pragma once

#include "sound/adpcm.hpp"
#include "system/file_system.hpp"

#include <vector>

namespace quarlow::sound_making {

struct SoundRequest {
    const char* in = nullptr;      // the sound file
    const char* out = nullptr;     // the ADPCM
    const char* preview = nullptr; // the WAV of what the chip plays; none where not asked for
    unsigned rate_code = sound::default_rate_code;
    bool strict = false; // nothing is written where there is a warning
    // The lists the call was read from, which no output may go into.
    std::vector<system::file_system::Identity> lists;
};

} // namespace quarlow::sound_making
