// Runs the built tool as a child process in a given folder and collects what it printed.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quarlow_test {

struct ToolLimits {
    std::uint64_t file_size = 0; // largest file the tool may write, 0 for no limit
    bool ignore_file_size_signal =
        true;                        // with a file-size limit, SIGXFSZ ignored or at its default
    std::uint64_t address_space = 0; // most memory the tool may map, 0 for no limit
    int umask = -1;                  // file creation mask, -1 to inherit
    bool unprivileged = false;       // as tool_user when the tests run as root, else as they run
    int ignored_signal = 0;          // a signal the tool starts with ignored, 0 for none
    unsigned extra_group = 0;        // unprivileged: a supplementary group as well, 0 for none
    bool closed_output = false;      // standard output a pipe that nobody reads any more
    std::vector<std::string> environment = {}; // NAME=value, added to the tests' own
};

struct ToolRun {
    std::string output; // standard output
    std::string errors; // standard error
    int status = -1;    // exit status, -1 when it did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
};

// The user and group of an unprivileged run while the tests run as root: root passes every
// permission check, and the tool is to meet them as its users do.
inline constexpr unsigned tool_user = 65534;

// Whether the tests run as root, so that files meant to be the tool user's own must be given
// to tool_user.
bool tests_run_as_root();

// Makes the file or folder tool_user's own when the tests run as root; otherwise it is the
// tests' own, and so already the unprivileged tool's.
void give_to_tool_user(const std::filesystem::path& path);

// Why the tool cannot be run unprivileged in folder; empty when it can.
std::string unprivileged_unavailable(const std::filesystem::path& folder);

ToolRun run_tool(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                 const ToolLimits& limits = {});

// Runs quarlow-info in folder.
ToolRun run_info_tool(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments, const ToolLimits& limits = {});

// Runs quarlow-disc in folder.
ToolRun run_disc_tool(const std::filesystem::path& folder,
                      const std::vector<std::string>& arguments, const ToolLimits& limits = {});

// Runs quarlow-adpcm in folder, where the build has it.
ToolRun run_adpcm_tool(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments, const ToolLimits& limits = {});

// Runs the tests' set writer (support/set_writer.cpp) in folder.
ToolRun run_set_writer(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments, const ToolLimits& limits = {});

// Runs a command line through the POSIX shell in folder, with the built quarlow first on the
// PATH; the shell's exit status, -1 where there is no POSIX shell.
int run_shell(const std::filesystem::path& folder, const std::string& command);

// Runs another program, as the tests run, and returns its exit status (-1 when it did not exit
// or could not be started).
int run_program(const std::vector<std::string>& words);

// A tool started and not yet waited for.
struct StartedTool {
    int pid = -1;
    int out = -1;
    int err = -1;
    int reasons = -1; // what the child says when it cannot start the tool
};

StartedTool start_tool(const std::filesystem::path& folder,
                       const std::vector<std::string>& arguments, const ToolLimits& limits = {});
// The same for quarlow-disc.
StartedTool start_disc_tool(const std::filesystem::path& folder,
                            const std::vector<std::string>& arguments,
                            const ToolLimits& limits = {});
// The same for the set writer.
StartedTool start_set_writer(const std::filesystem::path& folder,
                             const std::vector<std::string>& arguments,
                             const ToolLimits& limits = {});
void signal_tool(const StartedTool& tool, int signal_number);
ToolRun wait_for_tool(StartedTool& tool);

// The environment that loads the test's call shim into the tool (see call_shim.cpp), with its
// settings added.
std::vector<std::string> shim_environment(std::vector<std::string> settings);

// Waits, ten seconds at most, until the shim holds the tool in the call it was to wait in, with
// QUARLOW_SHIM_DIR set to folder; whether it does.
bool wait_for_shim(const std::filesystem::path& folder);

// Starts the tool, sends it signal_number once delay has passed, and waits for its end. With
// ignored, the tool starts with that signal ignored, as under nohup.
ToolRun run_tool_interrupted(const std::filesystem::path& folder,
                             const std::vector<std::string>& arguments, int signal_number,
                             std::chrono::microseconds delay, bool ignored = false);

} // namespace quarlow_test
