// A disc read into its description (disc/disc_description.hpp), whoever made it: a CUE sheet of
// any layout, read as it was written, tracks out of order and past 99 among them; a TOC; a data
// image or a raw track file alone; each file they name opened as a track's file is (a regular
// file, without waiting), its size and a WAVE file's header read; a CHD as chdman writes it out;
// and the first sector of the first data track, for Mednafen's notice, and where asked every
// raw sector checked (verify_tracks.hpp). What a file lacks, it being not there among them, is
// part of the description; what keeps the disc from being read at all is the failure.
#pragma once

#include "disc/disc_description.hpp"
#include "work/result.hpp"

#include <string>
#include <vector>

namespace quarlow::disc_reading {

// The names of the CUE sheets in the folder of the sheet at path, by their names' ending, its own
// among them, whether it is there yet or not; the sheet alone where the folder cannot be listed.
std::vector<std::string> sheets_beside(const std::string& path);

struct DescribeOptions {
    bool check_sectors = false; // every MODE1/2352 sector checked, each bad one a feature
};

work::Result describe_disc(const std::string& path, disc::DiscDescription& description,
                           const DescribeOptions& options = {});

} // namespace quarlow::disc_reading
