/*
 * Composes the expected image from fixed offsets: a 4096-byte boot area with the parameter block
 * at 2048 and the name field at 2154, then the ROM. The boot texts go into a template beforehand,
 * and expected_image overwrites only the block and the name in it. The comparison helpers report
 * through GoogleTest.
 */
#include "support/expected_image.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quarlow_test {

using namespace std::string_literals;

const std::string example_block = "\x00\x00\x02\x05\x00\x40\x70\x40\x00\x01\x02\x03\x04\x40"s;
const std::string hello_field = "HELLO"s + std::string(17, '\0');
const std::vector<std::string> example_values = {"5", "4000", "4070", "0",    "1",
                                                 "2", "3",    "4",    "HELLO"};

const std::string usage_text =
    "usage: quarlow rom.raw cdrom.iso BlockToLoad LoadAddressHex StartAddressHex MPR2 MPR3 MPR4 "
    "MPR5 MPR6 \"Program Name (16 char max)\"\nFile needed: ipl.bin\n\n";

const std::string id_text =
    "PC Engine CD-ROM SYSTEM\0Copyright HUDSON SOFT / NEC Home Electronics,Ltd.\0"s;

std::string with_id_text(std::string template_bytes) {
    // 0x820 is 2080, right after the 32-byte parameter block, and the 74 bytes of text end where
    // the name field starts, so expected_image leaves them whole. A shorter template stays as it
    // is.
    if (template_bytes.size() >= 0x820 + id_text.size()) {
        template_bytes.replace(0x820, id_text.size(), id_text);
    }
    return template_bytes;
}

const std::string mednafen_notice =
    "\x82\xb1\x82\xcc\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80\x82\xcc"
    "\x92\x98\x8d\xec\x8c\xa0\x82\xcd\x8a\x94\x8e\xae\x89\xef\x8e\xd0";

std::string with_boot_texts(std::string template_bytes) {
    template_bytes = with_id_text(std::move(template_bytes));
    // Checked separately from the ID text: a template of 100 bytes gets the 32-byte notice alone.
    if (template_bytes.size() >= mednafen_notice.size()) {
        template_bytes.replace(0, mednafen_notice.size(), mednafen_notice);
    }
    return template_bytes;
}

std::string expected_image(std::string_view template_bytes, std::string_view rom,
                           std::string_view parameter_block, std::string_view name_field) {
    std::string image(template_bytes.substr(0, 4096));
    image.resize(4096, '\0');
    std::string block(parameter_block);
    block.resize(32, '\0');
    image.replace(2048, 32, block);
    // The name must be exactly 22 bytes; another length would shift the ROM from offset 4096.
    image.replace(2154, 22, std::string(name_field));
    // A one-byte ROM gives 6144 bytes, an empty one 4096.
    image += rom;
    // Zeros to the end of the last 2048-byte block.
    image.resize((image.size() + 2047) / 2048 * 2048, '\0');
    return image;
}

std::string after_title(const std::string& output) {
    const auto end = output.find("\n\n");
    EXPECT_EQ(output.rfind("Quarlow ", 0), 0u) << output;
    EXPECT_NE(end, std::string::npos) << output;
    // EXPECT_NE does not stop the test, so this keeps npos out of substr.
    if (end == std::string::npos) {
        return output;
    }
    EXPECT_EQ(output.find('\n'), end) << "the title is one line";
    return output.substr(end + 2);
}

testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    std::size_t at = 0;
    // Where one is a prefix of the other, this stops at the shorter length.
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, the first difference at offset " << at;
}

} // namespace quarlow_test
