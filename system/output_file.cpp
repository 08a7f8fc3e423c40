#include "system/output_file.hpp"

#include "system/signals.hpp"

#include <cerrno>
#include <chrono>

namespace quarlow {

namespace {

constexpr int name_attempts = 64;
constexpr char temporary_prefix[] = ".quarlow-";
constexpr std::size_t temporary_suffix_length = 8;

// A name for the new file beside the destination, unlikely to be taken.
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
    (void)file_system::remove(destination_.folder, temporary_);
    signals::forget_file();
    temporary_.clear();
}

Error OutputFile::open(const char* path, std::span<const Input> inputs) {
    if (const Error error = file_system::open_destination(path, destination_); error.failed()) {
        return error;
    }
    const file_system::Entry& existing = destination_.entry;
    if (existing.kind != file_system::Kind::missing) {
        for (const Input& input : inputs) {
            if (input.identity == existing.identity) {
                return own_reason(input.refusal);
            }
        }
    }
    if (existing.kind == file_system::Kind::other || existing.links == 0) {
        way_ = Way::direct;
        file_ = std::move(destination_.file);
        return {};
    }
    replacing_ = existing.kind == file_system::Kind::regular;
    if (!replacing_) {
        return open_beside();
    }
    // Known beforehand: the folder would refuse the new file the destination's place.
    const bool may_replace =
        destination_.located && file_system::folder_rights(destination_.folder, existing).replace;
    if (may_replace && !open_beside().failed()) {
        const Error error = file_system::take_attributes(file_, destination_);
        if (error.failed()) {
            discard();
        }
        // The old file is not written; open, it could keep its place on some systems.
        destination_.file = file_system::File();
        return error;
    }
    way_ = Way::in_place;
    file_ = std::move(destination_.file);
    return {};
}

Error OutputFile::open_beside() {
    const Error unnamed = file_system::create_unnamed(destination_.folder, file_);
    if (!unnamed.failed()) {
        way_ = Way::unnamed;
        return {};
    }
    // A named file must be removable, should the run fail, and renamed over the destination.
    const auto rights = file_system::folder_rights(destination_.folder, destination_.entry);
    if (!rights.remove || !rights.replace) {
        return unnamed;
    }
    if (const Error named = create_named(); named.failed()) {
        return named;
    }
    way_ = Way::named;
    return {};
}

Error OutputFile::create_named() {
    for (int attempt = 0; attempt < name_attempts; ++attempt) {
        std::string name = temporary_name(attempt);
        // A signal between the create and the handler's knowing of the file would leave it.
        const signals::Held held;
        const Error error = file_system::create_new(destination_.folder, name, file_);
        if (!error.failed()) {
            temporary_ = std::move(name);
            signals::remove_file_on_signal(destination_.folder, temporary_);
            return {};
        }
        if (error.number != EEXIST) {
            return error;
        }
    }
    return Error{EEXIST};
}

Error OutputFile::write(std::span<const std::uint8_t> bytes) {
    const Error error = file_system::write_all(file_, bytes);
    written_ += bytes.size();
    return error;
}

Error OutputFile::commit() {
    switch (way_) {
    case Way::unnamed:
        return name_and_replace();
    case Way::named: {
        if (const Error error = file_system::close(file_); error.failed()) {
            return error;
        }
        const signals::Held held;
        return replace_destination();
    }
    case Way::in_place:
    case Way::direct:
        break;
    }
    // A file that lost its last name is written as a shell's `>` would: its old bytes go.
    if (destination_.entry.kind == file_system::Kind::regular) {
        if (const Error error = file_system::resize(file_, written_); error.failed()) {
            return error;
        }
    }
    return file_system::close(file_);
}

Error OutputFile::finish(std::span<const std::uint8_t> bytes) {
    if (way_ == Way::in_place) {
        return write_in_place(bytes);
    }
    if (const Error error = write(bytes); error.failed()) {
        return error;
    }
    return commit();
}

Error OutputFile::name_and_replace() {
    if (!replacing_) {
        // A new image takes its own name at once, so it never has another to leave behind.
        const Error named =
            file_system::name_unnamed(file_, destination_.folder, destination_.name);
        if (!named.failed()) {
            const Error closed = file_system::close(file_);
            if (closed.failed()) {
                // Only a failed run gets here, and that failure is what it reports.
                (void)file_system::remove(destination_.folder, destination_.name);
            }
            return closed;
        }
        if (named.number != EEXIST) {
            return named;
        }
        // The destination was made meanwhile: it is replaced as any other.
    }
    // From the naming to the replace the file has a name a signal would leave behind.
    const signals::Held held;
    Error error{EEXIST};
    for (int attempt = 0; attempt < name_attempts && error.number == EEXIST; ++attempt) {
        std::string name = temporary_name(attempt);
        error = file_system::name_unnamed(file_, destination_.folder, name);
        if (!error.failed()) {
            temporary_ = std::move(name);
        }
    }
    if (!error.failed()) {
        error = file_system::close(file_);
    }
    if (!error.failed()) {
        error = replace_destination();
    }
    if (error.failed()) {
        discard();
    }
    return error;
}

Error OutputFile::replace_destination() {
    if (const Error error =
            file_system::replace(destination_.folder, temporary_, destination_.name);
        error.failed()) {
        return error;
    }
    signals::forget_file();
    temporary_.clear();
    return {};
}

Error OutputFile::write_in_place(std::span<const std::uint8_t> bytes) {
    if (!file_system::within_size_limit(bytes.size())) {
        return Error{EFBIG};
    }
    const std::uint64_t old_size = destination_.entry.size;
    Error error = file_system::reserve(file_, bytes.size());
    if (!error.failed()) {
        // Once the first byte is written, only the whole image leaves the file sound.
        const signals::Held held;
        error = file_system::write_all(file_, bytes);
        if (!error.failed()) {
            error = file_system::resize(file_, bytes.size());
        }
    }
    if (error.failed()) {
        // The space set aside goes back, and the file keeps the size it had.
        (void)file_system::resize(file_, old_size);
        return error;
    }
    return file_system::close(file_);
}

} // namespace quarlow
