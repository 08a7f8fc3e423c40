// The ROM copied by the system into a new image: the same bytes where the system refuses to
// copy, nothing left where the ROM fails, and shared blocks where the file system shares them.
// The fixture and the helpers that end_to_end/copy_test.cpp and machine/copy_test.cpp share.
#pragma once

#include "support/mount.hpp"
#include "support/tool_test.hpp"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace quarlow_test {

namespace fs = std::filesystem;

// A folder with a template of exactly the boot area and a ROM of more than one piece of the
// copy that is read and written, ending inside a block.
class Copies : public ToolTest {
protected:
    Copies() : ToolTest(test_bytes(4096, 31), test_bytes((300 << 10) + 1, 32)) {}
};

// Whether every extent of the file from offset on is shared with another file.
inline bool shared_from(const fs::path& path, std::uint64_t offset, std::string& why) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        why = "cannot open " + path.string();
        return false;
    }
    constexpr unsigned most = 64;
    std::vector<unsigned char> room(sizeof(fiemap) + most * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(room.data());
    map->fm_start = offset;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = most;
    const bool mapped = ioctl(descriptor, FS_IOC_FIEMAP, map) == 0;
    close(descriptor);
    if (!mapped || map->fm_mapped_extents == 0) {
        why = "no extents mapped";
        return false;
    }
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        if ((map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) == 0) {
            why = "extent " + std::to_string(i) + " at " +
                  std::to_string(map->fm_extents[i].fe_logical) + " is not shared";
            return false;
        }
    }
    return true;
}

} // namespace quarlow_test
