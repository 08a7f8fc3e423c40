// What the tool should print and write, built independently of the tool's own code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quarlow_test {

// The image for a template and a ROM: the template's first 4096 bytes (zeros where it is
// shorter), the given start of the parameter block and then zeros to its 32 bytes, the given
// 22-byte name field, then the ROM, then zeros to the end of its last 2048-byte block.
std::string expected_image(std::string_view template_bytes, std::string_view rom,
                           std::string_view parameter_block, std::string_view name_field);

// The system card's ID text, which the boot loader compares at offset 0x820 of the boot area.
extern const std::string id_text;
// The template with the ID text at 0x820, as a real boot area has it, where the template is
// long enough to hold it.
std::string with_id_text(std::string template_bytes);

// The Shift-JIS notice that a real boot area begins with, which Mednafen looks for.
extern const std::string mednafen_notice;
// The template with the ID text and with the notice at 0, as a real boot area has both; the
// tests' templates carry them unless a case is about them, so that a good run says nothing.
std::string with_boot_texts(std::string template_bytes);

// The parameter block of the common example: 00 00 02 05, 4000, 4070, MPRs 0 to 4, mode 0x40.
extern const std::string example_block;
// The name field of "HELLO".
extern const std::string hello_field;
// The arguments that go with them, after the ROM and image paths.
extern const std::vector<std::string> example_values;

// What follows the title line and the empty line after it; a test failure when the output does
// not begin with such a title.
std::string after_title(const std::string& output);

extern const std::string usage_text;

// Success when the bytes are the same; otherwise the sizes and the first offset that differs,
// not the bytes themselves, which may be megabytes.
testing::AssertionResult same_bytes(std::string_view actual, std::string_view expected);

} // namespace quarlow_test
