// JSON as the programs print it: the layout, the keys in the order they were added, and strings
// that are always UTF-8.
#include "text/json_text.hpp"
#include "text/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// zeta is added before alpha, so a document that sorted its keys would fail.
TEST(JsonText, KeepsTheKeysInTheOrderTheyWereAdded) {
    quarlow::text::JsonDocument document;
    document["zeta"] = 1;
    document["alpha"] = nullptr;
    // A list of pairs that each begin with a string becomes an object, while the two plain strings
    // given to texts below become an array.
    document["track"] = {{"file", "a.bin"}, {"offset", 529200}};
    document["empty"] = quarlow::text::JsonDocument::array();
    document["texts"] = {"one", "two \"2\"\\"};
    // The largest 64-bit unsigned value: it must not turn negative or lose digits as a
    // floating-point number would.
    document["zeta"] = 18446744073709551615u; // a key set again keeps its place
    document["yes"] = true;
    EXPECT_EQ(quarlow::text::json_text(document), "{\n"
                                                  "  \"zeta\": 18446744073709551615,\n"
                                                  "  \"alpha\": null,\n"
                                                  "  \"track\": {\n"
                                                  "    \"file\": \"a.bin\",\n"
                                                  "    \"offset\": 529200\n"
                                                  "  },\n"
                                                  "  \"empty\": [],\n"
                                                  "  \"texts\": [\n"
                                                  "    \"one\",\n"
                                                  "    \"two \\\"2\\\"\\\\\"\n"
                                                  "  ],\n"
                                                  "  \"yes\": true\n"
                                                  "}\n");
}

// Each string is printed as a document of its own. DEL and U+0080 to U+009F count as control
// characters and are escaped, but U+00A0, just behind them, and the slash stay as they are.
TEST(JsonText, WritesEveryCharacterAsUtf8AndEscapesEveryControlCharacter) {
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xf0\x9f\x98\x80\""},
        {"\x01\x1f", "\"\\u0001\\u001f\""},
        {"\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\""},
        {"\x7f\xc2\x80\xc2\x9f\xc2\xa0/", "\"\\u007f\\u0080\\u009f\xc2\xa0/\""}, // DEL, C1
        // Bytes that are no UTF-8, where they are not made UTF-8 first, still give text.
        {"a\xff", "\"a\xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // json_text ends each document with a line break, which the table leaves out.
        EXPECT_EQ(quarlow::text::json_text(c.bytes), c.text + "\n");
    }
}

// Bad bytes are replaced one for one, not once for each broken sequence, so a surrogate's three
// bytes give three replacements. Control characters pass unchanged; escaping them is json_text's
// part.
TEST(ValidUtf8, KeepsEachCharacterAndReplacesEachByteThatIsNoUtf8) {
    // U+FFFD in UTF-8.
    const std::string replacement = "\xef\xbf\xbd";
    // Some literals are split before an A because a hexadecimal escape would take it in as a
    // further digit. F4 8F BF BF is U+10FFFF, the last character there is, and F4 90 80 80 is the
    // first value beyond it.
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"HELLO", "HELLO"},
        {"\xc3\x89T\x01\n\x7f\xc2\x85", "\xc3\x89T\x01\n\x7f\xc2\x85"}, // controls are characters
        {"\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf", "\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf"},
        {"\xff", replacement},
        {"\x80"
         "A",
         replacement + "A"},
        {"\xe2\x82"
         "A",
         replacement + replacement + "A"}, // cut short: each of its bytes
        {"x\xf0\x9f\x98", "x" + replacement + replacement + replacement},
        {"\xc0\x80", replacement + replacement},                                     // overlong
        {"\xed\xa0\x80", replacement + replacement + replacement},                   // surrogate
        {"\xf4\x90\x80\x80", replacement + replacement + replacement + replacement}, // > U+10FFFF
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(quarlow::text::valid_utf8(c.bytes), c.text);
    }
}

} // namespace
