// A file system mounted for one test and unmounted when the test ends; only root may mount.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quarlow_test {

class Mount {
public:
    // Runs command (mount, bindfs, ...), which is to mount a file system at where.
    Mount(const std::filesystem::path& where, const std::vector<std::string>& command);
    ~Mount();
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    // Why nothing is mounted; empty once mounted.
    const std::string& unavailable() const { return unavailable_; }

private:
    std::filesystem::path where_;
    std::string unavailable_;
};

} // namespace quarlow_test
