#include "system/scratch_file.hpp"

#include "system/output_file.hpp"
#include "system/path.hpp"

#include <cerrno>

namespace quarlow::system {

ScratchFile::~ScratchFile() {
    (void)remove(); // a failure here has no one to tell; the file then stays as a .quarlow- one
}

Error ScratchFile::create(const std::string& beside, std::string_view ending,
                          std::span<const std::uint8_t> bytes) {
    std::string ignored;
    if (const Error error = file_system::open_folder_of(beside, folder_, ignored); error.failed()) {
        return error;
    }
    file_system::File file;
    const auto create = [&](const std::string& name) {
        return file_system::create_new(folder_, name, file);
    };
    if (const Error made = take_listed_name(folder_, name_, listed_, create, ending);
        made.failed()) {
        return made;
    }
    path_ = beside.substr(0, path::folder_length(beside)) + name_;
    if (const Error error = file_system::write_all(file, bytes); error.failed()) {
        return error;
    }
    return file_system::close(file);
}

Error ScratchFile::remove() {
    if (name_.empty()) {
        return {};
    }
    const Error error = file_system::remove(folder_, name_);
    signals::forget_file(listed_);
    listed_ = nullptr;
    name_.clear();
    path_.clear();
    return error;
}

} // namespace quarlow::system
