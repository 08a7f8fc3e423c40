// The inputs of a run, opened and described before anything is written: a file the call names,
// which may be a stream (read as a shell's `<` reads it, waiting for a FIFO's writer), or a file
// that must be a regular one, opened without waiting (a disc's inputs, a file a sheet names); read
// whole, or as text with a bound; and what no output may go into.
#pragma once

#include "system/buffer.hpp"
#include "system/file_system.hpp"
#include "system/output_file.hpp"
#include "work/result.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::work {

// An input, open for reading, and what the system tells of it.
struct Source {
    std::string path;
    system::file_system::File file;
    system::file_system::Entry entry;
};

// Opens path for reading, a FIFO or a device as any file: "PATH not found" where it cannot be
// opened, "can't read PATH" where it cannot be described.
Result open_input(const std::string& path, Source& source);

// The same without waiting for anything, whatever is there: for a look at what is there.
Result look_at_input(const std::string& path, Source& source);

// The same for an input that is to be a regular file: anything else is refused, "can't read
// PATH", with the reason refusal gives for its entry.
using Refusal = std::function<std::string(const system::file_system::Entry& entry)>;
Result open_regular_input(const std::string& path, Source& source, const Refusal& refusal);

// The most bytes of a source read whole that are kept in memory; past them, a scratch file keeps
// them, so that memory does not grow with a stream.
inline constexpr std::uint64_t most_in_memory = std::uint64_t{64} << 20;

// Where a source read whole keeps its bytes.
enum class Kept { in_memory, in_scratch_file };

// Reads the source from where it stands to its end, size_guess its first guess where it has a
// size, then closes it; bytes counts what was read. Up to most_in_memory bytes are kept in whole;
// a source that goes on past them is kept in a scratch file of the run's own instead
// (system::create_scratch_file), which takes the place of the source's file, standing at its
// start, and whole is given back. A failure is "not enough memory for PATH" or "can't read PATH"
// (the scratch file's too, with where it was), and a source that goes on past the largest disc is
// refused there, as longer than any disc.
Result read_whole(Source& source, system::Buffer& whole, std::uint64_t size_guess,
                  std::uint64_t& bytes, Kept& kept);

// Reads the rest of the source, from where it stands to its end, onto text: "can't read PATH",
// and where text grows past most bytes, why: "it is too large for WHAT".
Result read_text(const Source& source, std::string& text, std::size_t most, std::string_view what);

// Reads every byte of pieces, one after the other, from offset on: "can't read PATH", and where
// the file ends first, why.
Result read_exactly_at(const Source& source, std::uint64_t offset,
                       std::span<const std::span<std::uint8_t>> pieces);

// A file that goes on past the blocks of the largest disc, which no image or track can hold:
// "<subject> is longer than any disc", and the reason that says where it was stopped.
Result longer_than_any_disc(std::string subject);

// Whether anything is at path, a link as itself: a file, a folder, or a link even to nothing. A
// command this program suggests writes nowhere that this is so.
bool something_at(const std::string& path);

// What no output may be written into, by any name: each of the sources, which an output would be
// told of as "the WHAT would go into PATH, which it is made from".
std::vector<system::Input> refused_inputs(std::string_view what,
                                          std::span<const Source* const> sources);

} // namespace quarlow::work
