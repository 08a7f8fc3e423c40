// A CHD read as the disc it holds: written out by chdman extractcd (Debian's mame-tools), run as
// quarlow-disc runs chdman to make one, as a CUE sheet and one file of all its tracks, the sheet
// then read as any other (data_track_reader.hpp). They go into a folder of the run's own in the
// system's scratch folder (TMPDIR, else /tmp), which no other user can open, and go with it when
// the object goes or a signal ends the run (chdman first: system/program.hpp). Not beside the
// CHD: its folder may take no new file (a read-only mount, another user's folder), a file there
// could be read by others where the folder lets them, and a run that is killed would leave a
// disc's worth of bytes among the user's own files, where a .quarlow- folder in the scratch
// folder is plainly the run's.
#pragma once

#include "disc/cd.hpp"
#include "system/temporary_file.hpp"
#include "work/inputs.hpp"
#include "work/result.hpp"

#include <cstdint>
#include <string>

namespace quarlow::disc_reading {

// The most bytes the file of the tracks may take: the largest disc's sectors, raw.
inline constexpr std::uint64_t largest_chd_tracks = disc::largest_disc_blocks * 2352;

// How long chdman may write nothing more before it is taken to loop and is ended: it writes each
// piece of the disc as it reads it.
inline constexpr unsigned chdman_stall_seconds = 30;

// The names of the files chdman writes in the folder.
inline constexpr char chd_sheet_name[] = "disc.cue";
inline constexpr char chd_tracks_name[] = "disc.bin";

class ChdDisc {
public:
    // The sheet's path, and the folder's, its separator last.
    std::string sheet() const { return folder_.path_of(chd_sheet_name); }
    const std::string& folder() const { return folder_.path(); }

    const system::file_system::Folder& folder_handle() const { return folder_.folder(); }

    // Removes the sheet, the tracks and the folder.
    system::Error remove() { return folder_.remove(); }

private:
    friend work::Result extract_chd(const work::Source& chd, ChdDisc& disc);
    system::TemporaryFolder folder_;
};

// Writes the CHD open as chd out into disc: chdman reads it by its descriptor where the system
// names one, so that it reads the file that was opened. Tracks that take more than
// largest_chd_tracks are stopped there and refused as longer than any disc. The failure names
// the CHD: "can't read game.chd" where chdman is not on the PATH (the reason names mame-tools),
// the folder cannot be made, or chdman fails (its reason) or writes nothing more for
// chdman_stall_seconds (on POSIX).
work::Result extract_chd(const work::Source& chd, ChdDisc& disc);

} // namespace quarlow::disc_reading
