// The older disc at a new disc's sheet, found before the new one is written: the sheet there and
// the TOC beside it read where they are regular files of text, and the files they name in the
// disc's own naming (disc::older_disc_names), which go when the new disc takes its names.
#pragma once

#include "system/output_file.hpp"

#include <string>
#include <vector>

namespace quarlow::disc_making {

// The older disc's files, each path its name in folder (the sheet's, as the call names it, with
// its separator) after folder: those that go with it; and the data images its sheet names, which
// stay (a name from the root as it is), each that is a regular file there as an input that no
// file of the new disc may go into. None where no sheet is at sheet_path, or it cannot be read as
// one. disc_name is the sheet's name without its .cue.
struct OlderDisc {
    std::vector<std::string> files;
    std::vector<system::Input> images;
};
OlderDisc older_disc_at(const std::string& folder, const std::string& sheet_path,
                        const std::string& disc_name);

} // namespace quarlow::disc_making
