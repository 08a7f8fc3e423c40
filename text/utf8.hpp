// UTF-8 as text is printed: which bytes at a place form one character, and which show as
// themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarlow::text {

// The length of the valid UTF-8 character at bytes[at], control characters included; 0 where the
// bytes there are no UTF-8 (an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t utf8_character(std::string_view bytes, std::size_t at);

// The same for a character that is printable: no control character (C0, DEL, C1).
std::size_t printable_character(std::string_view bytes, std::size_t at);

// The bytes as UTF-8: each valid character as it is, each byte that is no UTF-8 as U+FFFD.
std::string valid_utf8(std::string_view bytes);

} // namespace quarlow::text
