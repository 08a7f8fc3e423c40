#include "work/outputs.hpp"

#include "system/path.hpp"

#include <cerrno>

namespace quarlow::work {

namespace {

// Why an output could not be made where the system found no such file: its folder, where that is
// what is missing, else the system's reason.
system::Error missing_folder_or(const std::string& path, system::Error error) {
    const std::size_t length = system::path::folder_length(path);
    if (error.number != ENOENT || length == 0) {
        return error;
    }
    system::file_system::Identity folder;
    if (system::file_system::folder_identity(path, folder).number != ENOENT) {
        return error;
    }
    // The folder as the call names it, without the separator after it, unless it is the root.
    const std::string named = path.substr(0, length > 1 ? length - 1 : length);
    return system::own_reason("the folder " + named + " does not exist");
}

} // namespace

Result open_output(system::OutputSet& outputs, const std::string& path,
                   std::span<const system::Input> inputs, std::uint64_t size) {
    if (const system::Error error = outputs.open(path.c_str(), inputs, size); error.failed()) {
        return failed(Failure::cannot_create, path, missing_folder_or(path, error));
    }
    return {};
}

Result write_output(system::OutputFile& output, std::span<const std::uint8_t> bytes) {
    if (const system::Error error = output.write(bytes); error.failed()) {
        return failed(Failure::cannot_write, output.path(), error);
    }
    return {};
}

Result write_text(system::OutputFile& output, std::string_view text) {
    return write_output(output, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

Result retire_output(system::OutputSet& outputs, const std::string& path,
                     std::span<const system::Input> inputs) {
    if (const system::Error error = outputs.retire(path.c_str(), inputs); error.failed()) {
        return failed(Failure::cannot_remove, path, error);
    }
    return {};
}

Result commit_outputs(system::OutputSet& outputs, Warnings& warnings) {
    const system::SetCommit commit = outputs.commit();
    // An older file that could be neither put back nor removed stays beside its name.
    for (const system::KeptFile& kept : commit.kept) {
        warnings.add("the older " + kept.path + " is kept as " + kept.name + " beside it");
    }
    if (commit.error.failed()) {
        return failed(commit.failed_retired ? Failure::cannot_remove
                      : commit.refused      ? Failure::cannot_create
                                            : Failure::cannot_write,
                      commit.failed, commit.error);
    }
    return {};
}

} // namespace quarlow::work
