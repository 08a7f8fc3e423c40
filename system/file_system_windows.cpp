// The file calls on Windows, through the C runtime's descriptors, always in binary mode. Paths
// are UTF-8: the executable's manifest makes that the code page of every narrow Windows call.
#include "system/file_system.hpp"

#include "system/descriptor_calls.hpp"
#include "system/path.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

namespace quarlow::system::file_system {

namespace {

constexpr int ordinary_create_mode = _S_IREAD | _S_IWRITE;
constexpr unsigned permission_bits = 0777;
constexpr std::size_t max_transfer = std::size_t{1} << 30;

HANDLE handle_of(const File& file) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(file.descriptor()));
}

void fill(const struct _stat64& status, Entry& entry) {
    const auto type = status.st_mode & _S_IFMT;
    entry.kind = type == _S_IFREG ? Kind::regular : type == _S_IFDIR ? Kind::folder : Kind::other;
    entry.size = static_cast<std::uint64_t>(status.st_size);
    entry.links = 1;
    entry.mode = static_cast<unsigned>(status.st_mode) & permission_bits;
    entry.owner = 0;
    entry.group = 0;
    entry.what = type == _S_IFREG   ? "a regular file"
                 : type == _S_IFDIR ? "a folder"
                 : type == _S_IFCHR ? "a character device"
                 : type == _S_IFIFO ? "a pipe"
                                    : "a special file";
}

// The reason for what the last Windows call refused, as the C runtime would number it.
Error windows_error() {
    switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return Error{ENOENT};
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return Error{EACCES};
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return Error{EEXIST};
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Error{ENOSPC};
    default:
        return Error{EIO};
    }
}

// Devices such as NUL have no directory entry, so stat does not find them, yet they open.
bool is_device(const char* path) {
    const HANDLE handle = ::CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool device = ::GetFileType(handle) != FILE_TYPE_DISK;
    // A handle opened for no access holds nothing a failed close could lose.
    (void)::CloseHandle(handle);
    return device;
}

std::string path_in(const Folder& folder, const std::string& name) {
    return folder.path + name;
}

} // namespace

namespace calls {

int open_file(const char* path, int flags) {
    return ::_open(path, flags | _O_BINARY | _O_NOINHERIT, ordinary_create_mode);
}

long long read_some(int descriptor, void* into, std::size_t n) {
    return ::_read(descriptor, into, static_cast<unsigned>(std::min(n, max_transfer)));
}

long long read_some_at(int descriptor, void* into, std::size_t n, std::uint64_t offset) {
    // A descriptor here has no positioned read: the seek, the read and the seek back are one step
    // under a lock, so that two threads' reads never mix. Where the file stands stays as it was,
    // as a positioned read leaves it on POSIX.
    static std::mutex positioned;
    const std::lock_guard hold(positioned);
    const __int64 position = ::_telli64(descriptor);
    if (position < 0 || ::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return -1;
    }
    const long long got = read_some(descriptor, into, n);
    const int error = errno;
    if (::_lseeki64(descriptor, position, SEEK_SET) < 0) {
        return -1;
    }
    errno = error;
    return got;
}

long long read_pieces_at(int descriptor, const Piece* pieces, std::size_t count,
                         std::uint64_t offset) {
    // Windows reads a file's bytes into one buffer at a time: the first piece, and the caller
    // goes on with the rest.
    return count == 0 ? 0 : read_some_at(descriptor, pieces[0].at, pieces[0].size, offset);
}

long long write_some(int descriptor, const void* from, std::size_t n) {
    return ::_write(descriptor, from, static_cast<unsigned>(std::min(n, max_transfer)));
}

int close_descriptor(int descriptor) {
    return ::_close(descriptor);
}

} // namespace calls

Error open_to_look(const char* path, File& file) {
    // Nothing on Windows waits at an open for reading.
    return open_for_reading(path, file);
}

Error describe(const File& file, Entry& entry) {
    struct _stat64 status {};
    if (::_fstat64(file.descriptor(), &status) != 0) {
        return last_error();
    }
    fill(status, entry);
    entry.identity = {};
    if (entry.kind == Kind::regular) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(handle_of(file), &information)) {
            return windows_error();
        }
        entry.links = information.nNumberOfLinks;
        entry.identity = {information.dwVolumeSerialNumber,
                          (std::uint64_t{information.nFileIndexHigh} << 32) |
                              information.nFileIndexLow};
        entry.changed = static_cast<std::int64_t>(
            (std::uint64_t{information.ftLastWriteTime.dwHighDateTime} << 32) |
            information.ftLastWriteTime.dwLowDateTime);
    }
    return {};
}

Error copy_some(const File&, const File&, std::uint64_t, std::uint64_t& copied) {
    // The image is read and written; Windows copies no part of one file into another.
    copied = 0;
    return Error{ENOSYS};
}

Error copy_some_at(const File&, std::uint64_t, const File&, std::uint64_t, std::uint64_t& copied) {
    copied = 0;
    return Error{ENOSYS};
}

Error open_destination(const std::string& path, Destination& destination, Waiting waiting) {
    // Links are rare on Windows and renaming onto one replaces the link itself.
    const std::size_t cut = path::folder_length(path);
    destination.folder.path = path.substr(0, cut);
    destination.name = path.substr(cut);
    if (destination.name.empty()) {
        return Error{path.empty() ? ENOENT : EISDIR};
    }
    destination.located = true;
    struct _stat64 status {};
    if (::_stat64(path.c_str(), &status) != 0) {
        if (errno != ENOENT) {
            return last_error();
        }
        if (!is_device(path.c_str())) {
            destination.entry = Entry{};
            return {};
        }
        destination.entry.kind = Kind::other;
        destination.entry.what = "a device";
    } else {
        fill(status, destination.entry);
    }
    if (destination.entry.kind == Kind::folder) {
        return Error{EISDIR};
    }
    if (waiting == Waiting::never && destination.entry.kind != Kind::regular) {
        return {}; // a pipe would wait for its reader here
    }
    // A read-only file is the one an open for writing refuses.
    if (destination.entry.kind == Kind::regular && ::_access(path.c_str(), 2) != 0) {
        return last_error();
    }
    destination.file = File(calls::open_file(path.c_str(), _O_WRONLY));
    if (!destination.file.is_open()) {
        return last_error();
    }
    return describe(destination.file, destination.entry);
}

Error open_destination_to_read(const Destination& destination, File& file) {
    file = File(calls::open_file(path_in(destination.folder, destination.name).c_str(), _O_RDONLY));
    if (!file.is_open()) {
        return last_error();
    }
    Entry entry;
    if (const Error error = describe(file, entry); error.failed()) {
        file = File();
        return error;
    }
    if (entry.kind != Kind::regular || entry.identity != destination.entry.identity) {
        file = File();
        return Error{EACCES};
    }
    return {};
}

void remove_made(Destination&) {
    // Windows makes no file at the end of a link here.
}

namespace {

// A folder's identity, from a handle that opens it for no access at all.
Error identity_of_folder(const std::string& path, Identity& identity) {
    const HANDLE handle =
        ::CreateFileA(path.empty() ? "." : path.c_str(), 0,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return windows_error();
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool described = ::GetFileInformationByHandle(handle, &information) != 0;
    const Error error = described ? Error{} : windows_error();
    // A handle opened for no access holds nothing a failed close could lose.
    (void)::CloseHandle(handle);
    if (described) {
        identity = {information.dwVolumeSerialNumber,
                    (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    }
    return error;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

Error folder_identity(const std::string& path, Identity& identity) {
    return identity_of_folder(path.substr(0, path::folder_length(path)), identity);
}

Error identify(const Folder& folder, Identity& identity) {
    return identity_of_folder(folder.path, identity);
}

Error open_folder_of(const std::string& path, Folder& folder, std::string& name) {
    const std::size_t cut = path::folder_length(path);
    folder.path = path.substr(0, cut);
    name = path.substr(cut);
    return name.empty() ? Error{path.empty() ? ENOENT : EISDIR} : Error{};
}

Error look_at(const Folder& folder, const std::string& name, Entry& entry) {
    struct _stat64 status {};
    if (::_stat64(path_in(folder, name).c_str(), &status) != 0) {
        return last_error();
    }
    fill(status, entry);
    entry.identity = {};
    return {};
}

bool same_name(const Folder&, const std::string& a, const std::string& b) {
    // Windows' folders ignore case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

bool ignores_case(const Folder&) {
    return true;
}

Error folder_names(const Folder& folder, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAA found{};
    const HANDLE search = ::FindFirstFileA(path_in(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return ::GetLastError() == ERROR_FILE_NOT_FOUND ? Error{} : windows_error();
    }
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (::FindNextFileA(search, &found));
    const Error error = ::GetLastError() == ERROR_NO_MORE_FILES ? Error{} : windows_error();
    (void)::FindClose(search);
    return error;
}

Error current_folder(std::string& path) {
    char text[MAX_PATH * 4];
    const DWORD length = ::GetCurrentDirectoryA(sizeof text, text);
    if (length == 0 || length >= sizeof text) {
        return windows_error();
    }
    path.assign(text, length);
    return {};
}

bool is_standard_output(const char*) {
    // Windows names no open file by a path of its own.
    return false;
}

Error standard_stream_of(const Identity&, Stream& which, File& stream) {
    // Windows names no open file by a path of its own, as /dev/stdout: none is looked for, and
    // a file a stream has open is an output like any other.
    which = Stream::none;
    stream = File();
    return {};
}

FolderRights folder_rights(const Folder&, const Entry&) {
    return {};
}

Error path_for_programs(const File&, const Folder& folder, const std::string& name,
                        std::string& path) {
    if (name.empty()) {
        return Error{ENOENT};
    }
    path = folder.path + name;
    if (!path::is_absolute(path)) {
        std::string working;
        if (const Error error = current_folder(working); error.failed()) {
            return error;
        }
        path = working + "\\" + path;
    }
    return {};
}

Error create_new(const Folder& folder, const std::string& name, File& file) {
    const std::string path = path_in(folder, name);
    // Shared for deletion, so that a console event can remove the file while it is being written.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return windows_error();
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        const Error error = last_error();
        // The handle was never used; nothing is lost with it.
        (void)::CloseHandle(handle);
        (void)::DeleteFileA(path.c_str());
        return error;
    }
    file = File(descriptor);
    return {};
}

Error open_temporary_folder(Folder& folder, std::string& path) {
    const char* chosen = std::getenv("TMPDIR");
    if (chosen != nullptr && *chosen != '\0') {
        path = chosen;
    } else {
        char found[MAX_PATH + 1];
        const DWORD length = ::GetTempPathA(sizeof found, found);
        if (length == 0 || length > MAX_PATH) {
            return windows_error();
        }
        path.assign(found, length);
    }
    folder.handle = File();
    folder.path = path;
    if (!folder.path.empty() && !path::is_separator(folder.path.back())) {
        folder.path += '\\';
    }
    struct _stat64 status {};
    if (::_stat64(path.c_str(), &status) != 0) {
        return last_error();
    }
    return (status.st_mode & _S_IFMT) == _S_IFDIR ? Error{} : Error{ENOTDIR};
}

Error create_unnamed_scratch(const Folder&, File&) {
    // Windows has no files without a name.
    return Error{EOPNOTSUPP};
}

Error create_scratch(const Folder& folder, const std::string& name, File& file) {
    const std::string path = path_in(folder, name);
    // Removed by the system as the last handle closes, however the process ends; shared for
    // deletion, so that its name can go at once.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return windows_error();
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (descriptor < 0) {
        const Error error = last_error();
        (void)::CloseHandle(handle); // which removes it
        return error;
    }
    file = File(descriptor);
    return {};
}

Error rewind(const File& file) {
    return ::_lseeki64(file.descriptor(), 0, SEEK_SET) == 0 ? Error{} : last_error();
}

Error create_unnamed(const Folder&, File&) {
    // Windows has no files without a name.
    return Error{EOPNOTSUPP};
}

Error name_unnamed(const File&, const Folder&, const std::string&) {
    return Error{EOPNOTSUPP};
}

Error take_attributes(const File&, const Destination&) {
    // A new file takes its access rights from its folder, as a file created there would.
    return {};
}

Error replace(const Folder& folder, const std::string& from, const std::string& to) {
    return ::MoveFileExA(path_in(folder, from).c_str(), path_in(folder, to).c_str(),
                         MOVEFILE_REPLACE_EXISTING) != 0
               ? Error{}
               : windows_error();
}

Error rename_new(const Folder& folder, const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING a move never replaces a file.
    return ::MoveFileExA(path_in(folder, from).c_str(), path_in(folder, to).c_str(), 0) != 0
               ? Error{}
               : windows_error();
}

Error exchange(const Folder&, const std::string&, const std::string&) {
    // Windows exchanges no two files' names at once.
    return Error{EOPNOTSUPP};
}

Error add_name(const Folder&, const std::string&, const std::string&) {
    // Second names are NTFS's alone; the old file is moved aside instead.
    return Error{EOPNOTSUPP};
}

bool unsupported(const Error& error) {
    return error.number == EOPNOTSUPP || error.number == ENOSYS;
}

Error remove(const Folder& folder, const std::string& name) {
    return ::_unlink(path_in(folder, name).c_str()) == 0 ? Error{} : last_error();
}

Error create_folder(const Folder& folder, const std::string& name, Folder& made) {
    if (!::CreateDirectoryA(path_in(folder, name).c_str(), nullptr)) {
        return windows_error();
    }
    made.path = path_in(folder, name) + "\\";
    return {};
}

Error remove_folder(const Folder& folder, const std::string& name) {
    return ::RemoveDirectoryA(path_in(folder, name).c_str()) ? Error{} : windows_error();
}

bool within_size_limit(std::uint64_t) {
    // Windows sets no limit on the size of the files a process writes.
    return true;
}

Error reserve(const File& file, std::uint64_t, std::uint64_t size) {
    LARGE_INTEGER current{};
    if (!::GetFileSizeEx(handle_of(file), &current)) {
        return windows_error();
    }
    if (size <= static_cast<std::uint64_t>(current.QuadPart)) {
        return {}; // the file already holds that much
    }
    // An allocation beyond the end of the file leaves its size and bytes as they are.
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(handle_of(file), FileAllocationInfo, &allocation,
                                     sizeof allocation)) {
        return {};
    }
    const Error error = windows_error();
    return error.number == ENOSPC ? error : Error{};
}

Error give_final_mode(const File&) {
    // A new file takes its access rights from its folder, as a file created there would.
    return {};
}

void start_writing_out(const File&) {
    // A rename on Windows writes out nothing first.
}

Error resize(const File& file, std::uint64_t size) {
    const errno_t error = ::_chsize_s(file.descriptor(), static_cast<long long>(size));
    return error == 0 ? Error{} : Error{error};
}

} // namespace quarlow::system::file_system
