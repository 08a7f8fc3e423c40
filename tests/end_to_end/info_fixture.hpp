// quarlow-info as its users see it: an image in, its fields, warnings and rebuild command out.
// The fixture and the helpers that end_to_end/info_test.cpp and machine/info_test.cpp share.
#pragma once

#include "support/json.hpp"
#include "support/tool_test.hpp"

#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include "support/fifo_unblocker.hpp"
#include "support/mount.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarlow_test {

using namespace std::string_literals;
namespace fs = std::filesystem;

// A folder with a template and a 10,000-byte ROM, in which quarlow makes the images to read.
class Info : public ToolTest {
protected:
    Info() : ToolTest(test_bytes(4096, 11), test_bytes(10000, 12)) {}

    // Makes image with quarlow from the folder's ROM and the values.
    void make(const std::string& image, const std::vector<std::string>& values) {
        ASSERT_EQ(run_tool(scratch.path(), with_paths("rom.raw", image, values)).status, 0);
    }
};

// The lines that begin with "warning: ".
inline std::vector<std::string> warning_lines(const std::string& output) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < output.size();) {
        const auto end = output.find('\n', at);
        const auto line = output.substr(at, end - at);
        if (line.rfind("warning: ", 0) == 0) {
            lines.push_back(line);
        }
        at = end == std::string::npos ? output.size() : end + 1;
    }
    return lines;
}

// The register lines of the values 0 to 4.
const std::string first_five_banks = "MPR2          0: bank $80\n"
                                     "MPR3          1: bank $81\n"
                                     "MPR4          2: bank $82\n"
                                     "MPR5          3: bank $83\n"
                                     "MPR6          4: bank $84\n";

const std::string example_report_fields =
    "size          14336 bytes, 7 whole blocks of 2048 bytes\n"
    "FirstBlock    2\n"
    "BlockToLoad   5: blocks 2 to 6, 10240 bytes\n"
    "LoadAddress   0x4000\n"
    "StartAddress  0x4070\n" +
    first_five_banks +
    "ModeByte      0x40\n"
    "  bit 0       0: no opening picture\n"
    "  bit 1       0: no opening sound\n"
    "  bit 5       0: background display on\n"
    "  bit 6       1: sound not played\n"
    "  bit 7       0: sound not repeated\n"
    "bytes 14-31   zero\n"
    "ProgramName   \"HELLO\"\n";

} // namespace quarlow_test
