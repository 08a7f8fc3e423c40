// A test that runs the tool in a fresh folder holding an "ipl.bin" and a "rom.raw" of its own.
#pragma once

#include "support/expected_image.hpp"
#include "support/scratch.hpp"
#include "support/tool_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarlow_test {

// The ROM and image paths, then the values (the common example's unless others are given).
std::vector<std::string> with_paths(const std::string& rom, const std::string& image,
                                    std::vector<std::string> values = example_values);

class ToolTest : public ::testing::Test {
protected:
    ToolTest(std::string template_bytes, std::string rom_bytes);

    // Runs the tool in the folder; where it succeeds, it must print nothing on standard error.
    ToolRun run(const std::vector<std::string>& arguments, const ToolLimits& limits = {});
    // Status 1 and, after the title, exactly this message; on standard error, exactly the
    // reason line.
    static void expect_failure(const ToolRun& result, const std::string& message,
                               const std::string& reason);
    // The image of the folder's template and ROM with the common example's values.
    std::string example_image() const;

    Scratch scratch;
    const std::string ipl;
    const std::string rom;
};

} // namespace quarlow_test
