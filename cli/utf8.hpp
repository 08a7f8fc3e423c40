// UTF-8 as text is printed: which bytes at a place form one character that shows as itself.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarlow {

// The length of the valid UTF-8 character at bytes[at] that is printable: no control character
// (C0, DEL, C1); 0 where the bytes there are no such character.
std::size_t printable_character(std::string_view bytes, std::size_t at);

} // namespace quarlow
