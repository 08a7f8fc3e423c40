// Quoting for a POSIX shell: every byte comes back as it was, and no control byte shows raw.
#include "text/shell_word.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Runs a table of byte strings through shell_word and compares the exact word, so another quoting
// that a shell reads the same still fails.
TEST(ShellWord, QuotesEveryByteSoThatAShellReadsItBack) {
    // Command substitution drops trailing newlines. So in "a\nb" the b goes through printf too, as
    // \142, while a newline that ends the string stays inside the single quotes.
    const struct {
        std::string bytes;
        std::string word;
    } cases[] = {
        {"", "''"},
        {"HELLO", "'HELLO'"},
        {"MY GAME", "'MY GAME'"},
        {"$4000", "'$4000'"},
        {"it's", "'it'\\''s'"},
        {"'", "\\'"},
        {"a\nb", "'a'\"$(printf '\\012\\142')\""},
        {"a\n\nbc", "'a'\"$(printf '\\012\\012\\142')\"'c'"},
        {"a\n", "'a\n'"},
        {"\x01\x02z", "\"$(printf '\\001\\002')\"'z'"},
        {"caf\xc3\xa9", "'caf\xc3\xa9'"},
        {"caf\xc3", "'caf'\"$(printf '\\303')\""},
        {"\xc2\x85", "\"$(printf '\\302\\205')\""},
        {"\x7f"s, "\"$(printf '\\177')\""},
        {"\0x"s, "\"$(printf '\\000')\"'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(quarlow::text::shell_word(c.bytes), c.word);
    }
}

} // namespace
