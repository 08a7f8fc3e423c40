// Where an image goes. Into a new file beside the destination that takes its place only once it
// is complete, so that the destination is at every moment either as it was or the whole image;
// where the destination is no regular file, or its folder takes no new file, into the
// destination itself.
#pragma once

#include "system/file_system.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace quarlow {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes a new file that never took the destination's place.
    ~OutputFile();

    // Opens the way to path; false when it cannot be written: nothing to create it in, a file
    // the user may not write, or a file that must be written in place and is one of the inputs.
    bool open(const char* path, std::span<const file_system::Identity> inputs);
    // Writes bytes, closes the file and puts it in place; false when any of it failed. A new
    // file is then gone and the destination untouched; in place, what can be known to stop
    // the write (the file-size limit, the disk space) stops it before a byte changes.
    bool finish(std::span<const std::uint8_t> bytes);

private:
    enum class Way {
        unnamed, // a new file with no name yet, named once complete
        named,   // a new file under a temporary name
        in_place,
        direct, // a device, a FIFO: written as it is
    };

    std::string destination_folder() const; // with its separator; empty for a bare name
    bool open_beside();
    bool create_named(const std::string& folder);
    bool open_in_place(std::span<const file_system::Identity> inputs);
    bool name_and_replace();
    bool write_in_place(std::span<const std::uint8_t> bytes);
    // Puts the named new file in place; to be called with the signals held.
    bool replace_destination();
    void discard();

    file_system::File file_;
    Way way_ = Way::direct;
    bool replacing_ = false;  // the destination is a regular file already
    std::string destination_; // where the links, if any, lead
    std::string temporary_;   // the new file's name while it has one of its own
};

} // namespace quarlow
