// Runs the built tool as a child process in a given folder and collects what it printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarlow_test {

struct ToolLimits {
    std::uint64_t file_size = 0;     // largest file the tool may write, 0 for no limit
    std::uint64_t address_space = 0; // most memory the tool may map, 0 for no limit
    int umask = -1;                  // file creation mask, -1 to inherit
};

struct ToolRun {
    std::string output; // standard output
    std::string errors; // standard error
    int status = -1;    // exit status, -1 when it did not exit normally
};

ToolRun run_tool(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const ToolLimits& limits = {});

} // namespace quarlow_test
