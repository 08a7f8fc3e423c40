/*
 * Sets up mounts and kernel settings for a test and undoes them when the objects go out of scope.
 * A setup that fails does not throw here but leaves a reason in unavailable_, which a test can
 * read to skip itself. An empty reason means the setup worked, and the destructors undo something
 * only then.
 */
#include "support/mount.hpp"

#include "support/scratch.hpp"
#include "support/tool_process.hpp"

#include <fstream>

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

// Makes the file system's file, or says why it cannot.
std::string make_file_system(const std::filesystem::path& where, const std::string& type,
                             unsigned size_mib, const std::vector<std::string>& options) {
    if (!tests_run_as_root()) {
        return "only root may mount a file system for the test";
    }
    const auto image = where.string() + ".img";
    std::filesystem::create_directories(where);
    // resize_file needs a file that exists, so an empty one is made first.
    write_file(image, "");
    // The size is widened before the shift; 4096 MiB would overflow 32 bits.
    std::filesystem::resize_file(image, std::uintmax_t{size_mib} << 20);
    std::vector<std::string> command{"mkfs." + type, "-q"};
    command.insert(command.end(), options.begin(), options.end());
    command.push_back(image);
    if (run_program(command) != 0) {
        return "mkfs." + type + " could not make the file system";
    }
    return "";
}

// When the file system could not be made, the command is "false", which fails at once. The mount
// then counts as unavailable, and its destructor does not unmount anything.
std::vector<std::string> loop_mount(const std::filesystem::path& where, const std::string& made) {
    if (!made.empty()) {
        return {"false"};
    }
    return {"mount", "-o", "loop", where.string() + ".img", where.string()};
}

} // namespace

// The mount command depends on made_, so the class must declare made_ before mount_: members are
// initialized in the order of their declaration.
LoopMount::LoopMount(const std::filesystem::path& where, const std::string& type, unsigned size_mib,
                     const std::vector<std::string>& make_options)
    : made_(make_file_system(where, type, size_mib, make_options)),
      mount_(where, loop_mount(where, made_)) {}

const std::string& LoopMount::unavailable() const {
    // The reason from making the file system comes first, as the mount would only report that
    // 'false' failed.
    return made_.empty() ? mount_.unavailable() : made_;
}

KernelSetting::KernelSetting(const std::string& name, const std::string& value)
    : file_("/proc/sys/" + name) {
    // The old value is read before the file is opened for writing, so that the destructor can put
    // it back.
    std::ifstream in(file_);
    if (!(in >> before_)) {
        unavailable_ = "this kernel has no " + name;
        return;
    }
    std::ofstream out(file_);
    // The flush makes the kernel's refusal show here; otherwise the text could wait in the buffer
    // until the stream closes, after the check.
    if (!(out << value << "\n" << std::flush)) {
        unavailable_ = name + " cannot be set here";
    }
}

KernelSetting::~KernelSetting() {
    if (unavailable_.empty()) {
        std::ofstream(file_) << before_ << "\n";
    }
}

} // namespace quarlow_test
