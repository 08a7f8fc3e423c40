// A disc's CHD, made in the same call as the disc with chdman createcd (Debian's mame-tools), in
// the same all-or-nothing step: chdman reads the disc's new files before they have their names,
// through a sheet of its own that names each as chdman can open it, and writes the CHD's new file,
// which takes its name with the disc's files, before the sheet. A failure names none of them.
#pragma once

#include "cli/diagnostics.hpp"
#include "disc/disc_plan.hpp"
#include "system/output_file.hpp"

#include <span>
#include <string>

namespace quarlow {

// Where chdman is; or, before anything is written, the failure that says how to get it.
Result find_chdman(const std::string& chd, std::string& chdman);

// Writes the CHD of the disc of plan, whose sheet goes to sheet_path: files are the disc's
// outputs in the order of plan.files, each written whole.
Result write_chd(const std::string& chdman, const std::string& sheet_path,
                 const disc::DiscPlan& plan, std::span<OutputFile* const> files, OutputFile& chd);

} // namespace quarlow
