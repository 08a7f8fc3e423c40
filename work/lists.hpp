// The files of words a call names as @LIST, read as every input is read: their lines, a word
// each, as the call reader (cli/call_reader.hpp) takes them. A list is text: it is refused at its
// first zero byte, at a line longer than longest_list_line, and where the lists of a call go on
// past largest_lists bytes together, as it is read, so that a list that is no text, or never
// ends, costs no more than that.
#pragma once

#include "system/file_system.hpp"
#include "work/result.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace quarlow::work {

// A list's line holds a word of a call: a path, an option and its value. Linux's longest path is
// 4096 bytes, and an option's name and its = come before it.
inline constexpr std::size_t longest_list_line = 8192;
// The lists of a call together: tens of thousands of lines, more than the files one call can
// keep open.
inline constexpr std::uint64_t largest_lists = std::uint64_t{4} << 20;

// The words of the list file at path, a line each, onto words, and the list's identity onto lists,
// so that no output of the run goes into it: a line feed ends a line, a carriage return before it
// goes, and an empty line is none. It is read a piece at a time, list_bytes counting the bytes of
// the call's lists read so far, and refused where it stops being a list of words: a line that
// holds a zero byte, which no word of a call can, or one too long for a word, told by its number,
// and the lists going on past largest_lists bytes.
Result read_list(const std::string& path, std::deque<std::string>& words,
                 std::vector<system::file_system::Identity>& lists, std::uint64_t& list_bytes);

} // namespace quarlow::work
