#include "system/output_file.hpp"

#include "system/path.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace quarlow::system {

namespace {

// Why an old file compared with the new bytes is neither kept nor its bytes taken.
constexpr const char* changed_while_compared =
    "it changed while it was compared with the new bytes";

// A create that the folder's rights refuse: the folder takes no new file, and a file the user may
// write there is written in place. Any other failure (no room, no inode left) is a failure.
bool refused_by_rights(const Error& error) {
    return error.number == EACCES || error.number == EPERM;
}

Error refusal_of_inputs(const file_system::Destination& destination,
                        const file_system::Identity& folder, std::span<const Input> inputs) {
    if (destination.entry.kind == file_system::Kind::missing) {
        return {};
    }
    for (const Input& input : inputs) {
        if (input.identity == destination.entry.identity ||
            (destination.backed && input.identity == destination.backing) ||
            (!input.name.empty() && folder != file_system::Identity{} && input.folder == folder &&
             file_system::same_name(destination.folder, input.name, destination.name))) {
            return own_reason(input.refusal);
        }
    }
    return {};
}

// Why no other file can take the destination's place, which then is not written in place.
Error refusal_in_place(const std::string& why) {
    return own_reason(why + ", and it is never written over in place");
}

// Why what is there would take the bytes as they come, which a file written only beside its
// destination is never given.
Error refusal_direct(const file_system::Entry& existing) {
    return own_reason((existing.kind == file_system::Kind::other
                           ? "it is " + std::string(existing.what) + ", not a regular file"
                           : std::string("it is a file with no name left")) +
                      ": files written together are made whole beside their names and named "
                      "together, never written into what is there");
}

// Why the file a standard stream has open is not one of a set: the stream keeps writing to it
// whatever file takes its name.
Error refusal_of_stream(file_system::Stream stream) {
    return own_reason(std::string("it is the file the standard ") +
                      (stream == file_system::Stream::output ? "output" : "error") +
                      " writes to, which a file named in its place would not be: files written "
                      "together are made whole beside their names and named together, never "
                      "written into what is there");
}

} // namespace

Input input_at(const std::string& path, const file_system::Identity& identity,
               std::string refusal) {
    Input input{identity, std::move(refusal), {}, {}};
    if (!file_system::folder_identity(path, input.folder).failed()) {
        input.name = path.substr(path::folder_length(path));
    }
    return input;
}

OutputFile::~OutputFile() {
    discard();
}

void OutputFile::discard() {
    file_ = file_system::File();
    // Only a failed run gets here, and that failure is what it reports.
    (void)temporary_.remove(destination_.folder);
    file_system::remove_made(destination_);
    held_.reset();
}

Error OutputFile::open(const char* path, std::span<const Input> inputs, std::uint64_t size,
                       InPlace in_place, Unchanged unchanged) {
    path_ = path;
    inputs_.assign(inputs.begin(), inputs.end());
    size_ = size;
    // What is no regular file is refused here and so not opened: the open of a FIFO would wait
    // for its reader.
    const auto waiting =
        in_place == InPlace::refused ? file_system::Waiting::never : file_system::Waiting::allowed;
    if (const Error error = file_system::open_destination(path_, destination_, waiting);
        error.failed()) {
        return error;
    }
    // Without it, names are compared by identity alone: the file made there is what fails.
    if (file_system::identify(destination_.folder, folder_).failed()) {
        folder_ = {};
    }
    if (const Error refusal = refusal_of_inputs(destination_, folder_, inputs); refusal.failed()) {
        return refusal;
    }
    const file_system::Entry& existing = destination_.entry;
    if (existing.kind == file_system::Kind::regular) {
        // The file a shell's `>` or `>>` gave a standard stream: the image goes through the
        // stream, at its offset, as the stream writes; a file renamed over it would leave the
        // stream writing to the old one, and what the user put before it lost.
        file_system::Stream stream = file_system::Stream::none;
        file_system::File through;
        if (const Error error = file_system::standard_stream_of(existing.identity, stream, through);
            error.failed()) {
            return error;
        }
        if (stream != file_system::Stream::none) {
            if (in_place == InPlace::refused) {
                return refusal_of_stream(stream);
            }
            // The warnings and the failures go there as they come: they would be among its
            // bytes.
            if (stream == file_system::Stream::error) {
                return own_reason("it is the file the standard error writes to, where the "
                                  "warnings and the failures go among its bytes: send it to the "
                                  "standard output, or name it");
            }
            way_ = Way::stream;
            file_ = std::move(through);
            return {};
        }
    }
    if (existing.kind == file_system::Kind::other || existing.links == 0) {
        if (in_place == InPlace::refused) {
            return refusal_direct(existing);
        }
        way_ = Way::direct;
        file_ = std::move(destination_.file);
        return {};
    }
    if (existing.kind == file_system::Kind::regular) {
        // Known beforehand: the folder would refuse the new file the destination's place.
        const bool may_replace = destination_.located && !destination_.mount_point &&
                                 file_system::folder_rights(destination_.folder, existing).replace;
        const Error beside = may_replace ? open_beside() : Error{EPERM};
        if (!beside.failed() && unchanged == Unchanged::kept) {
            // An old file the user may not read is replaced, as it would be without the
            // comparison; the bytes it held are judged from the state it was opened in.
            if (file_system::open_destination_to_read(destination_, old_).failed() ||
                file_system::describe(old_, old_entry_).failed()) {
                old_ = file_system::File();
            }
        }
        if (!beside.failed() || !refused_by_rights(beside)) {
            return beside;
        }
        if (in_place == InPlace::refused) {
            return refusal_in_place(!destination_.located      ? "no name of its own was found"
                                    : destination_.mount_point ? "it is mounted on its name"
                                    : may_replace              ? "its folder takes no new file"
                                                  : "its folder lets no other file take its place");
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

Error OutputFile::path_for_programs(std::string& path) {
    if (const Error error = settle(); error.failed()) {
        return error;
    }
    if (unchanged_) {
        return file_system::path_for_programs(old_, destination_.folder, destination_.name, path);
    }
    switch (way_) {
    case Way::unnamed:
    case Way::named:
        return file_system::path_for_programs(file_, destination_.folder, temporary_.name(), path);
    case Way::direct:
        if (path::is_absolute(path_)) {
            path = path_;
            return {};
        }
        if (const Error error = file_system::current_folder(path); error.failed()) {
            return error;
        }
        path += "/" + path_;
        return {};
    case Way::in_place:
    case Way::stream:
        break;
    }
    return Error{EINVAL};
}

Error OutputFile::create_named() {
    return temporary_.take(destination_.folder, [this](const std::string& name) {
        return file_system::create_new(destination_.folder, name, file_);
    });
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

std::uint64_t OutputFile::compare_ahead(std::uint64_t offset,
                                        std::span<const std::uint8_t> bytes) const {
    std::uint64_t equal = 0;
    if (!old_.is_open() || transfer::compare_at(old_, offset, bytes, equal).failed()) {
        return 0;
    }
    return equal;
}

Error OutputFile::write(std::span<const std::uint8_t> bytes) {
    return write(bytes, Compared{});
}

Error OutputFile::write(std::span<const std::uint8_t> bytes, Compared ahead) {
    if (comparing()) {
        // What was found alike ahead, where these bytes go, is taken; the rest is compared here.
        std::uint64_t equal =
            ahead.offset == equal_ ? std::min<std::uint64_t>(ahead.equal, bytes.size()) : 0;
        if (equal < bytes.size()) {
            std::uint64_t more = 0;
            if (const Error error = transfer::compare_at(
                    old_, equal_ + equal, bytes.subspan(static_cast<std::size_t>(equal)), more);
                error.failed()) {
                return error;
            }
            equal += more;
        }
        equal_ += equal;
        written_ += equal;
        if (equal == bytes.size()) {
            return {};
        }
        if (const Error error = diverge(); error.failed()) {
            return error;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(equal));
    }
    if (const Error error = begin(bytes.size()); error.failed()) {
        return error;
    }
    const Error error = file_system::write_all(file_, bytes);
    written_ += bytes.size();
    return error;
}

transfer::Transfer OutputFile::write_from(const file_system::File& source,
                                          std::uint64_t size_guess) {
    if (const Error error = comparing() ? diverge() : begin(size_guess); error.failed()) {
        return {error, transfer::Side::writing, 0};
    }
    const auto done = transfer::copy_to_end(source, file_, size_guess);
    written_ += done.bytes;
    return done;
}

transfer::Transfer OutputFile::write_part_from(const file_system::File& source,
                                               std::uint64_t size) {
    if (const Error error = comparing() ? diverge() : begin(size); error.failed()) {
        return {error, transfer::Side::writing, 0};
    }
    const auto done = transfer::copy_part(source, file_, size);
    written_ += done.bytes;
    return done;
}

Error OutputFile::diverge() {
    // Comparing stops: the old file's bytes so far, the new ones, go into the new file. It stays
    // open, as another thread may still compare bytes ahead with it, at offsets of their own.
    diverged_ = true;
    const transfer::Transfer copied = transfer::copy_part_at(old_, 0, file_, equal_);
    if (copied.failed()) {
        return copied.error;
    }
    // What was copied is what was compared only where the old file stayed as it was found.
    if (copied.bytes < equal_) {
        return own_reason(changed_while_compared);
    }
    return same_as_found(old_);
}

Error OutputFile::same_as_found(const file_system::File& old) const {
    file_system::Entry now;
    if (const Error error = file_system::describe(old, now); error.failed()) {
        return error;
    }
    if (now.changed != old_entry_.changed || now.size != old_entry_.size) {
        return own_reason(changed_while_compared);
    }
    return {};
}

Error OutputFile::still_in_place() const {
    if (const Error error = same_as_found(old_); error.failed()) {
        return error;
    }
    // Windows tells no identity of a name looked at; nor does a file open there move from it.
    file_system::Entry there;
    if (const Error error = file_system::look_at(destination_.folder, destination_.name, there);
        error.failed()) {
        return error;
    }
    if (there.identity != file_system::Identity{} && there.identity != old_entry_.identity) {
        return own_reason(changed_while_compared);
    }
    return {};
}

Error OutputFile::settle() {
    if (!comparing()) {
        return {};
    }
    // The old file stays only where it ends where the new bytes do.
    std::uint8_t more = 0;
    std::size_t got = 0;
    if (const Error error = file_system::read_at(old_, equal_, std::span(&more, 1), got);
        error.failed()) {
        return error;
    }
    if (got > 0) {
        return diverge();
    }
    if (const Error error = same_as_found(old_); error.failed()) {
        return error;
    }
    unchanged_ = true;
    return {};
}

Error OutputFile::renew() {
    if (!unchanged_) {
        return {};
    }
    unchanged_ = false;
    return diverge();
}

Commit OutputFile::commit() {
    if (way_ == Way::in_place || way_ == Way::direct || way_ == Way::stream) {
        return commit_in_place_or_direct();
    }
    if (const Error error = settle(); error.failed()) {
        discard();
        return {error};
    }
    if (unchanged_) {
        const Commit kept{still_in_place()};
        discard();
        return kept;
    }
    if (replacing() && way_ == Way::unnamed) {
        // The new file is named for the rename over the old one, which on ext4 and btrfs writes
        // its data out before it returns: started first, that is done before the name is given,
        // and the name stands for an instant only. An exchange (a set's) writes nothing out.
        file_system::start_writing_out(file_);
    }
    if (const Error error = prepare(); error.failed()) {
        discard();
        return {error};
    }
    // From the first name the new file takes to the replace, a signal would leave it there.
    const signals::Held held;
    const Commit placed = place(false);
    if (placed.error.failed()) {
        discard();
    }
    return placed;
}

Commit OutputFile::commit_in_place_or_direct() {
    // In place, and in a file that lost its last name: its old bytes past the image go, as
    // a shell's `>` would have cut them. A stream's file is the stream's, as it stands.
    Error error;
    if (destination_.entry.kind == file_system::Kind::regular && way_ != Way::stream) {
        error = file_system::resize(file_, written_);
    }
    if (!error.failed()) {
        error = file_system::close(file_);
    }
    held_.reset();
    return {error};
}

Error OutputFile::prepare() {
    if (way_ == Way::in_place || way_ == Way::direct || way_ == Way::stream) {
        return commit_in_place_or_direct().error;
    }
    if (const Error error = settle(); error.failed() || unchanged_) {
        return error;
    }
    // The new file gets its final mode last, once every byte is in it.
    Error error = replacing()          ? file_system::take_attributes(file_, destination_)
                  : way_ == Way::named ? file_system::give_final_mode(file_)
                                       : Error{};
    if (!error.failed() && replacing() && way_ == Way::unnamed) {
        error = name_temporarily();
    }
    if (!error.failed() && replacing()) {
        error = file_system::close(file_);
    }
    return error;
}

Commit OutputFile::place(bool keep_old) {
    if (way_ == Way::in_place || way_ == Way::direct || way_ == Way::stream) {
        return {};
    }
    if (unchanged_) {
        // The old file takes no part: it is checked to be the one compared, as it was.
        return {still_in_place()};
    }
    // The old file is written and read no more; open, it could keep its place on some systems.
    destination_.file = file_system::File();
    old_ = file_system::File();
    if (!replacing()) {
        // A new image takes its own name at once, and only where the name is still free.
        Error error = way_ == Way::unnamed
                          ? file_system::name_unnamed(file_, destination_.folder, destination_.name)
                          : file_system::rename_new(destination_.folder, temporary_.name(),
                                                    destination_.name);
        if (!error.failed()) {
            temporary_.forget();
            placed_ = Placed::named;
            error = file_system::close(file_);
            if (error.failed()) {
                // Only a failed run gets here, and that failure is what it reports.
                (void)file_system::remove(destination_.folder, destination_.name);
                placed_ = Placed::nothing;
            }
            return {error};
        }
        if (error.number != EEXIST) {
            return {error};
        }
        // A file was made there meanwhile: it is a destination like any other now.
        if (const Commit judged = judge_again(); judged.error.failed()) {
            return judged;
        }
        error = {};
        if (way_ == Way::unnamed) {
            error = name_temporarily();
        }
        if (!error.failed()) {
            error = file_system::close(file_);
        }
        if (error.failed()) {
            return {error};
        }
    }
    return {replace_destination(keep_old)};
}

Commit OutputFile::judge_again() {
    // The ending signals wait now: no open may wait with them, as one of a FIFO would.
    file_system::Destination now;
    if (const Error error = file_system::open_destination(path_, now, file_system::Waiting::never);
        error.failed()) {
        return {error, true};
    }
    file_system::Identity folder_now;
    if (file_system::identify(now.folder, folder_now).failed()) {
        folder_now = {};
    }
    if (const Error refusal = refusal_of_inputs(now, folder_now, inputs_); refusal.failed()) {
        return {refusal, true};
    }
    // Only a file the new one may take the place of, in the folder the new one is in.
    const bool same_folder = folder_ == folder_now && destination_.folder.path == now.folder.path;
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
    return temporary_.take(destination_.folder, [this](const std::string& name) {
        return file_system::name_unnamed(file_, destination_.folder, name);
    });
}

Error OutputFile::replace_destination(bool keep_old) {
    const file_system::Folder& folder = destination_.folder;
    if (!keep_old) {
        if (const Error error = file_system::replace(folder, temporary_.name(), destination_.name);
            error.failed()) {
            return error;
        }
        temporary_.forget();
        placed_ = Placed::replaced;
        return {};
    }
    // The old file stays whole under a temporary name until the whole set is named: it takes
    // the new one's name in a single exchange where the file system has one.
    const Error exchanged = file_system::exchange(folder, temporary_.name(), destination_.name);
    if (!exchanged.failed()) {
        kept_ = temporary_.name();
        temporary_.forget();
        placed_ = Placed::exchanged;
        return {};
    }
    if (!file_system::unsupported(exchanged)) {
        return exchanged;
    }
    const Error beside = keep_old_beside();
    if (!beside.failed() || !file_system::unsupported(beside)) {
        return beside;
    }
    return move_old_aside();
}

Error OutputFile::keep_old_beside() {
    // A second name for the old file, then the new one renamed over its first.
    const file_system::Folder& folder = destination_.folder;
    std::string aside;
    const auto add_name = [&](const std::string& name) {
        return file_system::add_name(folder, destination_.name, name);
    };
    if (const Error error = take_temporary_name(aside, add_name); error.failed()) {
        return error;
    }
    if (const Error replaced = file_system::replace(folder, temporary_.name(), destination_.name);
        replaced.failed()) {
        // Only a failed run gets here, and that failure is what it reports.
        (void)file_system::remove(folder, aside);
        return replaced;
    }
    temporary_.forget();
    kept_ = std::move(aside);
    placed_ = Placed::beside;
    return {};
}

Error OutputFile::move_old_aside() {
    // Without second names: the old file is moved onto a name claimed for it, and the new one
    // renamed into its place; in between, for an instant, the name has no file.
    const file_system::Folder& folder = destination_.folder;
    std::string aside;
    file_system::File claim;
    const auto claim_name = [&](const std::string& name) {
        return file_system::create_new(folder, name, claim);
    };
    if (const Error claimed = take_temporary_name(aside, claim_name); claimed.failed()) {
        return claimed; // the name last tried is another's, or none
    }
    Error error = file_system::close(claim);
    if (!error.failed()) {
        error = file_system::replace(folder, destination_.name, aside);
    }
    if (error.failed()) {
        // Only a failed run gets here, and that failure is what it reports.
        (void)file_system::remove(folder, aside);
        return error;
    }
    if (const Error replaced = file_system::replace(folder, temporary_.name(), destination_.name);
        replaced.failed()) {
        if (file_system::replace(folder, aside, destination_.name).failed()) {
            kept_ = std::move(aside); // the old file, which could not be put back
        }
        return replaced;
    }
    temporary_.forget();
    kept_ = std::move(aside);
    placed_ = Placed::aside;
    return {};
}

Error OutputFile::undo() {
    const file_system::Folder& folder = destination_.folder;
    Error error;
    switch (placed_) {
    case Placed::nothing:
    case Placed::replaced:
        return {};
    case Placed::named:
        // The name was free before the new file took it.
        error = file_system::remove(folder, destination_.name);
        break;
    case Placed::exchanged:
        error = file_system::exchange(folder, kept_, destination_.name);
        if (!error.failed()) {
            // The new file, under the temporary name now; what a failed removal leaves is that
            // file, and the failure that led here matters more.
            (void)file_system::remove(folder, kept_);
        }
        break;
    case Placed::beside:
    case Placed::aside:
        error = file_system::replace(folder, kept_, destination_.name);
        break;
    }
    placed_ = Placed::nothing;
    if (!error.failed()) {
        kept_.clear();
    }
    return error;
}

Error OutputFile::finish() {
    placed_ = Placed::nothing;
    if (unchanged_) {
        discard(); // the new file, never named
        return {};
    }
    if (kept_.empty()) {
        return {};
    }
    const Error error = file_system::remove(destination_.folder, kept_);
    if (!error.failed()) {
        kept_.clear();
    }
    return error;
}

} // namespace quarlow::system
