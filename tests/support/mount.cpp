#include "support/mount.hpp"

#include "support/programs.hpp"
#include "support/scratch.hpp"
#include "support/tool_process.hpp"

namespace quarlow_test {

Mount::Mount(const std::filesystem::path& where, const std::vector<std::string>& command)
    : where_(where) {
    // The command is not run at all without root, so the reason names the real obstacle.
    if (!tests_run_as_root()) {
        unavailable_ = "only root may mount a file system for the test";
    } else if (run_program(command) != 0) {
        unavailable_ = "'" + command.front() + "' did not mount a file system here";
    }
}

Mount::~Mount() {
    if (unavailable_.empty()) {
        run_program({"umount", where_.string()});
    }
}

namespace {

// "NAME is missing" of the first tool not found, to which the caller adds its package; empty where
// all are found.
std::string missing_tool(std::initializer_list<Program> tools) {
    for (const Program& tool : tools) {
        if (find_program(tool.name).empty()) {
            return std::string(tool.name) + " is missing";
        }
    }
    return {};
}

std::vector<std::string> bindfs_command(const std::filesystem::path& real,
                                        const std::filesystem::path& view) {
    std::filesystem::create_directories(real);
    std::filesystem::create_directories(view);
    if (!missing_tool({debian::bindfs}).empty()) {
        return {"false"};
    }
    return {"bindfs", real.string(), view.string()};
}

} // namespace

FuseView::FuseView(const std::filesystem::path& real, const std::filesystem::path& view)
    : mount_(view, bindfs_command(real, view)),
      unavailable_(mount_.unavailable().empty()
                       ? std::string()
                       : (tests_run_as_root() && !missing_tool({debian::bindfs}).empty()
                              ? missing_tool({debian::bindfs})
                              : mount_.unavailable()) +
                             " (bindfs, from Debian's bindfs package)") {}

namespace {

// Makes the file system's file, or says why it cannot.
std::string make_file_system(const std::filesystem::path& where, const std::string& type,
                             unsigned size_mib, const std::vector<std::string>& options) {
    if (!tests_run_as_root()) {
        return "only root may mount a file system for the test";
    }
    // exFAT is mounted through FUSE, by exfat-fuse's helper, which mount runs.
    // The callers of exFAT and XFS name their packages; ext4's is named here.
    const std::string tools = type == "exfat"
                                  ? missing_tool({debian::mkfs_exfat, debian::mount_exfat})
                              : type == "xfs"  ? missing_tool({debian::mkfs_xfs})
                              : type == "ext4" ? missing({debian::mkfs_ext4})
                                               : std::string();
    if (!tools.empty()) {
        return tools;
    }
    const auto image = where.string() + ".img";
    std::filesystem::create_directories(where);
    write_file(image, "");
    std::filesystem::resize_file(image, std::uintmax_t{size_mib} << 20);
    // mkfs.exfat is quiet with nothing to say, and has no -q.
    std::vector<std::string> command{"mkfs." + type};
    if (type != "exfat") {
        command.push_back("-q");
    }
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(image);
    if (run_program(command) != 0) {
        return "mkfs." + type + " could not make the file system";
    }
    return "";
}

std::vector<std::string> loop_mount(const std::filesystem::path& where, const std::string& type,
                                    const std::string& made) {
    if (!made.empty()) {
        return {"false"};
    }
    if (type == "exfat") {
        // Through FUSE, as the exfat-fuse package mounts it, where the kernel has no exFAT.
        return {"mount", "-o", "loop", "-t", "exfat-fuse", where.string() + ".img", where.string()};
    }
    return {"mount", "-o", "loop", where.string() + ".img", where.string()};
}

} // namespace

LoopMount::LoopMount(const std::filesystem::path& where, const std::string& type, unsigned size_mib,
                     const std::vector<std::string>& make_options)
    : made_(make_file_system(where, type, size_mib, make_options)),
      mount_(where, loop_mount(where, type, made_)) {}

const std::string& LoopMount::unavailable() const {
    // The reason from making the file system comes first, as the mount would only report that
    // 'false' failed.
    return made_.empty() ? mount_.unavailable() : made_;
}

} // namespace quarlow_test
