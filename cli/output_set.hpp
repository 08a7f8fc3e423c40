// The files a run writes, quarlow's image and its tables or quarlow-disc's disc: one file alone
// as an OutputFile, which is written in place where no other file can take its place; several as
// one OutputSet, none of them written in place nor one of the others by any name, each written
// whole before any takes its name, and named together at the end, the last one last (the image,
// the sheet), the files of an older set that the new one has not going with the old ones.
#pragma once

#include "cli/diagnostics.hpp"
#include "system/output_file.hpp"
#include "system/output_set.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow {

// One of the files, as its writers see it: its path and where its bytes go.
struct Output {
    std::string path;
    OutputFile* file = nullptr;
};

class Outputs {
public:
    // For count files of the program's run, opened in the order they are to be named.
    Outputs(std::string_view program, std::size_t count) : program_(program), alone_(count == 1) {}
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;

    // Opens the next file, of size bytes (0 where not known), refusing the inputs and the files
    // opened before it.
    Result open(std::string path, std::span<const Input> inputs, std::uint64_t size);

    std::span<Output> all() { return outputs_; }

    // A file of the older set, of several files, that the new one does not write: it goes when
    // the new set is named, unless it is one of the set's or an input by then.
    Result retire(std::string path, std::span<const Input> inputs);

    // Names every file once all are whole, in the order opened. An old file left behind under a
    // temporary name is told of, with the name it has.
    Result commit();

private:
    std::string_view program_;
    bool alone_;
    OutputFile lone_;
    OutputSet set_;
    std::vector<Output> outputs_;
};

// Writes the whole of bytes to an output.
Result write_output(Output& output, std::span<const std::uint8_t> bytes);

} // namespace quarlow
