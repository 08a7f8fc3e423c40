#include "work/outputs.hpp"

namespace quarlow::work {

Result open_output(system::OutputSet& outputs, const std::string& path,
                   std::span<const system::Input> inputs, std::uint64_t size,
                   system::Unchanged unchanged) {
    if (const system::Error error = outputs.open(path.c_str(), inputs, size, unchanged);
        error.failed()) {
        return failed(Failure::cannot_create, path, error);
    }
    return {};
}

Result write_output(system::OutputFile& output, std::span<const std::uint8_t> bytes,
                    system::Compared ahead) {
    if (const system::Error error = output.write(bytes, ahead); error.failed()) {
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
