/*
 * Builds the word byte by byte, moving between single-quoted runs, escaped apostrophes and command
 * substitutions in which printf gives the other bytes back.
 */
#include "cli/shell_word.hpp"

#include <cstdio>

namespace quarlow {

namespace {

bool printable(unsigned char c) {
    return c >= 0x20 && c < 0x7f;
}

} // namespace

std::string shell_word(std::string_view bytes) {
    std::string word;
    bool in_quotes = false;
    // Writes an apostrophe only when the state changes, so neighbouring plain bytes share one
    // pair: ab'c becomes 'ab'\''c'.
    const auto quote = [&](bool wanted) {
        if (in_quotes != wanted) {
            word += '\'';
            in_quotes = wanted;
        }
    };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '\'') {
            quote(false);
            word += "\\'";
        } else if (printable(byte) || byte == '\n') {
            quote(true);
            word += bytes[i];
        } else {
            // A run of such bytes from printf's octal escapes; a trailing line feed, which a
            // command substitution would drop, never comes this way.
            quote(false);
            word += "\"$(printf '";
            for (; i < bytes.size(); ++i) {
                const auto c = static_cast<unsigned char>(bytes[i]);
                if (printable(c) || c == '\n') {
                    break;
                }
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\%03o", c);
                word += escape;
            }
            // The inner loop ends one past the run; without this step back the outer loop's
            // increment would skip that byte.
            --i;
            word += "')\"";
        }
    }
    // Without the pair of quotes an empty argument would vanish from the command line.
    if (word.empty()) {
        return "''";
    }
    quote(false);
    return word;
}

} // namespace quarlow
