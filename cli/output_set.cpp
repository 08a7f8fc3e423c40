/*
 * Routes a run's outputs to a lone file or to a set, as the count given at construction decides,
 * and turns their errors into results that carry a path. Files are opened first, then written
 * through the recorded outputs, and commit comes last.
 */
#include "cli/output_set.hpp"

#include <algorithm>

namespace quarlow {

Result Outputs::open(std::string path, std::span<const Input> inputs, std::uint64_t size) {
    const Error error =
        alone_ ? lone_.open(path.c_str(), inputs, size) : set_.open(path.c_str(), inputs, size);
    if (error.failed()) {
        return failed(Failure::cannot_create, std::move(path), error);
    }
    // A file just opened in the set is its last, hence size() - 1; a failed open has returned
    // before this and records no output.
    OutputFile* file = alone_ ? &lone_ : &set_[set_.size() - 1];
    outputs_.push_back({std::move(path), file});
    return {};
}

Result Outputs::retire(std::string path, std::span<const Input> inputs) {
    if (const Error error = set_.retire(path.c_str(), inputs); error.failed()) {
        return failed(Failure::cannot_remove, std::move(path), error);
    }
    return {};
}

Result Outputs::commit() {
    if (alone_) {
        // Reads the front output on failure, so an open must have succeeded before.
        const Commit commit = lone_.commit();
        if (commit.error.failed()) {
            return failed(commit.refused ? Failure::cannot_create : Failure::cannot_write,
                          outputs_.front().path, commit.error);
        }
        return {};
    }
    // Kept files are told of before the error is looked at, so a failed commit reports them too.
    const SetCommit commit = set_.commit();
    // An older file that could be neither put back nor removed stays beside its name.
    for (const KeptFile& kept : commit.kept) {
        warn(program_, "the older " + kept.path + " is kept as " + kept.name + " beside it");
    }
    if (commit.error.failed()) {
        // A failed path that matches no opened output is taken as a retired one: with a.bin and
        // a.cue opened, a failure at b.bin gives cannot_remove, refused or not.
        const bool output = std::ranges::any_of(
            outputs_, [&](const Output& file) { return file.path == commit.failed; });
        return failed(!output          ? Failure::cannot_remove
                      : commit.refused ? Failure::cannot_create
                                       : Failure::cannot_write,
                      commit.failed, commit.error);
    }
    return {};
}

Result write_output(Output& output, std::span<const std::uint8_t> bytes) {
    if (const Error error = output.file->write(bytes); error.failed()) {
        return failed(Failure::cannot_write, output.path, error);
    }
    return {};
}

} // namespace quarlow
