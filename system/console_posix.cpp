// The console on Linux and other POSIX systems.
#include "system/console.hpp"

#include <unistd.h>

namespace quarlow::system {

bool is_terminal(Stream stream) {
    return ::isatty(stream == Stream::output ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

} // namespace quarlow::system
