#include "text/json_text.hpp"

#include <cstdio>

namespace quarlow::text {

std::string json_text(const JsonDocument& document) {
    // The library escapes the C0 controls; DEL and the C1 controls (U+0080 to U+009F, which are
    // C2 80 to C2 9F in UTF-8, and which some terminals obey) are escaped here, so that no
    // control character of a name goes raw to a terminal. The dump is valid UTF-8, in which C2
    // is always the first byte of a character.
    const std::string dumped =
        document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string text;
    text.reserve(dumped.size() + 1);
    for (std::size_t i = 0; i < dumped.size(); ++i) {
        const auto byte = static_cast<unsigned char>(dumped[i]);
        const bool c1 = byte == 0xC2 && i + 1 < dumped.size() &&
                        static_cast<unsigned char>(dumped[i + 1]) < 0xA0;
        if (byte == 0x7f || c1) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x",
                          c1 ? static_cast<unsigned char>(dumped[++i]) : byte);
            text += escape;
        } else {
            text += dumped[i];
        }
    }
    return text + "\n";
}

} // namespace quarlow::text
