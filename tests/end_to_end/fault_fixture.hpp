// Real faults of the files the tool is handed: full devices, size limits, folders and FIFOs
// where files belong, links, modes and memory.
// The fixture and the helpers that end_to_end/fault_test.cpp and machine/fault_test.cpp share.
#pragma once

#include "support/mount.hpp"
#include "support/tool_test.hpp"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace quarlow_test {

namespace fs = std::filesystem;

#if defined(_WIN32)
// What the test needs and Windows lacks; the test is skipped there with the reason.
#define NEEDS_POSIX(what) GTEST_SKIP() << "Windows has no " what
#else
#define NEEDS_POSIX(what) static_cast<void>(0)
#endif

inline unsigned mode_of(const fs::path& path) {
    return static_cast<unsigned>(fs::status(path).permissions());
}

inline bool make_fifo(const fs::path& path) {
#if defined(_WIN32)
    static_cast<void>(path);
    return false;
#else
    return mkfifo(path.c_str(), 0600) == 0;
#endif
}

// A folder with a template of exactly the boot area and a 1 MiB ROM.
class Faults : public ToolTest {
protected:
    Faults() : ToolTest(test_bytes(4096, 3), test_bytes(1 << 20, 4)) {}
};

} // namespace quarlow_test
