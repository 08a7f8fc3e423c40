// A set of files written as one (system/output_set.hpp), through the tests' set writer: every file
// new or every file old, whatever fails or comes in the naming step, on every file system a set is
// kept on; nothing written in place, no two outputs one file, no temporary file left.
// The fixture and the helpers that end_to_end/output_set_test.cpp and machine/output_set_test.cpp
// share.
#pragma once

#include "support/file_stamp.hpp"
#include "support/mount.hpp"
#include "support/tool_test.hpp"

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace quarlow_test {

namespace fs = std::filesystem;

// The outputs' names, in the order the set names them, and their sources' and old files' bytes.
const std::vector<std::string> outputs = {"one.bin", "two.bin", "three.bin"};

inline std::string source_bytes(std::size_t i) {
    return test_bytes((256 << 10) + i * 1000, 60 + static_cast<unsigned>(i));
}

inline std::string old_bytes(std::size_t i) {
    return "old " + outputs[i];
}

// How the set's old files are kept until the last is named, forced where the file system here
// has the better ways.
struct Keeping {
    const char* what;
    std::vector<std::string> shim; // the shim's failures, empty for none
};

const Keeping keepings[] = {
    {"an exchange of names", {}},
    {"a second name for the old file", {"tmpfile:95", "exchange:22"}},
    {"the old file moved aside", {"tmpfile:95", "exchange:22", "linkat:1"}},
};

inline std::vector<std::string> shim_settings(const std::vector<std::string>& failures,
                                              std::vector<std::string> more = {}) {
    if (!failures.empty() || !more.empty()) {
        std::string list;
        for (const auto& failure : failures) {
            list += (list.empty() ? "" : ",") + failure;
        }
        if (!list.empty()) {
            more.push_back("QUARLOW_SHIM_FAIL=" + list);
        }
    }
    return more.empty() ? more : shim_environment(more);
}

class Sets : public ::testing::Test {
protected:
    // The sources, and the older set, in folder.
    void lay_out(const fs::path& folder) {
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            write_file(folder / ("source" + std::to_string(i)), source_bytes(i));
            write_file(folder / outputs[i], old_bytes(i));
        }
    }

    static std::vector<std::string> arguments() {
        std::vector<std::string> words;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            words.push_back(outputs[i]);
            words.push_back("source" + std::to_string(i));
        }
        return words;
    }

    // Every output holds the new bytes, or every one the old, and nothing else is there.
    static void expect_whole(const fs::path& folder, bool replaced) {
        std::vector<std::string> names = outputs;
        for (std::size_t i = 0; i < outputs.size(); ++i) {
            names.push_back("source" + std::to_string(i));
            EXPECT_TRUE(same_bytes(read_file(folder / outputs[i]),
                                   replaced ? source_bytes(i) : old_bytes(i)))
                << outputs[i] << (replaced ? " is not new" : " is not old");
        }
        std::sort(names.begin(), names.end());
        EXPECT_EQ(list_folder(folder), names);
    }

    Scratch scratch;
};

// The folders a set is kept in here: the test's own, and the FUSE ones where they can be mounted.
struct Place {
    const char* what;
    fs::path folder;
};

} // namespace quarlow_test
