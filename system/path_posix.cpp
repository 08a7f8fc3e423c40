// Paths on Linux and other POSIX systems: folders are separated by '/' alone.
#include "system/path.hpp"

namespace quarlow::system::path {

bool is_separator(char c) {
    return c == '/';
}

bool is_absolute(std::string_view path) {
    return path.starts_with('/');
}

std::size_t folder_length(std::string_view path) {
    const auto separator = path.rfind('/');
    return separator == std::string_view::npos ? 0 : separator + 1;
}

} // namespace quarlow::system::path
