/*
 * Unpacks an opened CHD into a CUE sheet and one file of tracks by running chdman in a temporary
 * folder that the caller's ChdDisc owns. The steps depend on each other: chdman is found, the CHD
 * gets a path that a program can open, the folder is made, and chdman runs while the growth of its
 * output is watched. Afterwards a stall, too long an output and an ordinary failure are told apart
 * in that order, each reported under the CHD's own path.
 */
#include "disc_reading/chd_disc.hpp"

#include "system/program.hpp"
#include "work/chdman.hpp"

#include <utility>
#include <vector>

namespace quarlow::disc_reading {

namespace file_system = system::file_system;
using work::failed;
using work::Failure;
using work::Result;

Result extract_chd(const work::Source& chd, ChdDisc& disc) {
    std::string chdman;
    if (const Result found = work::find_chdman(Failure::cannot_read, chd.path, "reads", chdman);
        !found.ok()) {
        return found;
    }
    file_system::Folder folder;
    std::string name;
    std::string input;
    if (const system::Error error = file_system::open_folder_of(chd.path, folder, name);
        error.failed()) {
        return failed(Failure::cannot_read, chd.path, error);
    }
    if (const system::Error error = file_system::path_for_programs(chd.file, folder, name, input);
        error.failed()) {
        return failed(Failure::cannot_read, chd.path, error);
    }
    system::TemporaryFolder& scratch = disc.folder_;
    if (const system::Error error = scratch.create(); error.failed()) {
        return failed(Failure::cannot_read, chd.path,
                      system::own_reason(
                          "chdman writes its tracks out into a folder made in " + scratch.within() +
                          " (TMPDIR), which cannot be made: " + system::reason_text(error)));
    }
    scratch.expect(chd_sheet_name);
    scratch.expect(chd_tracks_name);
    // The output names carry no folder, so they rely on run being given the scratch folder below.
    const std::string words[] = {"chdman", "extractcd",    "-i",  input,
                                 "-o",     chd_sheet_name, "-ob", chd_tracks_name};
    // chdman loops without end on some damaged CHDs, writing nothing: it is ended where what it
    // writes stops growing for a while.
    const system::program::Watch watch{
        .progress =
            [&] {
                // Progress is the size of both files together, one not yet made counting as 0. A
                // sheet of 300 bytes with tracks growing from 0 to 4704 moves it from 300 to 5004.
                file_system::Entry entry;
                std::uint64_t written = 0;
                for (const char* name : {chd_sheet_name, chd_tracks_name}) {
                    if (!file_system::look_at(disc.folder_handle(), name, entry).failed()) {
                        written += entry.size;
                    }
                }
                return written;
            },
        .seconds = chdman_stall_seconds};
    system::program::Ran ran;
    if (const system::Error error =
            system::program::run(chdman, words, scratch.path(), ran, largest_chd_tracks, &watch);
        error.failed()) {
        return failed(Failure::cannot_read, chd.path, error);
    }
    // Tested before the status, so that a run ended by the watch is not told as an ordinary
    // failure of chdman.
    if (ran.stalled) {
        return failed(Failure::cannot_read, chd.path,
                      system::own_reason("chdman extractcd wrote nothing more for " +
                                         std::to_string(chdman_stall_seconds) +
                                         " seconds and was ended: the CHD may be damaged, which "
                                         "chdman can loop on without end"));
    }
    // Stopped at the limit, or written past it where the system sets none.
    file_system::Entry tracks;
    const bool written =
        !file_system::look_at(disc.folder_handle(), chd_tracks_name, tracks).failed();
    // A file of exactly the limit passes where chdman succeeded, as the largest disc that fits;
    // with a failing status it counts as cut off there. This comes before the general failure so
    // that the reason given is the length.
    if (written && (tracks.size > largest_chd_tracks ||
                    (ran.status != 0 && tracks.size == largest_chd_tracks))) {
        return work::longer_than_any_disc(chd.path);
    }
    if (ran.status != 0) {
        // Pairs a path that chdman was given with what its message should show instead, so that
        // the user reads of the CHD and not of the scratch folder.
        const std::vector<std::pair<std::string, std::string>> names = {{input, chd.path},
                                                                        {scratch.path(), ""}};
        return failed(
            Failure::cannot_read, chd.path,
            system::own_reason(
                ran.signal != 0
                    ? "chdman extractcd ended at signal " + std::to_string(ran.signal)
                    : "chdman extractcd failed: " + work::chdman_reason(ran.errors, names)));
    }
    return {};
}

} // namespace quarlow::disc_reading
