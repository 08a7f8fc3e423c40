// The older disc at a new disc's sheet, found before the new one is written: the sheet there and
// the TOC beside it read where they are regular files of text, and the files they name in the
// disc's own naming (disc::older_disc_names), which go when the new disc takes its names where
// the sheet, or the TOC, is one that this program writes for the sheet; else they stay, and a
// warning says which and why.
#pragma once

#include "system/output_file.hpp"
#include "work/result.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarlow::disc_making {

// The older disc's files, each path its name in folder (the sheet's, as the call names it, with
// its separator) after folder: those that go with it; and the data images its sheet names, which
// stay (a name from the root as it is), each that is a regular file there as an input that no
// file of the new disc may go into. None where no sheet is at sheet_path, or it cannot be read as
// one. disc_name is the sheet's name without its .cue; written, the names in folder that the new
// disc writes. The warnings name the files in the disc's naming that are there and stay, as the
// sheet or the TOC that names them is none this program writes for the sheet (a TOC where no
// sheet is there is none), and why. Where the new disc would write over such a file that may be
// the user's (one that a sheet or a TOC made otherwise names, or such a TOC itself beside a
// sheet made otherwise or where none is), refusal says which and why, and the way out: the disc
// is then refused before anything is written.
struct OlderDisc {
    std::vector<std::string> files;
    std::vector<system::Input> images;
    std::vector<std::string> warnings;
    work::Result refusal;
};
OlderDisc older_disc_at(const std::string& folder, const std::string& sheet_path,
                        const std::string& disc_name, std::span<const std::string> written);

// A CHD at the sheet's name, DISC.chd beside DISC.cue, that the run does not write: it stays,
// and holds an older disc, which a player that takes the CHD of the sheet's name (MiSTer's cores
// do) loads instead of the new one. The warning that says so, and where this run writes its own
// CHD (chd, the path --chd gives, nullptr for none); none where no regular file is there, or it is
// the file chd names, by any name.
std::optional<std::string> older_chd_warning(const std::string& folder,
                                             const std::string& disc_name, const char* chd);

} // namespace quarlow::disc_making
