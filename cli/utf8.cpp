/*
 * Decodes one UTF-8 character by hand, so that malformed bytes and control codes give 0 alike.
 */
#include "cli/utf8.hpp"

namespace quarlow {

// at must lie below bytes.size(), as the lead byte is read before the length is checked.
std::size_t printable_character(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead >= 0x20 && lead < 0x7f) {
        return 1;
    }
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // No overlong form, no surrogate, nothing past U+10FFFF, no C1 control.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // least is indexed by length. C2 85 decodes to 0x85, enough for two bytes but below 0xA0, so
    // it gives 0.
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
        code < 0xA0) {
        return 0;
    }
    return length;
}

} // namespace quarlow
