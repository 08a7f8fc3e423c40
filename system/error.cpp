/*
 * Makes Errors from errno, with EIO for 0 so that failed() holds, and words from Errors.
 */
#include "system/error.hpp"

#include <cerrno>
#include <cstring>

namespace quarlow::system {

Error last_error() {
    return Error{errno != 0 ? errno : EIO};
}

std::string reason_text(const Error& error) {
    return !error.own.empty() ? error.own : std::strerror(error.number);
}

} // namespace quarlow::system
