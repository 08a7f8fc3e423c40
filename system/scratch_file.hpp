// A file of the run's own for another program to read, in the folder of the path it is made for:
// named .quarlow-, eight characters and an ending, readable by the user alone, and gone when the
// object goes, or when a signal ends the process.
#pragma once

#include "system/file_system.hpp"
#include "system/signals.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarlow::system {

class ScratchFile {
public:
    ScratchFile() = default;
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile();

    // Makes the file, of these bytes, in the folder that holds beside.
    Error create(const std::string& beside, std::string_view ending,
                 std::span<const std::uint8_t> bytes);

    // The path by which a program run in the working folder opens it, and its name in its folder.
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_; }

    // Removes it; nothing where it was not made.
    Error remove();

private:
    file_system::Folder folder_;
    std::string name_;
    std::string path_;
    signals::Listed* listed_ = nullptr;
};

} // namespace quarlow::system
