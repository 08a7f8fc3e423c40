// The run's temporary files, one module as git's tempfile is: a name beside the file it is for,
// .quarlow- and eight characters (and an ending where asked), taken at once by a call that makes
// or names the file only where the name is free; listed at once, with the ending signals held in
// between, so that a signal that ends the process removes the file (system/signals.hpp keeps the
// list, and is called from here alone); and off the list once the file has its final name or is
// gone. One calling sequence:
//
//     TemporaryName temporary;
//     temporary.take(folder, [&](const std::string& name) { return make_it(folder, name); });
//     ...                                  // the file is written under temporary.name()
//     rename_it(temporary.name(), final);  // then either the file took its final name:
//     temporary.forget();
//     temporary.remove(folder);            // or it goes
//
// A TemporaryFile is a file of given bytes under such a name, for another program to read. The
// output file (system/output_file.hpp) writes a new file under one until it is whole. A scratch
// file (create_scratch_file) is the run's own, for its own bytes, and has no name for long. A
// TemporaryFolder is a folder of the run's own in the folder for scratch files, for the files
// that another program writes.
#pragma once

#include "system/file_system.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarlow::system {

namespace signals {
struct Listed;
}

inline constexpr char temporary_prefix[] = ".quarlow-";
inline constexpr std::size_t temporary_suffix_length = 8;
inline constexpr int name_attempts = 64;

// A name for a new file beside the destination, unlikely to be taken: .quarlow- and eight
// characters; each attempt gives another.
std::string temporary_name(int attempt);

// Gives take one temporary name after another, ending after each, until it takes one or fails
// otherwise than by finding the name taken (EEXIST); name is the last one given. For a name that
// no signal need clear: an old file's, kept until a set of new ones is whole.
template <typename Take>
Error take_temporary_name(std::string& name, Take take, std::string_view ending = {}) {
    Error error{EEXIST};
    for (int attempt = 0; attempt < name_attempts && error.number == EEXIST; ++attempt) {
        name = temporary_name(attempt);
        name += ending;
        error = take(name);
    }
    return error;
}

// A new file's temporary name, on the list that an ending signal clears while it is taken.
class TemporaryName {
public:
    using Take = std::function<Error(const std::string& name)>;

    TemporaryName() = default;
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;
    // Forgets the name: what is under it then stays.
    ~TemporaryName() { forget(); }

    // As take_temporary_name, in folder, the name taken then listed, the ending signals held
    // from the one to the other; nothing is taken on a failure.
    Error take(const file_system::Folder& folder, const Take& take, std::string_view ending = {});

    bool taken() const { return !name_.empty(); }
    const std::string& name() const { return name_; }

    // The file under the name took another, or is another's now: no signal removes it.
    void forget();
    // Removes the file under the name, with the ending signals held, and forgets the name.
    Error remove(const file_system::Folder& folder);

private:
    std::string name_;
    signals::Listed* listed_ = nullptr;
};

// A file of the run's own for another program to read, in the folder of the path it is made for:
// under a temporary name with an ending, readable by the user alone, and gone when the object
// goes, or when a signal ends the process.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // Makes the file, of these bytes, in the folder that holds beside.
    Error create(const std::string& beside, std::string_view ending,
                 std::span<const std::uint8_t> bytes);

    // The path by which a program run in the working folder opens it, and its name in its folder.
    const std::string& path() const { return path_; }
    const std::string& name() const { return name_.name(); }

    // Removes it; nothing where it was not made.
    Error remove();

private:
    file_system::Folder folder_;
    TemporaryName name_;
    std::string path_;
};

// A scratch file of the run's own, for reading and writing, in the folder for scratch files
// (file_system::open_temporary_folder, TMPDIR or the system's; folder is its path): a file with
// no name where the file system there has such files; else one made under a temporary name and
// the name removed at once, with the ending signals held in between and the name on the list
// that they clear. Readable by the user alone, and gone when closed, whatever ends the process:
// a signal, or a crash save one between the making and the removal of a name, which Windows
// removes too (there the name may show until the file is closed, as Windows removes an open file
// once it is closed).
Error create_scratch_file(file_system::File& file, std::string& folder);

// A folder of the run's own, .quarlow- and eight characters in the folder for scratch files
// (file_system::open_temporary_folder: TMPDIR, else the system's), that its owner alone may open,
// for files that another program writes there. Each is named before the program runs; all of them
// go with the folder when the object goes, or when a signal ends the process (after the program,
// which the signal ends first: system/program.hpp).
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder();

    Error create();
    bool created() const { return !path_.empty(); }
    // The folder it is made in, or was to be made in where create failed: TMPDIR or the system's.
    const std::string& within() const { return within_; }

    // The folder's path, its separator last; the path of one of its files.
    const std::string& path() const { return path_; }
    std::string path_of(const std::string& name) const { return path_ + name; }

    // The folder, open, to look at its files.
    const file_system::Folder& folder() const { return folder_; }

    // A file that a program is to make in the folder, which goes with it.
    void expect(const std::string& name);

    // Removes every file expected (those that were made), then the folder; nothing where it was
    // not made.
    Error remove();

private:
    file_system::Folder scratch_;
    file_system::Folder folder_;
    std::string name_;
    std::string path_;
    std::string within_;
    signals::Listed* listed_ = nullptr;
    struct Expected {
        std::string name;
        signals::Listed* listed;
    };
    std::vector<Expected> files_;
};

} // namespace quarlow::system
