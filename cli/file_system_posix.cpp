#include "cli/file_system.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarlow::file_system {

namespace {

constexpr mode_t ordinary_create_mode = 0666; // less the umask, applied by the kernel
constexpr mode_t permission_bits = 07777;
constexpr int max_link_depth = 40;
// Linux moves at most this much in one read or write call.
constexpr std::size_t max_transfer = 0x7ffff000;

void fill(const struct stat& status, Entry& entry) {
    entry.kind = S_ISREG(status.st_mode) ? Kind::regular : Kind::other;
    entry.size = static_cast<std::uint64_t>(status.st_size);
    entry.mode = status.st_mode & permission_bits;
    entry.owner = status.st_uid;
    entry.group = status.st_gid;
}

// open(2), tried again when a signal interrupts it; new files get the ordinary create mode.
int open_path(const char* path, int flags) {
    int descriptor;
    do {
        descriptor = ::open(path, flags | O_CLOEXEC, ordinary_create_mode);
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
        (void)::close(descriptor_);
    }
}

int File::release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
}

bool open_for_reading(const char* path, File& file) {
    file = File(open_path(path, O_RDONLY));
    return file.is_open();
}

bool describe(const File& file, Entry& entry) {
    struct stat status {};
    if (::fstat(file.descriptor(), &status) != 0) {
        return false;
    }
    fill(status, entry);
    return true;
}

bool describe_path(const std::string& path, Entry& entry) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        entry = Entry{};
        return errno == ENOENT;
    }
    fill(status, entry);
    return true;
}

bool read_up_to(const File& file, std::span<std::uint8_t> into, std::size_t& got) {
    got = 0;
    while (got < into.size()) {
        const std::size_t want = std::min(into.size() - got, max_transfer);
        const ssize_t n = ::read(file.descriptor(), into.data() + got, want);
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
        const ssize_t n =
            ::write(file.descriptor(), bytes.data(), std::min(bytes.size(), max_transfer));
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
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    return ::close(file.release()) == 0;
}

bool resolve_links(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth < max_link_depth; ++depth) {
        struct stat status {};
        if (::lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return true;
        }
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            return false;
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.front() == '/') {
            target = link;
        } else {
            target = target.substr(0, target.rfind('/') + 1) + link;
        }
    }
    return false;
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

} // namespace quarlow::file_system
