// Where a destination leads and what it may be, judged as the kernel judges a shell's `>`:
// planted links and files, standard output and files without a name, the inputs by any name,
// folders that refuse to let a file go, and what a replace keeps.
// The fixture and the helpers that end_to_end/destination_test.cpp and machine/destination_test.cpp
// share.
#pragma once

#include "support/kernel_setting.hpp"
#include "support/mount.hpp"
#include "support/special_file.hpp"
#include "support/tool_test.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarlow_test {

namespace fs = std::filesystem;

// A folder with a template of exactly the boot area and a 200 KiB ROM.
class Destinations : public ToolTest {
protected:
    Destinations() : ToolTest(test_bytes(4096, 21), test_bytes(200 << 10, 22)) {}

    // The whole run of a tool that succeeds: status 0 and nothing more than the title.
    static void expect_written(const ToolRun& result) {
        EXPECT_EQ(result.status, 0) << result.errors;
        EXPECT_EQ(after_title(result.output), "");
        EXPECT_EQ(result.errors, "");
    }
};

struct stat status_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// The access control list of a file as the kernel keeps it; empty for none.
inline std::string access_list(const fs::path& path) {
    std::string list(1 << 16, '\0');
    const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", list.data(), list.size());
    list.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return list;
}

} // namespace quarlow_test
