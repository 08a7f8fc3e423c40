// The steps of quarlow-adpcm's work once the call is read: the sound opened, its plan, the
// warnings, and OUT (with the preview, one set) written and named, all or nothing.
#pragma once

#include "sound_making/adpcm_making.hpp"
#include "sound_making/sound_request.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

#include <string>

namespace quarlow::sound_making {

// Writes the request's ADPCM, and its preview where asked for; plan tells what was written. A
// sound past full scale and ADPCM longer than the ADPCM RAM are warned of, and the strict mode
// stops at them before anything is opened to write.
work::Result make_sound(const SoundRequest& request, work::Warnings& warnings, AdpcmPlan& plan);

// The chip's samples a second, as the lines give them: whole, or to two decimals ("16000 Hz").
std::string rate_text(double rate);

// Whether OUT or the preview goes to standard output, which then holds it alone.
bool writes_to_standard_output(const SoundRequest& request);

} // namespace quarlow::sound_making
