// A disc's CHD, made in the same call as the disc with chdman createcd (Debian's mame-tools), in
// the same all-or-nothing step: chdman reads the disc's new files before they have their names,
// through a sheet of its own that names each as chdman can open it, and writes the CHD's new file,
// which takes its name with the disc's files, before the sheet. A failure names none of them.
#pragma once

#include "disc/disc_plan.hpp"
#include "system/output_set.hpp"
#include "work/result.hpp"

#include <span>
#include <string>

namespace quarlow::disc_making {

// Where chdman is; or, before anything is written, the failure that says how to get it.
work::Result find_chdman(const std::string& chd, std::string& chdman);

// Opens the CHD's file as the next of outputs. chdman writes a CHD as a file of its own and
// removes it where it fails: where the path holds no regular file (a device, a FIFO, a link to
// one), that would be the user's or the system's, so it is refused before anything is written,
// with why, and without waiting for a FIFO's reader.
work::Result open_chd(const char* path, std::span<const system::Input> refused,
                      system::OutputSet& outputs);

// Writes the CHD of the disc of plan, whose sheet goes to sheet_path: files are the disc's
// outputs in the order of plan.files, each written whole.
work::Result write_chd(const std::string& chdman, const std::string& sheet_path,
                       const disc::DiscPlan& plan, std::span<system::OutputFile* const> files,
                       system::OutputFile& chd);

} // namespace quarlow::disc_making
