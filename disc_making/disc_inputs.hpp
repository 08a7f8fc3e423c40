// What a disc is made of, opened and checked before anything is written: the sheet's folder and
// the disc's name from the sheet's, the data image (a regular file, opened without waiting, none
// of raw sectors, of audio or of no whole number of blocks, warned of as quarlow-info warns of
// its boot area), and the audio inputs (WAV by their content, raw CD audio by their names, and
// anything else refused with the command that converts it).
#pragma once

#include "disc/disc_plan.hpp"
#include "disc_making/disc_request.hpp"
#include "disc_reading/data_track_reader.hpp"
#include "system/output_file.hpp"
#include "work/inputs.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace quarlow::disc_making {

// An audio input, open, and where its samples lie in it.
struct AudioInput : work::Source {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

struct Inputs {
    std::string folder;     // the sheet's, as the call names it
    std::string sheet_name; // the sheet's name in it
    std::string disc_name;  // the name of the disc's files, from the sheet's
    disc_reading::DataTrackReader data;
    std::vector<AudioInput> audio; // track 1's first, closed for silence
};

// Opens and checks every input, the sheet's name judged first.
work::Result read_inputs(const DiscRequest& request, Inputs& inputs, work::Warnings& warnings);

// The disc the request asks of these inputs, as its plan is made from them.
disc::DiscInputs plan_inputs(const DiscRequest& request, const Inputs& inputs);

// Refuses a name that the sheet cannot hold, whichever input it comes from, before anything is
// written; warns of one that a reader refuses.
work::Result judge_names(const DiscRequest& request, const disc::DiscInputs& sizes,
                         work::Warnings& warnings);

// The inputs, which no file of the disc may be, by any name.
std::vector<system::Input> disc_inputs_refused(const Inputs& inputs);

} // namespace quarlow::disc_making
