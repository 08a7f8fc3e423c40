// Quoting for a POSIX shell.
#pragma once

#include <string>
#include <string_view>

namespace quarlow {

// The word a POSIX shell reads back as exactly these bytes; bytes outside printable ASCII other
// than the line feed are written as printf escapes, so the word shows no control byte raw.
std::string shell_word(std::string_view bytes);

} // namespace quarlow
