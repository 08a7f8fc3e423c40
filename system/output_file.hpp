// Where an image goes. Into a new file beside the destination that takes its place only once it
// is complete, so that the destination is at every moment either as it was or the whole image;
// where the destination is no regular file, or its folder lets no new file take its place, into
// the destination itself.
#pragma once

#include "system/file_system.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace quarlow {

// A file the image is made from, which it must never go into, and what to say if asked to.
struct Input {
    file_system::Identity identity;
    const char* refusal;
};

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Removes a new file that never took the destination's place.
    ~OutputFile();

    // Opens the way to path; fails where a shell's `>` would, where the destination is one of
    // the inputs, and where nothing can be made to write the image in.
    Error open(const char* path, std::span<const Input> inputs);

    // Whether the image goes into a file of its own that takes the destination's place at
    // commit, so that it may be written a part at a time through write and file.
    bool is_new_file() const { return way_ == Way::unnamed || way_ == Way::named; }
    const file_system::File& file() const { return file_; }
    Error write(std::span<const std::uint8_t> bytes);
    // Closes the new file and puts it in place; on failure it is gone and the destination
    // untouched.
    Error commit();

    // Writes the whole image and puts it in place; on failure a new file is gone and the
    // destination untouched; in place, what can be known to stop the write (the file-size
    // limit, the disk space) stops it before a byte changes.
    Error finish(std::span<const std::uint8_t> bytes);

private:
    enum class Way {
        unnamed, // a new file with no name yet, named once complete
        named,   // a new file under a temporary name
        in_place,
        direct, // a device, a FIFO, a file with no name left: written as it is
    };

    Error open_beside();
    Error create_named();
    Error name_and_replace();
    Error write_in_place(std::span<const std::uint8_t> bytes);
    // Puts the named new file in place; to be called with the signals held.
    Error replace_destination();
    void discard();

    file_system::Destination destination_;
    file_system::File file_;
    Way way_ = Way::direct;
    bool replacing_ = false;    // the destination is a regular file already
    std::uint64_t written_ = 0; // bytes written so far, directly
    std::string temporary_;     // the new file's name while it has one of its own
};

} // namespace quarlow
