// The files of words a call names as @LIST, read as every input is read: their lines, a word
// each, as the call reader (cli/call_reader.hpp) takes them.
#pragma once

#include "system/file_system.hpp"
#include "work/result.hpp"

#include <deque>
#include <string>
#include <vector>

namespace quarlow::work {

// The words of the list file at path, a line each, onto words, and the list's identity onto lists,
// so that no output of the run goes into it: a line feed ends a line, a carriage return before it
// goes, and an empty line is none. A line that holds a zero byte, which no word of a call can, is
// refused with its number.
Result read_list(const std::string& path, std::deque<std::string>& words,
                 std::vector<system::file_system::Identity>& lists);

} // namespace quarlow::work
