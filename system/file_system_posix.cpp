// The file calls on Linux and other POSIX systems. Names are worked on relative to an open
// folder, so that the kernel resolves every step as it does for a shell.
#include "system/file_system.hpp"

#include "system/descriptor_calls.hpp"
#include "system/path.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

#if defined(__linux__)
#include <linux/capability.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#endif

#include <cstdlib>
#include <vector>

namespace quarlow::system::file_system {

namespace {

constexpr mode_t ordinary_create_mode = 0666; // less the umask, applied by the kernel
// A new file under a name of its own stays the user's alone until it gets its final mode.
constexpr mode_t private_mode = 0600;
constexpr unsigned permission_bits = 07777;
constexpr unsigned group_bits = 070;
// Linux moves at most this much in one read, write or copy call.
constexpr std::size_t max_transfer = 0x7ffff000;
constexpr int max_link_depth = 40; // as the kernel follows at most

// A device file stands for its device, whatever inode names it.
constexpr std::uint64_t device_volume = std::uint64_t{1} << 63;

Identity identity_of(const struct stat& status) {
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return {device_volume | static_cast<std::uint64_t>(status.st_mode & S_IFMT),
                static_cast<std::uint64_t>(status.st_rdev)};
    }
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

void fill(const struct stat& status, Entry& entry) {
    entry.kind = S_ISREG(status.st_mode)   ? Kind::regular
                 : S_ISDIR(status.st_mode) ? Kind::folder
                                           : Kind::other;
    entry.size = static_cast<std::uint64_t>(status.st_size);
    entry.links = static_cast<std::uint64_t>(status.st_nlink);
    entry.mode = static_cast<unsigned>(status.st_mode) & permission_bits;
    entry.owner = static_cast<unsigned>(status.st_uid);
    entry.group = static_cast<unsigned>(status.st_gid);
    entry.identity = identity_of(status);
    entry.what = S_ISREG(status.st_mode)    ? "a regular file"
                 : S_ISDIR(status.st_mode)  ? "a folder"
                 : S_ISCHR(status.st_mode)  ? "a character device"
                 : S_ISBLK(status.st_mode)  ? "a block device"
                 : S_ISFIFO(status.st_mode) ? "a FIFO"
                 : S_ISSOCK(status.st_mode) ? "a socket"
                 : S_ISLNK(status.st_mode)  ? "a symbolic link"
                                            : "a special file";
    entry.symbolic_link = S_ISLNK(status.st_mode);
    entry.changed = static_cast<std::int64_t>(status.st_ctim.tv_sec) * 1000000000 +
                    static_cast<std::int64_t>(status.st_ctim.tv_nsec);
}

// openat, tried again when a signal interrupts it.
int open_at(int folder, const char* name, int flags, mode_t mode = ordinary_create_mode) {
    int descriptor;
    do {
        descriptor = ::openat(folder, name, flags | O_CLOEXEC, mode);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

Error open_folder(int at, const std::string& path, Folder& folder) {
#if defined(O_PATH)
    constexpr int folder_flags = O_PATH | O_DIRECTORY;
#else
    constexpr int folder_flags = O_RDONLY | O_DIRECTORY;
#endif
    folder.handle = File(open_at(at, path.empty() ? "." : path.c_str(), folder_flags));
    return folder.handle.is_open() ? Error{} : last_error();
}

Error status_at(const Folder& folder, const std::string& name, struct stat& status) {
    return ::fstatat(folder.handle.descriptor(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0
               ? Error{}
               : last_error();
}

// Moves the destination one link on: to the folder and name that the link at its name reads.
Error follow_link(Destination& destination) {
    std::string text(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(destination.folder.handle.descriptor(), destination.name.c_str(),
                                   text.data(), text.size());
    if (n < 0) {
        return last_error();
    }
    if (static_cast<std::size_t>(n) >= text.size()) {
        return Error{ENAMETOOLONG};
    }
    text.resize(static_cast<std::size_t>(n));
    const std::size_t cut = path::folder_length(text);
    std::string name = text.substr(cut);
    if (name.empty()) {
        return Error{EISDIR};
    }
    if (cut > 0) {
        Folder next;
        const int at = text.front() == '/' ? AT_FDCWD : destination.folder.handle.descriptor();
        if (const Error error = open_folder(at, text.substr(0, cut), next); error.failed()) {
            return error;
        }
        destination.folder = std::move(next);
    }
    destination.name = std::move(name);
    return {};
}

// Finds the entry of a file the kernel opened through the destination's name: where the links
// at that name lead, read from them, counts only where the file there is the one opened. Nothing
// is created or written through what is read here.
Error find_entry(Destination& destination, const Identity& opened) {
    for (int depth = 0; depth < max_link_depth; ++depth) {
        struct stat status {};
        if (const Error error = status_at(destination.folder, destination.name, status);
            error.failed()) {
            return error;
        }
        if (!S_ISLNK(status.st_mode)) {
            return identity_of(status) == opened
                       ? Error{}
                       : own_reason("it changed while it was being opened");
        }
        if (const Error next = follow_link(destination); next.failed()) {
            return next;
        }
    }
    return Error{ELOOP};
}

#if defined(__linux__)
// The file a loop device reads and writes, which the device is another name of.
bool backing_file(const File& device, Identity& backing) {
    loop_info64 information{};
    if (::ioctl(device.descriptor(), LOOP_GET_STATUS64, &information) != 0) {
        return false;
    }
    // The kernel gives the backing file's device in its own encoding of the numbers.
    const auto code = information.lo_device;
    const auto major_number = static_cast<unsigned>((code >> 8) & 0xfff);
    const auto minor_number = static_cast<unsigned>((code & 0xff) | ((code >> 12) & 0xfff00));
    backing = {static_cast<std::uint64_t>(::makedev(major_number, minor_number)),
               information.lo_inode};
    return true;
}

// Whether the file is mounted on its name, as a bind mount hands a single file to a container:
// no other file can take its place there.
bool is_mount_point(const File& file, const Folder& folder) {
    struct statx status {};
    if (::statx(file.descriptor(), "", AT_EMPTY_PATH, STATX_MNT_ID, &status) != 0) {
        return false;
    }
    if ((status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0) {
        return (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    }
    struct statx holder {};
    return (status.stx_mask & STATX_MNT_ID) != 0 &&
           ::statx(folder.handle.descriptor(), "", AT_EMPTY_PATH, STATX_MNT_ID, &holder) == 0 &&
           (holder.stx_mask & STATX_MNT_ID) != 0 && holder.stx_mnt_id != status.stx_mnt_id;
}
#else
bool backing_file(const File&, Identity&) {
    return false;
}

bool is_mount_point(const File&, const Folder&) {
    return false;
}
#endif

// Removes the file at name in folder where it is the empty one made just now, as opened.
void remove_if_made(const Folder& folder, const std::string& name, const File& made) {
    struct stat named {};
    struct stat opened {};
    if (::fstat(made.descriptor(), &opened) == 0 && S_ISREG(opened.st_mode) &&
        opened.st_size == 0 && opened.st_uid == ::geteuid() &&
        ::fstatat(folder.handle.descriptor(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        identity_of(named) == identity_of(opened)) {
        // What a failed removal leaves is an empty file; the failure told of matters more.
        (void)::unlinkat(folder.handle.descriptor(), name.c_str(), 0);
    }
}

// Removes name in folder where it is the empty file of that identity.
Error remove_if_same(const Folder& folder, const std::string& name, const Identity& identity) {
    struct stat named {};
    if (::fstatat(folder.handle.descriptor(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) {
        return last_error();
    }
    if (!S_ISREG(named.st_mode) || named.st_size != 0 || identity_of(named) != identity) {
        return {};
    }
    return ::unlinkat(folder.handle.descriptor(), name.c_str(), 0) == 0 ? Error{} : last_error();
}

// The names a folder lists, but for . and ..; the reason where it cannot be read.
Error read_names(const Folder& folder, std::vector<std::string>& names) {
    names.clear();
    const int descriptor = open_at(folder.handle.descriptor(), ".", O_RDONLY | O_DIRECTORY);
    if (descriptor < 0) {
        return last_error();
    }
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) {
        const Error error = last_error();
        (void)::close(descriptor);
        return error;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
        errno = 0;
    }
    const Error error = errno != 0 ? last_error() : Error{};
    // A folder opened only to be read holds nothing a failed close could lose.
    (void)::closedir(listing);
    return error;
}

// The same, none where it cannot be read.
std::vector<std::string> listed_names(const Folder& folder) {
    std::vector<std::string> names;
    if (read_names(folder, names).failed()) {
        names.clear();
    }
    return names;
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char other_case(char c) {
    return is_letter(c) ? static_cast<char>(c ^ 0x20) : c;
}

bool same_but_for_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return x == y || (is_letter(x) && other_case(x) == y);
           });
}

#if defined(__linux__)
bool may_own_any_file() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return ::geteuid() == 0;
    }
    return (data[CAP_TO_INDEX(CAP_FOWNER)].effective & CAP_TO_MASK(CAP_FOWNER)) != 0;
}
#else
bool may_own_any_file() {
    return ::geteuid() == 0;
}
#endif

} // namespace

namespace calls {

int open_file(const char* path, int flags) {
    return open_at(AT_FDCWD, path, flags);
}

long long read_some(int descriptor, void* into, std::size_t n) {
    return ::read(descriptor, into, std::min(n, max_transfer));
}

long long read_some_at(int descriptor, void* into, std::size_t n, std::uint64_t offset) {
    return ::pread(descriptor, into, std::min(n, max_transfer), static_cast<off_t>(offset));
}

long long read_pieces_at(int descriptor, const Piece* pieces, std::size_t count,
                         std::uint64_t offset) {
    constexpr std::size_t most_pieces = 256; // far below IOV_MAX, and a piece of the disc's
    iovec vectors[most_pieces];
    std::size_t total = 0;
    count = std::min(count, most_pieces);
    for (std::size_t i = 0; i < count; ++i) {
        vectors[i] = {pieces[i].at, pieces[i].size};
        total += pieces[i].size;
        if (total >= max_transfer) {
            vectors[i].iov_len -= total - max_transfer;
            count = i + 1;
            break;
        }
    }
    return ::preadv(descriptor, vectors, static_cast<int>(count), static_cast<off_t>(offset));
}

long long write_some(int descriptor, const void* from, std::size_t n) {
    // A reader that went away sends SIGPIPE; held here, the write fails with EPIPE instead, and
    // the signal this write caused is taken back so that it never arrives.
    sigset_t pipe_signal;
    sigset_t before;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    (void)::pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
    const long long written = ::write(descriptor, from, std::min(n, max_transfer));
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        const timespec now{0, 0};
        (void)::sigtimedwait(&pipe_signal, nullptr, &now);
    }
    (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return written;
}

int close_descriptor(int descriptor) {
    return ::close(descriptor);
}

} // namespace calls

Error open_to_look(const char* path, File& file) {
    file = File(open_at(AT_FDCWD, path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
    return file.is_open() ? Error{} : last_error();
}

Error describe(const File& file, Entry& entry) {
    struct stat status {};
    if (::fstat(file.descriptor(), &status) != 0) {
        return last_error();
    }
    fill(status, entry);
    return {};
}

#if defined(__linux__)
namespace {

// One copy_file_range of size bytes at most, from where from stands or from offset.
Error copy_range(const File& from, loff_t* offset, const File& to, std::uint64_t size,
                 std::uint64_t& copied) {
    copied = 0;
    const auto n = std::min<std::uint64_t>(size, max_transfer);
    ssize_t result;
    do {
        result = ::copy_file_range(from.descriptor(), offset, to.descriptor(), nullptr,
                                   static_cast<std::size_t>(n), 0);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        return last_error();
    }
    copied = static_cast<std::uint64_t>(result);
    return {};
}

} // namespace
#endif

Error copy_some(const File& from, const File& to, std::uint64_t size, std::uint64_t& copied) {
#if defined(__linux__)
    return copy_range(from, nullptr, to, size, copied);
#else
    static_cast<void>(from);
    static_cast<void>(to);
    static_cast<void>(size);
    copied = 0;
    return Error{ENOSYS};
#endif
}

Error copy_some_at(const File& from, std::uint64_t offset, const File& to, std::uint64_t size,
                   std::uint64_t& copied) {
#if defined(__linux__)
    auto at = static_cast<loff_t>(offset);
    return copy_range(from, &at, to, size, copied);
#else
    static_cast<void>(from);
    static_cast<void>(offset);
    static_cast<void>(to);
    static_cast<void>(size);
    copied = 0;
    return Error{ENOSYS};
#endif
}

namespace {

// Where the kernel's open of the name found nothing: a name with nothing there, which the new
// file takes while it is still free (missing), or a link to nothing yet, whose file the kernel
// makes as for a shell, or refuses as it would a shell (found, then, that file).
Error open_where_nothing_was(Destination& destination, File& found, bool& missing) {
    struct stat status {};
    if (const Error error = status_at(destination.folder, destination.name, status);
        error.failed()) {
        if (error.number != ENOENT) {
            return error;
        }
        destination.entry = Entry{};
        destination.located = true;
        missing = true;
        return {};
    }
    destination.file = File(open_at(destination.folder.handle.descriptor(),
                                    destination.name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY));
    if (!destination.file.is_open()) {
        return last_error();
    }
    destination.made = true;
    found = File(::dup(destination.file.descriptor()));
    return found.is_open() ? Error{} : last_error();
}

// What the file opened for writing is: the one found, another name of a device over a file,
// and where its own entry is.
Error judge_opened(Destination& destination) {
    Entry opened;
    if (const Error error = describe(destination.file, opened); error.failed()) {
        return error;
    }
    if (opened.identity != destination.entry.identity) {
        // The name went meanwhile and this open made a file there: it goes again.
        remove_if_made(destination.folder, destination.name, destination.file);
        return own_reason("it changed while it was being opened");
    }
    if (destination.entry.kind == Kind::other) {
        destination.backed = backing_file(destination.file, destination.backing);
    }
    if (destination.entry.kind == Kind::regular && destination.entry.links > 0) {
        // Where no entry of its own is found, the file can still be written in place.
        destination.located = !find_entry(destination, opened.identity).failed();
        destination.mount_point = is_mount_point(destination.file, destination.folder);
    }
    return {};
}

} // namespace

Error open_destination_to_read(const Destination& destination, File& file) {
    file = File(open_at(destination.folder.handle.descriptor(), destination.name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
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
        return Error{ESTALE};
    }
    return {};
}

void remove_made(Destination& destination) {
    if (destination.made && destination.file.is_open()) {
        remove_if_made(destination.folder, destination.name, destination.file);
        destination.made = false;
    }
}

Error folder_identity(const std::string& path, Identity& identity) {
    Folder folder;
    if (const Error error =
            open_folder(AT_FDCWD, path.substr(0, path::folder_length(path)), folder);
        error.failed()) {
        return error;
    }
    return identify(folder, identity);
}

Error identify(const Folder& folder, Identity& identity) {
    Entry entry;
    if (const Error error = describe(folder.handle, entry); error.failed()) {
        return error;
    }
    identity = entry.identity;
    return {};
}

Error open_folder_of(const std::string& path, Folder& folder, std::string& name) {
    const std::size_t cut = path::folder_length(path);
    name = path.substr(cut);
    if (name.empty()) {
        return Error{path.empty() ? ENOENT : EISDIR};
    }
    return open_folder(AT_FDCWD, path.substr(0, cut), folder);
}

Error look_at(const Folder& folder, const std::string& name, Entry& entry) {
    struct stat status {};
    if (const Error error = status_at(folder, name, status); error.failed()) {
        return error;
    }
    fill(status, entry);
    return {};
}

Error folder_names(const Folder& folder, std::vector<std::string>& names) {
    return read_names(folder, names);
}

// Whether the folder ignores the case of names: a listed name with its letters' case changed
// finds a file, and is not listed itself.
bool ignores_case(const Folder& folder) {
    const auto names = listed_names(folder);
    const auto with_letters = std::ranges::find_if(
        names, [](const std::string& name) { return std::ranges::any_of(name, is_letter); });
    if (with_letters == names.end()) {
        return false;
    }
    std::string changed = *with_letters;
    std::ranges::transform(changed, changed.begin(), other_case);
    if (std::ranges::find(names, changed) != names.end()) {
        return false;
    }
    struct stat status {};
    return ::fstatat(folder.handle.descriptor(), changed.c_str(), &status, AT_SYMLINK_NOFOLLOW) ==
           0;
}

bool same_name(const Folder& folder, const std::string& a, const std::string& b) {
    return a == b || (same_but_for_case(a, b) && ignores_case(folder));
}

Error open_destination(const std::string& path, Destination& destination, Waiting waiting) {
    const std::size_t cut = path::folder_length(path);
    destination.name = path.substr(cut);
    if (destination.name.empty()) {
        // A path that ends in a separator names a folder, as a shell's `>` finds; an empty one
        // names nothing.
        return Error{path.empty() ? ENOENT : EISDIR};
    }
    if (const Error error = open_folder(AT_FDCWD, path.substr(0, cut), destination.folder);
        error.failed()) {
        return error;
    }
    const int folder = destination.folder.handle.descriptor();
    const char* name = destination.name.c_str();
    // What the name leads to, as the kernel follows links for a shell, with its protections.
#if defined(O_PATH)
    File found(open_at(folder, name, O_PATH));
#else
    File found(open_at(folder, name, O_RDONLY | O_NONBLOCK));
#endif
    const bool made = !found.is_open();
    if (made) {
        if (errno != ENOENT) {
            return last_error();
        }
        bool missing = false;
        if (const Error error = open_where_nothing_was(destination, found, missing);
            error.failed() || missing) {
            return error;
        }
    }
    if (const Error error = describe(found, destination.entry); error.failed()) {
        return error;
    }
    if (destination.entry.kind == Kind::folder) {
        return Error{EISDIR};
    }
    if (!made && waiting == Waiting::never && destination.entry.kind != Kind::regular) {
        return {}; // a FIFO would wait for its reader here
    }
    if (!made) {
        // The shell's own open but for the truncation: the kernel judges the right to write
        // and protects files and FIFOs in folders that others may write to.
        destination.file = File(open_at(folder, name, O_WRONLY | O_CREAT | O_NOCTTY));
        if (!destination.file.is_open()) {
            return last_error();
        }
    }
    return judge_opened(destination);
}

Error current_folder(std::string& path) {
    std::string text(PATH_MAX, '\0');
    if (::getcwd(text.data(), text.size()) == nullptr) {
        return last_error();
    }
    path = text.c_str();
    return {};
}

bool is_standard_output(const char* path) {
    struct stat output {};
    struct stat named {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path, &named) == 0 &&
           identity_of(output) == identity_of(named);
}

Error standard_stream_of(const Identity& identity, Stream& which, File& stream) {
    which = Stream::none;
    stream = File();
    // The standard error first: where both streams write to the file, the messages would go
    // among its bytes, as they would where the standard error alone does.
    constexpr std::pair<int, Stream> streams[] = {{STDERR_FILENO, Stream::error},
                                                  {STDOUT_FILENO, Stream::output}};
    for (const auto& [descriptor, named] : streams) {
        struct stat status {};
        if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
            identity_of(status) != identity) {
            continue;
        }
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
            continue;
        }
        // A duplicate shares the stream's offset and its O_APPEND.
        stream = File(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
        if (!stream.is_open()) {
            return last_error();
        }
        which = named;
        return {};
    }
    return {};
}

FolderRights folder_rights(const Folder& folder, const Entry& file) {
    FolderRights rights;
#if defined(__linux__) && defined(STATX_ATTR_APPEND)
    struct statx status {};
    if (::statx(folder.handle.descriptor(), "", AT_EMPTY_PATH, STATX_MODE | STATX_UID, &status) !=
        0) {
        return rights;
    }
    // An append-only folder takes new names but lets none go or change.
    if ((status.stx_attributes_mask & status.stx_attributes & STATX_ATTR_APPEND) != 0) {
        return {false, false};
    }
    const bool sticky = (status.stx_mode & S_ISVTX) != 0;
    const unsigned folder_owner = status.stx_uid;
#else
    struct stat status {};
    if (::fstat(folder.handle.descriptor(), &status) != 0) {
        return rights;
    }
    const bool sticky = (status.st_mode & S_ISVTX) != 0;
    const unsigned folder_owner = status.st_uid;
#endif
    // In a sticky folder only the file's owner, the folder's or a privileged user may put
    // another file in a file's place.
    const unsigned user = ::geteuid();
    if (sticky && file.kind != Kind::missing && user != file.owner && user != folder_owner &&
        !may_own_any_file()) {
        rights.replace = false;
    }
    return rights;
}

Error create_unnamed(const Folder& folder, File& file) {
#if defined(O_TMPFILE)
    file = File(open_at(folder.handle.descriptor(), ".", O_WRONLY | O_TMPFILE));
    return file.is_open() ? Error{} : last_error();
#else
    static_cast<void>(folder);
    static_cast<void>(file);
    return Error{EOPNOTSUPP};
#endif
}

Error open_temporary_folder(Folder& folder, std::string& path) {
    const char* chosen = std::getenv("TMPDIR");
    path = chosen != nullptr && *chosen != '\0' ? chosen : "/tmp";
    return open_folder(AT_FDCWD, path, folder);
}

Error create_unnamed_scratch(const Folder& folder, File& file) {
#if defined(O_TMPFILE)
    file =
        File(open_at(folder.handle.descriptor(), ".", O_RDWR | O_TMPFILE | O_EXCL, private_mode));
    return file.is_open() ? Error{} : last_error();
#else
    static_cast<void>(folder);
    static_cast<void>(file);
    return Error{EOPNOTSUPP};
#endif
}

Error create_scratch(const Folder& folder, const std::string& name, File& file) {
    file = File(open_at(folder.handle.descriptor(), name.c_str(),
                        O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, private_mode));
    return file.is_open() ? Error{} : last_error();
}

Error rewind(const File& file) {
    return ::lseek(file.descriptor(), 0, SEEK_SET) == 0 ? Error{} : last_error();
}

Error path_for_programs(const File& file, const Folder&, const std::string&, std::string& path) {
    const int flags = ::fcntl(file.descriptor(), F_GETFD);
    if (flags < 0 || ::fcntl(file.descriptor(), F_SETFD, flags & ~FD_CLOEXEC) != 0) {
        return Error{errno};
    }
    path = "/proc/self/fd/" + std::to_string(file.descriptor());
    // Where no /proc is mounted, no program finds the file so.
    if (::access(path.c_str(), F_OK) != 0) {
        return Error{errno};
    }
    return {};
}

Error create_new(const Folder& folder, const std::string& name, File& file) {
    file = File(open_at(folder.handle.descriptor(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL,
                        private_mode));
    return file.is_open() ? Error{} : last_error();
}

Error name_unnamed(const File& file, const Folder& folder, const std::string& name) {
    // The descriptor's entry in /proc names the file for anyone; without /proc, only a
    // privileged process may name it from the descriptor itself.
    char by_descriptor[40];
    std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", file.descriptor());
    const int into = folder.handle.descriptor();
    int result = ::linkat(AT_FDCWD, by_descriptor, into, name.c_str(), AT_SYMLINK_FOLLOW);
#if defined(AT_EMPTY_PATH)
    if (result != 0 && errno == ENOENT) {
        result = ::linkat(file.descriptor(), "", into, name.c_str(), AT_EMPTY_PATH);
    }
#endif
    return result == 0 ? Error{} : last_error();
}

namespace {

#if defined(__linux__)
constexpr char access_list[] = "system.posix_acl_access";
// The access list's form in the attribute: a 4-byte version, then 8-byte entries of a 2-byte
// tag, 2-byte rights and a 4-byte id, all least significant byte first.
constexpr std::size_t list_header_size = 4;
constexpr std::size_t list_entry_size = 8;
constexpr unsigned list_tag_owning_group = 0x04;

// Copies the access control list of from to made; without the group's, where the file changes
// its group. A file without one gives made none either, whatever its folder would give it.
Error copy_access_list(const File& from, const File& made, bool same_group) {
    // The list's size first; it can change before the read, which then says so.
    std::vector<unsigned char> list;
    ssize_t n;
    do {
        n = ::fgetxattr(from.descriptor(), access_list, nullptr, 0);
        if (n >= 0) {
            list.resize(static_cast<std::size_t>(n));
            n = ::fgetxattr(from.descriptor(), access_list, list.data(), list.size());
        }
    } while (n < 0 && errno == ERANGE);
    if (n < 0) {
        if (errno != ENODATA && errno != ENOTSUP) {
            return last_error();
        }
        if (::fremovexattr(made.descriptor(), access_list) != 0 && errno != ENODATA &&
            errno != ENOTSUP) {
            return last_error();
        }
        return {};
    }
    if (!same_group) {
        for (std::size_t at = list_header_size; at + list_entry_size <= std::size_t(n);
             at += list_entry_size) {
            if ((list[at] | (list[at + 1] << 8)) == list_tag_owning_group) {
                list[at + 2] = 0;
                list[at + 3] = 0;
            }
        }
    }
    return ::fsetxattr(made.descriptor(), access_list, list.data(), static_cast<std::size_t>(n),
                       0) == 0
               ? Error{}
               : last_error();
}
#else
Error copy_access_list(const File&, const File&, bool) {
    return {};
}
#endif

} // namespace

Error take_attributes(const File& made, const Destination& destination) {
    const Entry& old = destination.entry;
    Entry created;
    if (const Error error = describe(made, created); error.failed()) {
        return error;
    }
    unsigned mode = old.mode;
    bool same_group = created.group == old.group;
    // The group on its own: a user may give a file of theirs any group they belong to.
    if (!same_group && ::fchown(made.descriptor(), static_cast<uid_t>(-1), old.group) == 0) {
        same_group = true;
    }
    if (!same_group) {
        // The rights meant for one group do not go to another.
        mode &= ~group_bits;
    }
    if (created.owner != old.owner) {
        // Only a privileged user may hand a file to another owner; anyone else keeps the new
        // file as their own, as writing a file of their own would.
        (void)::fchown(made.descriptor(), old.owner, static_cast<gid_t>(-1));
    }
    if (::fchmod(made.descriptor(), mode) != 0) {
        return last_error();
    }
    return copy_access_list(destination.file, made, same_group);
}

Error replace(const Folder& folder, const std::string& from, const std::string& to) {
    const int at = folder.handle.descriptor();
    return ::renameat(at, from.c_str(), at, to.c_str()) == 0 ? Error{} : last_error();
}

Error rename_new(const Folder& folder, const std::string& from, const std::string& to) {
    const int at = folder.handle.descriptor();
#if defined(RENAME_NOREPLACE)
    if (::renameat2(at, from.c_str(), at, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return last_error();
    }
#endif
    // Where the file system renames only over what is there: a second name, which is never
    // given over a taken one, then the first one goes.
    const Error linked = add_name(folder, from, to);
    if (!linked.failed()) {
        return remove(folder, from);
    }
    if (!unsupported(linked)) {
        return linked;
    }
    // Without second names either: the name is claimed by a new empty file, which nothing else
    // can have made meanwhile, and the file renamed over it. The claim is closed first, as FUSE
    // keeps a file that is open when it is replaced under a hidden name of its own.
    File claim;
    if (const Error error = create_new(folder, to, claim); error.failed()) {
        return error;
    }
    Entry claimed;
    if (const Error error = describe(claim, claimed); error.failed()) {
        return error;
    }
    if (const Error error = close(claim); error.failed()) {
        return error;
    }
    if (const Error error = replace(folder, from, to); error.failed()) {
        // What a failed removal leaves is an empty file; the failure told of matters more.
        (void)remove_if_same(folder, to, claimed.identity);
        return error;
    }
    return {};
}

Error exchange(const Folder& folder, const std::string& a, const std::string& b) {
#if defined(RENAME_EXCHANGE)
    const int at = folder.handle.descriptor();
    return ::renameat2(at, a.c_str(), at, b.c_str(), RENAME_EXCHANGE) == 0 ? Error{} : last_error();
#else
    static_cast<void>(folder);
    static_cast<void>(a);
    static_cast<void>(b);
    return Error{EOPNOTSUPP};
#endif
}

Error add_name(const Folder& folder, const std::string& from, const std::string& to) {
    const int at = folder.handle.descriptor();
    return ::linkat(at, from.c_str(), at, to.c_str(), 0) == 0 ? Error{} : last_error();
}

bool unsupported(const Error& error) {
    // EINVAL: a flag of renameat2 that the file system does not take; EPERM: no second names
    // there (or none for a file that is not the user's); EMLINK: no more of them for the file.
    return error.number == EINVAL || error.number == ENOSYS || error.number == EOPNOTSUPP ||
           error.number == EPERM || error.number == EMLINK;
}

Error remove(const Folder& folder, const std::string& name) {
    return ::unlinkat(folder.handle.descriptor(), name.c_str(), 0) == 0 ? Error{} : last_error();
}

Error create_folder(const Folder& folder, const std::string& name, Folder& made) {
    constexpr mode_t owner_alone = 0700;
    if (::mkdirat(folder.handle.descriptor(), name.c_str(), owner_alone) != 0) {
        return last_error();
    }
    made.path.clear();
    const Error opened = open_folder(folder.handle.descriptor(), name, made);
    if (opened.failed()) {
        // Made but not opened: it goes at once, empty as it is.
        (void)::unlinkat(folder.handle.descriptor(), name.c_str(), AT_REMOVEDIR);
    }
    return opened;
}

Error remove_folder(const Folder& folder, const std::string& name) {
    return ::unlinkat(folder.handle.descriptor(), name.c_str(), AT_REMOVEDIR) == 0 ? Error{}
                                                                                   : last_error();
}

bool within_size_limit(std::uint64_t size) {
    rlimit limit{};
    // getrlimit fails only for a resource that does not exist.
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return true;
    }
    return size <= static_cast<std::uint64_t>(limit.rlim_cur);
}

namespace {

struct Range {
    off_t start;
    off_t end;
};

// The holes of the file's first size bytes, which a reservation fills; where the file stands
// stays as it was.
std::vector<Range> holes_of(const File& file, off_t size) {
    std::vector<Range> holes;
#if defined(SEEK_HOLE) && defined(SEEK_DATA)
    const off_t position = ::lseek(file.descriptor(), 0, SEEK_CUR);
    if (position < 0) {
        return holes;
    }
    off_t at = 0;
    while (at < size) {
        const off_t hole = ::lseek(file.descriptor(), at, SEEK_HOLE);
        if (hole < 0 || hole >= size) {
            break;
        }
        off_t data = ::lseek(file.descriptor(), hole, SEEK_DATA);
        if (data < 0 || data > size) {
            data = size;
        }
        holes.push_back({hole, data});
        at = data;
    }
    // Seeking back to where the file stood cannot fail.
    (void)::lseek(file.descriptor(), position, SEEK_SET);
#else
    static_cast<void>(file);
    static_cast<void>(size);
#endif
    return holes;
}

} // namespace

Error reserve(const File& file, std::uint64_t old_size, std::uint64_t size) {
#if defined(FALLOC_FL_KEEP_SIZE)
    const auto holes = holes_of(file, static_cast<off_t>(old_size));
    int result;
    do {
        result = ::fallocate(file.descriptor(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result == 0 || errno == EOPNOTSUPP || errno == ENOSYS) {
        return {};
    }
    const Error error = last_error();
    // What the failed reservation filled goes back: the holes it filled, which read as zeros
    // either way, and what it set aside past the end.
    for (const Range& hole : holes) {
        (void)::fallocate(file.descriptor(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, hole.start,
                          hole.end - hole.start);
    }
    (void)resize(file, old_size);
    return error;
#else
    // posix_fallocate would grow the file, changing it before anything is known to fit.
    static_cast<void>(file);
    static_cast<void>(old_size);
    static_cast<void>(size);
    return {};
#endif
}

Error give_final_mode(const File& file) {
    // The mode an ordinary create gives: the umask is read by setting it, and set back at once.
    const mode_t mask = ::umask(0);
    (void)::umask(mask);
    return ::fchmod(file.descriptor(), ordinary_create_mode & ~mask) == 0 ? Error{} : last_error();
}

void start_writing_out(const File& file) {
#if defined(__linux__)
    // Where it fails (a file system without writeback, a device error that the rename or a
    // later sync tells again) the rename writes the data out itself, or the system does later.
    (void)::sync_file_range(file.descriptor(), 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
#endif
}

Error resize(const File& file, std::uint64_t size) {
    // Also when the size stays: that gives back the blocks set aside past the end.
    return ::ftruncate(file.descriptor(), static_cast<off_t>(size)) == 0 ? Error{} : last_error();
}

} // namespace quarlow::system::file_system
