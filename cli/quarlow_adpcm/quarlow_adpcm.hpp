// quarlow-adpcm's run sequence: the ADPCM that the chip plays of a sound file, and where asked a
// WAV of what it plays, written as one set, all or nothing. Returns the process exit status.
#pragma once

namespace quarlow::cli {

int run_quarlow_adpcm(int argc, char** argv);

} // namespace quarlow::cli
