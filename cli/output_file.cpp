/*
 * Writes an image under a temporary name and moves it over the destination at the end, or writes
 * straight into the destination where that way is closed. A call to open must succeed before
 * finish. The member temporary_ records which way was taken: while it holds a name, finish has a
 * file to move and the destructor one to remove.
 */
#include "cli/output_file.hpp"

#include <chrono>
#include <cstdio>

namespace quarlow {

namespace {

constexpr int name_attempts = 64;

// A name for the new file, in the destination's folder, unlikely to be taken.
std::string temporary_name(const std::string& destination, int attempt) {
    const auto folder_end = file_system::folder_length(destination);
    const auto tick = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%llx-%d.tmp", tick, attempt);
    // Staying in the same folder keeps both names on one file system, as a plain rename needs. For
    // out/cd.iso, tick 1a2b and attempt 0 this gives out/.cd.iso.1a2b-0.tmp.
    return destination.substr(0, folder_end) + "." + destination.substr(folder_end) + suffix;
}

} // namespace

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() {
    // The handle goes first, since some systems refuse to remove an open file.
    file_ = file_system::File();
    if (!temporary_.empty()) {
        // Only a failed run gets here, and that failure is what it reports.
        (void)file_system::remove(temporary_);
        temporary_.clear();
    }
}

bool OutputFile::open(const char* path) {
    const std::string requested(path);
    if (open_beside(requested)) {
        return true;
    }
    return file_system::open_truncating(requested, file_);
}

bool OutputFile::open_beside(const std::string& path) {
    if (file_system::folder_length(path) == path.size()) {
        return false;
    }
    std::string destination;
    file_system::Entry existing;
    // Links are followed so that the file they lead to is replaced and the link itself stays.
    if (!file_system::resolve_links(path, destination) ||
        !file_system::describe_path(destination, existing) ||
        existing.kind == file_system::Kind::other) {
        return false;
    }
    // A result that is neither yes nor no leads to another name; no ends the search at once.
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        const std::string name = temporary_name(destination, attempt);
        const auto created = file_system::create_new(name, file_);
        if (created == file_system::Created::no) {
            return false;
        }
        if (created == file_system::Created::yes) {
            temporary_ = name;
            destination_ = destination;
            break;
        }
    }
    if (temporary_.empty()) {
        return false;
    }
    // The new file takes over the old one's mode, or replacing would change it. If that fails,
    // open falls back to the destination itself.
    if (existing.kind == file_system::Kind::regular && !file_system::take_mode(file_, existing)) {
        discard();
        return false;
    }
    return true;
}

bool OutputFile::finish(std::span<const std::uint8_t> bytes) {
    // The close comes before the move because a write error may show only then. On failure
    // temporary_ keeps its name for the destructor to remove.
    if (!file_system::write_all(file_, bytes) || !file_system::close(file_)) {
        return false;
    }
    if (!temporary_.empty()) {
        if (!file_system::replace(temporary_, destination_)) {
            return false;
        }
        temporary_.clear();
    }
    return true;
}

} // namespace quarlow
