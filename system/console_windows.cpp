// The console on Windows, through the C runtime's descriptors.
#include "system/console.hpp"

#include <io.h>

namespace quarlow::system {

bool is_terminal(Stream stream) {
    return ::_isatty(stream == Stream::output ? 1 : 2) != 0;
}

} // namespace quarlow::system
