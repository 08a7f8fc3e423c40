/*
 * Has chdman make a CHD from a disc's files while they still have temporary names. The program is
 * found and the output opened first; write_chd runs once the track files are whole. It copies the
 * plan's sheet with names that chdman can open, stores the copy in a scratch file, runs chdman
 * createcd on it and removes it again. Each replaced name is kept with the real one, so that
 * errors can speak of the user's files.
 */
#include "disc_making/disc_chd.hpp"

#include "disc/cue_sheet.hpp"
#include "system/path.hpp"
#include "system/program.hpp"
#include "system/temporary_file.hpp"
#include "work/chdman.hpp"
#include "work/inputs.hpp"
#include "work/outputs.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace quarlow::disc_making {

namespace program = system::program;
using work::failed;
using work::Failure;
using work::Result;

Result find_chdman(const std::string& chd, std::string& chdman) {
    return work::find_chdman(Failure::cannot_make, chd, "makes", chdman);
}

Result open_chd(const char* path, std::span<const system::Input> refused,
                system::OutputSet& outputs) {
    work::Source there;
    // Refuses only what is there and of another kind; where the look itself fails, open_output has
    // the say.
    if (work::look_at_input(path, there).ok() &&
        there.entry.kind == system::file_system::Kind::other) {
        return failed(Failure::cannot_create, path,
                      system::own_reason("it is no regular file, and chdman writes a CHD only as "
                                         "a file of its own, which it removes where it fails"));
    }
    return work::open_output(outputs, path, refused, 0);
}

Result write_chd(const std::string& chdman, const std::string& sheet_path,
                 const disc::DiscPlan& plan, std::span<system::OutputFile* const> files,
                 system::OutputFile& chd) {
    // The sheet as chdman is to read it: each FILE the track file's new file.
    disc::CueSheet sheet = plan.sheet;
    // Pairs of the name chdman is given and the name to show for it, used by chdman_reason below.
    std::vector<std::pair<std::string, std::string>> names;
    for (disc::CueFile& file : sheet.files) {
        for (std::size_t i = 0; i < plan.files.size(); ++i) {
            // files[i] is taken as the output of plan.files[i], so both must keep the same order.
            // A FILE that matches no track file keeps its name.
            if (plan.files[i].role == disc::FileRole::track && plan.files[i].name == file.name) {
                std::string path;
                if (const system::Error error = files[i]->path_for_programs(path); error.failed()) {
                    return failed(Failure::cannot_make, chd.path(), error);
                }
                names.emplace_back(path, files[i]->path());
                file.name = path;
            }
        }
    }
    const std::string text = disc::cue_sheet_text(sheet);
    system::TemporaryFile scratch;
    // The scratch sheet has to lie in the folder of sheet_path, since chdman runs there and gets
    // only its bare name.
    if (const system::Error error =
            scratch.create(sheet_path, disc::sheet_ending,
                           {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        error.failed()) {
        return failed(Failure::cannot_make, chd.path(), error);
    }
    // Entered by full path and by bare name, so that either form in chdman's errors is matched.
    names.emplace_back(scratch.path(), sheet_path);
    names.emplace_back(scratch.name(), sheet_path);
    // The output is already open at this point, which is why chdman is given -f, to write over a
    // file that exists.
    std::string into;
    if (const system::Error error = chd.path_for_programs(into); error.failed()) {
        return failed(Failure::cannot_make, chd.path(), error);
    }
    names.emplace_back(into, chd.path());
    // chdman puts the sheet's folder before every name it gives, even a path from the root: it
    // runs in that folder, and is given the sheet by its bare name.
    const std::string words[] = {"chdman", "createcd", "-f", "-i", scratch.name(), "-o", into};
    const std::string folder = sheet_path.substr(0, system::path::folder_length(sheet_path));
    program::Ran ran;
    if (const system::Error error = program::run(chdman, words, folder, ran); error.failed()) {
        return failed(Failure::cannot_make, chd.path(), error);
    }
    // The path is copied before the removal, for the error message.
    const std::string scratch_path = scratch.path();
    // Removed before chdman's status is judged, so that a failed createcd does not skip the
    // removal.
    if (const system::Error error = scratch.remove(); error.failed()) {
        return failed(Failure::cannot_remove, scratch_path, error);
    }
    // An error from run was handled above; this is a chdman that did start but ended badly, by a
    // signal or with its own messages.
    if (ran.status != 0) {
        return failed(
            Failure::cannot_make, chd.path(),
            system::own_reason(ran.signal != 0
                                   ? "chdman createcd ended at signal " + std::to_string(ran.signal)
                                   : "chdman createcd failed: " +
                                         work::chdman_reason(ran.errors, names)));
    }
    return {};
}

} // namespace quarlow::disc_making
