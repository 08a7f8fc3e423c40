// A program that writes a set of files as one, for the tests of OutputSet: each OUTPUT gets the
// bytes of the SOURCE after it, and the set is committed in the order given; with --keep, an
// output whose bytes are its old file's keeps that file (Unchanged::kept).
//   set_writer [--keep] [--retire PATH]... OUTPUT SOURCE [OUTPUT SOURCE]...
// A failure prints "can't create OUTPUT" or "can't write OUTPUT" on standard output and the reason
// on standard error, as the tools do; an old file left behind, "kept PATH as NAME".
#include "system/console.hpp"
#include "system/file_system.hpp"
#include "system/output_set.hpp"
#include "system/signals.hpp"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarlow;
using namespace quarlow::system;

int fail(std::string_view line, const std::string& path, const Error& error) {
    say(Stream::output, std::string(line) + path + "\n");
    say_reason("set_writer", path, error);
    return EXIT_FAILURE;
}

void tell_kept(const std::vector<KeptFile>& kept) {
    for (const KeptFile& file : kept) {
        say(Stream::output, "kept " + file.path + " as " + file.name + "\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    signals::prepare_process();
    std::vector<std::string> retired;
    std::vector<std::pair<std::string, std::string>> pairs;
    Unchanged unchanged = Unchanged::replaced;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--keep") {
            unchanged = Unchanged::kept;
        } else if (std::string_view(argv[i]) == "--retire" && i + 1 < argc) {
            retired.emplace_back(argv[++i]);
        } else if (i + 1 < argc) {
            pairs.emplace_back(argv[i], argv[i + 1]);
            ++i;
        } else {
            say(Stream::errors, "usage: set_writer [--keep] [--retire PATH]... OUTPUT SOURCE...\n");
            return EXIT_FAILURE;
        }
    }
    std::vector<file_system::File> sources(pairs.size());
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string& source = pairs[i].second;
        file_system::Entry entry;
        if (const Error error = file_system::open_to_look(source.c_str(), sources[i]);
            error.failed()) {
            return fail("", source + " not found", error);
        }
        if (const Error error = file_system::describe(sources[i], entry); error.failed()) {
            return fail("can't read ", source, error);
        }
        inputs.push_back(
            input_at(source, entry.identity, "the set would go into " + source + ", its source"));
    }
    // The files it retires belong to the set too: one output and one retired file are a set.
    OutputSet set(pairs.size() + retired.size());
    for (const auto& [output, source] : pairs) {
        if (const Error error = set.open(output.c_str(), inputs, 0, unchanged); error.failed()) {
            return fail("can't create ", output, error);
        }
    }
    for (const std::string& path : retired) {
        if (const Error error = set.retire(path.c_str(), inputs); error.failed()) {
            return fail("can't remove ", path, error);
        }
    }
    static std::uint8_t piece[1 << 20];
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        for (std::size_t got = sizeof piece; got == sizeof piece;) {
            if (const Error error = file_system::read_up_to(sources[i], piece, got);
                error.failed()) {
                return fail("can't read ", pairs[i].second, error);
            }
            if (const Error error = set[i].write({piece, got}); error.failed()) {
                return fail("can't write ", pairs[i].first, error);
            }
        }
    }
    const SetCommit commit = set.commit();
    tell_kept(commit.kept);
    if (commit.error.failed()) {
        return fail(commit.refused ? "can't create " : "can't write ", commit.failed, commit.error);
    }
    return EXIT_SUCCESS;
}
