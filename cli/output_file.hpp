// Where an image goes: a new file beside the destination that replaces it only once complete,
// or, where no such file can be made or the destination is no regular file, the destination
// itself.
#pragma once

#include "cli/file_system.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace quarlow {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes a temporary file that was never put in place.
    ~OutputFile();

    // Opens the way to path; false when neither a file beside it nor path itself opens.
    bool open(const char* path);
    // Writes bytes, closes the file and puts it in place; false when any of it failed, and
    // then a file made beside the destination is gone and the destination untouched.
    bool finish(std::span<const std::uint8_t> bytes);

private:
    bool open_beside(const std::string& path);
    void discard();

    file_system::File file_;
    std::string temporary_; // empty when writing into the destination itself
    std::string destination_;
};

} // namespace quarlow
