// Quoting for a POSIX shell.
#pragma once

#include <string>
#include <string_view>

namespace quarlow::text {

// The word a POSIX shell reads back as exactly these bytes, on one line. Printable ASCII and valid
// UTF-8 stand as they are; control bytes and bytes that are no UTF-8 are written as printf
// escapes, so that the word shows no control byte raw. Only line feeds at the very end, which
// no command substitution keeps, stand as they are, on a line of their own.
std::string shell_word(std::string_view bytes);

} // namespace quarlow::text
