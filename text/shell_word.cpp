#include "text/shell_word.hpp"

#include "text/utf8.hpp"

#include <cstdio>

namespace quarlow::text {

std::string shell_word(std::string_view bytes) {
    std::string word;
    bool in_quotes = false;
    const auto quote = [&](bool wanted) {
        if (in_quotes != wanted) {
            word += '\'';
            in_quotes = wanted;
        }
    };
    // A command substitution drops the line feeds at its end, so those stay as they are.
    std::size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\n') {
        --end;
    }
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = printable_character(bytes, i);
        if (bytes[i] == '\'') {
            quote(false);
            word += "\\'";
            ++i;
        } else if (length > 0 || i >= end) {
            quote(true);
            const std::size_t taken = length > 0 ? length : 1;
            word.append(bytes.substr(i, taken));
            i += taken;
        } else {
            // A run of other bytes from printf's octal escapes. The byte after a line feed
            // joins the run, since the substitution would drop a line feed at its end.
            quote(false);
            word += "\"$(printf '";
            for (;
                 i < end && (printable_character(bytes, i) == 0 || (i > 0 && bytes[i - 1] == '\n'));
                 ++i) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\%03o",
                              static_cast<unsigned char>(bytes[i]));
                word += escape;
            }
            word += "')\"";
        }
    }
    if (word.empty()) {
        return "''";
    }
    quote(false);
    return word;
}

} // namespace quarlow::text
