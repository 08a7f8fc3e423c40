// Loaded into the tool with LD_PRELOAD: makes a system call fail or wait, as the test asks
// through the environment.
//   QUARLOW_SHIM_FAIL=copy_file_range:38,tmpfile:95  the call (an O_TMPFILE open for "tmpfile")
//                                                     fails with that errno
//   QUARLOW_SHIM_FAIL=read:5@100000                  reads from offset 100000 on fail with
//                                                     that errno; pread:5@100000 the same of
//                                                     positioned reads (pread, preadv)
//   QUARLOW_SHIM_FAIL=renameat:5#2                   the second rename of any kind (renameat,
//                                                     renameat2, rename) fails with that errno
//   QUARLOW_SHIM_FAIL=exchange:22,linkat:1           renameat2's RENAME_EXCHANGE, and linkat,
//                                                     fail as on a file system without them
//   QUARLOW_SHIM_FAIL=stdout:5                       every write to standard output fails
//   QUARLOW_SHIM_FAIL=pthread_create:11              no thread can be made
//   QUARLOW_SHIM_WAIT=renameat  QUARLOW_SHIM_DIR=dir   the first such call (for write, the first
//                                                     of 64 KiB or more; for openat, the first
//                                                     that may create but not exclusively, as a
//                                                     shell's `>` opens) makes dir/waiting and
//                                                     goes on once dir/go exists; also linkat,
//                                                     fstatat and copy_file_range; renameat#3
//                                                     waits in the third rename of any kind;
//                                                     pread, the first positioned read
//   QUARLOW_SHIM_CRASH=write                         that call faults, as a bug in the tool
//                                                     would (a write of 64 KiB or more)
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr std::size_t large_write = 64 << 10;

// The errno the call is to fail with, or 0; from, where the setting has one, the offset from
// which on it fails.
int failure_for(const char* call, long long* from = nullptr) {
    const char* list = std::getenv("QUARLOW_SHIM_FAIL");
    if (list == nullptr) {
        return 0;
    }
    const std::string wanted = std::string(call) + ":";
    const std::string all = std::string(",") + list;
    const auto at = all.find("," + wanted);
    if (at == std::string::npos) {
        return 0;
    }
    const char* setting = all.c_str() + at + 1 + wanted.size();
    if (from != nullptr) {
        const char* offset = std::strchr(setting, '@');
        const char* next = std::strchr(setting, ',');
        *from =
            offset != nullptr && (next == nullptr || offset < next) ? std::atoll(offset + 1) : 0;
    }
    return std::atoi(setting);
}

// The errno that this call, the count-th of its kind, is to fail with, or 0.
int failure_of_call(const char* call, int count) {
    const int error = failure_for(call);
    if (error == 0) {
        return 0;
    }
    const std::string all = std::string(",") + std::getenv("QUARLOW_SHIM_FAIL");
    const auto at = all.find("," + std::string(call) + ":");
    const auto next = all.find(',', at + 1);
    const auto mark = all.find('#', at);
    if (mark == std::string::npos || mark > next) {
        return error;
    }
    return std::atoi(all.c_str() + mark + 1) == count ? error : 0;
}

void wait_if_asked(const char* call, int count = 1) {
    // Of two threads that make the call at once, one waits.
    static std::atomic<bool> waited{false};
    const char* wanted = std::getenv("QUARLOW_SHIM_WAIT");
    const char* folder = std::getenv("QUARLOW_SHIM_DIR");
    if (waited || wanted == nullptr || folder == nullptr) {
        return;
    }
    const std::string setting = wanted;
    const auto mark = setting.find('#');
    if (setting.substr(0, mark) != call ||
        (mark != std::string::npos ? std::atoi(setting.c_str() + mark + 1) : 1) != count) {
        return;
    }
    if (waited.exchange(true)) {
        return;
    }
    const int saved = errno;
    const std::string waiting = std::string(folder) + "/waiting";
    const std::string go = std::string(folder) + "/go";
    const int marker = ::open(waiting.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (marker >= 0) {
        ::close(marker);
    }
    struct stat status {};
    while (::stat(go.c_str(), &status) != 0) {
        ::usleep(1000);
    }
    errno = saved;
}

void crash_if_asked(const char* call) {
    const char* wanted = std::getenv("QUARLOW_SHIM_CRASH");
    if (wanted != nullptr && std::strcmp(wanted, call) == 0) {
        // A store through a null pointer: the fault the process causes itself.
        *static_cast<volatile int*>(nullptr) = 1;
    }
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        if (const int error = failure_for("tmpfile")) {
            errno = error;
            return -1;
        }
    } else if ((flags & O_CREAT) != 0 && (flags & O_EXCL) == 0) {
        wait_if_asked("openat");
    }
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(folder, path, flags, mode);
}

ssize_t copy_file_range(int from, off_t* from_offset, int to, off_t* to_offset, size_t n,
                        unsigned flags) {
    wait_if_asked("copy_file_range");
    if (const int error = failure_for("copy_file_range")) {
        errno = error;
        return -1;
    }
    static const auto real =
        next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned)>("copy_file_range");
    return real(from, from_offset, to, to_offset, n, flags);
}

// Every rename, of whichever kind, counts as one of renameat's; -1 with errno where it is to
// fail, else 0.
int before_rename() {
    static int renames = 0;
    ++renames;
    wait_if_asked("renameat", renames);
    if (const int error = failure_of_call("renameat", renames)) {
        errno = error;
        return -1;
    }
    return 0;
}

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    if (before_rename() != 0) {
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(from_folder, from, to_folder, to);
}

int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned flags) {
    if ((flags & RENAME_EXCHANGE) != 0) {
        if (const int error = failure_for("exchange")) {
            errno = error;
            return -1;
        }
    }
    if (before_rename() != 0) {
        return -1;
    }
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return real(from_folder, from, to_folder, to, flags);
}

// Some callers rename by path; they wait with those that rename relative to a folder.
int rename(const char* from, const char* to) {
    if (before_rename() != 0) {
        return -1;
    }
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    wait_if_asked("linkat");
    if (const int error = failure_for("linkat")) {
        errno = error;
        return -1;
    }
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return real(from_folder, from, to_folder, to, flags);
}

int fstatat(int folder, const char* path, struct stat* status, int flags) {
    wait_if_asked("fstatat");
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(folder, path, status, flags);
}

int fstatat64(int folder, const char* path, struct stat64* status, int flags) {
    wait_if_asked("fstatat");
    static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return real(folder, path, status, flags);
}

ssize_t read(int descriptor, void* bytes, size_t n) {
    long long from = 0;
    if (const int error = failure_for("read", &from)) {
        const off_t at = ::lseek(descriptor, 0, SEEK_CUR);
        if (at >= 0 && at >= from) {
            errno = error;
            return -1;
        }
    }
    static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
    return real(descriptor, bytes, n);
}

// Whether a positioned read at offset is to fail, errno set; the first waits where asked.
static bool positioned_read_fails(off_t offset) {
    wait_if_asked("pread");
    long long from = 0;
    if (const int error = failure_for("pread", &from); error != 0 && offset >= from) {
        errno = error;
        return true;
    }
    return false;
}

ssize_t pread(int descriptor, void* bytes, size_t n, off_t offset) {
    if (positioned_read_fails(offset)) {
        return -1;
    }
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return real(descriptor, bytes, n, offset);
}

ssize_t pread64(int descriptor, void* bytes, size_t n, off_t offset) {
    if (positioned_read_fails(offset)) {
        return -1;
    }
    static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
    return real(descriptor, bytes, n, offset);
}

ssize_t preadv(int descriptor, const iovec* vectors, int count, off_t offset) {
    if (positioned_read_fails(offset)) {
        return -1;
    }
    static const auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("preadv");
    return real(descriptor, vectors, count, offset);
}

ssize_t preadv64(int descriptor, const iovec* vectors, int count, off_t offset) {
    if (positioned_read_fails(offset)) {
        return -1;
    }
    static const auto real = next<ssize_t (*)(int, const iovec*, int, off_t)>("preadv64");
    return real(descriptor, vectors, count, offset);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                   void* argument) {
    if (const int error = failure_for("pthread_create")) {
        return error;
    }
    static const auto real =
        next<int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>("pthread_create");
    return real(thread, attributes, start, argument);
}

ssize_t write(int descriptor, const void* bytes, size_t n) {
    if (descriptor == STDOUT_FILENO) {
        if (const int error = failure_for("stdout")) {
            errno = error;
            return -1;
        }
    }
    if (n >= large_write) {
        wait_if_asked("write");
        crash_if_asked("write");
    }
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(descriptor, bytes, n);
}

} // extern "C"
