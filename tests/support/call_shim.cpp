// Loaded into the tool with LD_PRELOAD: makes a system call fail or wait, as the test asks
// through the environment.
//   QUARLOW_SHIM_FAIL=copy_file_range:38,tmpfile:95  the call (an O_TMPFILE open for "tmpfile")
//                                                     fails with that errno
//   QUARLOW_SHIM_FAIL=read:5@100000                  reads from offset 100000 on fail with
//                                                     that errno
//   QUARLOW_SHIM_WAIT=renameat  QUARLOW_SHIM_DIR=dir   the first such call (for write, the first
//                                                     of 64 KiB or more; for openat, the first
//                                                     that may create but not exclusively, as a
//                                                     shell's `>` opens) makes dir/waiting and
//                                                     goes on once dir/go exists; also linkat,
//                                                     fstatat and copy_file_range
//   QUARLOW_SHIM_CRASH=write                         that call faults, as a bug in the tool
//                                                     would (a write of 64 KiB or more)
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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

void wait_if_asked(const char* call) {
    static bool waited = false;
    const char* wanted = std::getenv("QUARLOW_SHIM_WAIT");
    const char* folder = std::getenv("QUARLOW_SHIM_DIR");
    if (waited || wanted == nullptr || folder == nullptr || std::strcmp(wanted, call) != 0) {
        return;
    }
    waited = true;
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

int renameat(int from_folder, const char* from, int to_folder, const char* to) {
    wait_if_asked("renameat");
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(from_folder, from, to_folder, to);
}

// Some callers rename by path; they wait with those that rename relative to a folder.
int rename(const char* from, const char* to) {
    wait_if_asked("renameat");
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int linkat(int from_folder, const char* from, int to_folder, const char* to, int flags) {
    wait_if_asked("linkat");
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

ssize_t write(int descriptor, const void* bytes, size_t n) {
    if (n >= large_write) {
        wait_if_asked("write");
        crash_if_asked("write");
    }
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return real(descriptor, bytes, n);
}

} // extern "C"
