/*
 * Collects the files of a set and gives them their names as one step, or takes that step back.
 * open and retire fill files_ and retired_; commit then settles and prepares each file, places
 * them in order with the retired ones moved aside before the last, and removes what is old, while
 * a lone file goes through commit_alone. On a failure while placing, put_back works from the count
 * of files placed and from each aside name.
 */
#include "system/output_set.hpp"

#include "system/temporary_file.hpp"

#include <cerrno>

namespace quarlow::system {

Error OutputSet::open(const char* path, std::span<const Input> inputs, std::uint64_t size,
                      Unchanged unchanged) {
    auto file = std::make_unique<OutputFile>();
    if (const Error error =
            file->open(path, inputs, size, alone_ ? InPlace::allowed : InPlace::refused, unchanged);
        error.failed()) {
        return error;
    }
    const file_system::Destination& made = file->destination();
    for (const auto& other : files_) {
        const file_system::Destination& before = other->destination();
        const bool both = made.entry.kind != file_system::Kind::missing &&
                          before.entry.kind != file_system::Kind::missing;
        // Two files not there yet are compared by folder and name, as neither has an identity to
        // go by. New files opened as out/a and then ./out/a share both, so the second is refused
        // with the wording that names the first path.
        if ((both && made.entry.identity == before.entry.identity) ||
            (file->folder_identity() != file_system::Identity{} &&
             file->folder_identity() == other->folder_identity() &&
             file_system::same_name(made.folder, made.name, before.name))) {
            return own_reason(other->path() == file->path()
                                  ? std::string("the call names it twice as a file to write")
                                  : "it is the same file as " + other->path() +
                                        ", which this run writes too");
        }
    }
    // Added only once the checks have passed, so a refused file never enters the naming order. The
    // pointer keeps a reference from operator[] good while files_ grows.
    files_.push_back(std::move(file));
    return {};
}

// Only notes the old file; whether it is there is looked at in retire_all. The folder's identity
// is kept for is_output to match by name.
Error OutputSet::retire(const char* path, std::span<const Input> inputs) {
    Retired retired;
    retired.path = path;
    retired.inputs.assign(inputs.begin(), inputs.end());
    if (const Error error = file_system::open_folder_of(path, retired.folder, retired.name);
        error.failed()) {
        return error;
    }
    if (const Error error = file_system::identify(retired.folder, retired.folder_identity);
        error.failed()) {
        return error;
    }
    retired_.push_back(std::move(retired));
    return {};
}

// True for the inputs given to retire as well as for the set's files, so that retire_all leaves
// both where they are.
bool OutputSet::is_output(const Retired& retired, const file_system::Entry& entry) const {
    const auto one = [&](const file_system::Identity& identity, const file_system::Identity& folder,
                         const std::string& name) {
        // Windows tells no identity of a name looked at, nor has a new file one yet: those go by
        // their names.
        return (identity != file_system::Identity{} && identity == entry.identity) ||
               (!name.empty() && folder == retired.folder_identity &&
                file_system::same_name(retired.folder, name, retired.name));
    };
    for (const auto& file : files_) {
        if (one(file->destination().entry.identity, file->folder_identity(),
                file->destination().name)) {
            return true;
        }
    }
    for (const Input& input : retired.inputs) {
        if (one(input.identity, input.folder, input.name)) {
            return true;
        }
    }
    return false;
}

Error OutputSet::retire_all(std::string& failed) {
    for (Retired& retired : retired_) {
        file_system::Entry entry;
        if (file_system::look_at(retired.folder, retired.name, entry).failed() ||
            entry.kind != file_system::Kind::regular || is_output(retired, entry)) {
            continue; // gone, no regular file, or the new set's own
        }
        std::string aside;
        const auto move_aside = [&](const std::string& name) {
            return file_system::rename_new(retired.folder, retired.name, name);
        };
        if (const Error error = take_temporary_name(aside, move_aside); error.failed()) {
            failed = retired.path;
            return error;
        }
        // Set only after the move has succeeded: put_back and commit take an empty aside to mean
        // that the file was not moved.
        retired.aside = std::move(aside);
    }
    return {};
}

// named counts the files placed, from the front of files_. With three files and a failure at index
// 2, files 1 and 0 are undone, in that order. A step that fails is noted in kept and the rest goes
// on.
void OutputSet::put_back(std::size_t named, SetCommit& result) {
    for (Retired& retired : retired_) {
        if (!retired.aside.empty()) {
            if (file_system::rename_new(retired.folder, retired.aside, retired.name).failed()) {
                result.kept.push_back({retired.path, retired.aside});
            }
            retired.aside.clear();
        }
    }
    for (std::size_t i = named; i-- > 0;) {
        OutputFile& file = *files_[i];
        if (file.undo().failed()) {
            result.kept.push_back({file.path(), file.kept()});
        }
    }
}

SetCommit OutputSet::commit_alone() {
    OutputFile& file = *files_.front();
    const Commit commit = file.commit();
    SetCommit result;
    result.error = commit.error;
    result.refused = commit.refused;
    if (commit.error.failed()) {
        result.failed = file.path();
    }
    return result;
}

// Settles each file before asking whether it is unchanged. If an earlier file replaces an old one
// with new bytes, named becomes true and the last is renewed; if all are unchanged and nothing is
// retired, it is not. A retired file counts even where retire_all later finds it gone.
Error OutputSet::settle_all(std::string& failed) {
    bool named = !retired_.empty();
    for (const auto& file : files_) {
        if (const Error error = file->settle(); error.failed()) {
            failed = file->path();
            return error;
        }
        named = named || (file != files_.back() && file->replaces() && !file->unchanged());
    }
    // The last file is named last: where it is new, so is the whole set.
    if (named && !files_.empty()) {
        if (const Error error = files_.back()->renew(); error.failed()) {
            failed = files_.back()->path();
            return error;
        }
    }
    return {};
}

SetCommit OutputSet::commit() {
    // A set made for several but holding one file takes the longer way, which also deals with
    // retired files.
    if (alone_ && files_.size() == 1) {
        return commit_alone();
    }
    SetCommit result;
    if (const Error error = settle_all(result.failed); error.failed()) {
        result.error = error;
        return result;
    }
    // A failure up to here needs no put_back, since no file has been placed.
    for (const auto& file : files_) {
        if (const Error error = file->prepare(); error.failed()) {
            result.error = error;
            result.failed = file->path();
            return result;
        }
    }
    // From the first name to the last, no signal cuts the step in two.
    const signals::Held held;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        OutputFile& file = *files_[i];
        if (i + 1 == files_.size()) {
            // The files of the older set that the new one has not go before its last file.
            if (const Error error = retire_all(result.failed); error.failed()) {
                put_back(i, result);
                result.error = error;
                result.failed_retired = true;
                return result;
            }
        }
        const Commit placed = file.place(true);
        if (placed.error.failed()) {
            // put_back(i) stops short of file i, so an old file still under a temporary name after
            // its failed place is reported here.
            if (!file.kept().empty()) {
                result.kept.push_back({file.path(), file.kept()});
            }
            put_back(i, result);
            result.error = placed.error;
            result.refused = placed.refused;
            result.failed = file.path();
            return result;
        }
    }
    // The new set is whole: the old files go.
    for (const auto& file : files_) {
        // A failure from here on leaves error unset: the new set stands, and the old file left
        // over is told through kept alone.
        if (file->finish().failed()) {
            result.kept.push_back({file->path(), file->kept()});
        }
    }
    for (Retired& retired : retired_) {
        if (!retired.aside.empty() && file_system::remove(retired.folder, retired.aside).failed()) {
            result.kept.push_back({retired.path, retired.aside});
        }
    }
    return result;
}

} // namespace quarlow::system
