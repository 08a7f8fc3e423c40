/*
 * Splits a list file into words piece by piece, so an unfinished line is carried from one piece
 * into the next. read_list finds where each line ends and take_line turns it into a word. The
 * caller's words, lists and list_bytes are added to and not reset, so several calls share one byte
 * limit. On failure, words taken so far stay in words, but the identity is added only on success.
 */
#include "work/lists.hpp"

#include "work/inputs.hpp"

#include <algorithm>
#include <string_view>

namespace quarlow::work {

namespace file_system = system::file_system;

namespace {

// The piece a list is read in.
constexpr std::size_t list_piece_size = std::size_t{64} << 10;

// The line ended, its carriage return gone: a word, unless it is empty.
void take_line(std::string& line, std::deque<std::string>& words) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (!line.empty()) {
        words.push_back(std::move(line));
    }
    // Moving from line leaves its content unspecified, so it is cleared before the next line is
    // gathered.
    line.clear();
}

} // namespace

Result read_list(const std::string& path, std::deque<std::string>& words,
                 std::vector<file_system::Identity>& lists, std::uint64_t& list_bytes) {
    Source list;
    if (const Result opened = open_input(path, list); !opened.ok()) {
        return opened;
    }
    const auto refused = [&](const std::string& why) {
        return failed(Failure::cannot_read, path, system::own_reason(why));
    };
    std::vector<std::uint8_t> piece(list_piece_size);
    std::string line;
    std::size_t number = 1;
    // A piece that is not filled is the last: a file of exactly 65536 bytes takes a second read,
    // which gets 0.
    for (std::size_t got = piece.size(); got == piece.size();) {
        if (const system::Error error = file_system::read_up_to(list.file, piece, got);
            error.failed()) {
            return failed(Failure::cannot_read, path, error);
        }
        // Subtracting avoids overflow in the sum, and cannot wrap as long as list_bytes comes in
        // no greater than largest_lists.
        if (got > largest_lists - list_bytes) {
            return refused("it goes on past " + std::to_string(largest_lists) +
                           " bytes, the most that the lists of a call hold together");
        }
        list_bytes += got;
        const std::string_view text(reinterpret_cast<const char*>(piece.data()), got);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end =
                std::min(text.find_first_of(std::string_view("\n\0", 2), start), text.size());
            line.append(text.substr(start, end - start));
            // A word is passed on as the command line's are, ended by a zero byte.
            if (end < text.size() && text[end] == '\0') {
                return refused("line " + std::to_string(number) +
                               " holds a zero byte, which no word of a call can");
            }
            // Tested at each piece, not only at a line's end, so a line without end is stopped
            // early.
            if (line.size() > longest_list_line) {
                return refused("line " + std::to_string(number) + " has more than " +
                               std::to_string(longest_list_line) +
                               " bytes, more than a word of a call");
            }
            if (end < text.size()) {
                take_line(line, words);
                ++number;
            }
            start = end + 1;
        }
    }
    // The last line may have no line feed after it.
    take_line(line, words);
    if (const system::Error error = file_system::close(list.file); error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    lists.push_back(list.entry.identity);
    return {};
}

} // namespace quarlow::work
