// Signals that end the tool in the middle of its work (Ctrl-C, kill, a closed terminal): the
// folder keeps the inputs and a destination that is either the old one or the whole image.
// The fixture and the helpers that end_to_end/signal_test.cpp and machine/signal_test.cpp share.
#pragma once

#include "support/mount.hpp"
#include "support/tool_test.hpp"

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace quarlow_test {

namespace fs = std::filesystem;
using std::chrono::microseconds;

#if !defined(_WIN32)

// A folder with a ROM large enough that a run lasts long enough to be cut at several moments.
class Signals : public ToolTest {
protected:
    Signals() : ToolTest(test_bytes(4096, 7), test_bytes(64 << 20, 8)) {}

    // Sends each signal at the moments (parts of a whole run) in folder, which holds the
    // template and the ROM, with an old image as the destination and with none.
    // Returns how long a whole run took.
    microseconds interrupt(const fs::path& folder, const std::vector<int>& signal_numbers,
                           const std::vector<double>& moments = {0.1, 0.3, 0.5, 0.7, 0.9}) {
        const std::string old_image = "old image";
        const auto arguments = with_paths("rom.raw", "out.iso");
        const std::vector<std::string> files{"ipl.bin", "out.iso", "rom.raw"};
        const std::string image =
            expected_image(ipl, read_file(folder / "rom.raw"), example_block, hello_field);

        write_file(folder / "out.iso", old_image);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(run_tool(folder, arguments).status, 0);
        const auto whole =
            std::chrono::duration_cast<microseconds>(std::chrono::steady_clock::now() - started);
        EXPECT_TRUE(same_bytes(read_file(folder / "out.iso"), image));
        EXPECT_EQ(list_folder(folder), files);

        for (const int number : signal_numbers) {
            int ended = 0;
            for (const bool replacing : {true, false}) {
                for (const double moment : moments) {
                    SCOPED_TRACE(testing::Message() << "signal " << number << " at " << moment
                                                    << (replacing ? ", replacing" : ", new"));
                    if (replacing) {
                        write_file(folder / "out.iso", old_image);
                    } else {
                        fs::remove(folder / "out.iso");
                    }
                    const auto result = run_tool_interrupted(
                        folder, arguments, number,
                        microseconds(static_cast<long long>(moment * whole.count())));
                    if (result.signal != 0) {
                        EXPECT_EQ(result.signal, number) << "the signal ends it as any program";
                        ++ended;
                    } else {
                        EXPECT_EQ(result.status, 0) << result.output;
                    }
                    if (number == SIGKILL && replacing) {
                        forgive_the_named_new_image(folder, image);
                    }
                    if (!fs::exists(folder / "out.iso")) {
                        EXPECT_FALSE(replacing) << "the old image is gone";
                        EXPECT_EQ(list_folder(folder),
                                  (std::vector<std::string>{"ipl.bin", "rom.raw"}));
                        continue;
                    }
                    EXPECT_EQ(list_folder(folder), files);
                    const auto destination = read_file(folder / "out.iso");
                    EXPECT_TRUE(destination == image || (replacing && destination == old_image))
                        << "a destination of " << destination.size() << " bytes";
                }
            }
            EXPECT_GT(ended, 0) << "signal " << number << " never came before the end";
        }
        return whole;
    }

    // SIGKILL cannot be caught: in the instant between giving the whole new image a temporary
    // name and renaming it over the old one, it leaves that name. Any other file is a fault.
    static void forgive_the_named_new_image(const fs::path& folder, const std::string& image) {
        for (const std::string& name : list_folder(folder)) {
            if (name.starts_with(".quarlow-")) {
                EXPECT_EQ(name.size(), std::string(".quarlow-").size() + 8) << name;
                EXPECT_TRUE(same_bytes(read_file(folder / name), image)) << name;
                EXPECT_EQ(read_file(folder / "out.iso"), "old image");
                fs::remove(folder / name);
            }
        }
    }
};

// Whether files without a name can be made in folder.
inline bool has_unnamed_files(const fs::path& folder) {
#if defined(O_TMPFILE)
    const int descriptor = open(folder.c_str(), O_WRONLY | O_TMPFILE, 0600);
    if (descriptor >= 0) {
        close(descriptor);
        return true;
    }
#endif
    return false;
}

#endif

} // namespace quarlow_test
