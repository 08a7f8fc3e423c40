/*
 * Opens input files and reads them whole, as text or in pieces, turning system errors into
 * failures that name the file. Opening fills a Source with its path, its open file and what the
 * file system says of it, and the readers work on that Source. read_whole keeps a source in memory
 * up to most_in_memory bytes; past that, keep_in_scratch_file copies it out and puts the scratch
 * file in place of the source's file, so the caller has to look at kept to know where the bytes
 * are.
 */
#include "work/inputs.hpp"

#include "disc/cd.hpp"
#include "system/temporary_file.hpp"
#include "system/transfer.hpp"

#include <array>

namespace quarlow::work {

namespace file_system = system::file_system;

namespace {

// Describes what was opened at path.
Result describe(const std::string& path, Source& source) {
    // Set only after the file has opened, so a source whose opening failed keeps the path it had
    // before.
    source.path = path;
    if (const system::Error error = file_system::describe(source.file, source.entry);
        error.failed()) {
        return failed(Failure::cannot_read, path, error);
    }
    return {};
}

} // namespace

Result open_input(const std::string& path, Source& source) {
    if (const system::Error error = file_system::open_for_reading(path.c_str(), source.file);
        error.failed()) {
        return failed(Failure::not_found, path, error);
    }
    return describe(path, source);
}

Result look_at_input(const std::string& path, Source& source) {
    if (const system::Error error = file_system::open_to_look(path.c_str(), source.file);
        error.failed()) {
        return failed(Failure::not_found, path, error);
    }
    return describe(path, source);
}

Result open_regular_input(const std::string& path, Source& source, const Refusal& refusal) {
    if (const Result opened = look_at_input(path, source); !opened.ok()) {
        return opened;
    }
    // The kind is judged from the file already open, not from the path again, so it is the kind of
    // the very file that will be used.
    if (source.entry.kind != file_system::Kind::regular) {
        return failed(Failure::cannot_read, path, system::own_reason(refusal(source.entry)));
    }
    return {};
}

namespace {

// Why the scratch file for a source's bytes failed, with where it is.
Result scratch_failed(const Source& source, const std::string& folder, const system::Error& error) {
    // The shift by 20 turns bytes into MiB: a limit of 67108864 bytes would read as 64.
    return failed(Failure::cannot_read, source.path,
                  system::own_reason("its bytes past " + std::to_string(most_in_memory >> 20) +
                                     " MiB are kept in a scratch file in " + folder +
                                     ", which failed: " + system::reason_text(error) +
                                     " (TMPDIR chooses the folder)"));
}

// The source's bytes past those in whole, the first got of them, kept in a scratch file with
// them: the scratch file then stands in the source's file's place, at its start.
Result keep_in_scratch_file(Source& source, system::Buffer& whole, std::uint64_t got,
                            std::uint64_t& bytes) {
    file_system::File scratch;
    std::string folder;
    if (const system::Error error = system::create_scratch_file(scratch, folder); error.failed()) {
        return scratch_failed(source, folder, error);
    }
    // The bytes already taken from the source go in first, since the copy below carries on from
    // where that reading stopped.
    if (const system::Error error =
            file_system::write_all(scratch, whole.bytes().first(static_cast<std::size_t>(got)));
        error.failed()) {
        return scratch_failed(source, folder, error);
    }
    // Gives the memory back before the long copy. The caller's buffer is therefore empty whenever
    // the bytes end up in a scratch file.
    whole = system::Buffer();
    // Asks for one byte more than a disc holds, so that a source too long shows itself without
    // being read to its end. With a limit of 1000 bytes and 600 already read, at most 401 are
    // copied: 400 more make 1000 and pass, 401 make 1001 and are refused.
    const auto rest =
        system::transfer::copy_part(source.file, scratch, disc::largest_disc_size + 1 - got);
    // A failure in writing is the scratch file's, and its message names the folder; the others
    // concern the source or memory.
    if (rest.side == system::transfer::Side::writing) {
        return scratch_failed(source, folder, rest.error);
    }
    if (rest.failed()) {
        return failed(rest.side == system::transfer::Side::memory ? Failure::no_memory
                                                                  : Failure::cannot_read,
                      source.path, rest.error);
    }
    if (got + rest.bytes > disc::largest_disc_size) {
        return longer_than_any_disc(source.path);
    }
    // The scratch file stands at its end after the writing, and whoever reads it next expects its
    // start.
    if (const system::Error error = file_system::rewind(scratch); error.failed()) {
        return scratch_failed(source, folder, error);
    }
    if (const system::Error error = file_system::close(source.file); error.failed()) {
        return failed(Failure::cannot_read, source.path, error);
    }
    // Replaced only after the source's own file has closed without error. source.entry is left
    // alone, so it still identifies the file the user named.
    source.file = std::move(scratch);
    bytes = got + rest.bytes;
    return {};
}

} // namespace

Result read_whole(Source& source, system::Buffer& whole, std::uint64_t size_guess,
                  std::uint64_t& bytes, Kept& kept) {
    const auto read =
        system::transfer::read_to_end(source.file, whole, 0, size_guess, 0, most_in_memory);
    if (read.failed()) {
        return failed(read.side == system::transfer::Side::memory ? Failure::no_memory
                                                                  : Failure::cannot_read,
                      source.path, read.error);
    }
    // Exactly most_in_memory bytes still stay in memory; one more sends them all to a scratch
    // file. kept is set before that work can fail, so it means something only where the result is
    // ok.
    if (read.bytes > most_in_memory) {
        kept = Kept::in_scratch_file;
        return keep_in_scratch_file(source, whole, read.bytes, bytes);
    }
    kept = Kept::in_memory;
    bytes = read.bytes;
    if (const system::Error error = file_system::close(source.file); error.failed()) {
        return failed(Failure::cannot_read, source.path, error);
    }
    return {};
}

Result read_text(const Source& source, std::string& text, std::size_t most, std::string_view what) {
    std::array<std::uint8_t, 1 << 16> more;
    // got starts at the full size only to enter the loop, and a read that falls short ends it. A
    // file of 150000 bytes comes as 65536, 65536 and 18928; one of exactly 65536 takes a second
    // read, of 0 bytes.
    for (std::size_t got = more.size(); got == more.size();) {
        if (const system::Error error = file_system::read_up_to(source.file, more, got);
            error.failed()) {
            return failed(Failure::cannot_read, source.path, error);
        }
        text.append(reinterpret_cast<const char*>(more.data()), got);
        // Checked after each piece, so an endless source is stopped at most one piece past the
        // limit. Text the caller already had in the string counts towards it.
        if (text.size() > most) {
            return failed(Failure::cannot_read, source.path,
                          system::own_reason("it is too large for " + std::string(what)));
        }
    }
    return {};
}

Result read_exactly_at(const Source& source, std::uint64_t offset,
                       std::span<const std::span<std::uint8_t>> pieces) {
    std::size_t wanted = 0;
    for (const std::span<std::uint8_t> piece : pieces) {
        wanted += piece.size();
    }
    std::size_t got = 0;
    if (const system::Error error = file_system::read_pieces_at(source.file, offset, pieces, got);
        error.failed()) {
        return failed(Failure::cannot_read, source.path, error);
    }
    // A short read is not an error to the system, so the count is compared here; otherwise the
    // ends of the pieces would pass unfilled for the file's bytes.
    if (got < wanted) {
        return failed(Failure::cannot_read, source.path,
                      system::own_reason("it ended while it was read"));
    }
    return {};
}

Result longer_than_any_disc(std::string subject) {
    return failed(Failure::endless, std::move(subject),
                  system::own_reason("it goes on past the " +
                                     std::to_string(disc::largest_disc_blocks) +
                                     " blocks of the largest disc"));
}

bool something_at(const std::string& path) {
    file_system::Folder folder;
    std::string name;
    file_system::Entry entry;
    // A failure at either step, such as a folder that can't be opened, counts as nothing being
    // there.
    return !file_system::open_folder_of(path, folder, name).failed() &&
           !file_system::look_at(folder, name, entry).failed();
}

std::vector<system::Input> refused_inputs(std::string_view what,
                                          std::span<const Source* const> sources) {
    // One entry for each source and in the same order, which track_inputs_refused relies on to
    // find the ROM's entry at the front.
    std::vector<system::Input> refused;
    for (const Source* source : sources) {
        refused.push_back(system::input_at(source->path, source->entry.identity,
                                           "the " + std::string(what) + " would go into " +
                                               source->path + ", which it is made from"));
    }
    return refused;
}

} // namespace quarlow::work
