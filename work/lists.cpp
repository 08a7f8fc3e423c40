#include "work/lists.hpp"

#include "system/buffer.hpp"
#include "work/inputs.hpp"

#include <algorithm>
#include <string_view>

namespace quarlow::work {

Result read_list(const std::string& path, std::deque<std::string>& words,
                 std::vector<system::file_system::Identity>& lists) {
    Source list;
    if (const Result opened = open_input(path, list); !opened.ok()) {
        return opened;
    }
    system::Buffer text;
    std::uint64_t size = 0;
    const bool sized = list.entry.kind == system::file_system::Kind::regular;
    if (const Result read = read_whole(list, text, sized ? list.entry.size : 0, size); !read.ok()) {
        return read;
    }
    lists.push_back(list.entry.identity);
    const std::string_view all(reinterpret_cast<const char*>(text.bytes().data()),
                               static_cast<std::size_t>(size));
    std::size_t number = 1;
    for (std::size_t start = 0; start < all.size(); ++number) {
        const std::size_t end = std::min(all.find('\n', start), all.size());
        std::string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // A word is passed on as the command line's are, ended by a zero byte.
        if (line.find('\0') != std::string_view::npos) {
            return failed(Failure::cannot_read, path,
                          system::own_reason("line " + std::to_string(number) +
                                             " holds a zero byte, which no word of a call can"));
        }
        if (!line.empty()) {
            words.emplace_back(line);
        }
        start = end + 1;
    }
    return {};
}

} // namespace quarlow::work
