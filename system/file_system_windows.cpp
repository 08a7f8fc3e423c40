// The file calls on Windows, through the C runtime's descriptors, always in binary mode. Paths
// are UTF-8: the executable's manifest makes that the code page of every narrow Windows call.
#include "system/file_system.hpp"

#include "system/console.hpp"
#include "system/descriptor_calls.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

namespace quarlow::file_system {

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
    if (::_lseeki64(descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        return -1;
    }
    return read_some(descriptor, into, n);
}

long long write_some(int descriptor, const void* from, std::size_t n) {
    return ::_write(descriptor, from, static_cast<unsigned>(std::min(n, max_transfer)));
}

int close_descriptor(int descriptor) {
    return ::_close(descriptor);
}

} // namespace calls

std::size_t folder_length(const std::string& path) {
    const auto separator = path.find_last_of("/\\:");
    return separator == std::string::npos ? 0 : separator + 1;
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
    }
    return {};
}

Error copy_some(const File&, const File&, std::uint64_t, std::uint64_t& copied) {
    // The image is read and written; Windows copies no part of one file into another.
    copied = 0;
    return Error{ENOSYS};
}

Error open_destination(const std::string& path, Destination& destination) {
    // Links are rare on Windows and renaming onto one replaces the link itself.
    const std::size_t cut = folder_length(path);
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
    } else {
        fill(status, destination.entry);
    }
    if (destination.entry.kind == Kind::folder) {
        return Error{EISDIR};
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

} // namespace quarlow::file_system

namespace quarlow {

bool is_terminal(Stream stream) {
    return ::_isatty(stream == Stream::output ? 1 : 2) != 0;
}

} // namespace quarlow

namespace quarlow::file_system {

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

FolderRights folder_rights(const Folder&, const Entry&) {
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

Error remove(const Folder& folder, const std::string& name) {
    return ::_unlink(path_in(folder, name).c_str()) == 0 ? Error{} : last_error();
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

Error resize(const File& file, std::uint64_t size) {
    const errno_t error = ::_chsize_s(file.descriptor(), static_cast<long long>(size));
    return error == 0 ? Error{} : Error{error};
}

} // namespace quarlow::file_system
