// What the paths of every system have in common: the steps from one folder to a file.
#include "system/path.hpp"

#include "system/file_system.hpp"

#include <algorithm>
#include <vector>

namespace quarlow::system::path {

namespace {

// The names of a path's steps, "." and empty ones left out.
std::vector<std::string> steps(const std::string& path) {
    std::vector<std::string> list;
    std::size_t at = 0;
    // at reaches path.size() after a trailing separator, where substr still gives an empty step.
    // "a//./b/" gives a and b; ".." is kept, for as_seen_from to find.
    while (at <= path.size()) {
        const auto end =
            std::find_if(path.begin() + static_cast<std::ptrdiff_t>(at), path.end(), is_separator) -
            path.begin();
        const auto length = static_cast<std::size_t>(end) - at;
        if (const std::string step = path.substr(at, length); !step.empty() && step != ".") {
            list.push_back(step);
        }
        at += length + 1;
    }
    return list;
}

// The steps from first on, each after a separator but the first.
std::string joined(const std::vector<std::string>& steps, std::size_t first) {
    std::string path;
    for (std::size_t i = first; i < steps.size(); ++i) {
        path += (i == first ? "" : "/") + steps[i];
    }
    return path;
}

} // namespace

std::string as_seen_from(const std::string& folder, const std::string& target) {
    if (is_absolute(target)) {
        return target;
    }
    const auto from = steps(folder);
    const auto to = steps(target);
    // A folder with ".." in it cannot be left by "../" alone: the way back needs the name of the
    // folder it climbed from, which the path does not hold.
    if (is_absolute(folder) || std::ranges::find(from, std::string("..")) != from.end()) {
        std::string working;
        return file_system::current_folder(working).failed() ? target
                                                             : working + "/" + joined(to, 0);
    }
    std::size_t same = 0;
    // The last step of target is its file name and never counts as shared. From out/img/ to
    // out/data/t.bin one step is shared and one "../" added, which gives ../data/t.bin; from a/b/
    // to a/b it is ../b.
    while (same < from.size() && same + 1 < to.size() && from[same] == to[same]) {
        ++same;
    }
    std::string path;
    for (std::size_t i = same; i < from.size(); ++i) {
        path += "../";
    }
    return path + joined(to, same);
}

std::string reached_from(const std::string& folder, const std::string& target,
                         const file_system::Identity& identity) {
    const std::string name = as_seen_from(folder, target);
    if (is_absolute(name)) {
        return name;
    }
    file_system::File file;
    file_system::Entry entry;
    // folder ends in its separator or is empty, so the two join as they are. Where folder is a
    // link, "../" may climb from the link's target and find nothing or another file, which the
    // identity tells.
    if (!file_system::open_to_look((folder + name).c_str(), file).failed() &&
        !file_system::describe(file, entry).failed() && entry.identity == identity) {
        return name;
    }
    // target is relative here, as as_seen_from hands back an absolute one unchanged.
    std::string working;
    return file_system::current_folder(working).failed() ? name
                                                         : working + "/" + joined(steps(target), 0);
}

} // namespace quarlow::system::path
