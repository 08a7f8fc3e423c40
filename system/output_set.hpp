// The files a run writes, one alone or several as one, as quarlow's image and its tables and
// quarlow-disc's disc are:
//
//     OutputSet outputs(count);
//     outputs.open(path, inputs, size);   // for each file, in the order they are to be named
//     outputs[i].write(bytes);            // each file written whole, as an OutputFile is
//     outputs.retire(path, inputs);       // a file of the older set that the new one has not
//     outputs.commit();                   // every file named, the last one last
//
// A file alone is an OutputFile, in each of its ways. Of several, each file is written beside the
// one it replaces and is never written in place (open refuses a file that no other can take the
// place of, before anything is written), and no two files of the set are one file by any name.
// commit gives every file its name in the order opened, with the signals that end a process held
// from the first name to the last, and keeps every old file under a temporary name, .quarlow- and
// eight characters, until the last file is named: a failure in that step puts every file already
// named back as it was, so that the older set stands whole. The old files go once all are named,
// and the retired ones with them.
//
// A file opened with Unchanged::kept whose bytes turn out to be those of the file at its path stays
// as it is (output_file.hpp) and takes no part in the naming; but the last file, which tells
// after a crash whether the set was named whole, stays only where no other file takes an old
// file's place and no older file is retired: where one does, it is named too, anew. (Files that
// are new at their names leave the older set whole whatever comes.)
//
// Nor is a file of the set written directly: open refuses what is no regular file (a FIFO, a
// device, a link to one), before anything is written and without waiting for a FIFO's reader.
//
// What a crash, or a SIGKILL, in the naming step leaves: the files named so far new, the rest
// old, and the old ones of those named so far under their temporary names beside them. As the
// last file is named last, the set is whole and new where the last file is new, and the older
// set is whole again once every temporary file is renamed back over the file it was.
#pragma once

#include "system/output_file.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quarlow::system {

// An old file of the set left under a temporary name, where a step that would have put it back
// or removed it failed: the path of the file it was, and its name now, beside it.
struct KeptFile {
    std::string path;
    std::string name;
};

// How a set's commit ended: where it failed, on which file's path (a retired one's or one of the
// set's), and the old files left behind.
struct SetCommit {
    Error error;
    bool refused = false; // a destination turned into one a shell's `>` is refused
    std::string failed;
    bool failed_retired = false;
    std::vector<KeptFile> kept;
};

class OutputSet {
public:
    // For count files, opened in the order they are to be named.
    explicit OutputSet(std::size_t count) : alone_(count == 1) {}
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // Opens the next file as OutputFile::open does; of several, refusing a file that would be
    // written in place or directly, and one that is another file of the set by any name.
    Error open(const char* path, std::span<const Input> inputs, std::uint64_t size,
               Unchanged unchanged = Unchanged::replaced);

    OutputFile& operator[](std::size_t index) { return *files_[index]; }
    std::size_t size() const { return files_.size(); }

    // A file of the older set, of several files, that the new one does not write: where it is
    // still a regular file at commit, and neither one of the set's nor one of the inputs, it is
    // moved aside before the last file is named, put back with the rest on a failure, and removed
    // with the old files. A link stays as it is.
    Error retire(const char* path, std::span<const Input> inputs);

    // Names every file once all are whole: a file alone as OutputFile::commit does.
    SetCommit commit();

private:
    struct Retired {
        std::string path;
        file_system::Folder folder;
        file_system::Identity folder_identity;
        std::string name;
        std::vector<Input> inputs;
        std::string aside; // its temporary name while it is moved aside
    };

    bool is_output(const Retired& retired, const file_system::Entry& entry) const;
    Error settle_all(std::string& failed);
    Error retire_all(std::string& failed);
    void put_back(std::size_t named, SetCommit& result);

    SetCommit commit_alone();

    bool alone_;
    std::vector<std::unique_ptr<OutputFile>> files_;
    std::vector<Retired> retired_;
};

} // namespace quarlow::system
