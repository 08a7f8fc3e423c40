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

// The folder real seen through FUSE at view, by bindfs: both folders made, the view unmounted
// when the test ends. Its reason, where there is none, names the package to install.
class FuseView {
public:
    FuseView(const std::filesystem::path& real, const std::filesystem::path& view);
    FuseView(const FuseView&) = delete;
    FuseView& operator=(const FuseView&) = delete;

    const std::string& unavailable() const { return unavailable_; }

private:
    Mount mount_;
    std::string unavailable_;
};

// A new file system of the type (ext4, xfs, exfat) in a file of size_mib beside where, mounted at
// where through a loop device (exFAT through FUSE, by exfat-fuse); make_options go to its mkfs.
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

} // namespace quarlow_test
