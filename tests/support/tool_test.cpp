/*
 * Gives tool tests a scratch folder holding an ipl.bin and a rom.raw, and shared checks on a run's
 * result. The constructor keeps the bytes it wrote, so example_image can work out the expected
 * image from the same input.
 */
#include "support/tool_test.hpp"

namespace quarlow_test {

std::vector<std::string> with_paths(const std::string& rom, const std::string& image,
                                    std::vector<std::string> values) {
    // Both go in front and the rest keeps its order: values of {x} become {rom, image, x}.
    values.insert(values.begin(), {rom, image});
    return values;
}

ToolTest::ToolTest(std::string template_bytes, std::string rom_bytes)
    : ipl(with_boot_texts(std::move(template_bytes))), rom(std::move(rom_bytes)) {
    write_file(scratch / "ipl.bin", ipl);
    write_file(scratch / "rom.raw", rom);
}

ToolRun ToolTest::run(const std::vector<std::string>& arguments, const ToolLimits& limits) {
    auto result = run_tool(scratch.path(), arguments, limits);
    if (result.status == 0) {
        // EXPECT_EQ records a failure and goes on, so the caller still gets the result.
        EXPECT_EQ(result.errors, "") << "a good run writes nothing to standard error";
    }
    return result;
}

void ToolTest::expect_failure(const ToolRun& result, const std::string& message,
                              const std::string& reason) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(after_title(result.output), message);
    EXPECT_EQ(result.errors, reason);
}

std::string ToolTest::example_image() const {
    return expected_image(ipl, rom, example_block, hello_field);
}

} // namespace quarlow_test
