/*
 * Folds ASCII letters by byte value, whatever the locale, to compare endings.
 */
#include "text/letter_case.hpp"

namespace quarlow::text {

std::string lower_case(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower;
}

bool ends_in_any_case(std::string_view text, std::string_view ending) {
    // Size is tested first, as the subtraction would wrap for a shorter text.
    return text.size() >= ending.size() &&
           lower_case(text.substr(text.size() - ending.size())) == ending;
}

} // namespace quarlow::text
