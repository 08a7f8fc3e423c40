// The file calls on Windows, through the C runtime's descriptors, always in binary mode. Paths
// are UTF-8: the executable's manifest makes that the code page of every narrow Windows call.
#include "system/file_system.hpp"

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
    entry.kind = (status.st_mode & _S_IFMT) == _S_IFREG ? Kind::regular : Kind::other;
    entry.size = static_cast<std::uint64_t>(status.st_size);
    entry.mode = static_cast<unsigned>(status.st_mode) & permission_bits;
    entry.owner = 0;
    entry.group = 0;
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

} // namespace

namespace calls {

int open_file(const char* path, int flags) {
    return ::_open(path, flags | _O_BINARY | _O_NOINHERIT, ordinary_create_mode);
}

long long read_some(int descriptor, void* into, std::size_t n) {
    return ::_read(descriptor, into, static_cast<unsigned>(std::min(n, max_transfer)));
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

bool describe(const File& file, Entry& entry) {
    struct _stat64 status {};
    if (::_fstat64(file.descriptor(), &status) != 0) {
        return false;
    }
    fill(status, entry);
    entry.identity = {};
    if (entry.kind == Kind::regular) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (!::GetFileInformationByHandle(handle_of(file), &information)) {
            return false;
        }
        entry.identity = {information.dwVolumeSerialNumber,
                          (std::uint64_t{information.nFileIndexHigh} << 32) |
                              information.nFileIndexLow};
    }
    return true;
}

bool follow_links(const std::string& path, std::string& target, Entry& entry) {
    // Links are rare on Windows and renaming onto one replaces the link itself.
    target = path;
    struct _stat64 status {};
    if (::_stat64(path.c_str(), &status) != 0) {
        entry = Entry{};
        if (errno != ENOENT) {
            return false;
        }
        if (is_device(path.c_str())) {
            entry.kind = Kind::other;
        }
        return true;
    }
    fill(status, entry);
    entry.identity = {};
    return true;
}

bool may_write(const std::string& path) {
    // A read-only file is the one an open for writing refuses.
    return ::_access(path.c_str(), 2) == 0;
}

Created create_new(const std::string& path, File& file) {
    // Shared for deletion, so that a console event can remove the file while it is being written.
    const HANDLE handle =
        ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? Created::name_taken
                                                                           : Created::no;
    }
    const int descriptor =
        ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (descriptor < 0) {
        // The handle was never used; nothing is lost with it.
        (void)::CloseHandle(handle);
        (void)::DeleteFileA(path.c_str());
        return Created::no;
    }
    file = File(descriptor);
    return Created::yes;
}

bool create_unnamed(const std::string&, File&) {
    // Windows has no files without a name.
    return false;
}

Created name_unnamed(const File&, const std::string&) {
    return Created::no;
}

bool take_mode(const File&, const Entry&) {
    // A new file takes its access rights from its folder, as a file created there would.
    return true;
}

bool replace(const std::string& from, const std::string& to) {
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool remove(const std::string& path) {
    return ::_unlink(path.c_str()) == 0;
}

bool within_size_limit(std::uint64_t) {
    // Windows sets no limit on the size of the files a process writes.
    return true;
}

Reserved reserve(const File& file, std::uint64_t size) {
    LARGE_INTEGER current{};
    if (!::GetFileSizeEx(handle_of(file), &current)) {
        return Reserved::no;
    }
    if (size <= static_cast<std::uint64_t>(current.QuadPart)) {
        return Reserved::yes; // the file already holds that much
    }
    // An allocation beyond the end of the file leaves its size and bytes as they are.
    FILE_ALLOCATION_INFO allocation{};
    allocation.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    if (::SetFileInformationByHandle(handle_of(file), FileAllocationInfo, &allocation,
                                     sizeof allocation)) {
        return Reserved::yes;
    }
    const DWORD error = ::GetLastError();
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? Reserved::no
                                                                       : Reserved::unsupported;
}

bool resize(const File& file, std::uint64_t size) {
    return ::_chsize_s(file.descriptor(), static_cast<long long>(size)) == 0;
}

} // namespace quarlow::file_system
