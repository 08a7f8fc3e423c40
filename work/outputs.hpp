// The files a run writes (system/output_set.hpp, one alone or several as one) as its steps see
// them: each failure of theirs a Result on the file it failed on.
#pragma once

#include "system/output_set.hpp"
#include "work/result.hpp"
#include "work/warnings.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarlow::work {

// Opens the next output, of size bytes (0 where not known), refusing the inputs and the outputs
// opened before it: a failure is "can't create PATH", and its reason names the folder where that
// does not exist.
Result open_output(system::OutputSet& outputs, const std::string& path,
                   std::span<const system::Input> inputs, std::uint64_t size);

// Writes the whole of bytes, or of a text, to an output: a failure is "can't write PATH".
Result write_output(system::OutputFile& output, std::span<const std::uint8_t> bytes);
Result write_text(system::OutputFile& output, std::string_view text);

// A file of the older set that the new one does not write: "can't remove PATH".
Result retire_output(system::OutputSet& outputs, const std::string& path,
                     std::span<const system::Input> inputs);

// Names every output once all are whole, in the order opened. An old file left behind under a
// temporary name is warned of, with the name it has.
Result commit_outputs(system::OutputSet& outputs, Warnings& warnings);

} // namespace quarlow::work
