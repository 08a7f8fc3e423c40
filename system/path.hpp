// Paths as this system's calls take them: which byte separates folders, whether a path is
// absolute, its folder, and a path as seen from another folder. A backslash separates folders
// on Windows alone; elsewhere it is a byte of a name like any other.
#pragma once

#include "system/file_system.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace quarlow::system::path {

bool is_separator(char c);

// Whether path names the same file from every working folder.
bool is_absolute(std::string_view path);

// How much of path names its folder, separator included; 0 for a bare name.
std::size_t folder_length(std::string_view path);

// The path of target as a file in folder (a folder_length prefix, perhaps empty) names it, its
// "." steps left out: relative to that folder where both are relative paths without a climb in
// the folder's, else absolute.
std::string as_seen_from(const std::string& folder, const std::string& target);

// The same, where the system finds the file of identity by it from folder (which it does not
// where folder is reached through a link); else target's absolute path.
std::string reached_from(const std::string& folder, const std::string& target,
                         const file_system::Identity& identity);

} // namespace quarlow::system::path
