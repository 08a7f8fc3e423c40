// The file calls on Linux and other POSIX systems.
#include "system/file_system.hpp"

#include "system/descriptor_calls.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace quarlow::file_system {

namespace {

constexpr mode_t ordinary_create_mode = 0666; // less the umask, applied by the kernel
constexpr unsigned permission_bits = 07777;
// Linux moves at most this much in one read or write call.
constexpr std::size_t max_transfer = 0x7ffff000;
constexpr int max_link_depth = 40;

void fill(const struct stat& status, Entry& entry) {
    entry.kind = S_ISREG(status.st_mode) ? Kind::regular : Kind::other;
    entry.size = static_cast<std::uint64_t>(status.st_size);
    entry.mode = static_cast<unsigned>(status.st_mode) & permission_bits;
    entry.owner = static_cast<unsigned>(status.st_uid);
    entry.group = static_cast<unsigned>(status.st_gid);
    entry.identity = {static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

Created created_or_why_not(int result) {
    if (result >= 0) {
        return Created::yes;
    }
    return errno == EEXIST ? Created::name_taken : Created::no;
}

} // namespace

namespace calls {

int open_file(const char* path, int flags) {
    // Tried again when a signal interrupts it.
    int descriptor;
    do {
        descriptor = ::open(path, flags | O_CLOEXEC, ordinary_create_mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

long long read_some(int descriptor, void* into, std::size_t n) {
    return ::read(descriptor, into, std::min(n, max_transfer));
}

long long write_some(int descriptor, const void* from, std::size_t n) {
    return ::write(descriptor, from, std::min(n, max_transfer));
}

int close_descriptor(int descriptor) {
    return ::close(descriptor);
}

} // namespace calls

std::size_t folder_length(const std::string& path) {
    const auto separator = path.rfind('/');
    return separator == std::string::npos ? 0 : separator + 1;
}

bool describe(const File& file, Entry& entry) {
    struct stat status {};
    if (::fstat(file.descriptor(), &status) != 0) {
        return false;
    }
    fill(status, entry);
    return true;
}

bool follow_links(const std::string& path, std::string& target, Entry& entry) {
    target = path;
    for (int depth = 0; depth < max_link_depth; ++depth) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0) {
            entry = Entry{};
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            fill(status, entry);
            entry.identity = {};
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

bool may_write(const std::string& path) {
    // The effective user, as an open would judge it; root passes where the kernel lets it.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

Created create_new(const std::string& path, File& file) {
    const int descriptor = calls::open_file(path.c_str(), O_WRONLY | O_CREAT | O_EXCL);
    if (descriptor >= 0) {
        file = File(descriptor);
    }
    return created_or_why_not(descriptor);
}

bool create_unnamed(const std::string& folder, File& file) {
#if defined(O_TMPFILE)
    file = File(calls::open_file(folder.empty() ? "." : folder.c_str(), O_WRONLY | O_TMPFILE));
    return file.is_open();
#else
    static_cast<void>(folder);
    static_cast<void>(file);
    return false;
#endif
}

Created name_unnamed(const File& file, const std::string& path) {
    // The descriptor's entry in /proc names the file for anyone; without /proc, only a
    // privileged process may name it from the descriptor itself.
    char by_descriptor[40];
    std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", file.descriptor());
    int result = ::linkat(AT_FDCWD, by_descriptor, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
    if (result != 0 && errno == ENOENT) {
        result = ::linkat(file.descriptor(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
    }
#endif
    return created_or_why_not(result);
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

bool remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool within_size_limit(std::uint64_t size) {
    rlimit limit{};
    // getrlimit fails only for a resource that does not exist.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    return size <= static_cast<std::uint64_t>(limit.rlim_cur);
}

Reserved reserve(const File& file, std::uint64_t size) {
#if defined(FALLOC_FL_KEEP_SIZE)
    int result;
    do {
        result = ::fallocate(file.descriptor(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result == 0) {
        return Reserved::yes;
    }
    return errno == EOPNOTSUPP || errno == ENOSYS ? Reserved::unsupported : Reserved::no;
#else
    // posix_fallocate would grow the file, changing it before anything is known to fit.
    static_cast<void>(file);
    static_cast<void>(size);
    return Reserved::unsupported;
#endif
}

bool resize(const File& file, std::uint64_t size) {
    return ::ftruncate(file.descriptor(), static_cast<off_t>(size)) == 0;
}

} // namespace quarlow::file_system
