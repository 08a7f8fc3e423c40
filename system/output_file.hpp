// Where an image goes, and the one way to write it, whichever way it takes:
//
//     OutputFile image;
//     image.open(path, inputs, size);   // refuses what a shell's `>` refuses, and the inputs
//     image.write(bytes);               // as often as needed; write_from copies a file's bytes
//     image.commit();                   // the image is in place, whole
//
// A failure, or the object's end before commit, leaves the destination as it was wherever the way
// allows it. open chooses the way:
//
// - unnamed: a regular file, or nothing, at the path, in a folder that takes a new file, on a
//   file system with files that have no name (Linux's O_TMPFILE). The image goes into such a file
//   beside the destination. commit names it: a new image gets the destination's name at once
//   (and where a name came there meanwhile, that is judged as any destination, or the commit is
//   refused); a replacing image gets a temporary name, .quarlow- and eight characters, and is
//   renamed over the destination, with the signals held in between. Failure or a signal: nothing
//   is left, the destination as it was. A crash: the same, but in the instant between the naming
//   and the rename, which leaves the temporary file.
// - named: the same where there are no unnamed files (FUSE, some network file systems, Windows),
//   with the temporary name from the start and readable by the user alone until commit gives it
//   its final mode. Failure or a signal: the file is removed, the destination as it was. A crash
//   leaves the temporary file.
// - in_place: a regular file whose folder lets no other file take its place (it takes no new file,
//   it is append-only, it is sticky and the file another user's, or the file is mounted on its
//   name). The image goes into the file itself, so the whole of it must be at hand before the
//   first write: writes_in_place() tells the caller. The first write checks the file-size limit
//   and reserves the disk space, and a failure there leaves the file untouched; from then on to
//   commit the signals are held. A device error or a crash after the first write leaves the file
//   partly written.
// - direct: no regular file (a device, a FIFO, a terminal, a pipe) or a file with no name left.
//   The image goes into it as it comes; what was written stays.
#pragma once

#include "system/file_system.hpp"
#include "system/signals.hpp"
#include "system/transfer.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quarlow {

// A file the image is made from, which it must never go into, and what to say if asked to.
struct Input {
    file_system::Identity identity;
    const char* refusal;
};

// How a commit ended: refused where the destination turned into one a shell's `>` is refused.
struct Commit {
    Error error;
    bool refused = false;
};

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Before commit: removes the new file; in place, gives the signals back.
    ~OutputFile();

    // Opens the way to path for an image of size bytes, 0 where not yet known. Fails where a
    // shell's `>` would, where the destination is one of the inputs (by any name the system
    // tells), and where nothing can be made to write the image in.
    Error open(const char* path, std::span<const Input> inputs, std::uint64_t size);

    bool writes_in_place() const { return way_ == Way::in_place; }

    Error write(std::span<const std::uint8_t> bytes);
    // Copies source from where it stands to its end, as transfer::copy_to_end does.
    transfer::Transfer write_from(const file_system::File& source, std::uint64_t size_guess);

    Commit commit();

private:
    enum class Way { unnamed, named, in_place, direct };

    Error open_beside();
    Error create_named();
    Error begin(std::uint64_t size);
    Commit commit_new_file();
    Commit judge_again();
    Error name_temporarily();
    Error replace_destination();
    void discard();
    // Whether the new file takes an existing file's place.
    bool replacing() const { return destination_.entry.kind == file_system::Kind::regular; }

    std::string path_;
    std::span<const Input> inputs_;
    file_system::Destination destination_;
    file_system::File file_;
    Way way_ = Way::direct;
    std::string temporary_;  // the new file's name while it has one of its own
    std::uint64_t size_ = 0; // the image's size, where known at open
    std::uint64_t written_ = 0;
    std::optional<signals::Held> held_; // in place, from the first write to commit
};

} // namespace quarlow
