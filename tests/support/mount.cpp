#include "support/mount.hpp"

#include "support/tool_process.hpp"

namespace quarlow_test {

Mount::Mount(const std::filesystem::path& where, const std::vector<std::string>& command)
    : where_(where) {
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

} // namespace quarlow_test
