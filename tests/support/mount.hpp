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

// A new file system of the type (ext4, xfs) in a file of size_mib beside where, mounted at where
// through a loop device; make_options go to its mkfs.
class LoopMount {
public:
    LoopMount(const std::filesystem::path& where, const std::string& type, unsigned size_mib,
              const std::vector<std::string>& make_options = {});
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    const std::string& unavailable() const;

private:
    std::string made_; // why the file system could not be made; empty once made
    Mount mount_;
};

// A kernel setting (under /proc/sys) changed for one test and put back when it ends.
class KernelSetting {
public:
    KernelSetting(const std::string& name, const std::string& value);
    ~KernelSetting();
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;

    // Why it could not be set; empty once set.
    const std::string& unavailable() const { return unavailable_; }

private:
    std::filesystem::path file_;
    std::string before_;
    std::string unavailable_;
};

} // namespace quarlow_test
