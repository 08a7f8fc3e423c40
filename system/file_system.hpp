// The operating system's file calls, each wrapped once. A function returns whether its call
// worked; none prints anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quarlow::file_system {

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

enum class Kind { missing, regular, other };

// Which file it is, whatever name it was reached by: the device and inode on POSIX, the
// volume and file index on Windows.
struct Identity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const Identity&) const = default;
};

struct Entry {
    Kind kind = Kind::missing;
    std::uint64_t size = 0;
    unsigned mode = 0; // permission bits
    unsigned owner = 0;
    unsigned group = 0;
    Identity identity; // set for an open file (describe), not for a path
};

// How much of path names its folder, separator included; 0 for a bare name.
std::size_t folder_length(const std::string& path);

bool open_for_reading(const char* path, File& file);

// Fills entry from the open file.
bool describe(const File& file, Entry& entry);

// Reads until into is full or the file ends; got counts the bytes read.
bool read_up_to(const File& file, std::span<std::uint8_t> into, std::size_t& got);

bool write_all(const File& file, std::span<const std::uint8_t> bytes);

// Closes the file and reports whether the close (and so every write before it) worked.
bool close(File& file);

// Follows the chain of symbolic links from path to its end, target (path itself when it is no
// link), and describes what is there; a missing target is a missing entry, not a failure.
bool follow_links(const std::string& path, std::string& target, Entry& entry);

// Whether the user may open the existing file at path for writing, as the system judges it.
bool may_write(const std::string& path);

enum class Created { yes, name_taken, no };

// Creates a file that did not exist, with the mode an ordinary create gives.
Created create_new(const std::string& path, File& file);

// Creates a file with no name in folder ("" for the working folder), with the mode an ordinary
// create gives; it is gone when closed unless named first. False where the system or the file
// system has no such files, and where the folder takes no new file.
bool create_unnamed(const std::string& folder, File& file);

// Gives a file made by create_unnamed its name.
Created name_unnamed(const File& file, const std::string& path);

// Opens for writing, creating or truncating, as an ordinary create does.
bool open_truncating(const std::string& path, File& file);

// Opens an existing file for writing and changes nothing in it.
bool open_for_writing(const std::string& path, File& file);

// Gives the open file the permission bits, and where it may the owner, of entry.
bool take_mode(const File& file, const Entry& entry);

// Renames from over to, replacing to atomically.
bool replace(const std::string& from, const std::string& to);

bool remove(const std::string& path);

// Whether a file of size bytes stays within the file-size limit the process runs under.
bool within_size_limit(std::uint64_t size);

enum class Reserved { yes, unsupported, no };

// Sets aside the disk space for the first size bytes of the file, changing neither its size nor
// its bytes; unsupported where the system or the file system cannot, no where the space is not
// there.
Reserved reserve(const File& file, std::uint64_t size);

// Cuts the file to size bytes, or extends it with zeros.
bool resize(const File& file, std::uint64_t size);

} // namespace quarlow::file_system
