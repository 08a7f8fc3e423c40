// The operating system's file calls, each wrapped once. A function returns the reason it failed,
// empty when its call worked; none prints anything.
#pragma once

#include "system/error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quarlow::system::file_system {

// An open file, closed when it goes out of scope unless close() was called first.
class File {
public:
    File() = default;
    explicit File(int descriptor) : descriptor_(descriptor) {}
    File(File&& other) noexcept : descriptor_(other.release()) {}
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    bool is_open() const { return descriptor_ >= 0; }
    int descriptor() const { return descriptor_; }
    int release();

private:
    int descriptor_ = -1;
};

enum class Kind { missing, regular, folder, other };

// Which file it is, whatever name it was reached by: the device and inode on POSIX (for a device
// file, the device it stands for), the volume and file index on Windows.
struct Identity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const Identity&) const = default;
};

struct Entry {
    Kind kind = Kind::missing;
    std::uint64_t size = 0;
    std::uint64_t links = 1; // the names it has; 0 for a file that was removed
    unsigned mode = 0;       // permission bits
    unsigned owner = 0;
    unsigned group = 0;
    Identity identity;
    const char* what = "a file"; // for a reason: "a regular file", "a character device", ...
    bool symbolic_link = false;  // as look_at finds a link, which it takes as itself
    // When its bytes or its entry last changed, in the system's own count (POSIX's change time
    // in nanoseconds, Windows' last write): a write gives it another, which no user can set back.
    std::int64_t changed = 0;
};

// A folder opened once, to work on names in it: a descriptor on POSIX; on Windows its path
// with its separator, empty for the working folder.
struct Folder {
    File handle;
    std::string path;
};

Error open_for_reading(const char* path, File& file);

// Opens path for reading without waiting for anything: a FIFO with no writer, or a device that
// waits for a carrier, opens at once. For a look at what is there, or for an input that must be a
// regular file (which reads as any); not for reading a stream.
Error open_to_look(const char* path, File& file);

// Fills entry from the open file.
Error describe(const File& file, Entry& entry);

// Reads until into is full or the file ends; got counts the bytes read.
Error read_up_to(const File& file, std::span<std::uint8_t> into, std::size_t& got);

// Reads from offset until into is full or the file ends, wherever the file stood before, and
// leaves it standing there; got counts the bytes read.
Error read_at(const File& file, std::uint64_t offset, std::span<std::uint8_t> into,
              std::size_t& got);

// Reads from offset into each of pieces in turn, as one read would fill them one after the
// other, until all are full or the file ends; got counts the bytes read.
Error read_pieces_at(const File& file, std::uint64_t offset,
                     std::span<const std::span<std::uint8_t>> pieces, std::size_t& got);

// Writes every byte. A reader that went away is a failure like any other, not a signal.
Error write_all(const File& file, std::span<const std::uint8_t> bytes);

// Has the system copy up to size bytes from where from stands to where to stands, sharing the
// blocks where the file system can; copied counts them, 0 at the end of from as the system sees
// it. Any failure means only that this way of copying is not to be had here.
Error copy_some(const File& from, const File& to, std::uint64_t size, std::uint64_t& copied);
// The same from offset of from on, wherever from stands, which it leaves where it stood.
Error copy_some_at(const File& from, std::uint64_t offset, const File& to, std::uint64_t size,
                   std::uint64_t& copied);

// A path from any folder by which a program this one runs (program::run) opens the open file,
// which may have no name: on Linux the file's descriptor, left open for the program, under
// /proc/self/fd; on Windows its name in folder, from the root.
Error path_for_programs(const File& file, const Folder& folder, const std::string& name,
                        std::string& path);

// Closes the file and reports whether the close (and so every write before it) worked.
Error close(File& file);

// Where a path for writing leads, resolved by the system as for a shell's `>`: the folder that
// holds or is to hold the file and its name there, and the file, open for writing, where one
// exists. When the name was a link to a file, folder and name are where the links lead.
struct Destination {
    Folder folder;
    std::string name;
    Entry entry;              // missing where nothing is there yet
    File file;                // the existing file, open for writing; never truncated here
    bool located = false;     // folder and name are the file's own entry, or free for a new one
    bool mount_point = false; // the file is mounted on its name, so none can take its place
    bool backed = false;      // the destination is a device that reads and writes a file:
    Identity backing;         // that file
    bool made = false;        // the open made the file, at the end of a link to nothing
};

// Whether an open may wait, as a shell's `>` waits for a FIFO's reader.
enum class Waiting { allowed, never };

// Opens the destination as the system allows a shell's `>` to, refusing what it refuses. A name
// with nothing there is a missing entry, not a failure; a link to nothing gets its file made by
// the system, as for a shell. No link is followed but by the system's own calls. With
// Waiting::never, what is no regular file is described and left unopened, so that no open waits.
Error open_destination(const std::string& path, Destination& destination,
                       Waiting waiting = Waiting::allowed);

// Opens the regular file that the destination found, by its folder and name, for reading, and
// makes sure it is that file; fails where the user may not read it or another is there now.
Error open_destination_to_read(const Destination& destination, File& file);

// Removes the file that open_destination made at the end of a link to nothing, where it is still
// that file and still empty; a failed run leaves the link as it found it.
void remove_made(Destination& destination);

// The identity of the folder that holds path (the working folder for a bare name).
Error folder_identity(const std::string& path, Identity& identity);

// The identity of an open folder.
Error identify(const Folder& folder, Identity& identity);

// Opens the folder that holds path, and gives the name path has in it; no link is followed at
// that name.
Error open_folder_of(const std::string& path, Folder& folder, std::string& name);

// What is at name in folder, a link as itself.
Error look_at(const Folder& folder, const std::string& name, Entry& entry);

// Whether a and b are one name in folder: the same, or the same but for the case of their letters
// A to Z where the folder ignores case (FAT and exFAT volumes, Windows), which is found by asking
// it: a name in it with its case changed finds a file that the folder does not list by that name.
bool same_name(const Folder& folder, const std::string& a, const std::string& b);

// Whether the folder ignores the case of names, as same_name finds it.
bool ignores_case(const Folder& folder);

// The names the folder lists, but for . and ..: every entry's, whatever it is.
Error folder_names(const Folder& folder, std::vector<std::string>& names);

// The working folder's absolute path.
Error current_folder(std::string& path);

// Whether path is the file or pipe that standard output writes to.
bool is_standard_output(const char* path);

// A standard stream that writes to a regular file, as a shell's `>` or `>>` gives it one.
enum class Stream { none, output, error };

// Which standard stream, the output before the error, has the regular file of that identity open
// for writing, with that descriptor duplicated into stream: a write through it goes where the
// stream stands, or at the file's end where the stream appends, as through the stream itself.
// Stream::none, and stream not open, where neither has; a failure where the duplicate fails. On
// Windows, always none: its programs are handed no name of a file their streams have open.
Error standard_stream_of(const Identity& identity, Stream& which, File& stream);

// What a folder lets this user do with a file in it besides adding a name: put another file in
// its place, and remove a name.
struct FolderRights {
    bool replace = true;
    bool remove = true;
};
FolderRights folder_rights(const Folder& folder, const Entry& file);

// Creates a file with no name in folder, with the mode an ordinary create gives; it is gone
// when closed unless named first. Fails where the system or the file system has no such files,
// and where the folder takes no new file.
Error create_unnamed(const Folder& folder, File& file);

// Creates a file that did not exist, readable and writable by the user alone until it gets its
// final mode; EEXIST when the name is taken.
Error create_new(const Folder& folder, const std::string& name, File& file);

// The folder for the run's scratch files: TMPDIR where it is set and not empty, else the
// system's own (/tmp; on Windows, GetTempPath's); path is as it was found.
Error open_temporary_folder(Folder& folder, std::string& path);

// Creates a scratch file with no name in folder, for reading and writing, readable by the user
// alone; it is gone when closed, whatever ends the process. Fails where the system or the file
// system has no such files.
Error create_unnamed_scratch(const Folder& folder, File& file);

// Creates a scratch file that did not exist under name in folder, for reading and writing,
// readable by the user alone; EEXIST when the name is taken. On Windows the system removes it
// when it is closed, whatever ends the process; elsewhere its name is to be removed.
Error create_scratch(const Folder& folder, const std::string& name, File& file);

// Moves the file to its start, for the reads that read on from where it stands.
Error rewind(const File& file);

// Gives a file made by create_unnamed a name in folder; EEXIST when the name is taken.
Error name_unnamed(const File& file, const Folder& folder, const std::string& name);

// Gives made what a shell's `>` would keep of the destination's file: its permission bits, its
// group where the user may set it (else no rights for the group at all), its owner where the
// user may, its access control list.
Error take_attributes(const File& made, const Destination& destination);

// Renames from to to in folder where to is free; EEXIST where it is taken, which stays as it is.
// Where the file system renames only over what is there and has no second names (exFAT and FAT
// through FUSE), to is first claimed as a new empty file, and from renamed over it.
Error rename_new(const Folder& folder, const std::string& from, const std::string& to);

// Renames from over to in folder, replacing to atomically.
Error replace(const Folder& folder, const std::string& from, const std::string& to);

// Exchanges the files named a and b in folder atomically, each taking the other's name.
Error exchange(const Folder& folder, const std::string& a, const std::string& b);

// Gives the file named from a second name, to, in folder; EEXIST where to is taken.
Error add_name(const Folder& folder, const std::string& from, const std::string& to);

// Whether a failed exchange or add_name says only that the file system has no such call: the
// step is to be taken another way.
bool unsupported(const Error& error);

Error remove(const Folder& folder, const std::string& name);

// Makes the folder name in folder, which its owner alone may open (on Windows, as the folder it
// is made in lets: the user's own temporary folder lets the user alone), and opens it as made;
// EEXIST where the name is taken.
Error create_folder(const Folder& folder, const std::string& name, Folder& made);

// Removes the empty folder name in folder.
Error remove_folder(const Folder& folder, const std::string& name);

// Whether a file of size bytes stays within the file-size limit the process runs under.
bool within_size_limit(std::uint64_t size);

// Sets aside the disk space for the first size bytes of a file of old_size bytes, changing
// neither its size nor its bytes; no failure where the system or the file system cannot set
// space aside. A failure gives back all the space it took.
Error reserve(const File& file, std::uint64_t old_size, std::uint64_t size);

// Gives a new file the mode an ordinary create gives it.
Error give_final_mode(const File& file);

// Starts writing the file's data out to its disk, without waiting for it: a rename over another
// file that writes the data out first (ext4's, btrfs') then finds little left to do. A hint.
void start_writing_out(const File& file);

// Cuts the file to size bytes, or extends it with zeros; space set aside past its end goes back.
Error resize(const File& file, std::uint64_t size);

} // namespace quarlow::system::file_system
