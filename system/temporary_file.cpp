#include "system/temporary_file.hpp"

#include "system/path.hpp"
#include "system/signals.hpp"

#include <chrono>

namespace quarlow::system {

std::string temporary_name(int attempt) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const auto tick =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto local = reinterpret_cast<std::uintptr_t>(&attempt); // differs with every start
    std::uint64_t mixed = tick ^ (std::uint64_t{local} << 16) ^
                          (static_cast<std::uint64_t>(attempt) * 0x9e3779b97f4a7c15u);
    mixed = (mixed ^ (mixed >> 31)) * 0xbf58476d1ce4e5b9u;
    mixed ^= mixed >> 27;
    std::string name = temporary_prefix;
    for (std::size_t i = 0; i < temporary_suffix_length; ++i) {
        name += digits[mixed % 36];
        mixed /= 36;
    }
    return name;
}

Error TemporaryName::take(const file_system::Folder& folder, const Take& take,
                          std::string_view ending) {
    std::string name;
    return take_temporary_name(
        name,
        [&](const std::string& tried) {
            const signals::Held held;
            const Error error = take(tried);
            if (!error.failed()) {
                name_ = tried;
                listed_ = signals::remove_file_on_signal(folder, name_);
            }
            return error;
        },
        ending);
}

void TemporaryName::forget() {
    signals::forget_file(listed_);
    listed_ = nullptr;
    name_.clear();
}

Error TemporaryName::remove(const file_system::Folder& folder) {
    if (!taken()) {
        return {};
    }
    const signals::Held held;
    const Error error = file_system::remove(folder, name_);
    forget();
    return error;
}

Error create_scratch_file(file_system::File& file, std::string& folder) {
    file_system::Folder opened;
    if (const Error error = file_system::open_temporary_folder(opened, folder); error.failed()) {
        return error;
    }
    if (!file_system::create_unnamed_scratch(opened, file).failed()) {
        return {};
    }
    TemporaryName name;
    const auto create = [&](const std::string& tried) {
        return file_system::create_scratch(opened, tried, file);
    };
    if (const Error made = name.take(opened, create); made.failed()) {
        return made;
    }
    if (const Error removed = name.remove(opened); removed.failed()) {
        file = file_system::File();
        return removed;
    }
    return {};
}

TemporaryFile::~TemporaryFile() {
    (void)remove(); // a failure here has no one to tell; the file then stays as a .quarlow- one
}

Error TemporaryFile::create(const std::string& beside, std::string_view ending,
                            std::span<const std::uint8_t> bytes) {
    std::string ignored;
    if (const Error error = file_system::open_folder_of(beside, folder_, ignored); error.failed()) {
        return error;
    }
    file_system::File file;
    const auto create = [&](const std::string& name) {
        return file_system::create_new(folder_, name, file);
    };
    if (const Error made = name_.take(folder_, create, ending); made.failed()) {
        return made;
    }
    path_ = beside.substr(0, path::folder_length(beside)) + name_.name();
    if (const Error error = file_system::write_all(file, bytes); error.failed()) {
        return error;
    }
    return file_system::close(file);
}

Error TemporaryFile::remove() {
    path_.clear();
    return name_.remove(folder_);
}

namespace {

// The separator of the folder's path: the last it has, else the one every system takes.
char scratch_separator(const std::string& folder) {
    for (auto c = folder.rbegin(); c != folder.rend(); ++c) {
        if (path::is_separator(*c)) {
            return *c;
        }
    }
    return '/';
}

} // namespace

TemporaryFolder::~TemporaryFolder() {
    (void)remove(); // a failure here has no one to tell; the folder then stays as a .quarlow- one
}

Error TemporaryFolder::create() {
    std::string& scratch = within_;
    if (const Error error = file_system::open_temporary_folder(scratch_, scratch); error.failed()) {
        return error;
    }
    // The separator that the folder's path has, or the system's.
    const char separator = scratch_separator(scratch);
    if (scratch.empty() || !path::is_separator(scratch.back())) {
        scratch += separator;
    }
    std::string name;
    const Error made = take_temporary_name(name, [&](const std::string& tried) {
        const signals::Held held;
        const Error error = file_system::create_folder(scratch_, tried, folder_);
        if (!error.failed()) {
            listed_ = signals::remove_folder_on_signal(scratch_, tried);
        }
        return error;
    });
    if (made.failed()) {
        return made;
    }
    name_ = name;
    path_ = scratch + name + separator;
    return {};
}

void TemporaryFolder::expect(const std::string& name) {
    const signals::Held held;
    files_.push_back({name, signals::remove_file_on_signal(folder_, name)});
}

Error TemporaryFolder::remove() {
    if (!created()) {
        return {};
    }
    const signals::Held held;
    Error failure;
    for (const Expected& file : files_) {
        const Error error = file_system::remove(folder_, file.name);
        if (error.failed() && error.number != ENOENT && !failure.failed()) {
            failure = error;
        }
        signals::forget_file(file.listed);
    }
    files_.clear();
    folder_ = {};
    if (const Error error = file_system::remove_folder(scratch_, name_);
        error.failed() && !failure.failed()) {
        failure = error;
    }
    signals::forget_file(listed_);
    listed_ = nullptr;
    path_.clear();
    return failure;
}

} // namespace quarlow::system
