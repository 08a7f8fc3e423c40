#include "system/output_file.hpp"

#include <algorithm>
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

// A create that the folder's rights refuse: the folder takes no new file, and a file the user may
// write there is written in place. Any other failure (no room, no inode left) is a failure.
bool refused_by_rights(const Error& error) {
    return error.number == EACCES || error.number == EPERM;
}

Error refusal_of_inputs(const file_system::Destination& destination,
                        std::span<const Input> inputs) {
    if (destination.entry.kind == file_system::Kind::missing) {
        return {};
    }
    for (const Input& input : inputs) {
        if (input.identity == destination.entry.identity ||
            (destination.backed && input.identity == destination.backing)) {
            return own_reason(input.refusal);
        }
    }
    return {};
}

} // namespace

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() {
    file_ = file_system::File();
    if (!temporary_.empty()) {
        const signals::Held held;
        // Only a failed run gets here, and that failure is what it reports.
        (void)file_system::remove(destination_.folder, temporary_);
        signals::forget_file();
        temporary_.clear();
    }
    held_.reset();
}

Error OutputFile::open(const char* path, std::span<const Input> inputs, std::uint64_t size) {
    path_ = path;
    inputs_ = inputs;
    size_ = size;
    if (const Error error = file_system::open_destination(path_, destination_); error.failed()) {
        return error;
    }
    if (const Error refusal = refusal_of_inputs(destination_, inputs); refusal.failed()) {
        return refusal;
    }
    const file_system::Entry& existing = destination_.entry;
    if (existing.kind == file_system::Kind::other || existing.links == 0) {
        way_ = Way::direct;
        file_ = std::move(destination_.file);
        return {};
    }
    if (existing.kind == file_system::Kind::regular) {
        // Known beforehand: the folder would refuse the new file the destination's place.
        const bool may_replace = destination_.located && !destination_.mount_point &&
                                 file_system::folder_rights(destination_.folder, existing).replace;
        const Error beside = may_replace ? open_beside() : Error{EPERM};
        if (!beside.failed() || !refused_by_rights(beside)) {
            return beside;
        }
        way_ = Way::in_place;
        file_ = std::move(destination_.file);
        return {};
    }
    return open_beside();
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
        return unnamed.number == EACCES ? unnamed : Error{EPERM};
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

Error OutputFile::begin(std::uint64_t size) {
    if (way_ != Way::in_place || held_) {
        return {};
    }
    // Before the first byte changes: what can be known to stop the write stops it here.
    const std::uint64_t image = std::max(size_, size);
    if (!file_system::within_size_limit(image)) {
        return Error{EFBIG};
    }
    if (const Error error = file_system::reserve(file_, destination_.entry.size, image);
        error.failed()) {
        return error;
    }
    // Once the first byte is written, only the whole image leaves the file sound.
    held_.emplace();
    return {};
}

Error OutputFile::write(std::span<const std::uint8_t> bytes) {
    if (const Error error = begin(bytes.size()); error.failed()) {
        return error;
    }
    const Error error = file_system::write_all(file_, bytes);
    written_ += bytes.size();
    return error;
}

transfer::Transfer OutputFile::write_from(const file_system::File& source,
                                          std::uint64_t size_guess) {
    if (const Error error = begin(size_guess); error.failed()) {
        return {error, transfer::Side::writing, 0};
    }
    const auto done = transfer::copy_to_end(source, file_, size_guess);
    written_ += done.bytes;
    return done;
}

Commit OutputFile::commit() {
    switch (way_) {
    case Way::unnamed:
    case Way::named:
        return commit_new_file();
    case Way::in_place:
    case Way::direct:
        break;
    }
    // In place, and in a file that lost its last name: its old bytes past the image go, as
    // a shell's `>` would have cut them.
    Error error;
    if (destination_.entry.kind == file_system::Kind::regular) {
        error = file_system::resize(file_, written_);
    }
    if (!error.failed()) {
        error = file_system::close(file_);
    }
    held_.reset();
    return {error};
}

Commit OutputFile::commit_new_file() {
    // The new file gets its final mode last, once every byte is in it.
    Error error = replacing()          ? file_system::take_attributes(file_, destination_)
                  : way_ == Way::named ? file_system::give_final_mode(file_)
                                       : Error{};
    // The old file is written no more; open, it could keep its place on some systems.
    destination_.file = file_system::File();
    if (!error.failed() && !replacing()) {
        // A new image takes its own name at once, and only where the name is still free.
        error = way_ == Way::unnamed
                    ? file_system::name_unnamed(file_, destination_.folder, destination_.name)
                    : file_system::rename_new(destination_.folder, temporary_, destination_.name);
        if (!error.failed()) {
            if (way_ == Way::named) {
                signals::forget_file();
                temporary_.clear();
            }
            error = file_system::close(file_);
            if (error.failed()) {
                // Only a failed run gets here, and that failure is what it reports.
                (void)file_system::remove(destination_.folder, destination_.name);
            }
            return {error};
        }
        if (error.number != EEXIST) {
            discard();
            return {error};
        }
        // A file was made there meanwhile: it is a destination like any other now.
        if (const Commit judged = judge_again(); judged.error.failed()) {
            discard();
            return judged;
        }
        error = {};
    }
    if (!error.failed() && way_ == Way::unnamed) {
        error = name_temporarily();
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
    return {error};
}

Commit OutputFile::judge_again() {
    file_system::Destination now;
    if (const Error error = file_system::open_destination(path_, now); error.failed()) {
        return {error, true};
    }
    if (const Error refusal = refusal_of_inputs(now, inputs_); refusal.failed()) {
        return {refusal, true};
    }
    // Only a file the new one may take the place of, in the folder the new one is in.
    file_system::Entry folder_before;
    file_system::Entry folder_now;
    const bool same_folder =
        !file_system::describe(destination_.folder.handle, folder_before).failed() &&
        !file_system::describe(now.folder.handle, folder_now).failed() &&
        folder_before.identity == folder_now.identity &&
        destination_.folder.path == now.folder.path;
    if (now.entry.kind != file_system::Kind::regular || !now.located || now.mount_point ||
        !same_folder || !file_system::folder_rights(now.folder, now.entry).replace) {
        return {own_reason("a file was made there while the image was written"), true};
    }
    if (const Error error = file_system::take_attributes(file_, now); error.failed()) {
        return {error};
    }
    now.file = file_system::File();
    now.folder = std::move(destination_.folder);
    destination_ = std::move(now);
    return {};
}

Error OutputFile::name_temporarily() {
    // From the naming to the replace the file has a name a signal would leave behind.
    held_.emplace();
    Error error{EEXIST};
    for (int attempt = 0; attempt < name_attempts && error.number == EEXIST; ++attempt) {
        std::string name = temporary_name(attempt);
        error = file_system::name_unnamed(file_, destination_.folder, name);
        if (!error.failed()) {
            temporary_ = std::move(name);
        }
    }
    return error;
}

Error OutputFile::replace_destination() {
    if (!held_) {
        held_.emplace();
    }
    if (const Error error =
            file_system::replace(destination_.folder, temporary_, destination_.name);
        error.failed()) {
        return error;
    }
    signals::forget_file();
    temporary_.clear();
    held_.reset();
    return {};
}

} // namespace quarlow
