/*
 * Measures one character at a time, a length of 0 meaning that the bytes do not qualify. The other
 * two functions build on utf8_character, which reads its first byte unchecked, so the place given
 * must lie inside the bytes.
 */
#include "text/utf8.hpp"

namespace quarlow::text {

std::size_t utf8_character(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    char32_t code = 0;
    // C0 and C1 could begin only overlong forms of ASCII, and 80 to BF only continue a character.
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
    // Checked before the loop reads the bytes after the lead.
    if (at + length > bytes.size()) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // No overlong form, no surrogate, nothing past U+10FFFF.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The length picks the least code: E0 80 80 decodes to 0, under 0x800, and is refused.
    if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return 0;
    }
    return length;
}

std::size_t printable_character(std::string_view bytes, std::size_t at) {
    const std::size_t length = utf8_character(bytes, at);
    const auto lead = static_cast<unsigned char>(bytes[at]);
    // Bad bytes keep their length of 0; C2 85 is a control, C2 A0 is none.
    const bool control = length == 1 ? lead < 0x20 || lead == 0x7f
                                     : length == 2 && lead == 0xC2 &&
                                           static_cast<unsigned char>(bytes[at + 1]) < 0xA0;
    return control ? 0 : length;
}

std::string valid_utf8(std::string_view bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8_character(bytes, i);
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            // Moving on by one byte keeps a valid character that follows a broken lead.
            ++i;
        } else {
            text.append(bytes.substr(i, length));
            i += length;
        }
    }
    return text;
}

} // namespace quarlow::text
