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
// - stream: the regular file that the standard output, or the standard error, has open, as a
//   shell's `>` or `>>` opens it, found by the identity of what the path opened (/dev/stdout, or
//   the file's own name). The image goes through the stream's own descriptor as it comes, where
//   the stream stands, at the file's end where it appends, as `cat > /dev/stdout` writes it: a
//   `>` leaves the image alone in the file, a `>>` leaves it after the file's bytes. Nothing is
//   cut, nothing renamed; what was written stays.
//
// Where the file system has no second names and renames only over what is there (exFAT and FAT
// through FUSE), a new image's name is claimed by an empty file first and the image renamed over
// it: a crash in between leaves that empty file and the temporary one.
//
// With Unchanged::kept, a regular file at the path whose bytes turn out to be the new ones stays as
// it is, its inode and its times too, as build tools that look at times want it. Unnamed or named,
// the new bytes are compared with the old file's as they come, read beside them a piece at a
// time, and nothing is written while they are the same: from the first that differs on, the
// old file's bytes before it go into the new file by the system's copy, and the rest as it comes.
// What is compared is what is read: the old file is kept only where it ends where the new bytes
// do, and where, at the naming, it is still the file at the path, unchanged since it was opened
// (no write, no change of its entry since); else the commit fails, and nothing is named. A kept
// file takes no part in the naming, and a failure or a signal leaves it as it is, as ever.
//
// With InPlace::refused, the image is written beside the destination or not at all: a file that
// no other can take the place of, and what would be written directly (a FIFO, a device, a link to
// one, a file with no name left), are refused at open, before anything is written, with the
// reason why; what is no regular file is then not opened, so no open waits for a FIFO's reader.
// So is a standard stream's file: a file named in its place would leave the stream writing to the
// old one. The files of an OutputSet are opened so.
#pragma once

#include "system/file_system.hpp"
#include "system/signals.hpp"
#include "system/temporary_file.hpp"
#include "system/transfer.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::system {

// A file the image is made from, which it must never go into, and what to say if asked to.
struct Input {
    file_system::Identity identity;
    std::string refusal;
    // Where it is named, for a folder that ignores case, in which a name that differs from it in
    // case alone is it: its folder and its name there; no name where none is known.
    file_system::Identity folder;
    std::string name;
};

// The input at path, open by the caller and of that identity.
Input input_at(const std::string& path, const file_system::Identity& identity, std::string refusal);

// Whether a file that no other can take the place of may be written in place.
enum class InPlace { allowed, refused };

// What becomes of a regular file at the path whose bytes turn out to be the new ones.
enum class Unchanged { replaced, kept };

// A comparison of new bytes with the old file's made ahead of their write (compare_ahead): the
// offset in the new file they go to, and how many of them, from the first, the old file holds
// alike there.
struct Compared {
    std::uint64_t offset = 0;
    std::uint64_t equal = 0;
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
    // tells, or by its name where the folder ignores case), where nothing can be made to write
    // the image in, and with InPlace::refused where the image would be written in place or
    // directly. With Unchanged::kept, a regular file there that the user may read is compared
    // with the bytes written, and kept where they are its own.
    Error open(const char* path, std::span<const Input> inputs, std::uint64_t size,
               InPlace in_place = InPlace::allowed, Unchanged unchanged = Unchanged::replaced);

    bool writes_in_place() const { return way_ == Way::in_place; }
    // Into what is there as it comes: a device, a FIFO, a file without a name, a stream's file.
    bool writes_directly() const { return way_ == Way::direct || way_ == Way::stream; }

    Error write(std::span<const std::uint8_t> bytes);
    // Of a file compared: how many of bytes, the new file's from offset on, the old file holds
    // alike, from the first, as read now; 0 where it is not compared or the read fails. It only
    // reads the old file, which stays open until the naming: any thread may ask, for bytes ahead
    // of those written, and hand the count to write with them.
    std::uint64_t compare_ahead(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;
    // write, with what compare_ahead found of bytes: taken where they go to its offset indeed.
    Error write(std::span<const std::uint8_t> bytes, Compared ahead);
    // Copies source from where it stands to its end, as transfer::copy_to_end does, or only its
    // next size bytes, as transfer::copy_part does.
    transfer::Transfer write_from(const file_system::File& source, std::uint64_t size_guess);
    transfer::Transfer write_part_from(const file_system::File& source, std::uint64_t size);

    Commit commit();

    // Once every byte is written, where the old file is compared: whether it stays, its bytes
    // the new ones; settle decides it (a failure where the old file changed meanwhile), and
    // renew writes such a file anew all the same, its bytes copied from the old one, so that it
    // takes part in the naming.
    Error settle();
    bool unchanged() const { return unchanged_; }
    Error renew();
    // Whether the new file takes the place of an old one (and so changes what is at its path,
    // unless it stays unchanged).
    bool replaces() const { return replacing(); }

    // Before commit, a path by which a program this one runs writes the new file itself, as it
    // would a file it makes, from any folder: the file without a name or under its temporary one
    // (file_system::path_for_programs), or the destination written directly. Its bytes are then
    // the program's, and commit names the file as ever. Not in place, where only write may
    // change the file, nor into a stream's file, whose offset the program would not share. Of a
    // file compared, once every byte is written: the old file, where it
    // stays (only to be read then), the new one else.
    Error path_for_programs(std::string& path);

    const std::string& path() const { return path_; }

    // Where the file goes, for a set's checks that no two of its files are one: the destination
    // as opened (its entry missing where nothing is there yet), and its folder's identity (none
    // where the system tells none).
    const file_system::Destination& destination() const { return destination_; }
    const file_system::Identity& folder_identity() const { return folder_; }

    // The steps of commit, for a set of files named together (OutputSet), which takes each step
    // for every file before the next. prepare does all that changes no name. place gives the new
    // file its name, with the ending signals held by the caller, keeping the old file under a
    // temporary name, kept(), where keep_old. undo puts the old file back where place named the
    // new one, and keeps its temporary name where it cannot. finish removes the old file kept.
    // commit alone is prepare, then place without keeping the old file.
    Error prepare();
    Commit place(bool keep_old);
    Error undo();
    Error finish();
    const std::string& kept() const { return kept_; }

private:
    enum class Way { unnamed, named, in_place, direct, stream };
    // How the new file took its name in the set's naming step, which undo takes back.
    enum class Placed { nothing, named, replaced, exchanged, beside, aside };

    Error open_beside();
    Error create_named();
    Error begin(std::uint64_t size);
    Commit commit_in_place_or_direct();

    // Whether the old file is being compared with the bytes written: all of them its own so far.
    bool comparing() const { return old_.is_open() && !diverged_ && !unchanged_; }
    Error diverge();
    Error same_as_found(const file_system::File& old) const;
    Error still_in_place() const;
    Commit judge_again();
    Error name_temporarily();
    Error replace_destination(bool keep_old);
    Error keep_old_beside();
    Error move_old_aside();
    void discard();
    // Whether the new file takes an existing file's place.
    bool replacing() const { return destination_.entry.kind == file_system::Kind::regular; }

    std::string path_;
    std::vector<Input> inputs_; // kept, as a name that appears meanwhile is judged at commit
    file_system::Destination destination_;
    file_system::Identity folder_; // the destination's folder's
    file_system::File file_;
    Way way_ = Way::direct;
    TemporaryName temporary_; // the new file's name while it has one of its own
    std::uint64_t size_ = 0;  // the image's size, where known at open
    std::uint64_t written_ = 0;
    std::optional<signals::Held> held_; // in place, from the first write to commit
    Placed placed_ = Placed::nothing;
    std::string kept_; // the old file's temporary name while it is kept
    // The old file, open from open to the naming where it is compared, and it as it was found.
    file_system::File old_;
    file_system::Entry old_entry_;
    std::uint64_t equal_ = 0; // the bytes written so far, all the old file's own
    bool diverged_ = false;   // the new bytes are others: the old file is compared no more
    bool unchanged_ = false;  // settled: the old file stays as it is
};

} // namespace quarlow::system
