#include "system/output_file.hpp"

#include "system/signals.hpp"

#include <algorithm>
#include <chrono>

namespace quarlow {

namespace {

constexpr int name_attempts = 64;
constexpr char temporary_prefix[] = ".quarlow-";
constexpr std::size_t temporary_suffix_length = 8;

// A name for the new file in folder, unlikely to be taken and short enough to fit wherever the
// destination's own name does.
std::string temporary_name(const std::string& folder, int attempt) {
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const auto tick =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    const auto local = reinterpret_cast<std::uintptr_t>(&attempt); // differs with every start
    std::uint64_t mixed = tick ^ (std::uint64_t{local} << 16) ^
                          (static_cast<std::uint64_t>(attempt) * 0x9e3779b97f4a7c15u);
    mixed = (mixed ^ (mixed >> 31)) * 0xbf58476d1ce4e5b9u;
    mixed ^= mixed >> 27;
    std::string name = folder + temporary_prefix;
    for (std::size_t i = 0; i < temporary_suffix_length; ++i) {
        name += digits[mixed % 36];
        mixed /= 36;
    }
    return name;
}

bool is_input(const file_system::Identity& file, std::span<const file_system::Identity> inputs) {
    return std::find(inputs.begin(), inputs.end(), file) != inputs.end();
}

} // namespace

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() {
    file_ = file_system::File();
    if (temporary_.empty()) {
        return;
    }
    const signals::Held held;
    // Only a failed run gets here, and that failure is what it reports.
    (void)file_system::remove(temporary_);
    signals::forget_file();
    temporary_.clear();
}

bool OutputFile::open(const char* path, std::span<const file_system::Identity> inputs) {
    const std::string requested(path);
    // An empty path, or one that ends in a separator, names no file.
    if (file_system::folder_length(requested) == requested.size()) {
        return false;
    }
    file_system::Entry existing;
    if (!file_system::follow_links(requested, destination_, existing)) {
        return false;
    }
    if (existing.kind == file_system::Kind::other) {
        way_ = Way::direct;
        return file_system::open_truncating(destination_, file_);
    }
    replacing_ = existing.kind == file_system::Kind::regular;
    if (replacing_ && !file_system::may_write(destination_)) {
        return false;
    }
    if (!open_beside()) {
        return replacing_ && open_in_place(inputs);
    }
    if (replacing_ && !file_system::take_mode(file_, existing)) {
        discard();
        return false;
    }
    return true;
}

std::string OutputFile::destination_folder() const {
    return destination_.substr(0, file_system::folder_length(destination_));
}

bool OutputFile::open_beside() {
    const std::string folder = destination_folder();
    if (file_system::create_unnamed(folder, file_)) {
        way_ = Way::unnamed;
        return true;
    }
    if (create_named(folder)) {
        way_ = Way::named;
        return true;
    }
    return false;
}

bool OutputFile::create_named(const std::string& folder) {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        std::string name = temporary_name(folder, attempt);
        // A signal between the create and the handler's knowing of the file would leave it.
        const signals::Held held;
        const auto created = file_system::create_new(name, file_);
        if (created == file_system::Created::yes) {
            temporary_ = std::move(name);
            signals::remove_file_on_signal(temporary_);
            return true;
        }
        if (created == file_system::Created::no) {
            return false;
        }
    }
    return false;
}

bool OutputFile::open_in_place(std::span<const file_system::Identity> inputs) {
    file_system::Entry opened;
    if (!file_system::open_for_writing(destination_, file_) ||
        !file_system::describe(file_, opened) || opened.kind != file_system::Kind::regular ||
        is_input(opened.identity, inputs)) {
        // An input is read whole already, but cut short by a failed write it would be lost.
        file_ = file_system::File();
        return false;
    }
    way_ = Way::in_place;
    return true;
}

bool OutputFile::finish(std::span<const std::uint8_t> bytes) {
    switch (way_) {
    case Way::unnamed:
        return file_system::write_all(file_, bytes) && name_and_replace();
    case Way::named: {
        if (!file_system::write_all(file_, bytes) || !file_system::close(file_)) {
            return false;
        }
        const signals::Held held;
        return replace_destination();
    }
    case Way::in_place:
        return write_in_place(bytes);
    case Way::direct:
        break;
    }
    return file_system::write_all(file_, bytes) && file_system::close(file_);
}

bool OutputFile::name_and_replace() {
    if (!replacing_) {
        // A new image takes its own name at once, so it never has another to leave behind.
        const auto created = file_system::name_unnamed(file_, destination_);
        if (created == file_system::Created::yes) {
            if (file_system::close(file_)) {
                return true;
            }
            // Only a failed run gets here, and that failure is what it reports.
            (void)file_system::remove(destination_);
            return false;
        }
        if (created == file_system::Created::no) {
            return false;
        }
        // The destination was made meanwhile: it is replaced as any other.
    }
    // From the naming to the replace the file has a name a signal would leave behind.
    const signals::Held held;
    const std::string folder = destination_folder();
    for (int attempt = 0; attempt < name_attempts && temporary_.empty(); ++attempt) {
        std::string name = temporary_name(folder, attempt);
        const auto created = file_system::name_unnamed(file_, name);
        if (created == file_system::Created::yes) {
            temporary_ = std::move(name);
        } else if (created == file_system::Created::no) {
            return false;
        }
    }
    if (temporary_.empty() || !file_system::close(file_) || !replace_destination()) {
        discard();
        return false;
    }
    return true;
}

bool OutputFile::replace_destination() {
    if (!file_system::replace(temporary_, destination_)) {
        return false;
    }
    signals::forget_file();
    temporary_.clear();
    return true;
}

bool OutputFile::write_in_place(std::span<const std::uint8_t> bytes) {
    if (!file_system::within_size_limit(bytes.size()) ||
        file_system::reserve(file_, bytes.size()) == file_system::Reserved::no) {
        return false;
    }
    // Once the first byte is written, only the whole image leaves the file sound.
    const signals::Held held;
    return file_system::write_all(file_, bytes) && file_system::resize(file_, bytes.size()) &&
           file_system::close(file_);
}

} // namespace quarlow
