// Which file is at a path and when it was last written, to tell a file kept as it was from one
// written again (POSIX).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <sys/stat.h>

namespace quarlow_test {

struct Stamp {
    std::uint64_t inode = 0;
    std::int64_t modified = 0; // nanoseconds
    bool operator==(const Stamp&) const = default;
};

inline Stamp stamp_of(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return {};
    }
    return {static_cast<std::uint64_t>(status.st_ino),
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// Sets the file's time far into the past, so that a file written again shows by its time too.
inline void age(const std::filesystem::path& path) {
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                               std::chrono::hours(24 * 400));
}

} // namespace quarlow_test
