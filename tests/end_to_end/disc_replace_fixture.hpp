// quarlow-disc over an older disc, as a build loop runs it many times a day: the older disc whole
// or the new one whole, whatever fails or comes meanwhile and wherever the disc is kept, never the
// two mixed, no temporary file left, the older disc's files that the new one has not gone with it
// and the user's own files untouched; inputs that never hang; outputs that are never inputs nor
// each other.
// The fixture and the helpers that end_to_end/disc_replace_test.cpp and
// machine/disc_replace_test.cpp share.
#pragma once

#include "disc_making/disc_streaming.hpp"
#include "support/fifo_unblocker.hpp"
#include "support/mount.hpp"
#include "support/special_file.hpp"
#include "support/tool_test.hpp"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace quarlow_test {

namespace fs = std::filesystem;

// Two folders' files the same, and where not, which names differ.
inline void expect_files(const Files& found, const Files& expected) {
    std::string differing;
    for (const auto& [name, bytes] : found) {
        const auto there = expected.find(name);
        if (there == expected.end() || !same_bytes(there->second, bytes)) {
            differing += " " + name + (there == expected.end() ? " (not expected)" : "");
        }
    }
    for (const auto& [name, bytes] : expected) {
        if (!found.contains(name)) {
            differing += " " + name + " (missing)";
        }
    }
    EXPECT_EQ(differing, "") << "files that differ";
}

inline Files with(Files files, const Files& more) {
    files.insert(more.begin(), more.end());
    return files;
}

// The tools' inputs in a folder of the disc's own, beside the tests' template and ROM: a data
// image of 152 blocks that quarlow made, and raw CD audio of 5, 6 and 7 seconds.
class OlderDiscs : public ToolTest {
protected:
    OlderDiscs() : ToolTest(test_bytes(4096, 51), test_bytes(300 << 10, 52)) {
        EXPECT_EQ(run_tool(scratch.path(), with_paths("rom.raw", "game.iso")).status, 0);
        const char* audio[] = {"a1.pcm", "a2.pcm", "a3.pcm"};
        for (unsigned i = 0; i < 3; ++i) {
            write_file(scratch / audio[i], test_bytes((5 + i) * 44100 * 4, 53 + i));
        }
        fs::create_directory(folder);
        put_inputs(folder);
    }

    void put_inputs(const fs::path& where) const {
        for (const char* name : {"game.iso", "a1.pcm", "a2.pcm", "a3.pcm"}) {
            fs::copy_file(scratch / name, where / name, fs::copy_options::overwrite_existing);
        }
    }

    ToolRun disc(const std::vector<std::string>& arguments, const ToolLimits& limits = {},
                 const fs::path& where = {}) const {
        return run_disc_tool(where.empty() ? folder : where, arguments, limits);
    }

    // What a folder of the inputs holds once the call has made its disc there, made afresh.
    Files made_by(const std::vector<std::string>& arguments) const {
        const Scratch fresh;
        put_inputs(fresh.path());
        const auto result = run_disc_tool(fresh.path(), arguments);
        EXPECT_EQ(result.status, 0) << result.output << result.errors;
        return files_in(fresh.path());
    }

    const fs::path folder = scratch / "disc";
};

// An older disc of four tracks and a TOC, a user's files beside it, and a new disc of three, every
// file of which differs from the older one's.
const std::vector<std::string> older_call = {"--toc", "g.cue", "game.iso", "a1.pcm", "a2.pcm"};
const std::vector<std::string> newer_call = {"--toc", "g.cue", "game.iso", "a3.pcm"};
const Files users_files = {{"g (Track 09).bin", "the user's"}, {"g.txt", "notes"}};

// How the older disc's files are kept until the sheet is named, forced where the file system here
// has the better ways.
struct Keeping {
    const char* what;
    std::string shim; // the shim's failures
};

const Keeping keepings[] = {
    {"an exchange of names", ""},
    {"a second name for the old file", "tmpfile:95,exchange:22,"},
    {"the old file moved aside", "tmpfile:95,exchange:22,linkat:1,"},
};

} // namespace quarlow_test
