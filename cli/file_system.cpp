#include "cli/file_system.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quarlow::file_system {

namespace {

#if defined(_WIN32)
// The C runtime's descriptors, always in binary mode. Paths are UTF-8: the executable's
// manifest makes that the code page of every narrow Windows call.
using Status = struct _stat64;
constexpr int extra_open_flags = _O_BINARY | _O_NOINHERIT;
constexpr int ordinary_create_mode = _S_IREAD | _S_IWRITE;
constexpr unsigned permission_bits = 0777;
constexpr std::size_t max_transfer = std::size_t{1} << 30;

int system_open(const char* path, int flags) {
    return ::_open(path, flags, ordinary_create_mode);
}
long long system_read(int fd, void* into, std::size_t n) {
    return ::_read(fd, into, static_cast<unsigned>(n));
}
long long system_write(int fd, const void* from, std::size_t n) {
    return ::_write(fd, from, static_cast<unsigned>(n));
}
int system_close(int fd) {
    return ::_close(fd);
}
int system_fstat(int fd, Status& status) {
    return ::_fstat64(fd, &status);
}
int system_stat(const char* path, Status& status) {
    return ::_stat64(path, &status);
}
int system_unlink(const char* path) {
    return ::_unlink(path);
}
bool is_regular(const Status& status) {
    return (status.st_mode & _S_IFMT) == _S_IFREG;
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
#else
using Status = struct stat;
constexpr int extra_open_flags = O_CLOEXEC;
constexpr mode_t ordinary_create_mode = 0666; // less the umask, applied by the kernel
constexpr unsigned permission_bits = 07777;
// Linux moves at most this much in one read or write call.
constexpr std::size_t max_transfer = 0x7ffff000;
constexpr int max_link_depth = 40;

int system_open(const char* path, int flags) {
    return ::open(path, flags, ordinary_create_mode);
}
long long system_read(int fd, void* into, std::size_t n) {
    return ::read(fd, into, n);
}
long long system_write(int fd, const void* from, std::size_t n) {
    return ::write(fd, from, n);
}
int system_close(int fd) {
    return ::close(fd);
}
int system_fstat(int fd, Status& status) {
    return ::fstat(fd, &status);
}
int system_stat(const char* path, Status& status) {
    return ::stat(path, &status);
}
int system_unlink(const char* path) {
    return ::unlink(path);
}
bool is_regular(const Status& status) {
    return S_ISREG(status.st_mode);
}
// Every device has its entry in /dev, so stat finds it.
bool is_device(const char*) {
    return false;
}
#endif

void fill(const Status& status, Entry& entry) {
    entry.kind = is_regular(status) ? Kind::regular : Kind::other;
    entry.size = static_cast<std::uint64_t>(status.st_size);
    entry.mode = static_cast<unsigned>(status.st_mode) & permission_bits;
    entry.owner = static_cast<unsigned>(status.st_uid);
    entry.group = static_cast<unsigned>(status.st_gid);
}

// Opens, trying again when a signal interrupts; new files get the ordinary create mode.
int open_path(const char* path, int flags) {
    int descriptor;
    do {
        descriptor = system_open(path, flags | extra_open_flags);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

} // namespace

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        File old(release());
        descriptor_ = other.release();
    }
    return *this;
}

File::~File() {
    if (descriptor_ >= 0) {
        // Only reached on a failed run; the failure already reported matters more.
        (void)system_close(descriptor_);
    }
}

int File::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

std::size_t folder_length(const std::string& path) {
#if defined(_WIN32)
    const auto separator = path.find_last_of("/\\:");
#else
    const auto separator = path.rfind('/');
#endif
    return separator == std::string::npos ? 0 : separator + 1;
}

bool open_for_reading(const char* path, File& file) {
    file = File(open_path(path, O_RDONLY));
    return file.is_open();
}

bool describe(const File& file, Entry& entry) {
    Status status{};
    if (system_fstat(file.descriptor(), status) != 0) {
        return false;
    }
    fill(status, entry);
    return true;
}

bool describe_path(const std::string& path, Entry& entry) {
    Status status{};
    if (system_stat(path.c_str(), status) != 0) {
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
    return true;
}

bool read_up_to(const File& file, std::span<std::uint8_t> into, std::size_t& got) {
    got = 0;
    while (got < into.size()) {
        const std::size_t want = std::min(into.size() - got, max_transfer);
        const long long n = system_read(file.descriptor(), into.data() + got, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_all(const File& file, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const std::size_t want = std::min(bytes.size(), max_transfer);
        const long long n = system_write(file.descriptor(), bytes.data(), want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

bool close(File& file) {
    // The descriptor is released even when close reports an error, so it is never retried.
    return system_close(file.release()) == 0;
}

Created create_new(const std::string& path, File& file) {
    const int descriptor = open_path(path.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (descriptor < 0) {
        return errno == EEXIST ? Created::name_taken : Created::no;
    }
    file = File(descriptor);
    return Created::yes;
}

bool open_truncating(const std::string& path, File& file) {
    file = File(open_path(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC));
    return file.is_open();
}

bool remove(const std::string& path) {
    return system_unlink(path.c_str()) == 0;
}

#if defined(_WIN32)

bool resolve_links(const std::string& path, std::string& target) {
    // Links are rare on Windows and renaming onto one replaces the link itself.
    target = path;
    return true;
}

bool take_mode(const File&, const Entry&) {
    // A new file takes its access rights from its folder, as a file created there would.
    return true;
}

bool replace(const std::string& from, const std::string& to) {
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

#else

bool resolve_links(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth < max_link_depth; ++depth) {
        Status status{};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) {
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        target = link.front() == '/' ? link : target.substr(0, folder_length(target)) + link;
    }
    return false;
}

bool take_mode(const File& file, const Entry& entry) {
    Entry created;
    if (!describe(file, created)) {
        return false;
    }
    if (created.owner != entry.owner || created.group != entry.group) {
        // Only a privileged user may hand a file to another owner; anyone else keeps the
        // new file as their own, as writing a file of their own would.
        (void)::fchown(file.descriptor(), entry.owner, entry.group);
    }
    return ::fchmod(file.descriptor(), entry.mode) == 0;
}

bool replace(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

} // namespace quarlow::file_system
