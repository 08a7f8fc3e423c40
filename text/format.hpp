// Text made as printf makes it, of any length: the one way the code puts numbers into words.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace quarlow::text {

// The text that pattern makes of values, as std::snprintf makes it.
template <typename... Values> std::string format(const char* pattern, Values... values) {
    const int length = std::snprintf(nullptr, 0, pattern, values...);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern, values...);
    return text;
}

// A count and its word, one's where the count is 1, many's else: "1 byte", "0 bytes", "2 bytes".
inline std::string plural(std::uint64_t count, const char* one, const char* many) {
    return format("%llu %s", static_cast<unsigned long long>(count), count == 1 ? one : many);
}

} // namespace quarlow::text
