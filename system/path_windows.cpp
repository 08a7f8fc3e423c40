// Paths on Windows: folders are separated by '/' or '\', and a drive's letter and colon begin a
// path that the working folder does not lead.
#include "system/path.hpp"

namespace quarlow::system::path {

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

bool is_absolute(std::string_view path) {
    return !path.empty() && (is_separator(path[0]) || (path.size() > 1 && path[1] == ':'));
}

std::size_t folder_length(std::string_view path) {
    const auto separator = path.find_last_of("/\\:");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

} // namespace quarlow::system::path
